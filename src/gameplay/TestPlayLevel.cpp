/*
 * Turns a folder of loose files into a playable level: it lists the files, sorts them by name,
 * groups them by extension and takes one chart, one song and, if possible, one picture. Each group
 * is tried from its last file back until one loads, and the reasons for the refused ones are kept
 * for the message. A missing chart or song makes Build return null with the reason; a missing
 * picture does not. Doubts about the chosen chart, such as notes past the end of the music, are
 * only logged.
 */
#include "gameplay/TestPlayLevel.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "chart/ChartSummary.h"
#include "chart/ChartUtility.h"
#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/audio/AudioDecoder.h"
#include "engine/audio/AudioEngine.h"

namespace TOVAMI::Gameplay {

namespace {

// The size test comes first because the subtraction would wrap round for a text shorter than the
// ending.
bool EndsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// Returns nullopt when the file cannot be opened, which differs from an empty file: that gives an
// empty string and is left to the parser or decoder to judge.
std::optional<std::string> ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

// A picture of the file; none when it cannot be used, with the reason in `why` (left empty when
// there is no image decoder to judge it: a run without pictures).
std::shared_ptr<Engine::Texture> LoadIllustration(const std::filesystem::path& file, std::string& why) {
    Engine::Application* app = Engine::Application::TryCurrent();
    const Engine::IImageDecoder* decoder = app ? app->GetImageDecoder() : nullptr;
    // Leaves `why` empty, which Build takes as a sign not to report the file as rejected.
    if (!decoder) return nullptr;
    const std::optional<std::string> bytes = ReadBytes(file);
    if (!bytes) {
        why = "the file cannot be read";
        return nullptr;
    }
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes->data());
    std::optional<Engine::Image> image = decoder->Decode({data, bytes->size()});
    if (!image) {
        why = "it is not a picture this build can read (PNG or JPEG)";
        return nullptr;
    }
    const std::string name = file.filename().string();
    if (Engine::IRenderer* renderer = app->GetRenderer()) return renderer->CreateTexture(*image, name);
    // Without a renderer the texture carries just the picture's size and name, not its pixels.
    return std::make_shared<Engine::Texture>(image->Width, image->Height, name);
}

// Songs are decoded at the rate the running mixer uses; without an audio engine the rate of a
// default configuration stands in.
int MixerRate() {
    Engine::Application* app = Engine::Application::TryCurrent();
    if (app && app->GetAudio()) return app->GetAudio()->GetConfiguration().SampleRate;
    return Engine::Audio::AudioConfiguration{}.SampleRate;
}

}  // namespace

