// tovami-chart: the chart author's companion of the game's chart reader. It writes the stored and
// encrypted forms of a chart, reads charts exactly as the game does and shows what it read.

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "ChartJson.h"
#include "ChartStats.h"
#include "LegacyConvert.h"
#include "chart/ChartKeyword.h"
#include "chart/ChartSummary.h"
#include "chart/ChartUtility.h"
#include "chart/ChartUtilityObsoleted.h"
#include "chart/StringEncryptor.h"
#include "common/BuildConfig.h"
#include "common/NumberText.h"
#include "engine/Log.h"
#include "profile/GlobalSettings.h"

namespace {

using TOVAMI::Utils::ChartKeyword;
using TOVAMI::Utils::ChartUtility;
using Legacy = TOVAMI::Utils::ChartUtility::ChartUtilityObsoleted;

// A mistake on the command line: printed with a pointer to --help.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

constexpr std::string_view kToolHelp = R"(usage: tovami-chart <command> [options] ...

Writes, checks and shows TOVAMI charts.

commands:
  encode IN OUT    restored version-4 text (first line "#4") to the stored form ("#_")
  decode IN OUT    stored version-4 text to the restored form
  encrypt IN OUT   encrypt a text with the configured key and IV
  decrypt IN OUT   decrypt a text with the configured key and IV
  check IN         read a chart as the game does and print its summary
  stats IN [--png OUT]
                   print a chart author's summary: notes per second, note kinds, longest hold,
                   busiest track; --png draws the density over time
  dump IN          print the prepared chart as JSON
  sample IN --time T
                   print the chart's event values, distances and note heights at chart time T as JSON
  convert IN OUT   rewrite a legacy (version 3) chart as a restored version-4 text

options of check, stats, dump, sample and convert (the settings the reader applies):
  --chart-offset SECONDS  the player's chart offset (default 0, kept within -0.5 to 0.5)
  --dsp-buffer FRAMES     the audio buffer size (default 512; 0.13 ms of offset per frame)
  --note-speed X          the player's note speed (default 1, kept within 1 to 1.5)

IN and OUT may be "-" for standard input and output.
"tovami-chart <command> --help" describes one command.
)";

// One row of the command table. The parser takes from it how many files to expect and which
// options to accept, and help prints its text. The row does not say what to run: Run picks that by
// name, so a new command needs a row here and a branch there.
struct Command {
    std::string_view Name;
    int Files;      // positional arguments: IN, or IN and OUT
    bool Reads;     // takes the reader's settings
    bool NeedsTime;
    bool Draws;  // takes --png
    std::string_view Help;
};

constexpr Command kCommands[] = {
    {"encode", 2, false, false, false,
     "usage: tovami-chart encode IN OUT\n\n"
     "Writes the stored form of a restored version-4 text: every digit, minus sign and decimal point\n"
     "becomes its stored character, so the first line \"#4\" becomes \"#_\". Fails when the text holds a\n"
     "character that the stored form uses for a digit, as it would not read back.\n"},
    {"decode", 2, false, false, false,
     "usage: tovami-chart decode IN OUT\n\n"
     "Restores a stored version-4 text (first characters \"#_\") to its readable form.\n"},
    {"encrypt", 2, false, false, false,
     "usage: tovami-chart encrypt IN OUT\n\n"
     "Encrypts the text with the game's text cipher (the configured key and IV), as Base64.\n"},
    {"decrypt", 2, false, false, false,
     "usage: tovami-chart decrypt IN OUT\n\n"
     "Decrypts a text written by encrypt.\n"},
    {"check", 1, true, false, false,
     "usage: tovami-chart check IN [--chart-offset S] [--dsp-buffer N] [--note-speed X]\n\n"
     "Reads the chart as the game does (stored version 4, encrypted, or legacy) and prints its summary;\n"
     "on failure prints why and exits with 1. A chart whose declared note count differs from its real\n"
     "notes, or that has no real note, fails too: the game would score it wrongly or refuse to play it.\n"},
    {"stats", 1, true, false, true,
     "usage: tovami-chart stats IN [--png OUT] [--chart-offset S] [--dsp-buffer N] [--note-speed X]\n\n"
     "Reads the chart as the game does and prints a chart author's summary of its real notes: notes per\n"
     "second over the play time (first to last hit) and within its densest second, the count of each\n"
     "note kind, the longest hold and the track that takes the most notes. --png OUT writes the notes\n"
     "per second over time: a bar per second stacked by note kind in the default skin's colours (Click\n"
     "blue, Drag yellow, DFlick violet, Hold green, Flick pink), grid lines every 2 notes/s (brighter\n"
     "every 10) and every 10 s (brighter every minute), and the overall rate as a white line.\n"},
    {"dump", 1, true, false, false,
     "usage: tovami-chart dump IN [--chart-offset S] [--dsp-buffer N] [--note-speed X]\n\n"
     "Reads the chart as the game does and prints the prepared chart as JSON (times in seconds of\n"
     "chart time, offsets subtracted, speed timelines built).\n"},
    {"sample", 1, true, true, false,
     "usage: tovami-chart sample IN --time T [--chart-offset S] [--dsp-buffer N] [--note-speed X]\n\n"
     "Reads the chart and prints, as JSON, every event list of every layer and of the camera evaluated\n"
     "at chart time T (seconds), each layer's and track's travelled distance and every note's height\n"
     "above its judgement point.\n"},
    {"convert", 2, true, false, false,
     "usage: tovami-chart convert IN OUT [--chart-offset S] [--dsp-buffer N] [--note-speed X]\n\n"
     "Rewrites a legacy chart (\"ver,3;...\") as a restored version-4 text (encode it to play it).\n"
     "The result is read back and compared with the legacy chart; any difference is reported.\n"},
};

