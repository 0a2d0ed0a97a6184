#pragma once
// Headless runs of the chapter and level panels on the stand-in central scene: a blank profile,
// the built content with a test chapter "Develop" beside it, the game's services and theme.
//
// The test chapter (an identifier the unlock system always lets through) holds a shipped level,
// so that it also occurs in another chapter, and levels made for the edge cases:
//   DevTwoDiff    Easy and Parallel only; BPM 150-150
//   DevShortLogic all four, Rhythm and Havoc locked, two unlock groups only; BPM 90-180
//   DevCost       all four, Havoc locked behind a cost of 100 Prism
//   DevMusicOnly  all four, a song but no charts
// None has an illustration; only DevMusicOnly has music.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/SelectionDemo.h"
#include "screens/CentralPanelManager.h"
#include "screens/ChapterPanel.h"
#include "screens/LevelHarderSelector.h"
#include "screens/LevelPanel.h"
#include "screens/TransitionManager.h"
#include "screens/UIScrollGetter.h"

#include "common/GameTheme.h"
#include "common/SceneDatabase.h"
#include "common/UISoundManager.h"
#include "engine/Log.h"
#include "engine/headless/HeadlessHost.h"
#include "engine/ui/Widgets.h"
#include "app/GameServices.h"
#include "profile/GlobalNumericalSystem.h"
#include "profile/GlobalResultSave.h"
#include "profile/GlobalSettings.h"
#include "profile/GlobalUnlockSystem.h"
#include "profile/LevelData.h"
#include "support/GameTestFixture.h"

namespace TOVAMI::Testing {

namespace fs = std::filesystem;

inline const fs::path BuiltContent = fs::path(TOVAMI_BINARY_DIR) / "content";

// The built content seen through links, with the test chapter added.
inline void MakeSelectionContent(const fs::path& root) {
    fs::create_directories(root / "Levels" / "[ INFO ]");
    for (const auto& entry : fs::directory_iterator(BuiltContent))
        if (entry.path().filename() != "Levels")
            fs::create_directory_symlink(entry.path(), root / entry.path().filename());
    for (const auto& entry : fs::directory_iterator(BuiltContent / "Levels"))
        if (entry.path().filename() != "[ INFO ]")
            fs::create_directory_symlink(entry.path(), root / "Levels" / entry.path().filename());
    for (const auto& entry : fs::directory_iterator(BuiltContent / "Levels" / "[ INFO ]")) {
        const fs::path target = root / "Levels" / "[ INFO ]" / entry.path().filename();
        if (entry.is_directory())
            fs::create_directory_symlink(entry.path(), target);
        else
            fs::create_symlink(entry.path(), target);
    }
    const auto write = [&](const fs::path& relative, const std::string& text) {
        fs::create_directories((root / relative).parent_path());
        std::ofstream(root / relative) << text;
    };
    const std::string empty = R"({"logics": [], "allAnd": true, "links": []})";
    const auto level = [&](const std::string& id, int harder, int unlocked, const std::string& bpm,
                           const std::string& logics) {
        write("Levels/Develop/" + id + "/LevelData.json",
              R"({"pathFather": "Develop", "levelData": {"identifier": ")" + id + R"(", "musicName": ")" +
                  id + R"(", "composerName": "Tests", "previewTime": [10, 26], "previewBpm": )" + bpm +
                  R"(, "levelHarder": )" + std::to_string(harder) + R"(, "levelHarderDefault": )" +
                  std::to_string(unlocked) + R"(, "levelDifficulty": [1, 4, 8, 12], "unlockLogics": )" +
                  logics + "}}");
    };
    level("DevTwoDiff", 3, 3, "[150, 150]", "[]");
    level("DevShortLogic", 15, 3, "[90, 180]", "[" + empty + ", " + empty + "]");
    level(
        "DevCost", 15, 7, "[120, 120]",
        "[" + empty + ", " + empty + ", " + empty +
            R"(, {"logics": [{"logic": 1, "target": "Prism", "value": "100"}], "allAnd": true, "links": []}])");
    level("DevMusicOnly", 15, 15, "[100, 100]", "[]");
    fs::create_symlink(BuiltContent / "Levels/Prelude/Tidepool/Music.ogg",
                       root / "Levels/Develop/DevMusicOnly/Music.ogg");
    write(
        "Levels/[ INFO ]/Develop.json",
        R"({"identifier": "Develop", "chapterName": "Develop", "chapterLangKey": "Develop", "levelDataObjects": [
                "Levels/Prelude/Dawnline/LevelData", "Levels/Develop/DevTwoDiff/LevelData",
                "Levels/Develop/DevShortLogic/LevelData", "Levels/Develop/DevCost/LevelData",
                "Levels/Develop/DevMusicOnly/LevelData"]})");
}

