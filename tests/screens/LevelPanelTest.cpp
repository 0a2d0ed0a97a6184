// The level column on the stand-in central scene: the remembered level and the scroll length, the
// difficulty that follows the selected level, the preview, locked chapters and levels with their
// unlock popup, the BPM and accuracy texts, the start's error popups and the card pool.

#include "SelectionFixture.h"

#include <algorithm>

#include "common/PopupManager.h"
#include "engine/audio/AudioSource.h"
#include "gameplay/PlaySession.h"
#include "localisation/LanguageManager.h"
#include "profile/ChapterData.h"
#include "profile/LoopAudio.h"
#include "profile/TovPrefs.h"
#include "screens/LevelUnlockPopup.h"
#include "screens/SelectLevelCard.h"

namespace TOVAMI::Testing {
namespace {

using Data::LevelHarder;
using GameUI::Central::LevelHarderSelector;
using GameUI::Central::SelectLevelPanel;
using Global::GlobalNumericalSystem;
using Global::GlobalUnlockSystem;

class LevelPanelTest : public SelectionTest {
protected:
    // Opens the level column of chapter `id` (as the chapter panel does, without it).
    void OpenChapter(const std::string& id) {
        // A fatal assertion in a helper ends the helper, not the test, so after an unknown id the
        // test runs on with the previous chapter.
        const auto asset = Data::ChapterDataObject::Load(id);
        ASSERT_NE(asset, nullptr) << id;
        SelectLevelPanel::SetChapterData(std::make_shared<Data::ChapterData>(asset->CurrentData()));
        // Opening a panel that is already open does nothing, so the column is left through Home
        // first. Otherwise the new chapter would not be taken up.
        if (IsOpen(SceneDatabase::SelectLevel)) Enter(SceneDatabase::Home);
        Enter(SceneDatabase::SelectLevel);
    }
    // Selects level `index` by tapping its card (the column must show it).
    void Choose(int index) {
        // The cache has one slot for each level, and a slot is null while its level is too far out
        // of view to have a card.
        const auto* card = Level().LevelCardsCache().at(static_cast<std::size_t>(index));
        ASSERT_NE(card, nullptr) << "no card for level " << index;
        Tap(card->Part().targetButton);
        // Confirms that the tap was taken as a selection before the caller relies on it.
        ASSERT_EQ(Level().LastIndex(), index);
        Host().StepSeconds(0.2);
    }
    GameUI::Central::UIScrollGetter& Picker() { return Level().Part().scrollGetter; }
    GameUI::Central::LevelUnlockPopup& Popup() { return Level().Part().unlockPopup; }
    // The path follows the node names inside the popup and has to change along with them.
    Engine::UI::Button& Confirm() {
        return *Popup().GetNode().Find("Panel/Content/Confirm")->GetComponent<Engine::UI::Button>();
    }
    std::string StartText() { return Level().Part().startButtonText.GetText(); }
    // Throws unless the last selected index lies within the current level list, so a level must
    // have been selected first.
    const Data::LevelData& Selected() {
        return *SelectLevelPanel::LevelData().at(static_cast<std::size_t>(Level().LastIndex()));
    }
};

TEST_F(LevelPanelTest, TheRememberedLevelIsSelectedAndTheColumnScrollsOverAllButThreeLevels) {
    Start();
    // Each chapter has its own key, the base followed by the chapter's identifier. Both entries
    // must be stored before the column opens and reads them.
    Global::TovPrefs::SetString(std::string(SelectLevelPanel::LastLevelKeyBase) + "Develop", "NoSuchLevel");
    Global::TovPrefs::SetString(std::string(SelectLevelPanel::LastLevelKeyBase) + "Prelude", "Tidepool");
    struct Case {
        const char* chapter;
        int levels;
        // The number of scroll positions, levels minus three: 4 levels give 1, so the column
        // cannot move, and 5 levels give 2, positions 0 and 1.
        int length;
        int selected;  // a stored level that is gone selects the first
    } const cases[] = {{"Beginner", 4, 1, 0}, {"Prelude", 5, 2, 3}, {"Develop", 5, 2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chapter);
        OpenChapter(c.chapter);
        EXPECT_EQ(SelectLevelPanel::LevelData().size(), static_cast<std::size_t>(c.levels));
        EXPECT_EQ(Picker().Length(), c.length);
        EXPECT_EQ(Level().LastIndex(), c.selected);
    }
    // A choice is stored for its chapter.
    Choose(2);
    // The level's identifier is stored, not its index, so the memory would survive a reordering of
    // the chapter.
    EXPECT_EQ(Global::TovPrefs::GetString(std::string(SelectLevelPanel::LastLevelKeyBase) + "Develop"),
              "DevShortLogic");
    // Develop is still open, so this goes through Home and back, and index 2 can then come from
    // the stored identifier.
    OpenChapter("Develop");
    EXPECT_EQ(Level().LastIndex(), 2);
}

TEST_F(LevelPanelTest, ALevelWithoutTheDifficultySwitchesToItsHighestAndTheSameLevelKeepsItsPreview) {
    Start();
    // Set before the column opens, so that its first selection already works with Havoc.
    LevelHarderSelector::SetCurrentHarder(LevelHarder::Havoc);
    OpenChapter("Develop");
    // The buttons run from the lowest difficulty to the highest: index 0 is Easy, 1 Parallel and 3
    // Havoc.
    const auto& buttons = LevelHarderSelector::Instance()->Buttons();
    EXPECT_TRUE(buttons[3].Button->IsOn());
    Choose(1);  // Easy and Parallel only
    // Havoc is missing from this level, so the selector falls to the highest one present,
    // Parallel, and not to Easy.
    EXPECT_EQ(LevelHarderSelector::CurrentHarder(), LevelHarder::Parallel);
    // The automatic switch is stored just like a choice by the player; 2 is Parallel's flag value.
    EXPECT_EQ(Global::TovPrefs::GetInt(LevelHarderSelector::LastHarderKey), 2);
    // Difficulties the level does not have are hidden, not merely switched off.
    EXPECT_FALSE(buttons[2].Button->GetNode().ActiveSelf());
    EXPECT_FALSE(buttons[3].Button->GetNode().ActiveSelf());
    EXPECT_TRUE(buttons[1].Button->IsOn());
    EXPECT_FALSE(buttons[0].Button->IsOn());
    EXPECT_EQ(buttons[1].Rating->GetText(), "4");

    // The level with a song: its excerpt loops, clear while the level is unlocked.
    Choose(4);
    // The clip loads over several steps, so its properties can be checked only once the loading
    // flag has cleared.
    ASSERT_TRUE(Host().StepUntil([&] { return !Level().IsLoadingPreviewClip(); }, 30));
    Host().StepSeconds(0.5);
    auto* preview = Level().PreviewAudio();
    ASSERT_NE(preview, nullptr);
    const Engine::Audio::ClipPtr clip = Level().LastPreviewClip();
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(preview->Clip(), clip);
    EXPECT_TRUE(preview->IsLooping());
    EXPECT_TRUE(preview->Source().IsPlaying());
    // The excerpt loops between these two points of the song, not over its whole length.
    EXPECT_EQ(preview->loopRange, Engine::Vector2(10, 26));
    EXPECT_FALSE(preview->LowPassOn());

    // Another difficulty of the same level refreshes the texts and keeps the song going.
    Tap(*buttons[3].Picture);
    EXPECT_EQ(LevelHarderSelector::CurrentHarder(), LevelHarder::Havoc);
    // The same clip pointer, still looping, shows that changing the difficulty did not load the
    // song again.
    EXPECT_EQ(Level().LastPreviewClip(), clip);
    EXPECT_TRUE(preview->IsLooping());
    EXPECT_EQ(Level().Part().scoreText.GetText(), "0000000");

    // A locked level muffles its preview.
    Choose(2);
    EXPECT_EQ(StartText(), "UNLOCK");
    EXPECT_TRUE(preview->LowPassOn());
    // The level changes but Havoc stays selected, so the lock shown belongs to the pair of level
    // and difficulty.
    Choose(0);
    EXPECT_EQ(StartText(), "UNLOCK") << "Dawnline's Havoc is locked on a fresh profile";
    Tap(*buttons[0].Picture);
    EXPECT_EQ(StartText(), "START");
    // Choosing an open difficulty is enough to lift the muffling; the level itself did not change.
    EXPECT_FALSE(preview->LowPassOn());
}

TEST_F(LevelPanelTest, ALockedChapterLocksEveryCardAndItsPopupRunsTheChapterConditions) {
    Start();
    OpenChapter("Afterglow");
    EXPECT_TRUE(SelectLevelPanel::IsChapterLocked());
    // Every slot must hold a card here, so this check needs a chapter short enough to lie wholly
    // within the column's window.
    for (const auto* card : Level().LevelCardsCache()) {
        ASSERT_NE(card, nullptr);
        EXPECT_TRUE(card->IsLocked());
    }
    EXPECT_EQ(StartText(), "UNLOCK");
    EXPECT_TRUE(Level().Part().lockedTrans.ActiveSelf());
    EXPECT_TRUE(Level().Part().lockedInfoTrans.ActiveSelf());
    EXPECT_FALSE(Level().Part().unlockedInfoTrans.ActiveSelf());
    EXPECT_EQ(Level().Part().unlockLogicText.GetText(),
              SelectLevelPanel::ChapterData()->unlockLogics.ToString());

    // While the selection is locked, the start button opens the unlock popup instead of starting
    // the level.
    Tap(Level().Part().startButton);
    ASSERT_TRUE(Popup().IsOpen());
    // The chapter itself is locked, so the popup is about the chapter and not about the selected
    // level.
    EXPECT_EQ(Popup().TargetName(), "Chapter");
    EXPECT_EQ(Popup().GetNode().GetComponentInChildren<Engine::UI::Text>()->GetText(),
              Language::LanguageManager::Translate("unlocklogic.message.chaptertitle"));
    Host().StepSeconds(0.3);

    // Not enough Exp: the reason shows and the popup stays.
    Tap(Confirm());
    Host().StepSeconds(0.3);
    EXPECT_TRUE(Popup().IsOpen());
    EXPECT_TRUE(SoundPlayed("Unlock_Failed"));
    // Only the presence of a reason is checked, which leaves its wording and language free to
    // change.
    EXPECT_FALSE(Popup()
                     .GetNode()
                     .Find("Panel/Content/Failed/Reason")
                     ->GetComponent<Engine::UI::Text>()
                     ->GetText()
                     .empty());
    EXPECT_TRUE(SelectLevelPanel::IsChapterLocked());

    // The popup is still open, so the funds are raised underneath it and Confirm is tapped again
    // without reopening it.
    GlobalNumericalSystem::SetCurrentExp(2000);
    GlobalNumericalSystem::SetCurrentPrism(500);
    Tap(Confirm());
    Host().StepSeconds(0.5);
    EXPECT_FALSE(Popup().IsOpen());
    EXPECT_FALSE(Popup().GetNode().ActiveSelf()) << "hidden once it faded";
    EXPECT_TRUE(SoundPlayed("Unlock_Chapter"));
    EXPECT_FALSE(SelectLevelPanel::IsChapterLocked());
    EXPECT_TRUE(GlobalUnlockSystem::IsChapterUnlocked("Afterglow"));
    // The chapter's conditions took 300 Prism: 500 before, 200 after.
    EXPECT_EQ(GlobalNumericalSystem::CurrentPrism(), 200);
    EXPECT_EQ(StartText(), "START") << "Afterglow's first level is open on Easy";
    // The cards lose their lock while the column stays open, without leaving the panel and coming
    // back.
    for (const auto* card : Level().LevelCardsCache()) EXPECT_FALSE(card->IsLocked());
}

TEST_F(LevelPanelTest, AShortUnlockListDoesNothingAndACostUnlocksTheDifficulty) {
    Start();
    LevelHarderSelector::SetCurrentHarder(LevelHarder::Havoc);
    OpenChapter("Develop");
    Choose(2);  // two unlock groups: none for Havoc
    EXPECT_EQ(StartText(), "UNLOCK");
    Tap(Level().Part().startButton);
    // With no unlock group for Havoc the popup has nothing to offer, so the start button neither
    // opens it nor starts the level.
    EXPECT_FALSE(Popup().IsOpen());

    Choose(3);  // Havoc costs 100 Prism
    EXPECT_EQ(StartText(), "UNLOCK");
    EXPECT_FALSE(Level().Part().unlockLogicText.GetText().empty());
    // The same card is read again after the unlock, where "12" in place of "-" shows that it was
    // refreshed in place.
    const auto* card = Level().LevelCardsCache()[3];
    EXPECT_EQ(card->Part().difficultyText.GetText(), "-") << "a locked difficulty shows no rating";
    // 50 is below the price of 100, so the first confirmation has to be refused.
    GlobalNumericalSystem::SetCurrentPrism(50);
    Tap(Level().Part().startButton);
    ASSERT_TRUE(Popup().IsOpen());
    EXPECT_EQ(Popup().TargetName(), "Level");
    Host().StepSeconds(0.3);
    Tap(Confirm());
    EXPECT_TRUE(Popup().IsOpen());
    // A refused unlock takes nothing, so the balance is still 50.
    EXPECT_EQ(GlobalNumericalSystem::CurrentPrism(), 50);

    GlobalNumericalSystem::SetCurrentPrism(150);
    Tap(Confirm());
    Host().StepSeconds(0.5);
    EXPECT_FALSE(Popup().IsOpen());
    // 150 minus the price of 100. It equals the earlier balance, but this time the 50 is what
    // remains after paying.
    EXPECT_EQ(GlobalNumericalSystem::CurrentPrism(), 50);
    EXPECT_TRUE(GlobalUnlockSystem::IsLevelUnlocked(Selected(), LevelHarder::Havoc));
    EXPECT_EQ(StartText(), "START");
    EXPECT_EQ(card->Part().difficultyText.GetText(), "12");

    // Escape on the level panel goes back.
    Key(Engine::KeyCode::Escape);
    Host().StepSeconds(0.6);
    EXPECT_TRUE(IsOpen(SceneDatabase::Home)) << "the level panel's back target, none recorded";
}

TEST_F(LevelPanelTest, TheDifficultyIsExactlyOneFlagAndIsKeptInTheProfile) {
    Start();
    EXPECT_EQ(LevelHarderSelector::CurrentHarder(), LevelHarder::Easy) << "nothing stored yet";
    struct Case {
        // Three ways to be invalid: 0 has no flag set, 3 combines Easy (1) with Parallel (2), and
        // -8 is negative. The message names the flags where it can and prints the number
        // otherwise.
        std::int32_t value;
        const char* log;
    } const cases[] = {{0, "0 is not a single harder!!!"},
                       {3, "Easy, Parallel is not a single harder!!!"},
                       {-8, "-8 is not a single harder!!!"}};
    for (const Case& c : cases) {
        // A new capture for each case, so that exactly one entry is expected every time.
        Engine::ScopedLogCapture log;
        LevelHarderSelector::SetCurrentHarder(static_cast<LevelHarder>(c.value));
        const auto entries = log.Entries();
        ASSERT_EQ(entries.size(), 1u) << c.value;
        EXPECT_EQ(entries[0].Level, Engine::LogLevel::Error);
        EXPECT_EQ(entries[0].Text, c.log);
        // A refused value leaves the current difficulty as it was.
        EXPECT_EQ(LevelHarderSelector::CurrentHarder(), LevelHarder::Easy);
    }
    LevelHarderSelector::SetCurrentHarder(LevelHarder::Rhythm);
    EXPECT_EQ(Global::TovPrefs::GetInt(LevelHarderSelector::LastHarderKey), 4);
    // Clears the value held in memory, so the next read has to come from the stored 4.
    LevelHarderSelector::ResetStatics();
    EXPECT_EQ(LevelHarderSelector::CurrentHarder(), LevelHarder::Rhythm) << "read back from the profile";
}

TEST_F(LevelPanelTest, BpmAndAccuracyTexts) {
    struct Case {
        // The two ends of the level's tempo range; equal ends are printed as one number.
        std::array<float, 2> bpm;
        const char* text;
    } const cases[] = {
        {{120, 120}, "BPM 120"},        {{128.5f, 128.5f}, "BPM 128.5"},
        {{100, 100.00001f}, "BPM 100"},  // within a millionth
        {{90, 180}, "BPM 90-180"},      {{0, 0}, "BPM 0"},
    };
    // As floats, 100 and 100.00001 still differ, by about 0.0000076, so a test for exact equality
    // would print a range there.
    for (const Case& c : cases) EXPECT_EQ(SelectLevelPanel::BpmText(c.bpm), c.text);
    EXPECT_EQ(SelectLevelPanel::AccuracyText(0), "ACC 0.00%");
    EXPECT_EQ(SelectLevelPanel::AccuracyText(1), "ACC 100.00%");
    // The fraction becomes a percentage rounded to two places: 98.766 gives 98.77.
    EXPECT_EQ(SelectLevelPanel::AccuracyText(0.98766f), "ACC 98.77%");
    EXPECT_EQ(SelectLevelPanel::AccuracyText(0.5f), "ACC 50.00%");

    // The text functions above are static and need no scene. The game starts here to check that
    // the panel's label uses them.
    Start();
    OpenChapter("Develop");
    Choose(1);
    EXPECT_EQ(Level().Part().bpmText.GetText(), "BPM 150");
    Choose(2);
    EXPECT_EQ(Level().Part().bpmText.GetText(), "BPM 90-180");
}

TEST_F(LevelPanelTest, AMissingSongOrChartShowsItsErrorAndThePlayerStays) {
    Start();
    LevelHarderSelector::SetCurrentHarder(LevelHarder::Easy);
    OpenChapter("Develop");
    // Each level lacks one thing: level 1 has no song, while level 4 has its song but no chart.
    struct Case {
        int level;
        const char* popup;
    } const cases[] = {{1, "Popup : Error : Lost Music"}, {4, "Popup : Error : Lost Chart"}};
    for (const Case& c : cases) {
        Choose(c.level);
        // The preview load has to finish before the capture begins, so that its own log lines stay
        // out of the captured ones.
        ASSERT_TRUE(Host().StepUntil([&] { return !Level().IsLoadingPreviewClip(); }, 30));
        Engine::ScopedLogCapture log;
        Tap(Level().Part().startButton);
        Host().StepSeconds(0.3);
        const auto entries = log.Entries();
        // Other lines may be logged during the start, so the popup's line is searched for and not
        // expected alone.
        EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [&](const auto& e) {
            return e.Text == c.popup;
        })) << c.popup;
        // The starting flag has to be cleared after a failure as well, or the panel would still
        // count as busy in the next case.
        EXPECT_FALSE(Level().IsStarting());
        EXPECT_TRUE(IsOpen(SceneDatabase::SelectLevel));
        // Null means that no request to play was handed over.
        EXPECT_EQ(Gameplay::PlayHandOff::TakeRequest(), nullptr);
        // The error popup is modal: answered before the next choice.
        auto* popups = GameUI::Global::Popup::PopupManager::Instance();
        ASSERT_TRUE(popups && popups->IsPopping());
        popups->SingleButton().button->Press();
        Host().StepSeconds(0.6);
    }
}

