// The settings scene on the headless host: page switching, each page's controls against the
// stored settings, the preview's hit feedback, the popups, leaving by back, Escape and the
// tutorial, and a scripted run whose changes a following play uses.

#include "screens/SettingsFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "chart/ChartData.h"
#include "common/PopupManager.h"
#include "engine/Log.h"
#include "engine/headless/HeadlessAudio.h"
#include "engine/ui/Controls.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Group.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "gameplay/HitFeedback.h"
#include "profile/LevelDataHelper.h"
#include "profile/LoopAudio.h"
#include "screens/SettingsControls.h"
#include "screens/SettingsOffsetPopup.h"
#include "screens/SettingsPanels.h"

namespace TOVAMI::GameUI::Settings {
namespace {

using Engine::KeyCode;
using Global::Popup::PopupManager;
using Testing::SettingsFixture;
namespace UI = Engine::UI;

// Finds a component of type T on the node at `path`, searched from the page's own node. A wrong
// path or component type throws with the path in the message, so the test fails there and names
// the place instead of dereferencing null.
template <class T>
T& Widget(const Engine::Component& page, std::string_view path) {
    Engine::Node* node = page.GetNode().Find(path);
    if (!node) throw std::runtime_error("no widget at " + std::string(path));
    T* widget = node->GetComponent<T>();
    if (!widget) throw std::runtime_error("no such component at " + std::string(path));
    return *widget;
}

// Reads the text the player sees beside the slider, from its child node "Value". This checks the
// formatting, such as "+30ms", apart from the number that Slider::Value() returns.
std::string ValueText(const UI::Slider& slider) { return slider.GetNode().Find("Value")->GetComponent<UI::Text>()->GetText(); }

// Shared base of the scene's tests. The derived fixtures below override PrepareProfile, for state
// that must already be stored when the scene reads it.
class SettingsSceneTest : public SettingsFixture {
protected:
    UI::Slider& Slider(const Engine::Component& page, std::string_view path) { return Widget<UI::Slider>(page, path); }
    // Switches page with a real tap on its button, then runs 0.3 s so that the old page has faded
    // and been hidden. Tests that time something from the opening must subtract these 0.3 s.
    void OpenPage(int index) {
        Tap(*View().PageButtons[static_cast<std::size_t>(index)]);
        Host().StepSeconds(0.3);
    }
    std::string PopupBody() { return PopupManager::Instance()->Body().GetText(); }
};

// Covers where the page buttons stand, which one is on, and which page is active, first with the
// layout function by itself and then in the scene after a switch.
TEST_F(SettingsSceneTest, PageButtonsOpenTheirPageAndGlideAroundIt) {
    SettingsManager& manager = View().Manager;
    EXPECT_TRUE(View().Basic.isOpened());
    EXPECT_FALSE(View().Gameplay.GetNode().ActiveSelf());
    // The gap below the open page's button is 160 and the other gaps are 130, while the ends stay
    // at 270 and -150. With page 0 open: 270 - 160 = 110, then -20 and -150. With page 2 open:
    // 270, 140, 10, then 10 - 160 = -150.
    EXPECT_EQ(SettingsManager::PageButtonPositions(0, 4), (std::vector<float>{270, 110, -20, -150}));
    EXPECT_EQ(SettingsManager::PageButtonPositions(2, 4), (std::vector<float>{270, 140, 10, -150}));
    // Reads the position afresh at each call, so the same helper serves before and after the
    // buttons have glided.
    const auto buttonY = [this](int i) {
        return UI::RectTransform::Of(View().PageButtons[static_cast<std::size_t>(i)]->GetNode())->AnchoredPosition().y;
    };
    EXPECT_FLOAT_EQ(buttonY(1), 110);

    OpenPage(2);
    EXPECT_EQ(manager.lastPageIndex(), 2);
    EXPECT_TRUE(View().Other.isOpened());
    EXPECT_FALSE(View().Basic.GetNode().ActiveSelf()) << "a closed page is hidden once faded";
    // Exactly one button may be on: the loop also checks that the three others are off, which a
    // check of button 2 alone would miss.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(View().PageButtons[static_cast<std::size_t>(i)]->IsOn(), i == 2);
    EXPECT_FLOAT_EQ(buttonY(1), 140);
    EXPECT_FLOAT_EQ(buttonY(3), -150);

    // The keyboard reaches the page buttons too.
    UI::EventSystem::Current()->Focus(View().PageButtons[3]);
    Key(KeyCode::Return);
    Host().StepSeconds(0.3);
    EXPECT_TRUE(View().Account.isOpened());
}

// Stores the rate under test before the page shows it. GetParam is static, so the lambda needs no
// capture.
class FrameRateTest : public SettingsSceneTest, public ::testing::WithParamInterface<int> {
    void PrepareProfile() override {
        Profile::Change([](Profile& s) { s.TargetFrameRate = GetParam(); });
    }
};

// Runs once with 60, which has a position of its own, and once with 75, which has none and must
// land on the same position 1.
TEST_P(FrameRateTest, SixtyAndUnknownRatesShowSixtyAndTheLastPositionIsUncapped) {
    auto& selector = Widget<UI::StepSelector>(View().Basic, "Columns/Left/DisplayPanel/Content/FrameRate/Selector");
    EXPECT_EQ(selector.Index(), 1);
    EXPECT_EQ(selector.Labels()[static_cast<std::size_t>(selector.Index())], "60 FPS");
    // A touch at the right end of the track picks the last position, which acts at once.
    TapAt(Across(selector, 0.99f));
    // The last position reads "∞" but is kept as the number 300. The profile and the running frame
    // limiter must both hold it straight after the touch, with no apply step.
    EXPECT_EQ(selector.Index(), 5);
    EXPECT_EQ(selector.GetNode().Find("Label")->GetComponent<UI::Text>()->GetText(), "∞ FPS");
    EXPECT_EQ(Profile::CurrentSettings().TargetFrameRate, 300);
    EXPECT_EQ(App().GetFrameLimiter().TargetFrameRate(), 300);
}
INSTANTIATE_TEST_SUITE_P(StoredRates, FrameRateTest, ::testing::Values(60, 75));

// Stores one sound for each way a choice can turn out: locked, open, and no longer in the list.
class LockedHitSoundTest : public SettingsSceneTest {
    void PrepareProfile() override {
        Profile::Change([](Profile& s) {
            s.ClickSoundResId = "Crystal";  // not unlocked
            s.DragSoundResId = "Annular";   // always unlocked
            s.FlickSoundResId = "Gone";     // not offered any more
        });
    }
};

TEST_F(LockedHitSoundTest, ALockedOrUnknownStoredSoundFallsBackToDefaultAndTheSelectorsSkipLockedOnes) {
    // This reference is read again after each tap below, so the checks rely on it showing the
    // current settings as they change.
    const Profile& settings = Profile::CurrentSettings();
    // The fallback is written into the settings themselves and not just shown by the selector, so
    // whatever plays the sounds cannot pick up a locked or missing one.
    EXPECT_EQ(settings.ClickSoundResId, "Default");
    EXPECT_EQ(settings.DragSoundResId, "Annular");
    EXPECT_EQ(settings.FlickSoundResId, "Default");
    auto& click = Widget<UI::LeftRightSelector>(View().Basic, "Columns/Right/HitSoundPanel/Content/Click/Selector");
    auto& drag = Widget<UI::LeftRightSelector>(View().Basic, "Columns/Right/HitSoundPanel/Content/Drag/Selector");
    // Index 0 is Default, which agrees with the id that the settings now hold.
    EXPECT_EQ(click.Index(), 0);
    EXPECT_EQ(drag.Options()[static_cast<std::size_t>(drag.Index())], "Annular");

    // Only Default and Annular are open: forward from Annular wraps past the locked ones.
    Tap(*drag.GetNode().Find("Next")->GetComponent<UI::Button>());
    EXPECT_EQ(settings.DragSoundResId, "Default");
    // The same skipping backwards: Previous from Default at index 0 wraps round to the end and
    // passes the locked sounds until it reaches Annular.
    Tap(*click.GetNode().Find("Previous")->GetComponent<UI::Button>());
    EXPECT_EQ(settings.ClickSoundResId, "Annular");
    // The play's sound follows the choice at once.
    auto* sounds = Gameplay::Managers::HitSoundManager::Instance();
    ASSERT_NE(sounds, nullptr);
    ASSERT_TRUE(sounds->HitSound(0));

    // Unlocks the sound while the page stays open. The next tap moves from Annular to Crystal, so
    // the selector must notice the new unlock without the page being built again.
    TOVAMI::Global::GlobalUnlockSystem::SetHitSoundUnlocked("Crystal", "Click");
    Tap(*click.GetNode().Find("Next")->GetComponent<UI::Button>());
    EXPECT_EQ(settings.ClickSoundResId, "Crystal");
}

// The values are picked for their edges: 0.0304 s is not a whole millisecond, and -0.9 s lies
// outside the ±500 ms that the slider can show.
class OffsetPageTest : public SettingsSceneTest {
    void PrepareProfile() override {
        Profile::Change([](Profile& s) {
            s.ChartOffsetLocalWired = 0.0304f;
            s.ChartOffsetLocalWireless = -0.9f;
            s.SetGlobalNoteSpeed(1.25f);
        });
    }
};

// Follows the offset both ways, from stored seconds to shown milliseconds and back, and then
// checks that the wired and wireless values stay apart.
TEST_F(OffsetPageTest, TheOffsetShowsInMillisecondsAndTheNoteSpeedAsItsMultiple) {
    OpenPage(1);
    UI::Slider& offset = Slider(View().Gameplay, "Columns/Left/TimingPanel/Content/Offset/Row/Slider");
    UI::Slider& speed = Slider(View().Gameplay, "Columns/Left/NotesPanel/Content/NoteSpeed/Row/Slider");
    // 0.0304 s is 30.4 ms, which the slider shows as the whole number 30.
    EXPECT_FLOAT_EQ(offset.Value(), 30);
    EXPECT_EQ(ValueText(offset), "+30ms");
    EXPECT_EQ(ValueText(speed), "3.5X");

    offset.SetValue(600);  // beyond the end: held to +500 ms
    EXPECT_FLOAT_EQ(Profile::CurrentSettings().ChartOffsetLocalWired, 0.5f);
    // The step buttons move a millisecond at a time.
    Tap(*offset.GetNode().Parent()->Find("StepDown")->GetComponent<UI::Button>());
    // One step down from the held end: 500 - 1 = 499 ms, stored as 0.499 s. The tolerance covers
    // the float conversion.
    EXPECT_NEAR(Profile::CurrentSettings().ChartOffsetLocalWired, 0.499f, 1e-6);

    // Wireless output has an offset of its own, shown held to ±500 ms.
    auto& wireless = Widget<UI::Toggle>(View().Gameplay, "Columns/Left/TimingPanel/Content/Wireless");
    Tap(wireless);
    EXPECT_TRUE(Profile::CurrentSettings().UsingWireless);
    // The stored -900 ms is shown at the slider's lower end. The next check matters because moving
    // the slider to -500 must not count as an edit and overwrite the stored -0.9.
    EXPECT_FLOAT_EQ(offset.Value(), -500);
    EXPECT_FLOAT_EQ(Profile::CurrentSettings().ChartOffsetLocalWireless, -0.9f) << "showing it changes nothing";

    // This toggle does not take the tap: it is off before and still off after.
    auto& autoplay = Widget<UI::Toggle>(View().Gameplay, "Columns/Left/NotesPanel/Content/Switches/AutoPlay");
    EXPECT_FALSE(autoplay.IsOn());
    Tap(autoplay);
    EXPECT_FALSE(autoplay.IsOn());
}

// Steps the clock to just past each beat and compares the sound and effect counters, then leaves
// the page to see the preview reset.
TEST_F(SettingsSceneTest, ThePreviewPlaysTheClickSoundAndEffectOnEveryBeat) {
    // Set before the page opens, so that the preview's first effect already has this size, which
    // is checked after beat 1.
    Profile::Change([](Profile& s) { s.HitFxSize = 1.5f; });
    OpenPage(1);
    SettingsPanelGameplay& page = View().Gameplay;
    auto* effects = Gameplay::Managers::HitEffectManager::Instance();
    auto* sounds = Gameplay::Managers::HitSoundManager::Instance();
    ASSERT_NE(effects, nullptr);
    ASSERT_TRUE(page.PreviewStarted());
    ASSERT_NE(page.PreviewMusic(), nullptr);
    EXPECT_TRUE(page.PreviewMusic()->IsPlaying()) << "scheduled on the audio clock";
    // No beat has sounded yet; 0 is also the value the counter returns to when the page is left.
    EXPECT_EQ(page.LastBeat(), 0);

    // Beat 1 is due at 12/7 s plus the real offset (the buffer's 66.56 ms) after opening.
    const int before = sounds->Parts().Feedback.PlayedCounts[0];
    // Beat 1 is due 1.714 + 0.067 = 1.781 s after opening. OpenPage has already run 0.3 s of that,
    // and the extra 0.05 s puts the check just behind the beat, far from beat 2.
    Host().StepSeconds(12.0 / 7.0 + 0.06656 - 0.3 + 0.05);
    EXPECT_EQ(page.LastBeat(), 1);
    EXPECT_EQ(sounds->Parts().Feedback.PlayedCounts[0], before + 1);
    EXPECT_EQ(effects->ShownCount(), 1);
    EXPECT_FLOAT_EQ(sounds->Parts().Feedback.HitFxSize, 1.5f);
    // One whole beat further on, so the 50 ms margin behind the beat is kept.
    Host().StepSeconds(12.0 / 7.0);
    EXPECT_EQ(page.LastBeat(), 2);

    // Leaving the page must stop the preview and clear its count, so that a later visit starts
    // from beat 0 again.
    OpenPage(0);
    EXPECT_EQ(page.LastBeat(), 0);
    EXPECT_FALSE(page.PreviewStarted());
}

// Choosing a size and using it are two steps here. The test checks the stored value between them
// and the device itself afterwards.
TEST_F(SettingsSceneTest, TheBufferChoiceWaitsForApplyWhichReopensTheOutputAndLogsTheSizeObtained) {
    OpenPage(2);
    auto& selector = Widget<UI::StepSelector>(View().Other, "Columns/Left/AudioPanel/Content/DspBuffer/Selector");
    // Position 3 stands for the stored 512 frames, and position 4 for 1024.
    EXPECT_EQ(selector.Index(), 3);
    selector.SetIndex(4);
    EXPECT_EQ(View().Other.ChosenBufferSize(), 1024);
    EXPECT_EQ(Profile::CurrentSettings().DSPBufferSize, 512) << "not before it is applied";

    // The capture must exist before the tap, since the line is logged while the choice is applied.
    Engine::ScopedLogCapture logs;
    Tap(Widget<UI::Button>(View().Other, "Columns/Left/AudioPanel/Content/Apply"));
    EXPECT_EQ(Profile::CurrentSettings().DSPBufferSize, 1024);
    // Asks the device for its real configuration, because the stored number alone would not show
    // that the output was reopened.
    EXPECT_EQ(Host().Audio()->GetConfiguration().DspBufferSize, 1024);
    const auto lines = logs.Infos();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Audio buffer: 1024 frames asked for, 1024 obtained"), lines.end());
    EXPECT_EQ(Widget<UI::Text>(View().Other, "Columns/Left/AudioPanel/Content/Status").GetText(),
              "The output runs with 1024 frames per buffer.");
}

TEST_F(SettingsSceneTest, AccountActionsSayNobodyIsSignedInUntilAnAccountIsWired) {
    OpenPage(3);
    EXPECT_EQ(Widget<UI::Text>(View().Account, "Columns/Left/PlayerPanel/Content/Card/Lines/Name").GetText(), "[Unknown]");
    EXPECT_EQ(Widget<UI::Text>(View().Account, "Columns/Left/PlayerPanel/Content/Card/Lines/Information").GetText(),
              "Mirror Rank: 0.00\nMirror Level: 0\nMirror Exp: 0");
    Tap(Widget<UI::Button>(View().Account, "Columns/Right/SessionPanel/Content/SignOut"));
    EXPECT_TRUE(PopupManager::Instance()->IsPopping());
    EXPECT_EQ(PopupBody(), "You are not signed in.");
    Host().StepSeconds(0.3);
    Tap(*PopupManager::Instance()->SingleButton().button.Get());
    Host().StepSeconds(0.5);

    // A wired account: its name, and sign-out asks first.
    struct Account final : SettingsAccount {
        // Connected and signed in, so the page takes the path that asks before signing out. The
        // cloud calls do nothing, and the count of saves is answered at once with 0.
        bool CanConnectWeb() const override { return true; }
        bool IsSignedIn() const override { return true; }
        std::string UserName() const override { return "Mirai"; }
        void QuitAccount() override { ++quits; }
        void UploadCloudSave() override {}
        void RetrieveCloudSave() override {}
        void CountCloudSaves(std::function<void(int)> answer) override { answer(0); }
        int quits = 0;
    };
    // The test keeps its own shared pointer, so it can still read `quits` after the account has
    // been handed over.
    auto account = std::make_shared<Account>();
    SettingsAccount::Install(account);
    // The account page is already open. Going by way of page 0 opens it anew, and that is when it
    // shows the new account's name.
    OpenPage(0);
    OpenPage(3);
    EXPECT_EQ(Widget<UI::Text>(View().Account, "Columns/Left/PlayerPanel/Content/Card/Lines/Name").GetText(), "Mirai");
    Tap(Widget<UI::Button>(View().Account, "Columns/Right/SessionPanel/Content/SignOut"));
    EXPECT_EQ(PopupBody(), "Sign out of this account?");
    Host().StepSeconds(0.3);
    Tap(*PopupManager::Instance()->DoubleRightButton().button.Get());
    Host().StepSeconds(0.5);
    // Exactly one call: neither the first tap, which just asked, nor the confirmation may sign out
    // a second time.
    EXPECT_EQ(account->quits, 1);
}

// Picks the second avatar twice, first leaving by Escape and then by Confirm, and compares the
// avatar in use after each.
TEST_F(SettingsSceneTest, TheAvatarPopupMarksTheChoiceAndOnlyConfirmKeepsIt) {
    SettingsAvatarPopup& popup = View().AvatarPopup;
    ASSERT_EQ(popup.Cards().size(), Global::Managers::UserAvatarManager::AvatarDict().size());
    // The test taps the second card, so it needs at least two.
    ASSERT_GE(popup.Cards().size(), 2u);
    OpenPage(3);
    Tap(Widget<UI::Button>(View().Account, "Columns/Left/PlayerPanel/Content/ChangeAvatar"));
    Host().StepSeconds(0.3);
    ASSERT_TRUE(popup.IsOpen());
    EXPECT_EQ(popup.SelectedKey(), "N001");
    SettingsAvatarCard& second = *popup.Cards()[1];
    Tap(second.Button());
    EXPECT_TRUE(second.IsSelected());
    EXPECT_FALSE(popup.Cards()[0]->IsSelected());
    // Drops the choice: the card was marked inside the popup, but the key in use must still be the
    // old one.
    Key(KeyCode::Escape);  // cancel
    Host().StepSeconds(0.3);
    EXPECT_FALSE(popup.IsOpen());
    EXPECT_EQ(Global::Managers::UserAvatarManager::GetUsingKey(), "N001");
    EXPECT_EQ(ActiveScene(), SceneDatabase::Settings.Name) << "Escape closed the popup, not the scene";

    // Launched directly and with an empty callback, so Confirm must also work when nobody waits
    // for the answer.
    popup.Launch({});
    Host().StepSeconds(0.3);
    Tap(second.Button());
    Tap(*popup.GetNode().Find("Group/Panel/Content/Buttons/Confirm")->GetComponent<UI::Button>());
    EXPECT_EQ(Global::Managers::UserAvatarManager::GetUsingKey(), second.Key);
}

TEST_F(SettingsSceneTest, TheGiftPopupSendsTheTrimmedCodeAndClosesWithTheAnswer) {
    std::string sent;
    SettingsGiftsPopup::SetRedeemer([&sent](const std::string& code, SettingsGiftsPopup::GiftsReceived answer) {
        sent = code;
        answer({{"N_Prism", 100}});
    });
    SettingsGiftsPopup& popup = View().GiftsPopup;
    std::vector<GiftItem> received;
    popup.Launch([&received](std::vector<GiftItem> gifts) { received = std::move(gifts); });
    Host().StepSeconds(0.3);
    auto& field = *popup.GetNode().Find("Group/Panel/Content/Body/Code")->GetComponent<UI::InputField>();
    EXPECT_EQ(field.Value(), "");
    // Blanks on both sides: two in front and one behind must be gone in the code that is sent.
    field.SetValue("  GIFT2024 ");
    Tap(*popup.GetNode().Find("Group/Panel/Content/Buttons/Confirm")->GetComponent<UI::Button>());
    EXPECT_EQ(sent, "GIFT2024");
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].Number, 100);
    EXPECT_FALSE(popup.IsOpen());