// The result of parsing. Cmd points into the static command table and stays null only when help
// for the whole tool is asked for, so code that uses it must deal with Help first.
struct Options {
    const Command* Cmd = nullptr;
    // In the order given: IN at index 0 and, for commands that take two files, OUT at index 1. The
    // parser has checked the count before a command reads them.
    std::vector<std::string> Files;
    float ChartOffset = 0;
    int DspBuffer = 512;
    float NoteSpeed = 1;
    // Optional, so that a time of 0 can be told from no time at all.
    std::optional<float> Time;
    std::string Png;
    bool Help = false;
};

float ParseFloatOption(std::string_view name, std::string_view text) {
    const auto value = TOVAMI::Utils::ParseFloat(text);
    if (!value) throw UsageError(std::string(name) + " expects a number, not \"" + std::string(text) + "\"");
    return *value;
}

// Refuses negative numbers as well as text that is not a whole number; 0 is accepted.
int ParseIntOption(std::string_view name, std::string_view text) {
    const auto value = TOVAMI::Utils::ParseInt32(text);
    if (!value || *value < 0)
        throw UsageError(std::string(name) + " expects a whole number of frames, not \"" + std::string(text) + "\"");
    return *value;
}

// Turns the arguments, without the program name, into Options or throws UsageError. The command
// has to come first, because its row decides how the rest is understood; after it, options and
// files may be mixed freely.
Options ParseArguments(const std::vector<std::string>& args) {
    Options options;
    if (args.empty()) throw UsageError("no command given");
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        options.Help = true;
        return options;
    }
    for (const Command& c : kCommands)
        if (args[0] == c.Name) options.Cmd = &c;
    if (!options.Cmd) throw UsageError("unknown command \"" + args[0] + "\"");

    for (std::size_t i = 1; i < args.size(); ++i) {
        std::string arg = args[i];
        // Help ends the parsing, so files or options missing after it raise no error. A mistake in
        // an earlier argument is still reported first.
        if (arg == "--help" || arg == "-h") {
            options.Help = true;
            return options;
        }
        // The length test lets a bare "--" through as a file name. "-" is taken as a file too,
        // which is how standard input and output are named.
        if (arg.size() > 2 && arg.starts_with("--")) {
            std::string value;
            // Accepts both "--time=1.5" and "--time 1.5". In the first form the value is cut out
            // before the name, since both come from the same string: "=" at index 6 gives the
            // value "1.5" and the name "--time".
            const std::size_t eq = arg.find('=');
            if (eq != std::string::npos) {
                value = arg.substr(eq + 1);
                arg = arg.substr(0, eq);
            } else {
                if (i + 1 >= args.size()) throw UsageError(arg + " needs a value");
                // Takes the next argument whatever it looks like, so a negative number such as
                // "--chart-offset -0.2" works; stepping i keeps it from being read again as a
                // file.
                value = args[++i];
            }
            // Each option is tied to a property of the command, so an option that belongs to
            // another command ends in the same error as an unknown one.
            const bool reading = options.Cmd->Reads;
            if (arg == "--chart-offset" && reading) options.ChartOffset = ParseFloatOption(arg, value);
            else if (arg == "--dsp-buffer" && reading) options.DspBuffer = ParseIntOption(arg, value);
            else if (arg == "--note-speed" && reading) options.NoteSpeed = ParseFloatOption(arg, value);
            else if (arg == "--time" && options.Cmd->NeedsTime) options.Time = ParseFloatOption(arg, value);
            else if (arg == "--png" && options.Cmd->Draws) options.Png = value;
            else throw UsageError(std::string(options.Cmd->Name) + " has no option " + arg);
            continue;
        }
        options.Files.push_back(arg);
    }
    const auto expected = static_cast<std::size_t>(options.Cmd->Files);
    // Checked after the loop, as files may stand before or after the options.
    if (options.Files.size() != expected)
        throw UsageError(std::string(options.Cmd->Name) + " takes " + (expected == 1 ? "IN" : "IN and OUT"));
    if (options.Cmd->NeedsTime && !options.Time) throw UsageError("sample needs --time T");
    return options;
}

