// The settings scene drawn by the desktop renderer in a private Xvfb, in English and Japanese:
// each page, the avatar chooser and the calibration after a measurement. The pictures go to <build>/visual/ (the
// documentation keeps copies); the test checks that every page draws its own picture.

// The screens' headers name TOVAMI::Global from inside TOVAMI::GameUI: they come first.
#include "screens/TransitionManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "common/GameTheme.h"
#include "common/SceneDatabase.h"
#include "engine/Application.h"
#include "engine/sdl/SdlHost.h"
#include "engine/sdl/SdlImage.h"
#include "common/FingerDetector.h"
#include "engine/Input.h"
#include "gameplay/ShippedContent.h"
#include "localisation/LanguageManager.h"
#include "app/GameServices.h"
#include "profile/GlobalSettings.h"
#include "profile/TovPrefs.h"
#include "screens/SettingsManager.h"
#include "screens/SettingsOffsetPopup.h"
#include "screens/SettingsPanels.h"
#include "screens/SettingsScene.h"
#include "support/GameTestFixture.h"
#include "visual/XvfbDisplay.h"

namespace TOVAMI::GameUI::Settings {
namespace {

using Language::LanguageType;

constexpr int Width = 1632;
constexpr int Height = 918;

struct Language {
    LanguageType Type;
    const char* Name;
};
void PrintTo(const Language& language, std::ostream* out) { *out << language.Name; }

class SettingsPictures : public ::testing::TestWithParam<Language> {
protected:
    void SetUp() override {
        TOVAMI_REQUIRE_DISPLAY();
        folder_.emplace(Testing::TempFolder::ForCurrentTest());
        profile_.emplace(folder_->Path(), [] { TOVAMI::Global::GlobalSettings::ResetCurrentSettings(); });
        TOVAMI::Global::TovPrefs::SetBool(SettingsManager::PlayedTutorialKey, true);
        TOVAMI::Global::TovPrefs::SetBool("Offset_Wizard_Inited", true);
        TOVAMI::Global::TovPrefs::SetInt("LevelSelect_LastHarder", 8);
        ::TOVAMI::Language::LanguageManager::SetUsingLanguage(GetParam().Type);
        Engine::Sdl::SdlHostOptions options;
        options.Window.Size = Engine::Sdl::WindowSize{Width, Height};
        options.Window.Hidden = true;
        // Sound through SDL's silent driver: the pages show the output as it runs.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        options.ContentDirectory = Testing::ShippedContentDir;
        host_ = std::make_unique<Engine::Sdl::SdlHost>(std::move(options));
        app_ = std::make_unique<Engine::Application>(host_->Services());
        TOVAMI::Global::GameServices::Install(*app_);
        InstallGameTheme(std::string(TextLanguageOf(GetParam().Type)));
        app_->GetScenes().Register(TOVAMI::Global::SceneDatabase::Settings.Name,
                                   [this](Engine::Scene& scene) { view_.emplace(BuildSettingsContent(scene)); });
        app_->GetScenes().LoadScene(TOVAMI::Global::SceneDatabase::Settings.Name);
        Frames(6);
    }
    void TearDown() override {
        view_.reset();
        app_.reset();
        host_.reset();
        profile_.reset();
        folder_.reset();
    }

    // Frames on the real clock, a few per second: the pictures show what a player sees at that
    // time, and the software renderer is spared frames nobody keeps.
    void Frames(int count) {
        for (int i = 0; i < count; ++i) Frame();
    }
    void Frame() {
        const auto next = std::chrono::steady_clock::now() + std::chrono::milliseconds(80);
        host_->Step(*app_);
        std::this_thread::sleep_until(next);
    }
    template <class Condition>
    void FramesUntil(Condition condition, int most) {
        for (int i = 0; i < most && !condition(); ++i) Frame();
    }
    // The frame as it stands, kept as <build>/visual/settings-<name>-<language>.png.
    Engine::Image Picture(const std::string& name) {
        Engine::Image frame = host_->Renderer().ReadFrame();
        const std::filesystem::path visual = std::filesystem::path(TOVAMI_BINARY_DIR) / "visual";
        std::filesystem::create_directories(visual);
        Engine::Sdl::WritePng(frame, visual / ("settings-" + name + "-" + GetParam().Name + ".png"));
        return frame;
    }

    std::optional<Testing::TempFolder> folder_;
    std::optional<Testing::ProfileScope> profile_;
    std::unique_ptr<Engine::Sdl::SdlHost> host_;
    std::unique_ptr<Engine::Application> app_;
    std::optional<SettingsSceneView> view_;
};

// How much two pictures differ: the mean absolute difference of their bytes.
double Difference(const Engine::Image& a, const Engine::Image& b) {
    if (a.Pixels.size() != b.Pixels.size() || a.Pixels.empty()) return 255;
    double sum = 0;
    for (std::size_t i = 0; i < a.Pixels.size(); ++i) sum += std::abs(int(a.Pixels[i]) - int(b.Pixels[i]));
    return sum / static_cast<double>(a.Pixels.size());
}

TEST_P(SettingsPictures, EveryPageAndTheCalibrationDrawTheirOwnPicture) {
    std::vector<Engine::Image> pictures;
    const char* pages[] = {"basic", "gameplay", "other", "account"};
    for (int page = 0; page < 4; ++page) {
        view_->Manager.SelectPage(page);
        Frames(6);
        // The gameplay page just after the first preview note was hit: its effect on the line.
        if (page == 1) {
            FramesUntil([this] { return view_->Gameplay.LastBeat() == 1; }, 100);
            Frame();
        }
        pictures.push_back(Picture(pages[page]));
    }
    // The avatar chooser over the account page.
    view_->AvatarPopup.Launch({});
    Frames(4);
    pictures.push_back(Picture("avatars"));
    view_->AvatarPopup.Close();
    Frames(4);
    // The calibration after a measurement with a tap near each beat.
    view_->Manager.SelectPage(1);
    Frames(4);
    view_->OffsetPopup.Launch();
    Frames(4);
    auto& detector = *view_->OffsetPopup.GetNode().GetComponent<Utils::Tools::FingerDetector>();
    view_->OffsetPopup.StartCorrect();
    // The first beat's lamp lights when the clip and the stopwatch start.
    Engine::Node& firstLamp = *view_->OffsetPopup.GetNode().Find("Group/Panel/Content/Body/Beats/Beat0/Lamp");
    FramesUntil([&firstLamp] { return firstLamp.ActiveSelf(); }, 100);
    const auto start = std::chrono::steady_clock::now();
    for (const double tap : {1.08, 3.05, 5.11, 7.04}) {
        const auto due = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(tap));
        FramesUntil([&] { return std::chrono::steady_clock::now() + std::chrono::milliseconds(200) >= due; }, 200);
        std::this_thread::sleep_until(due);
        detector.OnFingerDown.Invoke(Engine::Touch{});
    }
    FramesUntil([this] { return !view_->OffsetPopup.IsMeasuring(); }, 200);
    Frames(3);
    pictures.push_back(Picture("calibration"));

    ASSERT_EQ(pictures.front().Width, Width);
    for (std::size_t i = 0; i < pictures.size(); ++i)
        for (std::size_t j = i + 1; j < pictures.size(); ++j)
            EXPECT_GT(Difference(pictures[i], pictures[j]), 1.0) << "pictures " << i << " and " << j;
}

INSTANTIATE_TEST_SUITE_P(Languages, SettingsPictures,
                         ::testing::Values(Language{LanguageType::English, "en"}, Language{LanguageType::Japanese, "ja"}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace TOVAMI::GameUI::Settings