    // Without the online module the popup says so and answers with nothing.
    SettingsGiftsPopup::SetRedeemer(nullptr);
    Host().StepSeconds(0.3);
    OpenPage(2);
    Tap(Widget<UI::Button>(View().Other, "Columns/Right/MorePanel/Content/Gift"));
    Host().StepSeconds(0.3);
    ASSERT_TRUE(popup.IsOpen());
    Tap(*popup.GetNode().Find("Group/Panel/Content/Buttons/Confirm")->GetComponent<UI::Button>());
    EXPECT_EQ(PopupBody(), "Gift codes cannot be redeemed in this version.");
    EXPECT_EQ(PopupManager::Instance()->Title().GetText(), "Redemption Failed");
    EXPECT_FALSE(popup.IsOpen());
}

// UseSettings changes the settings in use without storing them, so the edit reaches the next
// scene's stored settings only if the tap saves it.
TEST_F(SettingsSceneTest, TestPlaySavesAndGoesToItsScene) {
    Profile::UseSettings([] {
        Profile edited = Profile::CurrentSettings();
        edited.HitSoundVolume = 0.5f;
        return edited;
    }());
    Tap(View().TestPlay);
    ASSERT_TRUE(Host().StepUntil([this] { return ActiveScene() == SceneDatabase::Testplay.Name; }, 10));
    // Throws away the values in memory and reads what was stored. Without this the check would
    // pass on the unsaved edit.
    Profile::ResetCurrentSettings();
    EXPECT_FLOAT_EQ(Profile::CurrentSettings().HitSoundVolume, 0.5f);
}

