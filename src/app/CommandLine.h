#pragma once
// The tovami program's command line.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace TOVAMI::App {

struct ProgramOptions {
    bool Headless = false;
    std::optional<long long> Frames;                  // stop after this many frames
    int Fps = 60;                                     // headless virtual frame rate
    int LogEvery = 60;                                // headless: a state line every N frames
    std::optional<std::filesystem::path> DataDir;     // overrides the data folder
    std::optional<std::filesystem::path> ContentDir;  // overrides the content folder
    std::optional<std::filesystem::path> InputScript; // headless: scripted touches (JSON)
    std::optional<bool> Fullscreen;                   // window: --fullscreen / --windowed; unset: as last time
    std::optional<std::filesystem::path> Screenshot;  // window: a PNG of the last frame
    // The demo scene shown until the game's exist; empty: DefaultDemo(Headless).
    std::string Demo;
    bool Help = false;
    bool Version = false;
};

struct ParseResult {
    ProgramOptions Options;
    std::string Error;  // empty when the command line is valid
};

// Parses the arguments after the program name. "--name value" and "--name=value" both work.
ParseResult ParseCommandLine(const std::vector<std::string>& arguments);

// The text of --help.
std::string UsageText();

// Frames a headless run makes without --frames.
inline constexpr long long DefaultHeadlessFrames = 600;

// The demo shown without --demo: the engine demo headless, the renderer's test card in a window.
inline const char* DefaultDemo(bool headless) { return headless ? "engine" : "card"; }

}  // namespace TOVAMI::App
