// A writer process is killed (SIGKILL) at random moments while it keeps changing the store; after
// every kill the file must still parse and hold the last value the writer started to set or the
// one before it, and the next opening clears what the killed writer left half written.

#include "engine/KeyValueStore.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace TOVAMI::Engine;
namespace fs = std::filesystem;

namespace {

// Shared between the test and its writer child.
struct Progress {
    std::atomic<std::int64_t> started;  // value whose write began last, -1 before the first
};

// Large enough that a kill often lands inside a write; every byte depends on the value, so a
// file mixing two writes is caught.
std::string Payload(std::int64_t value) {
    return std::to_string(value) + ":" + std::string(48 * 1024, static_cast<char>('a' + value % 26));
}

std::optional<std::int64_t> ValueOf(const std::string& payload) {
    const auto colon = payload.find(':');
    if (colon == std::string::npos) return std::nullopt;
    const std::int64_t value = std::stoll(payload.substr(0, colon));
    if (payload != Payload(value)) return std::nullopt;
    return value;
}

[[noreturn]] void RunWriter(const fs::path& file, Progress& progress) {
    ::alarm(30);  // never outlive a parent that went away
    KeyValueStore store(file);
    std::int64_t value = 0;
    if (store.HasKey("payload")) value = ValueOf(store.GetString("payload")).value_or(-1000000);
    for (;;) {
        ++value;
        progress.started.store(value);
        store.SetString("payload", Payload(value));
    }
}

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(KeyValueStoreCrash, FileSurvivesKillsAtRandomMoments) {
    const fs::path folder = fs::temp_directory_path() / ("tovami-kvs-crash-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path file = folder / "prefs.json";

    void* shared = ::mmap(nullptr, sizeof(Progress), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(shared, MAP_FAILED);
    auto* progress = new (shared) Progress{};

    const unsigned seed = std::random_device{}();
    RecordProperty("seed", std::to_string(seed));
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // Kills land during start-up (loading the file) as well as during writes.
    std::uniform_int_distribution<int> delayMicroseconds(0, 20'000);

    std::int64_t lastSeen = 0;  // value in the file after the previous kill; 0 = no file yet
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        progress->started.store(-1);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) RunWriter(file, *progress);

        std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds(random)));
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the writer ended by itself";

        const std::int64_t started = progress->started.load();
        if (!fs::exists(file)) {
            ASSERT_EQ(lastSeen, 0) << "the file went missing";
            ASSERT_LE(started, 1);
            continue;
        }
        KeyValueStore::Entries entries;
        ASSERT_NO_THROW(entries = KeyValueStore::ParseFile(ReadText(file)));
        ASSERT_TRUE(entries.contains("payload"));
        const auto value = ValueOf(std::get<std::string>(entries.at("payload")));
        ASSERT_TRUE(value.has_value()) << "the payload mixes two writes";
        if (started < 0) {
            EXPECT_EQ(*value, lastSeen) << "changed although no write started";
        } else {
            EXPECT_TRUE(*value == started || *value == started - 1)
                << "file holds " << *value << ", the last write started was " << started;
        }
        if (fs::exists(folder / "prefs.json.bak")) {
            EXPECT_NO_THROW(KeyValueStore::ParseFile(ReadText(folder / "prefs.json.bak")));
        }
        lastSeen = *value;
    }
    EXPECT_GT(lastSeen, 0) << "the writer never got to write";
    // Nothing was ever found damaged and moved aside, and no temporary file outlives an opening.
    { const KeyValueStore reopened(file); }
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "prefs.json" || name == "prefs.json.bak") << name;
    }

    progress->~Progress();
    ::munmap(shared, sizeof(Progress));
    fs::remove_all(folder);
}

}  // namespace
