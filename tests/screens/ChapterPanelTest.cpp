// The chapter row on the stand-in central scene: the silent first selection and the remembered
// one, swipes and keys, the tenth chapter, "All Songs", the pack tab and locked chapters.

#include "SelectionFixture.h"

#include <algorithm>

#include "profile/ChapterData.h"
#include "profile/TovPrefs.h"
#include "screens/SelectChapterCard.h"

namespace TOVAMI::Testing {
namespace {

using GameUI::Central::SelectChapterCard;
using GameUI::Central::SelectChapterPanel;
using Global::GlobalUnlockSystem;

class ChapterPanelTest : public SelectionTest {
protected:
    GameUI::Central::UIScrollGetter& Picker() { return Chapter().Part().scrollGetter; }
    // Cards are indexed like the chapters of the row. at() throws for an index outside it, which
    // fails the test.
    SelectChapterCard& Card(std::size_t i) { return *Chapter().CurrentCards().at(i); }
    std::string ShownName() { return Chapter().Part().chapterName.GetText(); }
};

TEST_F(ChapterPanelTest, FirstOpeningIsSilentAndALaterOneSelectsTheRememberedChapter) {
    Start();
    Enter(SceneDatabase::SelectChapter);
    ASSERT_EQ(SelectChapterPanel::ChapterData().size(), 6u);  // the content's chapter row
    // No chapter is remembered yet, so the row starts at its first one.
    EXPECT_EQ(Picker().CurrentIndex(), 0);
    EXPECT_EQ(ShownName(), "Beginner");
    EXPECT_EQ(Chapter().Part().chapterTitle.GetText(), "Beginner");
    EXPECT_EQ(Chapter().Part().chapterDescription.GetText().front(), '"');
    EXPECT_EQ(Chapter().Part().chapterDescription.GetText().back(), '"');
    // Checked before any key is pressed, because the first move below plays this same sound.
    EXPECT_FALSE(SoundPlayed("Selector_Change_0")) << "the first selection after opening is silent";
    // The arrow colours show where the row can still move: at index 0 the left one is unselected,
    // at the last index the right one.
    EXPECT_EQ(Chapter().Part().leftArrow.GetColor(), SelectChapterPanel::UnselectedArrow);
    EXPECT_EQ(Chapter().Part().rightArrow.GetColor(), SelectChapterPanel::SelectedArrow);

    // The row holds the keyboard focus: the right arrow moves it on, heard.
    Key(Engine::KeyCode::RightArrow);
    EXPECT_EQ(Picker().CurrentIndex(), 1);
    EXPECT_EQ(ShownName(), "Prelude");
    EXPECT_TRUE(SoundPlayed("Selector_Change_0"));
    // The chapter is stored by its identifier, not by its index, and each move overwrites it.
    EXPECT_EQ(Global::TovPrefs::GetString(SelectChapterPanel::LastChapterKey), "Prelude");
    EXPECT_EQ(Chapter().Part().leftArrow.GetColor(), SelectChapterPanel::SelectedArrow);
    // From index 1, four of the six presses reach index 5 and the last two have nowhere to go, so
    // the row neither wraps nor overruns.
    for (int i = 0; i < 6; ++i) Key(Engine::KeyCode::RightArrow);
    EXPECT_EQ(Picker().CurrentIndex(), 5) << "the row ends at its last chapter";
    EXPECT_EQ(ShownName(), "Clockwork");
    EXPECT_EQ(Chapter().Part().rightArrow.GetColor(), SelectChapterPanel::UnselectedArrow);

    // Going through Home closes the panel, so entering again is a real second opening that has to
    // read the stored "Clockwork".
    Enter(SceneDatabase::Home);
    Enter(SceneDatabase::SelectChapter);
    EXPECT_EQ(Picker().CurrentIndex(), 5);
    EXPECT_EQ(ShownName(), "Clockwork");
    // The selected index is already right on entry, while the scroll position is checked only
    // after half a second, when the row must rest exactly on the card.
    Host().StepSeconds(0.5);
    EXPECT_EQ(Picker().ScrollIndex(), 5.0f) << "the row stands on the remembered chapter";
}

TEST_F(ChapterPanelTest, SwipingLeftAdvancesAndTheCardInFrontOpensItsLevels) {
    Start();
    Enter(SceneDatabase::SelectChapter);
    // One card's spacing leftwards, from the next card on.
    const double t = Host().Now() + 0.01;
    // From x 1140 to x 520 is 620 to the left, one card's spacing, which takes the row from index
    // 0 to 1.
    Host().Input().Swipe(t, 0, {1140, 400}, {520, 400}, 0.3, 10);
    Host().StepSeconds(1.0);
    EXPECT_EQ(Picker().CurrentIndex(), 1);
    // The exact value shows that the row came to rest on a whole card and did not stop between
    // two.
    EXPECT_EQ(Picker().ScrollIndex(), 1.0f);
    EXPECT_EQ(ShownName(), "Prelude");
    EXPECT_FALSE(IsOpen(SceneDatabase::SelectLevel)) << "the swipe began on a card but did not press it";

    // Card 1 is now in front, so this tap chooses it. The chapter then has to arrive both in the
    // level panel and in the unlock system.
    Tap(Card(1).Part().targetButton);
    Host().StepSeconds(0.6);
    EXPECT_TRUE(IsOpen(SceneDatabase::SelectLevel));
    ASSERT_NE(GameUI::Central::SelectLevelPanel::ChapterData(), nullptr);
    EXPECT_EQ(GameUI::Central::SelectLevelPanel::ChapterData()->identifier, "Prelude");
    ASSERT_NE(GlobalUnlockSystem::PlayingChapter(), nullptr);
    EXPECT_EQ(GlobalUnlockSystem::PlayingChapter()->identifier, "Prelude");
}

TEST_F(ChapterPanelTest, TheTenthChapterIsNeverShown) {
    std::vector<std::string> ten;
    // Two real chapters alternate to fill ten places, which shows that the row takes an identifier
    // more than once.
    for (int i = 0; i < 10; ++i) ten.push_back(i % 2 == 0 ? "Beginner" : "Prelude");
    Start(ten);
    Enter(SceneDatabase::SelectChapter);
    ASSERT_EQ(Chapter().CurrentCards().size(), 10u);
    // The last index is selected on purpose: a card could otherwise be hidden just for being far
    // from the front.
    Picker().SetScrollIndex(9);
    Host().StepSeconds(0.5);
    for (std::size_t i = 0; i < 9; ++i) EXPECT_TRUE(Card(i).GetNode().ActiveSelf()) << i;
    EXPECT_FALSE(Card(9).GetNode().ActiveSelf()) << "selected, and still not shown";
    EXPECT_EQ(Picker().CurrentIndex(), 9);
}

TEST_F(ChapterPanelTest, AllSongsHoldsEveryReachableLevelSortedAndALevelOfTwoChaptersTwice) {
    // This row has one locked chapter, Afterglow, and one with a pack, Prelude, so both rules for
    // what counts as reachable are covered.
    Start(std::vector<std::string>{"Beginner", "Prelude", "Develop", "Afterglow"});
    Enter(SceneDatabase::SelectChapter);
    const auto all = Chapter().AllSongsChapter();
    EXPECT_EQ(all->identifier, "All");
    EXPECT_EQ(all->ChapterName(), "All Songs");
    EXPECT_EQ(all->languageKey, "allsongs");
    EXPECT_FALSE(all->hasDlc);
    EXPECT_TRUE(all->unlockLogics.logics.empty());
    std::vector<std::string> ids;
    for (const auto& level : all->levelData) ids.push_back(level->identifier);
    // Beginner 4, Prelude 5, Develop 5 and the pack of Prelude 4; the locked Afterglow none.
    EXPECT_EQ(ids.size(), 18u);
    // is_sorted accepts equal neighbours, so the level held twice does not break the order.
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "Dawnline"), 2);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "TwinGear"), 1) << "the pack's levels are in";
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "Afterglow"), 0) << "a locked chapter's are not";

    Tap(Chapter().Part().allSongsButton);
    Host().StepSeconds(0.6);
    EXPECT_TRUE(IsOpen(SceneDatabase::SelectLevel));
    EXPECT_EQ(GameUI::Central::SelectLevelPanel::ChapterData()->identifier, "All");
    // The level panel shows all 18 entries, so the duplicate is kept there as well.
    EXPECT_EQ(GameUI::Central::SelectLevelPanel::LevelData().size(), 18u);
}