// Judges by the ending alone and does not open the file. Surrounding white space is cut and A to Z
// are lowered first, so " Song.MP3\n" becomes "song.mp3" and counts as music. Blank text and other
// endings give nullopt.
std::optional<TestPlayLevel::FileKind> TestPlayLevel::KindOf(std::string_view path) {
    constexpr std::string_view space = " \t\r\n\v\f";
    const std::size_t first = path.find_first_not_of(space);
    if (first == std::string_view::npos) return std::nullopt;
    const std::size_t last = path.find_last_not_of(space);
    std::string end(path.substr(first, last - first + 1));
    // Lowers ASCII letters by hand, so the result does not depend on the locale and the bytes of
    // UTF-8 names stay as they are.
    std::transform(end.begin(), end.end(), end.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    if (EndsWith(end, ".png") || EndsWith(end, ".jpg") || EndsWith(end, ".jpeg")) return FileKind::Illustration;
    if (EndsWith(end, ".mp3") || EndsWith(end, ".wav") || EndsWith(end, ".ogg")) return FileKind::Music;
    if (EndsWith(end, ".tovf")) return FileKind::Chart;
    return std::nullopt;
}

namespace {

// `format` must hold exactly one conversion for a double. Text beyond 47 characters is cut off.
std::string Fixed(double value, const char* format) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// Drops the fraction and pads the seconds: 125.9 becomes 125 and then "2:05".
std::string MinutesText(float seconds) {
    const int whole = static_cast<int>(seconds);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%d:%02d", whole / 60, whole % 60);
    return buffer;
}

// The files of one kind and the one taken: the last by name that can be used. They are tried from
// the last on, so a song is decoded only when the ones after it cannot be used.
template <class T>
struct Candidates {
    // T must be empty when value-initialised and convert to bool, since Chosen serves both as the
    // result and as the sign that one was found.
    explicit Candidates(const char* noun) : Noun(noun) {}

    const char* Noun;  // "chart", "music", "picture"
    std::vector<std::filesystem::path> Files;  // in name order
    T Chosen{};
    std::string ChosenName;
    std::vector<std::string> Rejected;  // "name: reason", from the last file on

    template <class Load>
    void Choose(Load&& load) {
        // Stops as soon as a call to `load` has filled Chosen. With a, b and c in Files, c is
        // tried first, and a is not touched if b can be used. `load` reports through Take or
        // Reject; if it calls neither, the search simply goes on.
        for (auto file = Files.rbegin(); file != Files.rend() && !Chosen; ++file) load(*file);
    }
    void Take(T value, const std::string& name) {
        Chosen = std::move(value);
        ChosenName = name;
    }
    // Logs at once, so a refused file is known even when an earlier one is then used and Missing
    // is not called.
    void Reject(const std::string& name, const std::string& reason) {
        Engine::Log::Warning("Test play: " + name + " cannot be used: " + reason);
        Rejected.push_back(name + ": " + reason);
    }
    // Why nothing is taken: every file, in name order, and its reason.
    std::string Missing(const std::string& folder, const std::string& expected) const {
        // With nothing rejected the message says that there is none of this kind, for example "no
        // chart in songs/demo (a .tovf file)".
        if (Rejected.empty()) return "no " + std::string(Noun) + " in " + folder + " (" + expected + ")";
        std::string text = "no usable " + std::string(Noun) + " in " + folder + " (";
        // Rejected was filled from the last file on, so walking it backwards gives name order.
        for (auto it = Rejected.rbegin(); it != Rejected.rend(); ++it)
            text += (it == Rejected.rbegin() ? "" : "; ") + *it;
        return text + ")";
    }
    // Must run while Chosen still holds its value. The count includes the files that were rejected
    // or not tried.
    void StateChoice(const std::string& folder) const {
        if (Files.size() > 1 && Chosen)
            Engine::Log::Warning("Test play: " + folder + " holds " + std::to_string(Files.size()) + " " + Noun +
                                 " files; " + ChosenName + ", the last by name that can be used, is used");
    }
};

}  // namespace

// The chart is settled before any song is decoded, so a folder without a usable chart fails early.
// `problem` may be null and is written only on failure.
std::shared_ptr<Data::LevelData> TestPlayLevel::Build(const std::filesystem::path& folder, std::string* problem) {
    const std::string where = folder.string();
    const auto fail = [&](const std::string& why) -> std::shared_ptr<Data::LevelData> {
        Engine::Log::Warning("Test play: " + why);
        if (problem) *problem = why;
        return nullptr;
    };

    std::error_code ec;
    std::vector<std::filesystem::path> files;
    // The error_code forms report a failed listing through `ec` where the others would throw. Each
    // increment sets `ec` anew, so a file whose type cannot be read is just skipped, and `ec`
    // after the loop speaks for the listing itself. Subfolders are not searched.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec)) files.push_back(it->path());
    if (ec) return fail("cannot list " + where + ": " + ec.message());
    // The directory gives its entries in no fixed order, and the choice depends on it. Names
    // compare character by character, so "10.ogg" sorts before "9.ogg" and the latter is tried
    // first.
    std::sort(files.begin(), files.end(),
              [](const auto& a, const auto& b) { return a.filename().string() < b.filename().string(); });

    Candidates<std::shared_ptr<Engine::Texture>> pictures{"picture"};
    Candidates<Engine::Audio::ClipPtr> songs{"music"};
    Candidates<std::optional<Data::ChartData>> charts{"chart"};
    for (const std::filesystem::path& file : files) {
        const std::optional<FileKind> kind = KindOf(file.string());
        if (kind == FileKind::Illustration) pictures.Files.push_back(file);
        if (kind == FileKind::Music) songs.Files.push_back(file);
        if (kind == FileKind::Chart) charts.Files.push_back(file);
    }

    // Overwritten for each chart that parses. The search ends at the first one taken, so
    // afterwards it describes the chosen chart.
    Utils::ChartSummary summary;
    charts.Choose([&](const std::filesystem::path& file) {
        const std::string name = file.filename().string();
        const std::optional<std::string> text = ReadBytes(file);
        if (!text) return charts.Reject(name, "the file cannot be read");
        std::string_view view = *text;
        // Skips a UTF-8 byte order mark, which would otherwise reach the chart reader as part of
        // the text. `view` points into `text` and is valid only as long as that lives.
        if (view.substr(0, 3) == "\xEF\xBB\xBF") view.remove_prefix(3);
        std::string failure;
        std::optional<Data::ChartData> chart = Utils::ChartUtility::ReadChart(view, &failure);
        if (!chart) return charts.Reject(name, failure);
        summary = Utils::ChartSummary::Of(*chart);
        // A chart that parses can still be unplayable; it is then refused and the one before it by
        // name gets its turn.
        if (const auto why = summary.PlayProblem()) return charts.Reject(name, *why);
        charts.Take(std::move(chart), name);
    });
    if (!charts.Chosen) return fail(charts.Missing(where, "a .tovf file"));

    songs.Choose([&](const std::filesystem::path& file) {
        const std::string name = file.filename().string();
        const std::uintmax_t size = std::filesystem::file_size(file, ec);
        // Checked before decoding, so an oversized file is not unpacked into memory. If the size
        // cannot be read, decoding goes ahead. The shift by 20 gives whole megabytes, rounded
        // down: 70,000,000 bytes show as 66 MB.
        if (!ec && size > MaxMusicFileBytes)
            return songs.Reject(name, "the file is " + std::to_string(size >> 20) + " MB, more than the " +
                                          std::to_string(MaxMusicFileBytes >> 20) + " MB a test-play song may have");
        Engine::Audio::ClipPtr music;
        try {
            music = Engine::Audio::DecodeFile(file.string(), MixerRate());
        } catch (const std::exception& e) {
            return songs.Reject(name, e.what());
        }
        // The length is known only after decoding; a small compressed file can pass the size limit
        // and still be too long.
        if (music->Length() > MaxSongSeconds)
            return songs.Reject(name, "the song is " + MinutesText(music->Length()) + " long, more than the " +
                                          MinutesText(MaxSongSeconds) + " a test-play song may have");
        songs.Take(std::move(music), name);
    });
    if (!songs.Chosen) return fail(songs.Missing(where, "an .ogg, .mp3 or .wav file"));

    // Not followed by a failure: with no usable picture the level's illustration stays null.
    pictures.Choose([&](const std::filesystem::path& file) {
        std::string why;
        if (auto picture = LoadIllustration(file, why)) pictures.Take(std::move(picture), file.filename().string());
        else if (!why.empty()) pictures.Reject(file.filename().string(), why);
    });

    charts.StateChoice(where);
    songs.StateChoice(where);
    pictures.StateChoice(where);
    if (const auto why = summary.CountProblem())
        Engine::Log::Warning("Test play: " + charts.ChosenName + ": " + *why +
                             "; the score counts against the declared notes");
    // Compares in seconds and only warns; the level is still built with this pair of chart and
    // song.
    if (summary.LastRealNoteEnd > songs.Chosen->Length())
        Engine::Log::Warning("Test play: the chart " + charts.ChosenName + " runs to " +
                             Fixed(summary.LastRealNoteEnd, "%.2f") + " s, past the end of the music " +
                             songs.ChosenName + " at " + Fixed(songs.Chosen->Length(), "%.2f") +
                             " s: the play ends with the music, and its notes after that count as Miss");

    // The moves empty the candidates, so the choice messages and the length comparison have to
    // come before them.
    std::shared_ptr<Engine::Texture> illustration = std::move(pictures.Chosen);
    Engine::Audio::ClipPtr music = std::move(songs.Chosen);
    std::optional<Data::ChartData>& chart = charts.Chosen;

    auto level = std::make_shared<Data::LevelData>();
    level->identifier = std::string(Identifier);
    level->musicName = folder.filename().string();
    // A path ending in a separator has an empty file name: "songs/demo/" yields "", its parent
    // path is "songs/demo", and the name becomes "demo".
    if (level->musicName.empty()) level->musicName = folder.parent_path().filename().string();  // "dir/"
    level->composerName.clear();
    level->illustratorName.clear();
    level->charterName.assign(7, std::string());
    level->levelDifficulty.assign(7, -1.0f);
    level->levelHarder = Data::LevelHarder::Test;
    level->UsingLevelHarder = Data::LevelHarder::Test;
    level->UsingIllustration = std::move(illustration);
    level->UsingMusicClip = std::move(music);
    // Moves the chart out of its candidate into shared ownership, which spares a copy of its
    // contents; `chart` must not be read after this.
    level->UsingChart = std::make_shared<Data::ChartData>(std::move(*chart));
    return level;
}

}  // namespace TOVAMI::Gameplay
