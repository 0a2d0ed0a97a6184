// The transition sequences on the virtual clock: when the next scene is let in, how long each
// overlay shows, what the pre-game card says, and the tip rounds.

#include "screens/TransitionManager.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/Utf8.h"
#include "engine/ui/Animator.h"
#include "engine/ui/Group.h"
#include "engine/ui/Image.h"
#include "engine/ui/Widgets.h"
#include "profile/LevelData.h"
#include "screens/ScreensFixture.h"
#include "screens/TransitionGameplay.h"
#include "screens/TransitionTips.h"

namespace TOVAMI::GameUI {
namespace {

using TOVAMI::Global::SceneDatabase;
using TOVAMI::Global::SceneName;

// The slack in the timing checks: a moment that falls between two steps of the clock is only seen
// at the next one, so the checks allow a frame or two around the exact time.
constexpr double Frame = 1.0 / 60;

// Each test begins on a start screen whose only content is a click counter, with the manager
// already installed. The usual round is NextScene, DoScene, stepping the host until the new scene
// is entered, then BackToStart before another round.
class TransitionTest : public Testing::ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        // The screen being left: one button over all of it.
        App().GetScenes().Register("Test/Start", [this](Engine::Scene& scene) {
            Engine::UI::Canvas& canvas = Engine::UI::Build::CreateCanvas(scene, "Start");
            Engine::UI::Button& button = Engine::UI::Build::AddButton(canvas.GetNode(), "Everything", "");
            // Stretched over the whole canvas, the button would catch a tap at any position, so a
            // count of zero shows that something above it took the tap.
            Engine::UI::RectTransform::Of(button.GetNode())->Stretch();
            button.OnClick().Add([this] { ++clicks_; });
        });
        manager_ = &InstallTransitions();
        App().GetScenes().LoadScene("Test/Start");
        host_->Step(2);
    }
    // A scene that takes `loadFrames` frames to load.
    SceneName NextScene(int loadFrames) {
        // Every call registers under the same name again, and the newest registration has to
        // count: a test that goes from 1 load frame to 240 relies on the second number taking
        // effect.
        App().GetScenes().Register(
            "Test/Next", [](Engine::Scene& scene) { scene.CreateNode("Next"); }, loadFrames);
        return SceneName("Test/Next");
    }
    // Back on the start screen, as at the beginning of a run.
    void BackToStart() {
        // The start screen is loaded directly, without a transition. The recorded entries are
        // cleared last, so that the next wait for "Test/Next" cannot be met by the entry of the
        // round before.
        TransitionManager::ResetSceneName();
        App().GetScenes().LoadScene("Test/Start");
        host_->Step(2);
        entered_.clear();
    }
    const TransitionManager::Parts& Parts() const { return manager_->GetParts(); }
    // Being shown means that the node and its ancestors are active; the opacity plays no part, so
    // an overlay at the very start of its fade already counts.
    static bool Shown(const Engine::UI::CanvasGroup& group) { return group.GetNode().ActiveInHierarchy(); }

    TransitionManager* manager_ = nullptr;
    int clicks_ = 0;
};

