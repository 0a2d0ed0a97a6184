#include "localisation/LanguageText.h"

#include "engine/Application.h"
#include "engine/KeyValueStore.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "profile/TovPrefs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

using namespace TOVAMI::Language;
using TOVAMI::Engine::Application;
using TOVAMI::Engine::EngineServices;
using TOVAMI::Engine::Image;
using TOVAMI::Engine::IImageDecoder;
using TOVAMI::Engine::Node;
using TOVAMI::Engine::PlayerPrefs;
using TOVAMI::Engine::Texture;
using TOVAMI::Global::TovPrefs;
namespace fs = std::filesystem;

namespace {

struct TinyDecoder final : IImageDecoder {
    std::optional<Image> Decode(std::span<const std::uint8_t> bytes) const override {
        if (bytes.size() < 3 || bytes[0] != 'I') return std::nullopt;
        return Image{1, 1, {0, 0, 0, 255}};
    }
};

class LanguageComponentsTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("tovami-langcomp-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "prefs");
        Write("Languages/Keyword/en", "title Settings\n");
        Write("Languages/Keyword/jp", "title 設定\n");
        Write("Languages/Images/logo/en.png", "IMG");
        PlayerPrefs::Open(root_ / "prefs");
        TovPrefs::Reset();
        LanguageManager::Unload();
        TovPrefs::SetInt("Lang_Type", 20);
        EngineServices services;
        services.ContentDirectory = root_ / "content";
        services.ImageDecoder = &decoder_;
        app_.emplace(std::move(services));
    }
    void TearDown() override {
        app_.reset();
        LanguageManager::Unload();
        TovPrefs::Reset();
        PlayerPrefs::Close();
        fs::remove_all(root_);
    }
    void Write(const std::string& relative, const std::string& text) const {
        const fs::path path = root_ / "content" / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    Node& NewNode() { return app_->GetScenes().ActiveScene().CreateNode("widget"); }
    void Frames(int count) { app_->StepFrames(count, 0.016); }

    TinyDecoder decoder_;
    fs::path root_;
    std::optional<Application> app_;
};

TEST_F(LanguageComponentsTest, TextIsTranslatedOnceWhenCreated) {
    std::vector<std::string> shown;
    auto& text = NewNode().AddComponent<LanguageText>("title", [&shown](const std::string& s) { shown.push_back(s); });
    EXPECT_EQ(shown, std::vector<std::string>{"Settings"});

    // A change of language does not reach a text already shown...
    LanguageManager::LoadKeyword(LanguageType::Japanese);
    Frames(2);
    EXPECT_EQ(shown.size(), 1u);
    // ...but the preview loads the tables it names, stores the choice and shows the text again.
    text.PreviewKey(LanguageType::English);
    text.PreviewKey(LanguageType::Japanese);
    EXPECT_EQ(shown, (std::vector<std::string>{"Settings", "Settings", "設定"}));
    EXPECT_EQ(TovPrefs::GetInt("Lang_Type"), 30);
}

TEST_F(LanguageComponentsTest, ImageIsShownWhenItsLoadCompletesOrClearedWhenMissing) {
    std::vector<std::shared_ptr<const Texture>> logo;
    std::vector<std::shared_ptr<const Texture>> banner;
    NewNode().AddComponent<LanguageImage>("logo", [&logo](auto image) { logo.push_back(std::move(image)); });
    NewNode().AddComponent<LanguageImage>("banner", [&banner](auto image) { banner.push_back(std::move(image)); });
    EXPECT_TRUE(logo.empty());
    Frames(2);
    ASSERT_EQ(logo.size(), 1u);
    ASSERT_TRUE(logo[0]);
    EXPECT_EQ(logo[0]->Name(), "Languages/Images/logo/en");
    ASSERT_EQ(banner.size(), 1u);
    EXPECT_EQ(banner[0], nullptr);
}

TEST_F(LanguageComponentsTest, WithoutASetterTheNodesOwnWidgetsAreUsed) {
    Node& label = NewNode();
    auto& text = label.AddComponent<TOVAMI::Engine::UI::Text>();
    label.AddComponent<LanguageText>("title");
    EXPECT_EQ(text.GetText(), "Settings");

    Node& picture = NewNode();
    auto& image = picture.AddComponent<TOVAMI::Engine::UI::Image>();
    picture.AddComponent<LanguageImage>("logo");
    Frames(2);
    ASSERT_TRUE(image.GetSprite().TextureData);
    EXPECT_EQ(image.GetSprite().TextureData->Name(), "Languages/Images/logo/en");
}

TEST_F(LanguageComponentsTest, DisabledImageLoadsNothingAndADestroyedOneShowsNothing) {
    int calls = 0;
    int droppedCalls = 0;
    Node& hidden = NewNode();
    hidden.SetActive(false);
    auto& disabled = hidden.AddComponent<LanguageImage>("logo", [&calls](auto) { ++calls; });
    disabled.SetEnabled(false);
    hidden.SetActive(true);  // awakes now, disabled

    auto& dropped = NewNode().AddComponent<LanguageImage>("logo", [&droppedCalls](auto) { ++droppedCalls; });
    TOVAMI::Engine::Destroy(dropped);
    Frames(3);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(droppedCalls, 0);
}

}  // namespace
