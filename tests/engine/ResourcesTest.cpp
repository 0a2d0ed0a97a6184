#include "engine/Resources.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "engine/Log.h"
#include "engine/audio/AudioEngine.h"
#include "engine/headless/HeadlessAudio.h"

namespace TOVAMI::Engine {
namespace {

namespace fs = std::filesystem;

// Reads "IMG" followed by width and height digits: enough to see the loader pass bytes through.
struct FakeDecoder final : IImageDecoder {
    std::optional<Image> Decode(std::span<const std::uint8_t> bytes) const override {
        if (bytes.size() != 5 || bytes[0] != 'I' || bytes[1] != 'M' || bytes[2] != 'G') return std::nullopt;
        Image image;
        image.Width = bytes[3] - '0';
        image.Height = bytes[4] - '0';
        image.Pixels.assign(static_cast<std::size_t>(image.Width * image.Height * 4), 255);
        return image;
    }
};

struct ResourceLoading : ::testing::Test {
    fs::path root = fs::temp_directory_path() / ("tovami-resources-" + std::to_string(std::random_device{}()));
    FakeDecoder decoder;
    std::unique_ptr<Application> app;

    void SetUp() override {
        Write("Languages/Tips/en.txt", "\xEF\xBB\xBFTitle\nBody\n");
        Write("DataAssets/Config.json", R"({"b": 2, "a": [1, 2]})");
        Write("Images/Cover.png", "IMG34");
        Write("Images/Broken.png", "nope");
        Write("Folder With Space/名前.txt", "utf-8 path");
        EngineServices services;
        services.ContentDirectory = root;
        services.ImageDecoder = &decoder;
        app = std::make_unique<Application>(std::move(services));
    }
    void TearDown() override {
        app.reset();
        fs::remove_all(root);
    }
    void Write(const std::string& relative, const std::string& content) {
        const fs::path file = root / fs::u8path(relative);
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << content;
    }
    ResourceManager& Res() { return app->GetResources(); }
};

TEST_F(ResourceLoading, LoadsEachAssetTypeByPathWithoutExtension) {
    const auto tips = Res().Load<TextAsset>("Languages/Tips/en");
    ASSERT_NE(tips, nullptr);
    EXPECT_EQ(tips->Text(), "Title\nBody\n");  // byte-order mark dropped
    EXPECT_EQ(tips->Bytes().size(), 14u);       // but kept in the bytes

    const auto config = Res().Load<DataAsset>("DataAssets/Config");
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->Data().dump(), R"({"b":2,"a":[1,2]})");  // member order kept

    const auto cover = Res().Load<Texture>("Images/Cover");
    ASSERT_NE(cover, nullptr);
    EXPECT_EQ(cover->Width(), 3);
    EXPECT_EQ(cover->Height(), 4);

    EXPECT_NE(Res().Load<TextAsset>("Folder With Space/名前"), nullptr);
    EXPECT_EQ(Res().Load<TextAsset>("Languages/Tips/xx"), nullptr);
    EXPECT_EQ(Res().Load<TextAsset>(""), nullptr);
}

TEST_F(ResourceLoading, AnUnreadableAssetIsNullAndLogged) {
    ScopedLogCapture log;
    EXPECT_EQ(Res().Load<Texture>("Images/Broken"), nullptr);
    EXPECT_EQ(log.Warnings(), std::vector<std::string>{"Resources: cannot load \"Images/Broken\": not a readable image"});
}

TEST_F(ResourceLoading, AssetsAreCachedUntilReleased) {
    const auto first = Res().Load<TextAsset>("Languages/Tips/en");
    EXPECT_EQ(Res().Load<TextAsset>("Languages/Tips/en"), first);
    Write("Languages/Tips/en.txt", "changed");
    Res().Release("Languages/Tips/en");
    std::shared_ptr<TextAsset> second = Res().Load<TextAsset>("Languages/Tips/en");
    EXPECT_NE(second, first);
    EXPECT_EQ(second->Text(), "changed");
    EXPECT_EQ(first->Text(), "Title\nBody\n");  // holders keep theirs

    Write("Languages/Tips/en.txt", "again");
    Res().UnloadUnused();
    EXPECT_EQ(Res().Load<TextAsset>("Languages/Tips/en"), second);  // still held: kept
    second.reset();
    Res().UnloadUnused();
    EXPECT_EQ(Res().Load<TextAsset>("Languages/Tips/en")->Text(), "again");  // dropped: read anew
}

TEST_F(ResourceLoading, AnAsynchronousLoadCompletesInTheNextFrame) {
    std::shared_ptr<TextAsset> got;
    bool done = false;
    auto load = [](ResourceManager& res, std::shared_ptr<TextAsset>& got, bool& done) -> Task<> {
        got = co_await res.LoadAsync<TextAsset>("Languages/Tips/en");
        done = true;
    };
    auto request = Res().LoadAsync<TextAsset>("DataAssets/Config");
    Task<> t = load(Res(), got, done);
    EXPECT_FALSE(request->IsDone());
    app->StepFrame(0.01);
    EXPECT_TRUE(request->IsDone());
    EXPECT_NE(request->Asset(), nullptr);
    EXPECT_TRUE(done);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->Text(), "Title\nBody\n");
}

struct Word {
    std::string Text;
};

TEST_F(ResourceLoading, OtherSubsystemsRegisterTheirOwnLoaders) {
    Write("Words/first.word", "hello");
    Write("Words/first.txt", "not this one");
    Res().RegisterLoader<Word>({".word", ".txt"}, [](const fs::path& file, const std::string&) {
        std::ifstream in(file);
        auto word = std::make_shared<Word>();
        in >> word->Text;
        return word;
    });
    const auto word = Res().Load<Word>("Words/first");
    ASSERT_NE(word, nullptr);
    EXPECT_EQ(word->Text, "hello");  // extensions are tried in their order
    EXPECT_EQ(Res().Load<TextAsset>("Words/first")->Text(), "not this one");
}

TEST(ApplicationAudio, TheHeadlessDeviceAdvancesWithTheFrames) {
    EngineServices services;
    services.AudioOutput = std::make_unique<Headless::HeadlessAudioDevice>(64);
    Application app(std::move(services));
    ASSERT_NE(app.GetAudio(), nullptr);
    app.StepFrames(64, 1.0 / 64);
    EXPECT_DOUBLE_EQ(app.GetAudio()->DspTime(), 1.0);
}

}  // namespace
}  // namespace TOVAMI::Engine
