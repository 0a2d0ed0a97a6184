// What the program does about a tampered value, and the progress services it installs at start.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/PopupManager.h"
#include "common/ScoreRecord.h"
#include "engine/Log.h"
#include "gameplay/HitFeedback.h"
#include "app/GameServices.h"
#include "profile/GlobalNumericalSystem.h"
#include "profile/GlobalSettings.h"
#include "profile/GlobalUnlockSystem.h"
#include "support/GameTestFixture.h"

namespace TOVAMI::Global {
namespace {

using Gameplay::ObscuredInt;
using Gameplay::Managers::HitSoundManager;
using GameUI::Global::Popup::PopupManager;

// Flips one bit in the object's own memory, going round its methods, so that the next Get finds a
// value that fails its check.
void Tamper(ObscuredInt& value) { reinterpret_cast<unsigned char*>(&value)[0] ^= 1u; }

class TamperResponseTest : public Testing::ContentProfileTest {
protected:
    void ResetGameState() override {
        GlobalSettings::ResetCurrentSettings();
        GlobalNumericalSystem::Reset();
    }
    void PrepareProfile() override {
        // The test writes its own two texts, so the popup's title and body can be compared word
        // for word.
        WriteContent("Languages/Keyword/en", "basic.warning Warning\nbasic.tampered Tampered\n");
        TovPrefs::SetInt("Lang_Type", 20);
    }
    void TearDown() override {
        // The handler and the hit sound check are static and would outlast the test, so both are
        // cleared before the base class takes down the rest.
        ObscuredInt::SetTamperHandler({});
        HitSoundManager::IsHitSoundUnlocked = nullptr;
        ContentProfileTest::TearDown();
    }
};

TEST_F(TamperResponseTest, AWarningSaysSoAndItsButtonQuits) {
    // The test sets no tamper handler itself; the popup below shows that Install does.
    GameServices::Install(*app_);
    Frames(1);
    ObscuredInt value = 5;
    Tamper(value);
    {
        Engine::ScopedLogCapture log;
        // The failed read both shows the popup and throws, so the caller never receives the
        // altered value.
        EXPECT_THROW((void)value.Get(), std::runtime_error);
        EXPECT_EQ(log.Infos(), std::vector<std::string>{"Popup : Tampered"});
    }
    PopupManager& popups = *PopupManager::Instance();
    EXPECT_TRUE(popups.IsPopping());
    EXPECT_EQ(popups.Title().GetText(), "Warning");
    EXPECT_EQ(popups.Body().GetText(), "Tampered");

    // Later failures add nothing; the game runs on under the popup until it is answered.
    EXPECT_THROW((void)value.Get(), std::runtime_error);
    // Nothing waits behind the open popup, so the second failure was not queued as another one.
    EXPECT_EQ(popups.WaitingCount(), 0u);
    Frames(10);
    EXPECT_FALSE(app_->QuitRequested());

    popups.SingleButton().button->Press();
    // Quitting is expected within 30 frames of the press, not in the same call.
    Frames(30);
    EXPECT_TRUE(app_->QuitRequested());
}

TEST_F(TamperResponseTest, WithoutPopupsTheGameQuitsAtOnce) {
    // Nothing is installed here, so there is no popup to show and the same handler has to ask for
    // the quit directly.
    ObscuredInt::SetTamperHandler(ObscuredInt::PopupAndQuit());
    ObscuredInt value = -7;
    Tamper(value);
    EXPECT_THROW((void)value.Get(), std::runtime_error);
    EXPECT_TRUE(app_->QuitRequested());

    // Without a handler a failed check only throws.
    ObscuredInt::SetTamperHandler({});
    EXPECT_THROW((void)value.Get(), std::runtime_error);
}

TEST_F(TamperResponseTest, StartUpLoadsTheCurrenciesAndPlugsInTheHitSoundCheck) {
    GameServices::Install(*app_);
    EXPECT_TRUE(GlobalNumericalSystem::IsInited());
    // Compares the function's address: start-up must plug in exactly this check, which the fixture
    // clears again after each test.
    EXPECT_EQ(HitSoundManager::IsHitSoundUnlocked, &GlobalUnlockSystem::IsHitSoundUnlocked);
}

}  // namespace
}  // namespace TOVAMI::Global
