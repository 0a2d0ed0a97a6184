// The test-play package reader on folders made from arbitrary bytes. Input: a count byte, then per
// file a name byte (an index into kNames), a two-byte little-endian length and the content. A
// package it builds must be playable as it stands: a chart with real notes, music within the
// bounds; otherwise it must say why.

#include "gameplay/TestPlayLevel.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include "chart/ChartSummary.h"
#include "engine/Application.h"
#include "engine/headless/HeadlessImageDecoder.h"
#include "profile/GlobalSettings.h"

namespace {

namespace fs = std::filesystem;
using TOVAMI::Gameplay::TestPlayLevel;

// Every kind of file, twice where order decides, and names that are no package file.
constexpr const char* kNames[] = {"a.tovf", "b.TOVF ", "song.ogg", "b.wav", "c.mp3", "cover.png",
                                  "d.jpg",  "e.JPEG", "notes.txt", "tovf",  "z.tovf", "x.png"};

void Require(bool condition) {
    if (!condition) std::abort();
}

fs::path& Folder() {
    static fs::path folder;
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Settings of a fresh profile, without touching any profile.
    TOVAMI::Global::GlobalSettings::UseSettings(TOVAMI::Global::GlobalSettings{});
    static TOVAMI::Engine::Headless::HeadlessImageDecoder decoder;
    TOVAMI::Engine::EngineServices services;
    services.ImageDecoder = &decoder;
    static TOVAMI::Engine::Application app(std::move(services));
    const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    Folder() = base / ("tovami-fuzz-package-" + std::to_string(::getpid()));
    fs::create_directories(Folder());
    std::atexit([] { fs::remove_all(Folder()); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (const auto& entry : fs::directory_iterator(Folder())) fs::remove(entry.path());
    std::size_t at = 0;
    const int files = size > 0 ? data[at++] % 7 : 0;
    for (int i = 0; i < files && at + 3 <= size; ++i) {
        const char* name = kNames[data[at] % std::size(kNames)];
        const std::size_t length = std::min<std::size_t>(data[at + 1] | data[at + 2] << 8, size - at - 3);
        std::ofstream(Folder() / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(data + at + 3), static_cast<std::streamsize>(length));
        at += 3 + length;
    }
    std::string problem;
    const auto level = TestPlayLevel::Build(Folder(), &problem);
    if (!level) {
        Require(!problem.empty());
        return 0;
    }
    Require(level->UsingChart && level->UsingMusicClip);
    Require(!TOVAMI::Utils::ChartSummary::Of(*level->UsingChart).PlayProblem());
    Require(level->UsingMusicClip->Length() <= TestPlayLevel::MaxSongSeconds);
    return 0;
}