// Every static the panels and the progression keep, as at a new start.
inline void ResetSelectionStatics() {
    using namespace GameUI::Central;
    CentralPanelManager::ResetStatics();
    GameUI::TransitionManager::ResetSceneName();
    LevelHarderSelector::ResetStatics();
    SelectChapterPanel::ResetStatics();
    SelectLevelPanel::ResetStatics();
    Global::GlobalResultSave::Reset();
    Global::GlobalUnlockSystem::Reset();
    Global::GlobalNumericalSystem::Reset();
    Global::GlobalSettings::ResetCurrentSettings();
    Data::LevelData::ResetUnlockedHarderDict();
}

class SelectionTest : public ::testing::Test {
protected:
    using SceneDatabase = Global::SceneDatabase;

    void SetUp() override {
        folder_.emplace(TempFolder::ForCurrentTest());
        MakeSelectionContent(folder_->Path() / "content");
        profile_.emplace(folder_->Path() / "prefs", [] { ResetSelectionStatics(); });
    }
    void TearDown() override {
        host_.reset();
        profile_.reset();
        folder_.reset();
    }

    // Starts the application: the services, the English theme, the scenes (the row of
    // `chapters`, by default the content's).
    void Start(std::optional<std::vector<std::string>> chapters = {},
               Engine::Headless::HeadlessOptions options = {}) {
        options.ContentDirectory = folder_->Path() / "content";
        host_.emplace(std::move(options));
        Global::GameServices::Install(host_->App());
        GameUI::InstallGameTheme("en");
        Engine::SceneManager& scenes = host_->App().GetScenes();
        App::RegisterSelectionScenes(scenes);
        scenes.Register(SceneDatabase::Home.Name,
                        [chapters](Engine::Scene& scene) { App::BuildSelectionScene(scene, chapters); });
        host_->Step();
    }

    // Asks for `panel` as the program would and runs until it is open and settled.
    void Enter(const Global::SceneName& panel) {
        GameUI::TransitionManager::DoScene(panel, GameUI::TransitionType::Loading);
        ASSERT_TRUE(Host().StepUntil([&] { return IsOpen(panel); }, 120)) << *panel.State;
        Host().StepSeconds(0.6);  // fades done, and the next switch is past the debounce
    }
    bool IsOpen(const Global::SceneName& panel) const {
        const auto* manager = GameUI::Central::CentralPanelManager::Instance();
        if (!manager) return false;
        for (const auto* p : manager->centralPanels())
            if (p->GetSceneName().State == panel.State) return p->isOpened();
        return false;
    }

    Engine::Headless::HeadlessHost& Host() { return *host_; }
    GameUI::Central::SelectChapterPanel& Chapter() {
        return *GameUI::Central::SelectChapterPanel::Instance();
    }
    GameUI::Central::SelectLevelPanel& Level() { return *GameUI::Central::SelectLevelPanel::Instance(); }

    // A tap in the middle of `node`'s rectangle, and the frames until it landed.
    void Tap(const Engine::Node& node) {
        const Engine::Vector2 at = Engine::UI::RectTransform::Of(node)->ScreenRect().Center();
        Host().Input().Tap(Host().Now() + 0.01, 0, at);
        Host().StepSeconds(0.1);
    }
    void Tap(const Engine::Component& widget) { Tap(widget.GetNode()); }
    void Key(Engine::KeyCode key) {
        Host().Input().Key(Host().Now() + 0.01, key, true);
        Host().Input().Key(Host().Now() + 0.05, key, false);
        Host().StepSeconds(0.1);
    }
    // Whether the interface sound `key` was played (loaded for playing) so far.
    static bool SoundPlayed(std::string_view key) {
        const auto* sounds = GameUI::Global::Managers::UISoundManager::Instance();
        return sounds && sounds->SoundDict().contains(key);
    }

    std::optional<TempFolder> folder_;
    std::optional<ProfileScope> profile_;
    std::optional<Engine::Headless::HeadlessHost> host_;
};

}  // namespace TOVAMI::Testing
