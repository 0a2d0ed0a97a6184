/*
 * Exercises the loading of assets by path, from files on disk to typed objects handed to the
 * caller. The fixture writes a small content tree, then builds an Application over it whose
 * resource manager finds, decodes and caches the files. Asynchronous requests finish only as
 * frames are stepped: a worker thread decodes, then the main thread activates the result. Tests
 * that register a Word loader record those threads and slow the workers by a set delay, so timing
 * differences show. A last test steps the headless audio clock.
 */
#include "engine/Resources.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "engine/Log.h"
#include "engine/audio/AudioEngine.h"
#include "engine/headless/HeadlessAudio.h"

namespace TOVAMI::Engine {
namespace {

namespace fs = std::filesystem;

// Reads "IMG" followed by width and height digits: enough to see the loader pass bytes through.
struct FakeDecoder final : IImageDecoder {
    std::optional<Image> Decode(std::span<const std::uint8_t> bytes) const override {
        // Exactly five bytes are accepted: "IMG34" gives a 3 by 4 image with 48 bytes of pixels,
        // while "nope" gives no image.
        if (bytes.size() != 5 || bytes[0] != 'I' || bytes[1] != 'M' || bytes[2] != 'G') return std::nullopt;
        Image image;
        image.Width = bytes[3] - '0';
        image.Height = bytes[4] - '0';
        image.Pixels.assign(static_cast<std::size_t>(image.Width * image.Height * 4), 255);
        return image;
    }
};

struct ResourceLoading : ::testing::Test {
    // The random suffix gives each fixture its own folder, so tests running side by side don't
    // touch each other's files.
    fs::path root = fs::temp_directory_path() / ("tovami-resources-" + std::to_string(std::random_device{}()));
    // Declared before app because the application is given a pointer to it; members are destroyed
    // in reverse order, so the decoder outlives its user.
    FakeDecoder decoder;
    std::unique_ptr<Application> app;

