/*
 * Turns the program's arguments into a ProgramOptions with at most one error text, and builds the
 * help text. The parser works in two stages: a loop consumes the options one by one and returns at
 * the first that cannot be read, then a row of checks compares the options with each other, so
 * their order on the command line does not matter for these. Only an empty Error marks the options
 * as usable; beside an error they may be half filled. The name given to --demo is stored without a
 * check, because the code that builds the scene compares it with the known demos.
 */
#include "app/CommandLine.h"

#include <charconv>

#include "app/Demos.h"

namespace TOVAMI::App {

namespace {
// Accepts the text only when the number fills it completely. from_chars reports an error for empty
// text, a leading space or plus sign, and a number too large for T. It stops quietly at trailing
// characters, so "60x" yields 60 with ptr short of end, and the second comparison turns that into
// a failure. In that case value has already been changed, so callers must go by the result.
template <class T>
bool ParseNumber(const std::string& text, T& value) {
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end;
}
}  // namespace

// The match is exact and case-sensitive: "ez" gives none. An abbreviation added here also has to
// go into the help text and into the error message of --difficulty, which spell the list out.
std::optional<Data::LevelHarder> ParseDifficulty(std::string_view abbreviation) {
    using Data::LevelHarder;
    if (abbreviation == "EZ") return LevelHarder::Easy;
    if (abbreviation == "PL") return LevelHarder::Parallel;
    if (abbreviation == "RY") return LevelHarder::Rhythm;
    if (abbreviation == "HC") return LevelHarder::Havoc;
    if (abbreviation == "ER") return LevelHarder::Error;
    return std::nullopt;
}

std::string UsageText() {
    std::string demos;
    // The separator goes before each name except the first, while the string is still empty. The
    // names come from the demo table, so a new demo shows up in the help by itself.
    for (const std::string& name : DemoNames()) demos += (demos.empty() ? "" : ", ") + name;
    // The exit code and the lock wait are inserted from their constants. The other defaults, such
    // as 600 frames and 60 fps, are plain text here and have to be changed together with the
    // constants and initial values in the header.
    return "Usage: tovami [options]\n"
           "\n"
           "Without options the game opens at its Home screen.\n"
           "\n"
           "  --headless            run without a window on a virtual clock (deterministic)\n"
           "  --frames N            stop after N frames (headless default: 600)\n"
           "  --fps N               frames per second of the virtual clock (default 60); with\n"
           "                        --windowed the window runs on it too, one step per frame\n"
           "                        however long a frame takes (screenshots at exact times)\n"
           "  --log-every N         headless: log the scene's state every N frames (default 60)\n"
           "  --input-script FILE   headless: play the touches and keys of a JSON script\n"
           "  --level ID            play the catalogue level ID (with --difficulty)\n"
           "  --difficulty D        the difficulty to play: EZ, PL, RY, HC or ER\n"
           "  --play DIR            play the test-play package in DIR (a .tovf chart and music)\n"
           "  --from-home           with --level: start at the Home screen and ask for the level\n"
           "                        from there, through the pre-game card; after the play the\n"
           "                        game goes on (headless: the run ends back at Home)\n"
           "  --bot MODE            let a scripted player touch the notes: perfect, none,\n"
           "                        offset:MS (every touch MS ms late) or random:SEED\n"
           "  --record-input FILE   write the touches of the play as an input script\n"
           "  --data-dir DIR        keep the profile and settings in DIR\n"
           "                        (default $TOVAMI_DATA_DIR, else $XDG_DATA_HOME/tovami)\n"
           "  --import-profile FILE make the profile in FILE the player's and exit: a cloud-save\n"
           "                        file or a copy the game kept (xlrxjkiworzg.corrupt-TIME,\n"
           "                        .replaced-TIME in the data folder); the one it replaces is kept\n"
           "  --export-profile FILE write the player's profile to FILE as a cloud-save file (what\n"
           "                        --import-profile reads on another machine) and exit\n"
           "  --content-dir DIR     read the game's content from DIR\n"
           "                        (default $TOVAMI_CONTENT_DIR, else the nearest 'content' folder\n"
           "                        beside or above the program)\n"
           "  --demo NAME           show a demo scene instead of the game: " + demos + "\n"
           "  --windowed            open in a window (the mode is remembered between runs)\n"
           "  --fullscreen          open fullscreen; F11 or Alt+Enter switch while running\n"
           "  --screenshot FILE     write a PNG of the last frame when the run ends (with --frames)\n"
           "  --help                show this text\n"
           "  --version             show the version\n"
           "\n"
           "One program at a time uses a data folder. Started in a window while another holds\n"
           "it, the game says which process that is and stops; --headless, --import-profile and\n"
           "--export-profile runs wait up to " +
           std::to_string(ScriptedLockWaitSeconds) +
           " s for it first (scripts running in parallel:\n"
           "give each its own --data-dir). Exit codes: 0 done, 1 failed while running, 2 bad\n"
           "command line, configuration or level, " +
           std::to_string(ExitDataFolder) + " the data folder is in use or its profile cannot be read.\n";
}

ParseResult ParseCommandLine(const std::vector<std::string>& arguments) {
    ParseResult result;
    ProgramOptions& o = result.Options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string name = arguments[i];
        std::optional<std::string> inlineValue;
        // Splits at the first '=' only, so "--data-dir=/a=b" gives the name "--data-dir" and the
        // value "/a=b". Arguments without the leading "--" are left whole.
        if (const std::size_t eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            inlineValue = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        // Fetches the option's value, inline or from the next argument. Advancing i makes the loop
        // skip the argument used, which is taken as it stands even when it begins with "--". An
        // inline value may be empty ("--level="), so options that cannot use an empty text test
        // for it themselves.
        auto value = [&](std::string& out) {
            if (inlineValue) {
                out = *inlineValue;
                return true;
            }
            if (i + 1 >= arguments.size()) {
                result.Error = name + " needs a value";
                return false;
            }
            out = arguments[++i];
            return true;
        };
        // Refusing an inline value keeps "--headless=no" from being read as switching the option
        // on.
        auto flag = [&](bool& out) {
            if (inlineValue) {
                result.Error = name + " takes no value";
                return false;
            }
            out = true;
            return true;
        };
        // The upper limit follows the type of the variable passed in: 3000000000 is accepted for
        // --frames, a long long, but is out of range for --fps, an int. Zero and negative numbers
        // parse and are then refused by the comparison.
        auto positive = [&](auto& out) {
            std::string text;
            if (!value(text)) return false;
            if (!ParseNumber(text, out) || out <= 0) {
                result.Error = name + " needs a positive whole number, not '" + text + "'";
                return false;
            }
            return true;
        };
        bool ok = true;
        std::string text;
        if (name == "--headless") {
            ok = flag(o.Headless);
        } else if (name == "--from-home") {
            ok = flag(o.FromHome);
        } else if (name == "--help" || name == "-h") {
            ok = flag(o.Help);
        } else if (name == "--version") {
            ok = flag(o.Version);
        } else if (name == "--frames") {
            // Parsed into a plain number first, so that o.Frames stays unset unless a valid count
            // was given.
            long long frames = 0;
            ok = positive(frames);
            if (ok) o.Frames = frames;
        } else if (name == "--fps") {
            ok = positive(o.Fps);
            // Lets the window tell an explicit "--fps 60" from the default of 60; only the
            // explicit one puts it on the virtual clock.
            o.FpsGiven = ok;
        } else if (name == "--log-every") {
            ok = positive(o.LogEvery);
        } else if (name == "--data-dir" || name == "--content-dir" || name == "--input-script") {
            ok = value(text);
            if (ok && text.empty()) {
                result.Error = name + " needs a path";
                ok = false;
            }
            if (ok) {
                const std::filesystem::path path = std::filesystem::u8path(text);
                if (name == "--data-dir") o.DataDir = path;
                else if (name == "--content-dir") o.ContentDir = path;
                else o.InputScript = path;
            }
        } else if (name == "--level") {
            ok = value(text);
            if (ok && text.empty()) {
                result.Error = name + " needs a level identifier";
                ok = false;
            }
            if (ok) o.Level = text;
        } else if (name == "--difficulty") {
            ok = value(text);
            if (ok) {
                o.Difficulty = ParseDifficulty(text);
                if (!o.Difficulty) {
                    result.Error = name + " needs EZ, PL, RY, HC or ER, not '" + text + "'";
                    ok = false;
                }
            }
        } else if (name == "--bot") {
            ok = value(text);
            if (ok) {
                o.Bot = Gameplay::BotMode::Parse(text);
                if (!o.Bot) {
                    result.Error = name + " needs perfect, none, offset:MS or random:SEED, not '" + text + "'";
                    ok = false;
                }
            }
        } else if (name == "--play" || name == "--record-input" || name == "--import-profile" ||
                   name == "--export-profile") {
            ok = value(text);
            if (ok && text.empty()) {
                result.Error = name + " needs a path";
                ok = false;
            }
            // The conditional picks one of four members of the same type and yields the member
            // itself, so the path is assigned straight into it. A further option in the condition
            // above needs its own arm, or its path lands in ExportProfile.
            if (ok)
                (name == "--play"             ? o.PlayFolder
                 : name == "--record-input"   ? o.RecordInput
                 : name == "--import-profile" ? o.ImportProfile
                                              : o.ExportProfile) = std::filesystem::u8path(text);
        } else if (name == "--demo") {
            ok = value(o.Demo);
        } else if (name == "--windowed" || name == "--fullscreen") {
            // Both options write the same member, so the last one given wins, and with neither it
            // stays unset. The local only serves flag(), which needs somewhere to store its
            // result.
            bool set = false;
            ok = flag(set);
            if (ok) o.Fullscreen = name == "--fullscreen";
        } else if (name == "--screenshot") {
            ok = value(text);
            if (ok && text.empty()) {
                result.Error = name + " needs a path";
                ok = false;
            }
            if (ok) o.Screenshot = std::filesystem::u8path(text);
        } else {
            // Quotes the argument as typed, including any "=value" that was cut from name. No
            // value has been fetched on this path, so i still points at it.
            result.Error = "unknown option '" + arguments[i] + "'";
            ok = false;
        }
        if (!ok) return result;
    }
    // Each check that fails overwrites Error, so the last one decides the message. With --level
    // and --play but no --difficulty, the text about using them together is replaced by "--level
    // needs --difficulty".
    if (o.InputScript && !o.Headless) result.Error = "--input-script needs --headless";
    if (o.Level && o.PlayFolder) result.Error = "--level and --play cannot be used together";
    // This check and the next make level and difficulty come together or not at all. With the
    // --from-home check after them, code that starts from Home can dereference both without
    // testing.
    if (o.Level && !o.Difficulty) result.Error = "--level needs --difficulty";
    if (o.Difficulty && !o.Level) result.Error = "--difficulty needs --level";
    if (o.FromHome && !o.Level) result.Error = "--from-home needs --level";
    if (o.Bot && !o.PlaysLevel()) result.Error = "--bot needs --level or --play";
    if (o.RecordInput && !o.PlaysLevel()) result.Error = "--record-input needs --level or --play";
    if (o.PlaysLevel() && !o.Demo.empty()) result.Error = "--demo cannot be used with --level or --play";
    if (o.Screenshot && o.Headless) result.Error = "--screenshot needs a window (leave out --headless)";
    // Bot, recording and --from-home need no mention in the condition: without a level or package
    // the checks above have already refused them, and with one PlaysLevel() is true here.
    for (const auto& [given, option] : {std::pair{o.ImportProfile.has_value(), "--import-profile"},
                                         std::pair{o.ExportProfile.has_value(), "--export-profile"}})
        if (given && (o.PlaysLevel() || !o.Demo.empty() || o.Screenshot || o.InputScript))
            result.Error = std::string(option) + " takes only --data-dir";
    if (o.ImportProfile && o.ExportProfile) result.Error = "--import-profile and --export-profile cannot be used together";
    return result;
}

}  // namespace TOVAMI::App