TEST_F(SettingsSceneTest, BackAndEscapeSaveAndReturnToTheSceneThatOpenedTheSettings) {
    // Names the scene to return to. It differs from Home, where the scripted run below ends up
    // without this call, so the test can tell the two apart.
    SettingsManager::SetSceneToDo(SceneDatabase::Testplay);
    Profile::UseSettings([] {
        Profile edited = Profile::CurrentSettings();
        edited.UIVolume = 0.25f;
        return edited;
    }());  // an edit not stored yet
    Key(KeyCode::Escape);
    ASSERT_TRUE(Host().StepUntil([this] { return ActiveScene() == SceneDatabase::Testplay.Name; }, 10));
    Profile::ResetCurrentSettings();
    EXPECT_FLOAT_EQ(Profile::CurrentSettings().UIVolume, 0.25f) << "stored when leaving";
}

// Uses keys alone to move the focus and change values. After each move a changed setting shows
// which control had the focus.
TEST_F(SettingsSceneTest, TheKeyboardMovesBetweenControlsAndChangesThem) {
    // The first navigation key shows the focus on the first control; Tab walks on from there.
    Key(KeyCode::Tab);
    auto* events = UI::EventSystem::Current();
    ASSERT_TRUE(events->FocusVisible());
    EXPECT_EQ(events->Selected(), View().PageButtons[0]);
    UI::Slider& music = Slider(View().Basic, "Columns/Left/VolumePanel/Content/Music/Slider");
    events->Focus(&music);
    Key(KeyCode::LeftArrow);  // a focused slider takes left and right itself
    EXPECT_FLOAT_EQ(Profile::CurrentSettings().MusicVolume, 0.99f);
    // The slider leaves up and down to the navigation. The Left that follows should therefore
    // lower the hit sound volume and not the music volume again.
    Key(KeyCode::DownArrow);
    UI::Slider& hits = Slider(View().Basic, "Columns/Left/VolumePanel/Content/HitSound/Slider");
    Key(KeyCode::LeftArrow);
    EXPECT_FLOAT_EQ(Profile::CurrentSettings().HitSoundVolume, 0.99f) << "down reached the next slider";
    EXPECT_FLOAT_EQ(hits.Value(), 0.99f);
    // Return on a page button opens its page.
    events->Focus(View().PageButtons[1]);
    Key(KeyCode::Return);
    Host().StepSeconds(0.3);
    EXPECT_TRUE(View().Gameplay.isOpened());
}