TEST_F(TransitionTest, ALoadingScreenShowsForItsLeastDurationOrUntilTheSlowLoadIsReady) {
    struct Case {
        int loadFrames;
        double loadSeconds;  // from the start of the load to the activation, at the earliest
    };
    const float in = manager_->loadingTimeIn, least = manager_->loadingDuration,
                out = manager_->loadingTimeOut;
    // One case for each side of the rule. With a single load frame the least duration decides;
    // with 240 frames at 60 a second the load itself takes 4.0 seconds and decides instead.
    for (const Case c : {Case{1, least}, Case{240, 4.0}}) {
        SCOPED_TRACE(c.loadFrames);
        const SceneName next = NextScene(c.loadFrames);
        const double start = Now();
        TransitionManager::DoScene(next, TransitionType::Loading);
        EXPECT_TRUE(Shown(Parts().loadingGroup));
        EXPECT_EQ(Parts().loadingGroup.Alpha(), 1);
        EXPECT_TRUE(Parts().loadingGroup.BlocksInput());
        EXPECT_EQ(Parts().loadingAnim.StateName(), "LoadingIn");
        EXPECT_TRUE(App().GetScenes().IsScreenCovered());

        // The overlay takes the touches meant for the screen beneath.
        host_->Input().Tap(host_->Now() + 0.1, 0, {960, 540});
        ASSERT_TRUE(host_->StepUntil([&] { return EnteredAt("Test/Next").has_value(); }, 600));
        const double activated = *EnteredAt("Test/Next");
        // The in-animation comes first and the load time is counted after it, so the slow case
        // enters at in + 4.0 seconds, not at 4.0. The 1e-6 absorbs rounding in the summed clock.
        EXPECT_GE(activated, start + in + c.loadSeconds - 1e-6);
        EXPECT_LE(activated, start + in + c.loadSeconds + 2 * Frame);
        EXPECT_EQ(clicks_, 0);
        EXPECT_EQ(Parts().loadingAnim.StateName(), "LoadingOut");

        // Hidden once its out-animation is done.
        host_->StepSeconds(out - 2 * Frame);
        EXPECT_TRUE(Shown(Parts().loadingGroup));
        host_->StepSeconds(3 * Frame);
        EXPECT_FALSE(Shown(Parts().loadingGroup));
        EXPECT_FALSE(Parts().loadingGroup.BlocksInput());
        EXPECT_FALSE(App().GetScenes().IsScreenCovered());
        BackToStart();
    }
}

TEST_F(TransitionTest, TheLoadingScreenShowsOneBackgroundOneRunningCharacterAndATip) {
    ASSERT_EQ(Parts().loadingBackGroundTex.size(), 4u);
    ASSERT_EQ(Parts().loadingPixelChars.size(), 4u);
    // The set keeps each texture once, so more than one element after six rounds shows that the
    // choice changes. A background without a texture would enter as nullptr, which the last check
    // rules out.
    std::set<const Engine::Texture*> backgrounds;
    for (int i = 0; i < 6; ++i) {
        TransitionManager::DoScene(NextScene(1), TransitionType::Loading);
        backgrounds.insert(Parts().loadingBackGround.GetSprite().TextureData.get());
        int shown = 0;
        // Only the active character is held to playing its eight frames; the other three must be
        // inactive, which the count of one proves.
        for (const Engine::UI::FrameAnimation* character : Parts().loadingPixelChars)
            if (character->GetNode().ActiveSelf()) {
                ++shown;
                EXPECT_TRUE(character->IsPlaying());
                EXPECT_EQ(character->Frames().size(), 8u);
            }
        EXPECT_EQ(shown, 1);
        const auto* title = Parts().loadingTips.GetNode().GetComponentInChildren<Engine::UI::Text>();
        ASSERT_NE(title, nullptr);
        host_->StepSeconds(3);
        BackToStart();
    }
    EXPECT_GT(backgrounds.size(), 1u) << "a background drawn at random each time";
    EXPECT_EQ(backgrounds.count(nullptr), 0u);
}

