// The game from its front door, headless: Home, a level asked for from there through the pre-game
// card, the play by the scripted player, the result screen, back to Home; every change of scene
// logged with its frame, the same on every run.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "app/GameScenes.h"
#include "app/ProgramRun.h"
#include "common/SceneDatabase.h"
#include "engine/Application.h"

namespace Testing = TOVAMI::Testing;

namespace {

namespace fs = std::filesystem;
using TOVAMI::Global::SceneDatabase;

struct GameFlow : ::testing::Test {
    fs::path dir = fs::temp_directory_path() / ("tovami-flow-" + std::to_string(std::random_device{}()));
    const fs::path content = fs::path(TOVAMI_BINARY_DIR) / "content";

    void SetUp() override {
        fs::create_directories(dir);
        ASSERT_TRUE(fs::exists(content / "Levels")) << "build the content first";
    }
    void TearDown() override { fs::remove_all(dir); }

    // A run on a data folder of its own, so every run starts from the same fresh profile.
    Testing::Outcome Tovami(const std::string& name, std::vector<std::string> arguments) {
        fs::remove_all(dir / name);
        fs::create_directories(dir / name);
        arguments.insert(arguments.begin(),
                         {"--data-dir", (dir / name).string(), "--content-dir", content.string()});
        return Testing::RunProgram(TOVAMI_EXE, arguments, dir);
    }

    // The scenes entered, in order, with their frames: "Scenes/CentralScene@114".
    static std::vector<std::string> Entered(const std::string& out) {
        std::vector<std::string> scenes;
        const std::regex line(R"(\[info\] Scene (\S+) entered: frame (\d+))");
        for (auto it = std::sregex_iterator(out.begin(), out.end(), line); it != std::sregex_iterator(); ++it)
            scenes.push_back((*it)[1].str() + "@" + (*it)[2].str());
        return scenes;
    }
};

TEST_F(GameFlow, HomeToALevelThroughTheCardAndBackHomeFromTheResultIsTheSameRunTwice) {
    {
        TOVAMI::Engine::Application app;
        TOVAMI::App::RegisterGameScenes(app.GetScenes());
        if (!app.GetScenes().IsRegistered(SceneDatabase::Result.Name))
            GTEST_SKIP() << "waits for the result screen: " << SceneDatabase::Result.Name
                         << " registered in GameScenes.cpp";
    }
    const std::vector<std::string> journey = {"--headless",   "--from-home", "--level", "Dawnline",
                                              "--difficulty", "EZ",          "--bot",   "perfect",
                                              "--log-every",  "600"};

    // Where the result screen comes: its back key (Escape) three seconds later.
    std::vector<std::string> untilResult = journey;
    untilResult.insert(untilResult.end(), {"--frames", "20000"});
    const Testing::Outcome first = Tovami("first", untilResult);
    ASSERT_EQ(first.Code, 0) << first.Err;
    const std::smatch result = [&] {
        std::smatch match;
        std::regex_search(first.Out, match, std::regex(R"(Scene Scenes/ResultScene entered: frame (\d+))"));
        return match;
    }();
    ASSERT_FALSE(result.empty()) << first.Out;
    const double back = std::stod(result[1].str()) / 60 + 3;
    const fs::path script = dir / "back.json";
    std::ofstream(script) << R"({"events": [{"time": )" << back << R"(, "action": "key", "key": "Escape"}]})";

    std::vector<std::string> scripted = journey;
    scripted.insert(scripted.end(), {"--input-script", script.string()});
    const Testing::Outcome once = Tovami("once", scripted);
    const Testing::Outcome twice = Tovami("twice", scripted);
    ASSERT_EQ(once.Code, 0) << once.Err;
    EXPECT_EQ(twice.Out, once.Out);  // byte for byte

    const std::vector<std::string> scenes = Entered(once.Out);
    ASSERT_EQ(scenes.size(), 4u) << once.Out;
    const std::vector<std::string> names = {"Scenes/CentralScene", "Scenes/GameScene", "Scenes/ResultScene",
                                            "Scenes/CentralScene"};
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(scenes[i].substr(0, scenes[i].find('@')), names[i]);
    EXPECT_NE(once.Out.find("[info] Transition Gameplay to Scenes/GameScene: frame "), std::string::npos);
    EXPECT_NE(once.Out.find("[info] Back at Home: frame "), std::string::npos);
}

}  // namespace