TEST_F(SettingsSceneTest, TheOtherPageShowsThePrivacyTextAndAChosenLanguageReloadsTheScene) {
    OpenPage(2);
    Tap(Widget<UI::Button>(View().Other, "Columns/Right/MorePanel/Content/Privacy"));
    // The title is expected in Chinese although the scene's other texts are in English at this
    // point.
    EXPECT_EQ(PopupManager::Instance()->Title().GetText(), "用户隐私政策");
    EXPECT_FALSE(PopupBody().empty());
    Host().StepSeconds(0.3);
    Tap(*PopupManager::Instance()->SingleButton().button.Get());
    Host().StepSeconds(0.5);

    Tap(Widget<UI::Button>(View().Other, "Columns/Right/MorePanel/Content/Language"));
    Host().StepSeconds(0.3);
    SettingsLanguagePopup& languages = View().LanguagePopup;
    ASSERT_TRUE(languages.IsOpen());
    // Language3 is the button for Japanese. The choice takes effect at once, while the texts on
    // the pages change when the scene is built again.
    Tap(*languages.GetNode().Find("Group/Panel/Content/Body/Language3")->GetComponent<UI::Button>());
    EXPECT_EQ(Language::LanguageManager::UsingLanguage(), Language::LanguageType::Japanese);
    // The first build was the one at the start, so a count of 2 means that the reload has built
    // its content.
    ASSERT_TRUE(Host().StepUntil([this] { return builds_ == 2; }, 30)) << "the scene is built again";
    Host().Step(2);
    // View() is asked again here, because references taken before the reload, such as `languages`,
    // belong to the scene that was replaced.
    EXPECT_EQ(Widget<UI::Text>(View().Basic, "Columns/Left/VolumePanel/Content/Heading").GetText(), "音量");
}