    void SetUp() override {
        // A byte-order mark of 3 bytes and 11 bytes of text. The last hex escape ends only because
        // T is no hex digit; text starting with A to F would be read as part of it.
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
        // The application goes before the folder it reads from.
        app.reset();
        fs::remove_all(root);
    }
    void Write(const std::string& relative, const std::string& content) {
        // Names are given as UTF-8 whatever the platform's narrow encoding is, which the Japanese
        // file name needs.
        const fs::path file = root / fs::u8path(relative);
        fs::create_directories(file.parent_path());
        // The temporary stream closes at the end of the statement, so the content is written out
        // before Write returns. Binary mode keeps the byte counts exact.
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
    // Drops the cache entry, so the next load reads the changed file although first still holds
    // the old asset.
    Res().Release("Languages/Tips/en");
    std::shared_ptr<TextAsset> second = Res().Load<TextAsset>("Languages/Tips/en");
    EXPECT_NE(second, first);
    EXPECT_EQ(second->Text(), "changed");
    EXPECT_EQ(first->Text(), "Title\nBody\n");  // holders keep theirs

    Write("Languages/Tips/en.txt", "again");
    Res().UnloadUnused();
    EXPECT_EQ(Res().Load<TextAsset>("Languages/Tips/en"), second);  // still held: kept
    // The test gives up its hold, leaving the cached asset without an outside user; only then does
    // UnloadUnused drop it.
    second.reset();
    Res().UnloadUnused();
    EXPECT_EQ(Res().Load<TextAsset>("Languages/Tips/en")->Text(), "again");  // dropped: read anew
}

TEST_F(ResourceLoading, AnAsynchronousLoadCompletesInTheNextFrame) {
    std::shared_ptr<TextAsset> got;
    bool done = false;
    // The coroutine keeps its reference parameters as references, so got and done must outlive the
    // task. They are declared before it and thus destroyed after it.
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

// Decodes "WORD <text>" files on a worker and notes which thread did what.
struct Word {
    std::string Text;
};

struct ThreadLog {
    std::atomic<int> Decodes{0};
    std::atomic<std::thread::id> DecodedOn;  // written by the workers
    std::thread::id ActivatedOn;
};

// Splits loading in two: the first function decodes on a worker, the second turns the result into
// the asset on the main thread. Both hold threads by reference, so no Word load may run after that
// ThreadLog is gone.
void RegisterWordWorkerLoader(ResourceManager& res, ThreadLog& threads) {
    res.RegisterWorkerLoader<Word>(
        {".word"},
        [&threads](const fs::path& file, const std::string&, const LoadHint&) {
            ++threads.Decodes;
            threads.DecodedOn = std::this_thread::get_id();
            std::ifstream in(file);
            std::string tag, text;
            in >> tag >> text;
            // A throw on the worker doesn't end the program; the request finishes with a null
            // asset and the message ends up in the logged warning.
            if (tag != "WORD") throw std::runtime_error("not a word");
            return DecodedAsset{std::make_shared<Word>(Word{text}), nullptr};
        },
        [&threads](const std::shared_ptr<void>& decoded, const std::string&) {
            threads.ActivatedOn = std::this_thread::get_id();
            // The decoded object travels as a void pointer, so this cast must name the same type
            // that the decode function created.
            return std::static_pointer_cast<Word>(decoded);
        });
}

TEST_F(ResourceLoading, WorkerLoadsCompleteInTheFrameAfterTheRequestWhateverTheWorkersSpeed) {
    Write("Words/a.word", "WORD alpha");
    Write("Words/bad.word", "NOPE");
    std::vector<std::string> runs;
    // The same requests run with fast and with slow workers, and both passes must leave an
    // identical record.
    for (const int delay : {0, 80}) {
        SCOPED_TRACE(delay);
        ThreadLog threads;
        // Registered again in each pass, because the previous loader refers to a ThreadLog that
        // ended with its pass.
        RegisterWordWorkerLoader(Res(), threads);
        // Empties the cache, or the second pass would be answered from it and decode nothing.
        Res().ReleaseAll();
        Res().Jobs().SetInjectedDelay(delay);
        ScopedLogCapture log;
        std::string record;
        auto word = Res().LoadAsync<Word>("Words/a");
        auto bad = Res().LoadAsync<Word>("Words/bad");
        auto image = Res().LoadAsync<Texture>("Images/Cover");
        auto again = Res().LoadAsync<Word>("Words/a");  // shares the first one's work
        for (int frame = 1; frame <= 3; ++frame) {
            app->StepFrame(0.01);
            // One digit per request, so "1:111" means that all three were done after frame 1.
            record += std::to_string(frame) + ":" + std::to_string(word->IsDone()) + std::to_string(bad->IsDone()) +
                      std::to_string(image->IsDone()) + " ";
        }
        for (const auto& line : log.Warnings()) record += line + "|";
        runs.push_back(record);
        ASSERT_NE(word->Asset(), nullptr);
        EXPECT_EQ(word->Asset()->Text, "alpha");
        EXPECT_EQ(again->Asset(), word->Asset());
        EXPECT_EQ(bad->Asset(), nullptr);
        EXPECT_EQ(image->Asset()->Width(), 3);
        // One decode for "Words/a", shared by two requests, and one for "Words/bad". The image
        // goes through another loader and isn't counted.
        EXPECT_EQ(threads.Decodes, 2);
        EXPECT_NE(threads.DecodedOn.load(), std::this_thread::get_id());
        EXPECT_EQ(threads.ActivatedOn, std::this_thread::get_id());
        // The workers keep serving after a failure.
        EXPECT_EQ(Res().Load<Word>("Words/a"), word->Asset());
    }
    EXPECT_EQ(runs[0], "1:111 2:111 3:111 Resources: cannot load \"Words/bad\": not a word|");
    EXPECT_EQ(runs[1], runs[0]);
}

TEST_F(ResourceLoading, WithoutDeterminismNoFrameWaitsForAWorker) {
    Write("Words/a.word", "WORD alpha");
    ThreadLog threads;
    RegisterWordWorkerLoader(Res(), threads);
    // Frames no longer wait for the workers, so the request may stay open over many frames.
    Res().SetDeterministic(false);
    Res().Jobs().SetInjectedDelay(150);
    auto word = Res().LoadAsync<Word>("Words/a");
    double longest = 0;
    int frames = 0;
    const auto start = std::chrono::steady_clock::now();
    // The ten-second limit keeps a load that never finishes from hanging the test; the assertion
    // after the loop then fails.
    while (!word->IsDone() && std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
        const auto before = std::chrono::steady_clock::now();
        app->StepFrame(0.005);
        longest = std::max(longest, std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count());
        ++frames;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(word->IsDone());
    // With pauses of 5 ms, a delay of 150 ms spans at most about 30 frames, so more than 5 leaves
    // room for a slow machine. The limit below is half the delay.
    EXPECT_GT(frames, 5);       // it took the frames the worker needed
    EXPECT_LT(longest, 0.075);  // none of them waited for it (the worker sleeps 150 ms)
    EXPECT_EQ(word->Asset()->Text, "alpha");
}

TEST_F(ResourceLoading, ALoadOnTheMainThreadTakesOverOneAlreadyOnAWorker) {
    Write("Words/a.word", "WORD alpha");
    ThreadLog threads;
    RegisterWordWorkerLoader(Res(), threads);
    Res().Jobs().SetInjectedDelay(30);
    auto request = Res().LoadAsync<Word>("Words/a");
    // Returns the finished asset without a frame being stepped, while the earlier request
    // completes in the next frame with the same object. The single decode shows that the work
    // wasn't done twice.
    const auto word = Res().Load<Word>("Words/a");
    ASSERT_NE(word, nullptr);
    app->StepFrame(0.01);
    EXPECT_EQ(request->Asset(), word);
    EXPECT_EQ(threads.Decodes, 1);
}

TEST_F(ResourceLoading, ASceneLoadWaitsForTheResourcesItNeeds) {
    Write("Words/a.word", "WORD alpha");
    ThreadLog threads;
    RegisterWordWorkerLoader(Res(), threads);
    // Otherwise the word would be complete after the first frame, and the checks made while it is
    // still loading would never run.
    Res().SetDeterministic(false);
    Res().Jobs().SetInjectedDelay(100);
    bool built = false;
    app->GetScenes().Register("Scenes/Next", [&built](Scene&) { built = true; });
    auto scene = app->GetScenes().LoadSceneAsync("Scenes/Next");
    auto word = Res().LoadAsync<Word>("Words/a");
    // Ties the scene to the request: its builder must not run, and its progress must stay below
    // 0.9, until the word is done.
    scene->WaitFor(word);
    const auto start = std::chrono::steady_clock::now();
    while (!built && std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
        app->StepFrame(0.005);
        if (!word->IsDone()) {
            EXPECT_LT(scene->Progress(), 0.9f);
            EXPECT_FALSE(built);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(built);
    EXPECT_TRUE(word->IsDone());
    EXPECT_TRUE(scene->IsDone());
}



TEST_F(ResourceLoading, OtherSubsystemsRegisterTheirOwnLoaders) {
    Write("Words/first.word", "hello");
    Write("Words/first.txt", "not this one");
    // This form takes a single function that goes straight from file to asset, with no separate
    // activation step.
    Res().RegisterLoader<Word>({".word", ".txt"}, [](const fs::path& file, const std::string&) {
        std::ifstream in(file);
        auto word = std::make_shared<Word>();
        in >> word->Text;
        return word;
    });
    const auto word = Res().Load<Word>("Words/first");
    ASSERT_NE(word, nullptr);
    EXPECT_EQ(word->Text, "hello");  // extensions are tried in their order
    // The same path asked for as another type gives that type's own asset, not the cached Word.
    EXPECT_EQ(Res().Load<TextAsset>("Words/first")->Text(), "not this one");
}

TEST(ApplicationAudio, TheHeadlessDeviceAdvancesWithTheFrames) {
    EngineServices services;
    services.AudioOutput = std::make_unique<Headless::HeadlessAudioDevice>(64);
    Application app(std::move(services));
    ASSERT_NE(app.GetAudio(), nullptr);
    // 1/64 is exact in binary, so 64 steps add up to one second without rounding error.
    app.StepFrames(64, 1.0 / 64);
    EXPECT_DOUBLE_EQ(app.GetAudio()->DspTime(), 1.0);
}

}  // namespace
}  // namespace TOVAMI::Engine