TEST_F(TransitionTest, TheGameplayCardShowsTheLevelAndLetsTheGameInAfterThreeAndThreeQuarterSeconds) {
    auto level = std::make_shared<Data::LevelData>();
    level->identifier = "Nowhere";
    level->PathFather = "Nowhere";
    level->musicName = "Glasswing";
    level->composerName = "Ana";
    level->illustratorName = "Ben";
    // Names and difficulties are parallel lists with one entry per difficulty, and Havoc selects
    // index 3 in both: "Cara" and 13.7. The card cuts the fraction off instead of rounding, hence
    // "Havoc 13".
    level->charterName = {"c0", "c1", "c2", "Cara", "c4"};
    level->levelDifficulty = {2, 5, 8, 13.7f, 15};
    level->UsingLevelHarder = Data::LevelHarder::Havoc;
    std::shared_ptr<Data::LevelData> played;
    // The scene takes the request while it is being built, so `played` holds whatever the hand-off
    // still contained at that moment.
    App().GetScenes().Register(SceneDatabase::Gameplay.Name,
                               [&](Engine::Scene&) { played = Gameplay::PlayHandOff::TakeRequest(); });
    // The request has to precede DoScene: the card's texts are checked straight after that call,
    // and the hand-off is the only way the level reaches the card.
    Gameplay::PlayHandOff::RequestPlay(level);

    const double start = Now();
    TransitionManager::DoScene(SceneDatabase::Gameplay, TransitionType::Gameplay);
    const TransitionGameplay& card = Parts().gameplayCtrl;
    const TransitionGameplay::Parts& p = card.GetParts();
    EXPECT_TRUE(Shown(Parts().gameplayGroup));
    EXPECT_EQ(p.musicName.GetText(), "Glasswing");
    EXPECT_EQ(p.composerName.GetText(), "Composer: Ana");
    EXPECT_EQ(p.illustratorName.GetText(), "Illustrator: Ben");
    EXPECT_EQ(p.charterName.GetText(), "Charter: Cara");
    EXPECT_EQ(p.levelHarder.GetText(), "Havoc 13");
    EXPECT_EQ(p.leftTrans.AnchoredPosition().x, TransitionGameplay::LeftOri);
    EXPECT_EQ(p.rightTrans.AnchoredPosition().x, TransitionGameplay::RightOri);
    EXPECT_EQ(p.bottomTrans.AnchoredPosition().y, TransitionGameplay::BottomOri);

    // In: the panels at their places, the background and the character shown, a point lit.
    host_->StepSeconds(card.timeIn + Frame);
    // Compared exactly, not nearly: one frame after timeIn the movement must have ended on the
    // target value itself, without a remainder from the interpolation.
    EXPECT_EQ(p.leftTrans.AnchoredPosition().x, TransitionGameplay::LeftDes);
    EXPECT_EQ(p.rightTrans.AnchoredPosition().x, TransitionGameplay::RightDes);
    EXPECT_EQ(p.bottomTrans.AnchoredPosition().y, TransitionGameplay::BottomDes);
    EXPECT_EQ(p.backGround.Alpha(), 1);
    EXPECT_EQ(p.character.Alpha(), 1);
    EXPECT_TRUE(card.PointsRunning());
    // A point at full opacity adds 1, one at half adds 0 and any other opacity adds 100. The sum
    // is therefore 1 only when exactly one point is lit and the rest are dimmed; one lit and one
    // at 0.7 would give 101.
    int lit = 0;
    for (const Engine::UI::Image* point : p.loadingPoints)
        lit += point->Alpha() == 1 ? 1 : point->Alpha() == 0.5f ? 0 : 100;
    EXPECT_EQ(lit, 1);
    EXPECT_NE(p.illustration.GetSprite().TextureData, nullptr) << "the placeholder, loaded behind the card";
    // The loaded picture is also stored in the level, as the same texture object, so that whoever
    // receives the level finds it there.
    EXPECT_EQ(level->UsingIllustration, p.illustration.GetSprite().TextureData);

    ASSERT_TRUE(host_->StepUntil([&] { return EnteredAt(SceneDatabase::Gameplay.Name).has_value(); }, 600));
    const double activated = *EnteredAt(SceneDatabase::Gameplay.Name);
    EXPECT_GE(activated, start + 3.75 - 1e-6);
    EXPECT_LE(activated, start + 3.75 + 2 * Frame);
    EXPECT_EQ(played, level) << "the card leaves the level requested for the game scene";

    // The card leaves in 0.75 seconds after the activation. The checks stand two frames before
    // that moment and two frames after it.
    host_->StepSeconds(0.75 - 2 * Frame);
    EXPECT_TRUE(Shown(Parts().gameplayGroup));
    host_->StepSeconds(4 * Frame);
    EXPECT_FALSE(Shown(Parts().gameplayGroup));
    EXPECT_FALSE(card.PointsRunning());
    // The panels are back at their outer positions once the card is hidden, ready to slide in
    // again the next time.
    EXPECT_EQ(p.leftTrans.AnchoredPosition().x, TransitionGameplay::LeftOri);
    EXPECT_FALSE(App().GetScenes().IsScreenCovered());
}