// Puts the profile in the state of a first start: no tutorial played and the calibration not yet
// offered.
class FirstStartTest : public SettingsSceneTest {
    void PrepareProfile() override {
        TOVAMI::Global::TovPrefs::SetBool(SettingsManager::PlayedTutorialKey, false);
        TOVAMI::Global::TovPrefs::SetBool("Offset_Wizard_Inited", false);
    }
};

TEST_F(FirstStartTest, TheCalibrationOpensOnceAndBackStartsTheTutorialUntilItWasPlayed) {
    SettingsOffsetPopup& popup = View().OffsetPopup;
    EXPECT_TRUE(popup.IsOpen());
    // The flag is already set while the popup is open, so closing it without measuring does not
    // bring it back at the next visit.
    EXPECT_TRUE(TOVAMI::Global::TovPrefs::GetBool("Offset_Wizard_Inited"));
    EXPECT_FALSE(popup.GetNode().Find("Group/Panel/Content/Buttons/Field1")->ActiveSelf()) << "start only, at first";
    Host().StepSeconds(0.3);
    // With the popup open, Escape closes it and goes no further. The scene must stay, or the
    // tutorial would be skipped.
    Key(KeyCode::Escape);
    Host().StepSeconds(0.3);
    EXPECT_FALSE(popup.IsOpen());
    EXPECT_EQ(ActiveScene(), SceneDatabase::Settings.Name);

    // Back goes to the tutorial: its Easy chart and music load, then the game scene plays it.
    Tap(View().Back);
    // The tutorial counts as played from the tap on, before its chart has loaded, so a later Back
    // leaves in the ordinary way.
    EXPECT_TRUE(SettingsManager::PlayedTutorial());
    ASSERT_TRUE(Host().StepUntil([this] { return ActiveScene() == SceneDatabase::Gameplay.Name; }, 600));
    Host().Step(2);
    auto* level = Gameplay::Managers::LevelManager::Instance();
    ASSERT_NE(level, nullptr);
    ASSERT_TRUE(level->Session().LevelData);
    EXPECT_EQ(level->Session().LevelData->identifier, "Tutorial");
    EXPECT_EQ(level->Session().LevelData->UsingLevelHarder, Data::LevelHarder::Easy);
    EXPECT_TRUE(level->Session().Chart);
    // After the tutorial the player goes to Home and not back to the settings.
    EXPECT_EQ(Gameplay::Managers::LevelManager::SceneToGo(), SceneDatabase::Home);
}

