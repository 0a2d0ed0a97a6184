#pragma once
// The tovami program's command line.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gameplay/BotPlayer.h"
#include "profile/LevelHarder.h"

namespace TOVAMI::App {

struct ProgramOptions {
    bool Headless = false;
    std::optional<long long> Frames;                  // stop after this many frames
    int Fps = 60;                                     // virtual frame rate (headless, or a window with --fps)
    bool FpsGiven = false;                            // --fps was on the command line
    int LogEvery = 60;                                // headless: a state line every N frames
    std::optional<std::filesystem::path> DataDir;     // overrides the data folder
    std::optional<std::filesystem::path> ContentDir;  // overrides the content folder
    std::optional<std::filesystem::path> InputScript; // headless: scripted touches (JSON)
    std::optional<bool> Fullscreen;                   // window: --fullscreen / --windowed; unset: as last time
    std::optional<std::filesystem::path> Screenshot;  // window: a PNG of the last frame
    // A demo scene to show instead of the game; empty: the game.
    std::string Demo;
    // Playing without the menus: a catalogue level at one difficulty, or a test-play package folder.
    std::optional<std::string> Level;                  // --level ID
    std::optional<Data::LevelHarder> Difficulty;       // --difficulty EZ|PL|RY|HC|ER
    std::optional<std::filesystem::path> PlayFolder;   // --play DIR
    bool FromHome = false;                             // --from-home: ask for --level from the Home screen
    std::optional<Gameplay::BotMode> Bot;              // --bot perfect|none|offset:MS|random:SEED
    std::optional<std::filesystem::path> RecordInput;  // --record-input FILE
    std::optional<std::filesystem::path> ImportProfile;  // --import-profile FILE: replace the profile, then exit
    std::optional<std::filesystem::path> ExportProfile;  // --export-profile FILE: write it as a cloud save, then exit
    // The run only moves a profile in or out (no window, no scene).
    bool TransfersProfile() const { return ImportProfile.has_value() || ExportProfile.has_value(); }
    // A level or package is played (rather than a demo shown).
    bool PlaysLevel() const { return Level.has_value() || PlayFolder.has_value(); }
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

// The difficulty of an abbreviation --difficulty accepts ("EZ", "PL", "RY", "HC", "ER"); none
// for anything else.
std::optional<Data::LevelHarder> ParseDifficulty(std::string_view abbreviation);

// Frames a headless run of the menus or a demo makes without --frames (a level plays to its end
// instead).
inline constexpr long long DefaultHeadlessFrames = 600;

// Exit codes beyond 0 (done), 1 (failed while running) and 2 (bad command line, configuration or
// level): the data folder is in use by another program, cannot be made, or holds a profile this
// build must not replace (saved with another key, unreadable).
inline constexpr int ExitDataFolder = 3;

// How long a run that no one watches (--headless, --import-profile, --export-profile) waits for
// another program to let go of the data folder; a run in a window does not wait, the player sees
// why it stopped.
inline constexpr int ScriptedLockWaitSeconds = 30;

}  // namespace TOVAMI::App