TEST_F(TransitionTest, AColourFadeCoversInItsColourAndAnUnknownTypeIsALoadingScreen) {
    struct Case {
        TransitionType type;
        Engine::Color colour;
    };
    for (const Case c :
         {Case{TransitionType::ColorBlack, {0, 0, 0, 1}}, Case{TransitionType::ColorWhite, {1, 1, 1, 1}}}) {
        const double start = Now();
        TransitionManager::DoScene(NextScene(1), c.type);
        EXPECT_TRUE(Shown(Parts().colorGroup));
        EXPECT_EQ(Parts().colorImage.GetColor(), c.colour);
        // The fade takes 0.25 seconds to cover, the scene enters 0.5 seconds after the call, and
        // uncovering takes another 0.25. Here the colour must be fully opaque, before the scene
        // beneath changes.
        host_->StepSeconds(0.25 + Frame);
        EXPECT_EQ(Parts().colorGroup.Alpha(), 1);
        ASSERT_TRUE(host_->StepUntil([&] { return EnteredAt("Test/Next").has_value(); }, 120));
        EXPECT_NEAR(*EnteredAt("Test/Next"), start + 0.5, 2 * Frame);
        host_->StepSeconds(0.25 + 2 * Frame);
        EXPECT_FALSE(Shown(Parts().colorGroup));
        EXPECT_FALSE(Shown(Parts().loadingGroup));
        BackToStart();
    }
    // The value matches no transition type, and the request must still end in a usable overlay:
    // the loading screen shows and the colour group stays hidden.
    TransitionManager::DoScene(NextScene(1), static_cast<TransitionType>(7));
    EXPECT_TRUE(Shown(Parts().loadingGroup));
    EXPECT_FALSE(Shown(Parts().colorGroup));
}

TEST_F(TransitionTest, TheNextSceneWaitsForTheLoadsItNeeds) {
    auto chart = Engine::Resources::LoadAsync<Engine::TextAsset>("Languages/Tips/en");
    // Handed over before DoScene, so that the transition about to start waits for it. StepUntil
    // stops as soon as the entry is seen, so a load finishing later would fail the check below.
    TransitionManager::LoadBehind(chart);
    TransitionManager::DoScene(NextScene(1), TransitionType::ColorBlack);
    ASSERT_TRUE(host_->StepUntil([&] { return EnteredAt("Test/Next").has_value(); }, 120));
    EXPECT_TRUE(chart->IsDone());
}

TEST_F(TransitionTest, TheShippedTipsAreWholeTheSameInEveryLanguageAndShortEnoughForTheirBox) {
    // The box holds a title line and two body lines: about 110 Latin or 55 CJK characters.
    const auto length = [](std::string_view text) {
        std::size_t count = 0;
        for (std::size_t at = 0; at < text.size(); ++count) Engine::NextCodePoint(text, at);
        return count;
    };
    std::optional<std::size_t> tips;
    for (const char* language : {"zh_cn", "zh_tw", "en", "jp"}) {
        SCOPED_TRACE(language);
        const auto asset =
            Engine::Resources::Load<Engine::TextAsset>(std::string(TransitionTips::TipsFolder) + language);
        ASSERT_TRUE(asset);
        std::vector<std::string> lines = TransitionTips::SplitLines(asset->Text());
        // A file that ends in a line break yields one empty last line, which would upset the
        // pairing of titles and bodies, so it is dropped first.
        if (!lines.empty() && lines.back().empty()) lines.pop_back();
        ASSERT_EQ(lines.size() % 2, 0u) << "a title without its body";
        // The first language sets the number of tips and the others are compared with it.
        if (!tips) tips = lines.size() / 2;
        EXPECT_EQ(lines.size() / 2, *tips);
        const std::size_t limit = std::string_view(language) == "en" ? 110 : 55;
        for (std::size_t k = 0; k < lines.size(); k += 2) {
            // A title gets a quarter of the body's limit, in whole numbers: 27 characters in
            // English and 13 in the other languages.
            EXPECT_LE(length(lines[k]), limit / 4) << lines[k];
            EXPECT_LE(length(lines[k + 1]), limit) << lines[k + 1];
        }
    }
    // The labels of the overlay follow the language each time it shows.
    Language::LanguageManager::LoadKeyword(Language::LanguageType::Japanese);
    TransitionManager::DoScene(NextScene(1), TransitionType::Loading);
    const Engine::Node* status = Parts().loadingGroup.GetNode().Find("Content/Status");
    ASSERT_NE(status, nullptr);
    // rfind with position 0 gives 0 just when the text begins with the translated label, so
    // anything may follow the label.
    EXPECT_EQ(status->GetComponent<Engine::UI::Text>()->GetText().rfind(
                  Language::LanguageManager::Translate("transition.loading"), 0),
              0u);
}