TEST_F(ChapterPanelTest, OpeningSeveralTimesThenAPackTabStartsOneTransition) {
    Start();
    // Three rounds of opening and closing come first: if each opening added another handler to the
    // tab, a single tap below would act several times.
    for (int i = 0; i < 3; ++i) {
        Enter(SceneDatabase::SelectChapter);
        Enter(SceneDatabase::Home);
    }
    Enter(SceneDatabase::SelectChapter);
    // Prelude, at index 1, is the chapter with a pack. The key brings it to the front and the wait
    // lets the row settle, since a moving row takes no choice.
    Key(Engine::KeyCode::RightArrow);
    Host().StepSeconds(0.5);
    SelectChapterCard& prelude = Card(1);
    ASSERT_TRUE(prelude.Part().dlcTransform.ActiveSelf());
    EXPECT_EQ(prelude.Part().dlcName.GetText(), "#" + prelude.DlcData()->ChapterName());

    Tap(prelude.Part().dlcButton);
    Host().StepSeconds(0.6);
    EXPECT_TRUE(IsOpen(SceneDatabase::SelectLevel));
    ASSERT_NE(GlobalUnlockSystem::PlayingChapter(), nullptr);
    EXPECT_EQ(GlobalUnlockSystem::PlayingChapter()->identifier, "PackTwins");
    // Nothing was put before the pack, so null here shows that the tap was handled once despite
    // the repeated openings.
    EXPECT_EQ(GlobalUnlockSystem::LastPlayedChapter(), nullptr) << "one chapter was put, once";
    EXPECT_EQ(GameUI::Central::SelectLevelPanel::ChapterData()->identifier, "PackTwins");
}