// Changes made on the pages by touch, then a play: it hears the new music volume and its notes
// come later by the offset.
TEST_F(SettingsSceneTest, AScriptedRunChangesTheSettingsAndTheNextPlayUsesThem) {
    // Takes the first level of the chapter. An empty chapter gives a null pointer, which the
    // assertion below reports.
    const std::shared_ptr<Data::LevelData> level = [] {
        for (const auto& asset : Data::ChapterDataObject::Load("Prelude")->levelDataObjects) return asset->CurrentData();
        return std::shared_ptr<Data::LevelData>();
    }();
    ASSERT_TRUE(level);
    // What a play reads: the first note's time, and the speed of the notes that follow the
    // player's note speed.
    struct Reading {
        // Starts above any real note time, so the first note read replaces it.
        float FirstNote = 1e9f;
        double Speed = 0;
    };
    // Loads the chart anew at each call, because the offset and the note speed go into the notes
    // as the chart is loaded.
    const auto read = [&level] {
        const auto chart = Data::LevelDataHelper::LoadChart(*level, Data::LevelHarder::Easy);
        Reading reading;
        for (const auto& track : *chart->Tracks)
            for (const auto& note : *track.Notes) {
                reading.FirstNote = std::min(reading.FirstNote, note.HitTime);
                // Tracks with NoteSpeedFixing do not follow the player's speed and would blur the
                // ratio. For the others a sum is enough: if each note is 1.5 times as fast, so is
                // the total.
                if (!track.NoteSpeedFixing) reading.Speed += note.LocalSpeed;
            }
        return reading;
    };
    const Reading before = read();
    // The sum is the divisor of the ratio below, and 0 would mean that no note follows the
    // player's speed.
    ASSERT_GT(before.Speed, 0);

    // Music volume: a touch at a quarter of its slider.
    UI::Slider& music = Slider(View().Basic, "Columns/Left/VolumePanel/Content/Music/Slider");
    TapAt(Across(music, 0.25f));
    // Keeps the value really stored, which may differ a little from 0.25, so that the play's
    // volume can be compared with it exactly.
    const float volume = Profile::CurrentSettings().MusicVolume;
    EXPECT_NEAR(volume, 0.25f, 0.02f);
    // Offset +40 ms by its step buttons; note speed to its top by a touch at the right end.
    OpenPage(1);
    UI::Slider& offset = Slider(View().Gameplay, "Columns/Left/TimingPanel/Content/Offset/Row/Slider");
    auto& up = *offset.GetNode().Parent()->Find("StepUp")->GetComponent<UI::Button>();
    // 40 taps of 1 ms each, from 0 to +40 ms.
    for (int i = 0; i < 40; ++i) Tap(up);
    EXPECT_EQ(ValueText(offset), "+40ms");
    TapAt(Across(Slider(View().Gameplay, "Columns/Left/NotesPanel/Content/NoteSpeed/Row/Slider"), 0.999f));
    EXPECT_FLOAT_EQ(Profile::CurrentSettings().GlobalNoteSpeed(), 1.5f);
    // Leaving by Back stores the changes; the reset further down then proves that they come from
    // the stored profile.
    Tap(View().Back);
    ASSERT_TRUE(Host().StepUntil([this] { return ActiveScene() == SceneDatabase::Home.Name; }, 30));

    // The next play reads its chart with the new offset and note speed, and plays at the volume.
    Profile::ResetCurrentSettings();  // as stored
    const Reading after = read();
    EXPECT_NEAR(after.FirstNote - before.FirstNote, 0.04f, 1e-4f) << "the notes come 40 ms later";
    EXPECT_NEAR(after.Speed / before.Speed, 1.5, 1e-4) << "at the new note speed";
    // The order matters: the difficulty and the music clip must be ready on the level before it is
    // handed over, and the request must be made before the transition, so that the game scene
    // finds it when it starts.
    level->UsingLevelHarder = Data::LevelHarder::Easy;
    ASSERT_TRUE(Data::LevelDataHelper::LoadMusicClipImmediate(*level));
    Gameplay::PlayHandOff::RequestPlay(level);
    TransitionManager::DoScene(SceneDatabase::Gameplay, TransitionType::Gameplay);
    ASSERT_TRUE(Host().StepUntil([this] { return ActiveScene() == SceneDatabase::Gameplay.Name; }, 30));
    Host().Step(3);
    auto* play = Gameplay::Managers::LevelManager::Instance();
    ASSERT_NE(play, nullptr);
    ASSERT_NE(play->MusicSource(), nullptr);
    EXPECT_FLOAT_EQ(play->MusicSource()->Volume(), volume);
}

}  // namespace
}  // namespace TOVAMI::GameUI::Settings