// ---- tips ------------------------------------------------------------------------------------

class TipsTest : public Testing::ContentProfileTest {
protected:
    // A fixed seed makes the random order of the tips the same on every run.
    void ResetGameState() override { TransitionManager::SeedRandom(3); }
    void PrepareProfile() override {
        // Three tips and a last title without its body; a line break written in a body.
        WriteContent("Languages/Tips/en.txt",
                     "One\nFirst body\\nsecond line\n\n   \nTwo\nSecond body\nThree\nThird body\nOdd");
        WriteContent("Languages/Tips/jp.txt", "イチ\n本文\n");
        Language::LanguageManager::SetUsingLanguage(Language::LanguageType::English);
    }
    // Builds the two texts before the component, because Init takes both. The pointers let a test
    // read what Refresh wrote.
    TransitionTips& MakeTips() {
        Engine::Node& node = NewNode("Tips");
        node.AddComponent<Engine::UI::RectTransform>();
        title_ = &Engine::UI::Build::AddText(node, "Title", "");
        body_ = &Engine::UI::Build::AddText(node, "Body", "");
        TransitionTips& tips = node.AddComponent<TransitionTips>();
        tips.Init(*title_, *body_);
        return tips;
    }
    Engine::UI::Text* title_ = nullptr;
    Engine::UI::Text* body_ = nullptr;
};

TEST_F(TipsTest, EveryTipShowsOnceInARoundAndAnOddLastLineNever) {
    TransitionTips& tips = MakeTips();
    // The blank lines of the file are dropped, which leaves seven lines. They form three pairs, 7
    // / 2 rounded down, and "Odd" has no partner.
    EXPECT_EQ(tips.Lines().size(), 7u);
    EXPECT_EQ(tips.RandomList().size(), 3u);
    for (int round = 0; round < 3; ++round) {
        // The set drops repeats, so three refreshes fill it with all three titles only if none
        // came twice. A drawn "Odd" would also break the equality.
        std::set<std::string> titles;
        for (int i = 0; i < 3; ++i) {
            tips.Refresh();
            titles.insert(title_->GetText());
            if (title_->GetText() == "One") {
                // The file holds a backslash and the letter n, two characters; on screen they must
                // have become a real line break.
                EXPECT_EQ(body_->GetText(), "First body\nsecond line");
            }
        }
        EXPECT_EQ(titles, (std::set<std::string>{"One", "Two", "Three"})) << "round " << round;
    }
}

TEST_F(TipsTest, ATipsFileSplitsAtLineBreaksAndIsReadAgainForANewLanguage) {
    using Lines = std::vector<std::string>;
    // A line break at the end leaves an empty last line, blank lines in between vanish, and an
    // empty text still gives one empty line, so the result is not an empty list.
    EXPECT_EQ(TransitionTips::SplitLines("a\nb\n"), (Lines{"a", "b", ""}));
    EXPECT_EQ(TransitionTips::SplitLines("a\n \n\nb"), (Lines{"a", "b"}));
    EXPECT_EQ(TransitionTips::SplitLines(""), (Lines{""}));

    TransitionTips& tips = MakeTips();
    // A first refresh in English makes sure the tips are already in use when the language changes;
    // the second one has to notice the change by itself.
    tips.Refresh();
    Language::LanguageManager::SetUsingLanguage(Language::LanguageType::Japanese);
    tips.Refresh();
    EXPECT_EQ(title_->GetText(), "イチ");
    EXPECT_EQ(body_->GetText(), "本文");
    // Title, body and the empty line after the final break: still a single tip, as the third line
    // has no partner.
    EXPECT_EQ(tips.Lines().size(), 3u);
}

}  // namespace
}  // namespace TOVAMI::GameUI