// Returns the whole input, for "-" from standard input. Binary mode keeps a file's line endings as
// they are, and the file is closed again on return.
std::string ReadFile(const std::string& path) {
    std::string text;
    if (path == "-") {
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    } else {
        std::ifstream in(path, std::ios::binary);
        if (!in) throw std::runtime_error("cannot read " + path);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (in.bad()) throw std::runtime_error("cannot read " + path);
    }
    // Text files handed to the game lose their byte-order mark on loading.
    if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
    return text;
}

// Replaces the file's content or throws; a failed write can leave a shortened file behind.
void WriteFile(const std::string& path, std::string_view text) {
    if (path == "-") {
        std::cout << text;
        // Flushed before the test, because a full disk or a closed pipe may show up only when the
        // buffered text is passed on.
        std::cout.flush();
        if (!std::cout) throw std::runtime_error("cannot write to standard output");
        return;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closing writes out the buffer, so the test has to come afterwards to notice a failure there.
    // A file that could not be opened is caught by the same test, since its stream has already
    // failed.
    out.close();
    if (!out) throw std::runtime_error("cannot write " + path);
}

// Goes to standard error, so a warning does not mix with a chart or JSON written to standard
// output.
void Warn(const std::string& text) { std::cerr << "tovami-chart: warning: " << text << "\n"; }

// Puts the command-line values into the settings that the chart reader applies. It has to run
// before a chart is read; a later call would not change a chart that is already prepared.
void ApplySettings(const Options& options) {
    TOVAMI::Global::GlobalSettings settings;
    settings.UsingWireless = false;
    settings.ChartOffsetLocalWired = options.ChartOffset;
    settings.DSPBufferSize = options.DspBuffer;
    settings.SetGlobalNoteSpeed(options.NoteSpeed);
    // Reads the value back instead of repeating the limits: if it differs from the request it was
    // adjusted, and the warning names the value in use.
    if (settings.ChartOffsetLocal() != options.ChartOffset)
        Warn("the chart offset is kept within -0.5 to 0.5 s: using " +
             TOVAMI::Utils::FormatFloat(settings.ChartOffsetLocal()));
    if (settings.GlobalNoteSpeed() != options.NoteSpeed)
        Warn("the note speed is kept within 1 to 1.5: using " + TOVAMI::Utils::FormatFloat(settings.GlobalNoteSpeed()));
    TOVAMI::Global::GlobalSettings::UseSettings(settings);
}

// The game's read, with its failure turned into the tool's error.
TOVAMI::Data::ChartData ReadLikeTheGame(const std::string& text) {
    TOVAMI::Engine::ScopedLogCapture capture;  // the game's log line says the same as the error
    // Filled by the reader when it fails, and then appended to the reader's own failure text for
    // the thrown error.
    std::string failure;
    auto chart = ChartUtility::ReadChart(text, &failure);
    if (chart) return std::move(*chart);
    throw std::runtime_error(std::string(ChartUtility::ReadFailedLog) + failure);
}

// Makes two checks before it writes, so a text that is refused leaves OUT untouched.
int Encode(const Options& o) {
    const std::string text = ReadFile(o.Files[0]);
    // Cuts at the first carriage return or line feed, so files with Windows line endings pass.
    // Without a line end the search gives npos and the whole text counts as the first line.
    const std::string_view firstLine = std::string_view(text).substr(0, text.find_first_of("\r\n"));
    if (firstLine != ChartUtility::V4Restored)
        throw std::runtime_error("the first line of a restored version-4 text is \"#4\", not \"" +
                                 std::string(firstLine.substr(0, 40)) + "\"");
    // Storing replaces number symbols by other characters. If one of those is already in the text,
    // reading back would turn it into a number symbol as well, so the text is refused.
    const std::size_t bad = ChartKeyword::FindStoredCharacter(text);
    if (bad != std::string::npos) {
        const std::string_view before = std::string_view(text).substr(0, bad);
        const auto line = 1 + std::count(before.begin(), before.end(), '\n');
        throw std::runtime_error("line " + std::to_string(line) + ": the character '" + text[bad] +
                                 "' stands for a number symbol in the stored form and would not read back");
    }
    WriteFile(o.Files[1], ChartKeyword::Store(text));
    return 0;
}

// Tests only the first characters. An encrypted chart does not start with them, and the message
// points to the step that has to come first.
int Decode(const Options& o) {
    const std::string text = ReadFile(o.Files[0]);
    if (!text.starts_with(ChartUtility::V4))
        throw std::runtime_error("not a stored version-4 chart (it does not start with \"#_\"; an encrypted "
                                 "chart needs decrypt first)");
    WriteFile(o.Files[1], ChartUtility::ConvertChartKeyword(text));
    return 0;
}

int Encrypt(const Options& o) {
    // The input is read completely and closed before WriteFile opens the output, so IN and OUT may
    // name the same file.
    WriteFile(o.Files[1], TOVAMI::Utils::Tools::StringEncryptor::Encrypt(ReadFile(o.Files[0])));
    return 0;
}

int Decrypt(const Options& o) {
    WriteFile(o.Files[1], TOVAMI::Utils::Tools::StringEncryptor::Decrypt(ReadFile(o.Files[0])));
    return 0;
}

// Prints the summary first and reports problems afterwards, so the author sees the counts that a
// complaint refers to. A problem is thrown as an error and so leads to exit status 1.
int Check(const Options& o) {
    const auto chart = ReadLikeTheGame(ReadFile(o.Files[0]));
    const auto summary = TOVAMI::Utils::ChartSummary::Of(chart);
    std::cout << summary.ToText();
    std::cout.flush();
    // The game reads such charts, but scores them wrongly or not at all.
    std::string problems;
    // Joins the problems that are present: one stands alone, two are parted by "; ".
    for (const auto& problem : {summary.CountProblem(), summary.PlayProblem()})
        if (problem) problems += (problems.empty() ? "" : "; ") + *problem;
    if (!problems.empty()) throw std::runtime_error(problems);
    return 0;
}

// The text is printed before the picture is written, so a PNG that cannot be written does not cost
// the summary.
int Stats(const Options& o) {
    const auto chart = ReadLikeTheGame(ReadFile(o.Files[0]));
    const auto stats = TOVAMI::Tools::ChartStats::Of(chart);
    std::cout << stats.ToText();
    std::cout.flush();
    // An empty path means that no picture was asked for; "--png=" therefore counts as leaving the
    // option out.
    if (!o.Png.empty()) ContentBuilder::WritePng(o.Png, stats.DensityPicture(), false);
    return 0;
}

int Dump(const Options& o) {
    const auto chart = ReadLikeTheGame(ReadFile(o.Files[0]));
    std::cout << TOVAMI::Tools::DumpChartJson(chart) << "\n";
    return 0;
}

int Sample(const Options& o) {
    const auto chart = ReadLikeTheGame(ReadFile(o.Files[0]));
    // The time can be dereferenced without a test because the parser refuses this command without
    // --time.
    std::cout << TOVAMI::Tools::SampleChartJson(chart, *o.Time) << "\n";
    return 0;
}

// Where two texts first differ, with a little context, for the read-back report.
std::string FirstDifference(std::string_view a, std::string_view b) {
    // After the loop i is the first differing position, or the length of the shorter text if that
    // one is the start of the other.
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    // Begins up to 60 characters before the difference and shows at most 120: a difference at 200
    // shows positions 140 to 259. As i never passes the end of either text, from is a valid start
    // for both calls of substr.
    const std::size_t from = i > 60 ? i - 60 : 0;
    return "legacy: ..." + std::string(a.substr(from, 120)) + "\nversion 4: ..." + std::string(b.substr(from, 120));
}

// Converts in memory, reads its own result back and compares it with the chart built from the
// legacy text. The comparison only warns, so the output is written even when the two differ;
// failures to parse, build or read back throw before anything is written.
int Convert(const Options& o) {
    const std::string text = ReadFile(o.Files[0]);
    if (!text.starts_with("ver,")) throw std::runtime_error("not a legacy chart (it does not start with \"ver,\")");
    try {
        const Legacy::Parsed parsed = Legacy::ParseFormatV3(text);
        // Built before the conversion on purpose: the converter needs a parsed chart that builds
        // without failure, and this call throws if it does not. The result also serves as the
        // expected side of the comparison.
        auto legacy = Legacy::BuildFormatV3(parsed);
        const TOVAMI::Tools::ConvertedChart converted = TOVAMI::Tools::ConvertLegacyChart(parsed);
        for (const auto& warning : converted.Warnings) Warn(warning);

        // The version number is the one thing the two formats must say differently.
        auto readBack = ChartUtility::ReadFormatV4(converted.Text);
        readBack.Version = legacy.Version;
        // The two zeros compare equal as numbers but can differ as text, and the comparison below
        // works on text. A legacy offset of -0 loses its sign when it is written as whole
        // milliseconds.
        if (readBack.Offset == 0 && legacy.Offset == 0) readBack.Offset = legacy.Offset;  // -0 and +0
        // Comparing the dumps covers each field they contain without a separate equality test, and
        // gives readable text for the report.
        const std::string expected = TOVAMI::Tools::DumpChartJson(legacy);
        const std::string actual = TOVAMI::Tools::DumpChartJson(readBack);
        if (expected != actual) {
            // Looks for a known harmless cause to name in the warning: one layer with scale events
            // out of order is enough, and the flag stays set for the remaining layers.
            bool unsortedScale = false;
            for (const auto& track : *legacy.Tracks)
                for (const auto& layer : *track.EventLayers)
                    unsortedScale |= !std::is_sorted(layer.ScaleEvent->begin(), layer.ScaleEvent->end(),
                                                     [](const auto& x, const auto& y) { return x.CompareTo(y) < 0; });
            Warn("the version-4 chart does not read back exactly as the legacy chart" +
                 std::string(unsortedScale ? " (scale events out of time order: version 4 sorts them)" : "") + ":\n" +
                 FirstDifference(expected, actual));
        }
        // Inside the try block and after the comparison, so the output file is not opened until
        // the text has been read back without failure.
        WriteFile(o.Files[1], converted.Text);
    } catch (const TOVAMI::Utils::ChartReadError& failure) {
        // Gives the same wording as a chart that fails in the ordinary read, for failures of the
        // legacy text and of the read-back alike.
        throw std::runtime_error(std::string(ChartUtility::ReadFailedLog) + failure.what());
    }
    return 0;
}

// Parses, handles help, applies the settings and then runs one command. The order matters: without
// help a command is guaranteed, and settings must be in place before a chart is read.
int Run(const std::vector<std::string>& args) {
    const Options options = ParseArguments(args);
    if (options.Help) {
        // Without a command the help for the whole tool is printed, otherwise the text from that
        // command's row.
        std::cout << (options.Cmd ? options.Cmd->Help : kToolHelp);
        return 0;
    }
    // Commands that do not take the reader's settings leave the global ones alone, and so give no
    // warnings about them.
    if (options.Cmd->Reads) ApplySettings(options);
    const std::string_view name = options.Cmd->Name;
    if (name == "encode") return Encode(options);
    if (name == "decode") return Decode(options);
    if (name == "encrypt") return Encrypt(options);
    if (name == "decrypt") return Decrypt(options);
    if (name == "check") return Check(options);
    if (name == "stats") return Stats(options);
    if (name == "dump") return Dump(options);
    if (name == "sample") return Sample(options);
    // The name comes from the command table, so after the tests above only "convert" is left. A
    // new row without a branch of its own would end up here.
    return Convert(options);
}

}  // namespace

int main(int argc, char** argv) {
    // Runs before the arguments are looked at, so it applies to --help as well.
    TOVAMI::Global::BuildConfig::ValidateOrExit();
    try {
        return Run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const UsageError& error) {
        // This handler has to stand before the one for std::exception: UsageError derives from it,
        // and the hint about --help would be lost if the general handler came first.
        std::cerr << "tovami-chart: " << error.what() << "\n(see tovami-chart --help)\n";
    } catch (const std::exception& error) {
        std::cerr << "tovami-chart: " << error.what() << "\n";
    }
    // Reached only from the handlers, so usage errors and failed commands share the exit status 1.
    return 1;
}
