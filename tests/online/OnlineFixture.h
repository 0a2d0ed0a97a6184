#pragma once
// A game with online services for tests: a content folder with keyword texts whose placeholders
// show, an avatar catalogue and one catalogue level ("Alpha"), a blank profile, popups over every
// scene, and the scripted account platform with a signed-in player.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/PopupManager.h"
#include "common/ScoreRecord.h"
#include "common/UserAvatarManager.h"
#include "engine/KeyValueStore.h"
#include "engine/Log.h"
#include "localisation/LanguageManager.h"
#include "online/AppRestart.h"
#include "online/SyncGameSavePanel.h"
#include "online/TapNetwork.h"
#include "online/TapUser.h"
#include "online/platform/ScriptedPlatform.h"
#include "profile/GameManager.h"
#include "profile/GlobalNumericalSystem.h"
#include "profile/GlobalResultSave.h"
#include "support/GameTestFixture.h"

namespace TOVAMI::Testing {

// Every static service the online flows touch, as at a new start.
inline void ResetOnlineState() {
    Network::TapUser::Reset();
    Network::TapNetwork::Reset();
    Network::AppRestart::SetHandler({});
    Global::GlobalNumericalSystem::Reset();
    Global::GlobalResultSave::Reset();
    GameUI::Global::Managers::UserAvatarManager::Reset();
}

// Content of the online tests.
inline void WriteOnlineContent(const std::function<void(std::string_view, std::string_view)>& write) {
    write("Languages/Keyword/en",
          "basic.tips Tips\n"
          "basic.warning Warning\n"
          "basic.error Error\n"
          "basic.confirm OK\n"
          "basic.cancel Cancel\n"
          "basic.prism Prism\n"
          "basic.fluidium Fluidium\n"
          "basic.exp Exp\n"
          "basic.gold Gold\n"
          "basic.avatar Avatar\n"
          "basic.gamesave.deviceconflict Conflict:#space#{0}#space#->#space#{1}\n"
          "basic.gamesave.failedpopup Upload#space#failed\n"
          "basic.gamesave.finderror Download#space#failed\n"
          "basic.gamesave.findmessage Found#space#{0}#space#from#space#{1};#space#cloud#space#{2}/{3}/{4},#space#local#space#{5}/{6}/{7}\n"
          "basic.gamesave.findtitle Cloud#space#Save\n"
          "basic.gamesave.restarterror Restart#space#failed\n"
          "settings.exchangegift.failedmessage Redemption#space#failed.\n"
          "settings.exchangegift.failedtitle Redemption#space#Failed\n"
          "settings.exchangegift.succeedmessage You#space#received:\n"
          "settings.exchangegift.succeedtitle Redeemed\n"
          "avatar.name.mirror Mirror\n"
          "avatar.name.star Star\n"
          "avatar.name.crown Crown");
    write("User/Avatars/list", "N001 mirror\nN004 star\nS001 crown");
}

// A played result of `precise` precise notes and nothing else: all precise.
inline std::shared_ptr<Gameplay::ScoreRecord> AllPreciseRecord(int precise) {
    auto record = std::make_shared<Gameplay::ScoreRecord>(precise);
    record->Precise = precise;
    record->MaxCombo = precise;
    record->LastCombo = precise;
    record->IsPlayed = true;
    return record;
}

class OnlineTest : public ContentProfileTest {
protected:
    static constexpr const char* PlayerId = "0123456789abcdef01234567";

    void ResetGameState() override { ResetOnlineState(); }
    void PrepareProfile() override {
        WriteOnlineContent([this](std::string_view path, std::string_view text) { WriteContent(path, text); });
    }
    void SetUp() override {
        ContentProfileTest::SetUp();
        Language::LanguageManager::LoadKeyword(Language::LanguageType::English);
        GameUI::Global::Managers::UserAvatarManager::Init();
        Global::GlobalNumericalSystem::Init();
        Engine::Scene& kept = app_->GetScenes().KeptScene();
        auto& manager = kept.CreateNode("GameManager").AddComponent<Global::GameManager>();
        manager.AllLevelsDiff["Alpha"] = "1,3,5,7";
        popups_ = &GameUI::Global::Popup::PopupManager::Create(kept);
        platform_ = std::make_shared<Network::Platform::ScriptedPlatform>();
        platform_->Device = "This_Device";
        Network::TapNetwork::UsePlatform(platform_);
        Network::TapUser::PushTdsUser({PlayerId, "Player"});
        Frames(1);
    }

    // Real-time seconds of frames.
    void Run(double seconds) {
        for (double t = 0; t < seconds - 1e-9; t += frameSeconds_) app_->StepFrame(frameSeconds_);
    }
    // Frames until `done` holds, with real pauses between them (for work on other threads);
    // false when it did not within `limit` of real time.
    bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            app_->StepFrame(frameSeconds_);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    GameUI::Global::Popup::PopupManager& Popups() const { return *popups_; }
    bool PopupOpen() const { return popups_->IsPopping(); }
    std::string PopupText() const { return popups_->Body().GetText(); }
    std::string PopupTitle() const { return popups_->Title().GetText(); }
    // Presses a popup button and lets its action run.
    void Press(const GameUI::Global::Popup::PopupButton& button) {
        ASSERT_TRUE(button.button->IsInteractable());
        button.button->Press();
        Run(0.4);
    }
    void PressLeft() { Press(popups_->DoubleLeftButton()); }
    void PressRight() { Press(popups_->DoubleRightButton()); }
    void PressSingle() { Press(popups_->SingleButton()); }

    // The texts of the popups requested so far ("Popup : " lines of the log).
    static std::vector<std::string> PopupsLogged(const Engine::ScopedLogCapture& log) {
        std::vector<std::string> texts;
        for (const std::string& line : log.Infos())
            if (line.starts_with("Popup : ")) texts.push_back(line.substr(8));
        return texts;
    }

    GameUI::Global::Popup::PopupManager* popups_ = nullptr;
    std::shared_ptr<Network::Platform::ScriptedPlatform> platform_;
};

}  // namespace TOVAMI::Testing
