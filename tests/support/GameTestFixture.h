#pragma once

// Shared set-up for tests that run the game against a content folder and a player profile of
// their own: a temporary folder, a fresh profile with the language tables unloaded, and an
// application that reads its resources from the folder.

#include "engine/Application.h"
#include "engine/KeyValueStore.h"
#include "engine/Resources.h"
#include "localisation/LanguageManager.h"
#include "profile/TovPrefs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include <unistd.h>

namespace TOVAMI::Testing {

// A folder under the system temporary directory, empty when made and removed with its contents
// at the end. The name holds the process id, so test programs running side by side never share one.
class TempFolder {
public:
    explicit TempFolder(std::string_view label)
        : path_(std::filesystem::temp_directory_path() /
                ("tovami-" + Sanitised(label) + "-" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    // Named after the running test (suite and test name).
    static TempFolder ForCurrentTest() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        if (!info) return TempFolder("no-test");
        return TempFolder(std::string(info->test_suite_name()) + "-" + info->name());
    }
    ~TempFolder() {
        if (path_.empty()) return;
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(TempFolder&& other) noexcept : path_(std::exchange(other.path_, {})) {}
    TempFolder& operator=(TempFolder&&) = delete;
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& relative) const { return path_ / relative; }

private:
    // Parameterised tests carry '/' in their names.
    static std::string Sanitised(std::string_view label) {
        std::string name(label);
        std::replace(name.begin(), name.end(), '/', '_');
        return name;
    }

    std::filesystem::path path_;
};

// Opens the player profile in a folder and starts from a blank game state: no stored settings,
// no language tables. The optional reset clears the other static state a test uses; it runs once
// the profile is blank and again before the profile closes. Everything is put back at the end.
class ProfileScope {
public:
    explicit ProfileScope(const std::filesystem::path& prefsFolder, std::function<void()> resetGameState = {})
        : resetGameState_(std::move(resetGameState)) {
        std::filesystem::create_directories(prefsFolder);
        Engine::PlayerPrefs::Open(prefsFolder);
        Global::TovPrefs::Reset();
        Language::LanguageManager::Unload();
        if (resetGameState_) resetGameState_();
    }
    ~ProfileScope() {
        if (resetGameState_) resetGameState_();
        Language::LanguageManager::Unload();
        Global::TovPrefs::Reset();
        Engine::PlayerPrefs::Close();
    }
    ProfileScope(const ProfileScope&) = delete;
    ProfileScope& operator=(const ProfileScope&) = delete;

private:
    std::function<void()> resetGameState_;
};

// Any file whose bytes start with "IMG" decodes to a 1 × 1 picture; anything else fails.
struct TinyImageDecoder final : Engine::IImageDecoder {
    std::optional<Engine::Image> Decode(std::span<const std::uint8_t> bytes) const override {
        if (bytes.size() < 3 || bytes[0] != 'I' || bytes[1] != 'M' || bytes[2] != 'G') return std::nullopt;
        return Engine::Image{1, 1, {255, 255, 255, 255}};
    }
};

// A test with its own folder (root/content for the resources, root/prefs for the profile), a
// blank profile and an application reading that content with the tiny image decoder.
//
// Derived tests customise it through the hooks, which run in this order during SetUp:
//   ResetGameState()          after the profile is blank (and again in TearDown, before it closes)
//   PrepareProfile()          content files, stored settings, environment; before the application
//   ConfigureServices(...)    further services of the application
// Work that needs the running application goes in the derived SetUp after the base one.
class ContentProfileTest : public ::testing::Test {
protected:
    explicit ContentProfileTest(double frameSeconds = 0.016) : frameSeconds_(frameSeconds) {}

    void SetUp() override {
        folder_.emplace(TempFolder::ForCurrentTest());
        std::filesystem::create_directories(Content());
        profile_.emplace(Root() / "prefs", [this] { ResetGameState(); });
        PrepareProfile();
        Engine::EngineServices services;
        services.ContentDirectory = Content();
        services.ImageDecoder = &decoder_;
        ConfigureServices(services);
        app_.emplace(std::move(services));
    }
    void TearDown() override {
        app_.reset();
        profile_.reset();
        folder_.reset();
    }

    virtual void ResetGameState() {}
    virtual void PrepareProfile() {}
    virtual void ConfigureServices(Engine::EngineServices&) {}

    const std::filesystem::path& Root() const { return folder_->Path(); }
    std::filesystem::path Content() const { return Root() / "content"; }
    // Writes a file under the content folder, making its folders; the path is UTF-8.
    void WriteContent(std::string_view relative, std::string_view text) const {
        const std::filesystem::path path =
            Content() / std::filesystem::path(std::u8string(relative.begin(), relative.end()));
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    Engine::Node& NewNode(std::string name = "widget") {
        return app_->GetScenes().ActiveScene().CreateNode(std::move(name));
    }
    void Frames(int count) { app_->StepFrames(count, frameSeconds_); }

    const double frameSeconds_;
    TinyImageDecoder decoder_;
    std::optional<TempFolder> folder_;
    std::optional<ProfileScope> profile_;
    std::optional<Engine::Application> app_;
};

}  // namespace TOVAMI::Testing