TEST_F(ChapterPanelTest, ALockedChapterShowsItsLockAndTheRowTakesNoChoiceWhileMoving) {
    Start();
    Enter(SceneDatabase::SelectChapter);
    // Index 4 of the default row is Afterglow, which is locked on a fresh profile.
    SelectChapterCard& afterglow = Card(4);
    EXPECT_FALSE(afterglow.IsUnlocked());
    EXPECT_TRUE(afterglow.Part().lockedTransform.ActiveSelf());
    EXPECT_FALSE(afterglow.Part().unlockedTransform.ActiveSelf());
    // The mask has three levels: 0.75 when locked, 0.25 when unlocked but away from the front, and
    // 0 for the unlocked card in front.
    EXPECT_FLOAT_EQ(afterglow.Part().blackMask.Alpha(), 0.75f);
    EXPECT_TRUE(Card(1).IsUnlocked());
    EXPECT_FLOAT_EQ(Card(1).Part().blackMask.Alpha(), 0.25f) << "an unlocked card away from the front";
    EXPECT_FLOAT_EQ(Card(0).Part().blackMask.Alpha(), 0.0f) << "the card in front";
    EXPECT_EQ(Card(0).Part().comboState.GetText(),
              "<size=35>AP</size><size=55>0</size> <size=35>CL</size><size=55>0</size>");

    // At 0.4 the row stands between cards 0 and 1 and so counts as moving. The choice must follow
    // without a step in between, before the row can settle.
    Picker().SetScrollIndex(0.4f);
    Chapter().GotoSelectLevel(Card(0).CurrentData());
    Host().StepSeconds(0.6);
    // Checked after a wait long enough for a transition, so a choice that was only delayed would
    // show up too.
    EXPECT_EQ(GlobalUnlockSystem::PlayingChapter(), nullptr);
    EXPECT_FALSE(IsOpen(SceneDatabase::SelectLevel));
}

}  // namespace
}  // namespace TOVAMI::Testing