TEST_F(LevelPanelTest, AllSongsScrollsWithNineCardsAtMostAndTheKeysFollowTheSelection) {
    Start();
    Enter(SceneDatabase::SelectChapter);
    // The chapter panel builds the "All Songs" chapter, so it has to be opened before the column
    // can be given that chapter.
    SelectLevelPanel::SetChapterData(Chapter().AllSongsChapter());
    Enter(SceneDatabase::SelectLevel);
    const auto& levels = SelectLevelPanel::LevelData();
    const int count = static_cast<int>(levels.size());
    // More levels than the column ever has cards, so scrolling must reuse cards and the checks
    // below mean something.
    ASSERT_GT(count, 12);
    EXPECT_EQ(Picker().Length(), count - 3);
    // Compares the cache with the scroll position. A level has a card exactly while it lies from 2
    // places before the scroll position to 6 after it: at scroll 5 that is levels 3 to 11, nine
    // cards, and at 5.5 levels 4 to 11, eight.
    const auto check = [&] {
        int cards = 0;
        const float scroll = Picker().ScrollIndex();
        for (int i = 0; i < count; ++i) {
            const auto* card = Level().LevelCardsCache()[static_cast<std::size_t>(i)];
            const float x = static_cast<float>(i) - scroll;
            EXPECT_EQ(card != nullptr, x >= -2 && x <= 6) << "level " << i << " at " << x;
            if (!card) continue;
            ++cards;
            // A reused card must carry the data and the index of its new level, not of the one it
            // showed before.
            EXPECT_EQ(card->CurrentData(), levels[static_cast<std::size_t>(i)]);
            EXPECT_EQ(card->Index(), i);
        }
        EXPECT_LE(cards, 9);
    };
    // The wheel scrolls the column one card per notch.
    for (int notch = 0; notch < count; ++notch) {
        // There are more notches than scroll positions, so the last ones push against the end of
        // the column.
        Host().Input().Wheel(Host().Now() + 0.01, {0, -1});
        Host().StepSeconds(0.1);
        check();
    }
    // Lets the column come fully to rest, because the comparison below is exact. With 18 levels it
    // would stop at 14, leaving level 17 three places further on.
    Host().StepSeconds(2.0);
    EXPECT_EQ(Picker().ScrollIndex(), static_cast<float>(count - 4))
        << "the last level sits at the fourth place";

    // The keys move the selection and the column follows it into view.
    Picker().SetScrollIndex(0);
    Host().StepSeconds(0.1);
    // Choose needs a card for level 0, which exists only after the column has been scrolled back
    // to the top.
    Choose(0);
    Key(Engine::KeyCode::DownArrow);  // the first key after a touch shows where the focus is
    EXPECT_EQ(Level().LastIndex(), 0);
    // Levels 1 to 3 are in view without scrolling. From level 4 on the column has to follow, and
    // level 6 needs a scroll of at least 3.
    for (int i = 1; i <= 6; ++i) {
        Key(Engine::KeyCode::DownArrow);
        Host().StepSeconds(0.3);
        EXPECT_EQ(Level().LastIndex(), i);
        // 3 is the fourth place, the furthest down a selected level may sit.
        EXPECT_LE(static_cast<float>(i) - Picker().ScrollIndex(), 3.0f);
        check();
    }
    Key(Engine::KeyCode::UpArrow);
    Host().StepSeconds(0.3);
    EXPECT_EQ(Level().LastIndex(), 5);
}

}  // namespace
}  // namespace TOVAMI::Testing
