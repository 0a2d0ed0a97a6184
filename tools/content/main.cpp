// tovami-content: builds the game's content folder from the sources in content/. Static files are
// copied as they are; songs, illustrations, charts, hit sounds, skins and the catalogue's data
// assets are generated here, so every byte is made by this program and the build is reproducible.
//
//   tovami-content --source content --out build/content --work build/content-work
//                  --chart-tool build/tools/tovami-chart [--build-id N] [--jobs N]
//   tovami-content --measure FILE...     prints the loudness of sound files
//   tovami-content --paint CATALOGUE ID OUT.png [WIDTH]   paints one cover

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "Art.h"
#include "ChartGen.h"
#include "Covers.h"
#include "HomeArt.h"
#include "HudArt.h"
#include "Loudness.h"
#include "PixelArt.h"
#include "SelectionArt.h"
#include "UiArt.h"
#include "Png.h"
#include "SettingsContent.h"
#include "Sounds.h"
#include "SplashClips.h"
#include "Synth.h"
#include "profile/CatalogueIndex.h"
#include "profile/LevelData.h"
#include "profile/NumericalConfigs.h"

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;
using namespace ContentBuilder;

namespace {

// The desktop output runs at 48 kHz: content made at that rate plays without conversion.
constexpr int kRate = 48000;
// Vorbis quality for the songs on WriteOgg's 0 to 1 scale; the short sounds pass their own 0.5 or
// 0.6. The value is not part of the cache key, so songs already in the cache keep their old
// quality until kGeneratorVersion is raised.
constexpr double kQuality = 0.3;
// Indexed by tier, 0 to 4. The same number is the tier's bit in a level's "levelHarder", and the
// text goes into the chart's file name and is matched against the catalogue's "encrypted" and
// "legacy" entries, so order and spelling must stay in step with the catalogue.
constexpr const char* kAbbr[5] = {"EZ", "PL", "RY", "HC", "ER"};
// Covers fill a 1080p screen; the small ones are for the level list's rows, the chapter cards for
// the chapter panel.
constexpr int kCoverWidth = 1920, kCoverHeight = 1080, kMiniWidth = 384, kMiniHeight = 216, kCardWidth = 960, kCardHeight = 540;
// Part of the cache key of rendered songs and pictures: raise it when the synthesizer or the
// picture code changes what they make.
constexpr const char* kGeneratorVersion = "songs-7 pictures-4";
// Every song plays at one loudness under one true-peak ceiling. Hit sounds (their loudest 400 ms)
// sit clearly under the music, so a stream of them does not drown it; interface sounds a little
// under the hit sounds, as they play over the menu music.
constexpr double kSongLufs = -14.0, kSongCeiling = -1.0;
// The calibration clip shares the hit sounds' target. Interface sounds are cached by their source
// bytes alone, so a new kInterfaceLufs reaches cached ones after kGeneratorVersion is raised; hit
// sounds are made on every build and follow at once.
constexpr double kHitSoundLufs = -18.0, kInterfaceLufs = -20.0;

// Filled once by ParseOptions and then read by the workers and the main thread without a lock, so
// it must not change while they run. Out receives the game's folder; Work keeps the cache, the
// readable charts and the loudness report from one build to the next.
struct Options {
    fs::path Source, Out, Work, ChartTool;
    int BuildId = 1;
    int Jobs = 3;
};

// Binary mode keeps the bytes as they are on disk, line ends included. That matters because the
// text also feeds cache keys: LevelInterfaceSounds hashes whole sound files read this way.
std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("Cannot read " + file.string());
    return {std::istreambuf_iterator<char>(in), {}};
}

// Creates the missing parent folders first, so callers can write to a path below Out or Work
// without preparing it.
void WriteText(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out << text;
    if (!out) throw std::runtime_error("Cannot write " + file.string());
}

// The json type here is nlohmann's ordered one, so keys come out in the order they were set and
// equal data gives an equal file.
void WriteJson(const fs::path& file, const json& value) { WriteText(file, value.dump(2) + "\n"); }

// FNV-1a, as hex: names cached files after what they were made from.
std::string CacheKey(const std::string& text) {
    std::uint64_t hash = 1469598103934665603ull;
    // The cast to an unsigned byte keeps characters above 127 from being sign-extended into the
    // upper bits of the hash. The multiplication wraps modulo 2^64 by design. Since the generator
    // version is hashed first, raising it renames every cached file at once.
    for (const char c : std::string(kGeneratorVersion) + "|" + text) hash = (hash ^ static_cast<std::uint8_t>(c)) * 1099511628211ull;
    // Sixteen hex digits for 64 bits, padded with zeros, and the terminator.
    char buffer[17];
    std::snprintf(buffer, sizeof buffer, "%016llx", static_cast<unsigned long long>(hash));
    return buffer;
}

// Copies the cached file of `key` to `target`, or makes it with `make(file)` first.
template <class Make>
void Cached(const Options& options, const std::string& key, const fs::path& target, Make make) {
    // The target's extension joins the key, so a song is stored as key.ogg and a picture as
    // key.png. The cache folder itself must exist already; main creates it before any caller runs.
    const fs::path cached = options.Work / "cache" / (key + target.extension().string());
    if (!fs::exists(cached)) {
        // The file is made under a ".part" name and renamed when complete. If make throws or the
        // build is stopped halfway, no incomplete file is left under the name that the exists test
        // looks for, and the next build makes it again.
        const fs::path partial = cached.string() + ".part";
        make(partial);
        fs::rename(partial, cached);
    }
    fs::create_directories(target.parent_path());
    // The copy runs on a cache hit as well, because main has emptied most of the generated folders
    // beforehand.
    fs::copy_file(cached, target, fs::copy_options::overwrite_existing);
}

struct Measured {
    std::string Name;
    Loudness Value;
};

// What the songs of the build measured, for the report at the end.
struct LoudnessLog {
    // Guards Songs while workers and the main thread add to it. BuildLevel also holds it around
    // its progress line.
    std::mutex Mutex;
    std::vector<Measured> Songs;
    void Add(std::string name, const Loudness& value) {
        const std::lock_guard lock(Mutex);
        Songs.push_back({std::move(name), value});
    }
};

// Masters a song and writes it. Vorbis moves peaks and takes a little loudness with the highest
// frequencies: the decoded file is measured, and the song is made again with the difference
// made up while it misses the target or a peak passes the ceiling.
Loudness WriteSong(const fs::path& file, const std::vector<float>& mix) {
    // The working goals handed to Master, which drift from the real ones as the loop corrects
    // them. The ceiling starts half a decibel low, at -1.5, to leave room for the peaks that
    // encoding raises.
    double target = kSongLufs, ceiling = kSongCeiling - 0.5;
    Loudness decoded;
    // At most five encodings. If the last one still misses, its measurement is returned as it is
    // and CachedSong decides whether it is close enough.
    for (int attempt = 0; attempt < 5; ++attempt) {
        // A fresh copy of the unmastered mix on each attempt; mastering the previous result again
        // would stack one pass of processing on another.
        std::vector<float> master = mix;
        Master(master, kRate, target, ceiling);
        WriteOgg(file, master, kRate, kQuality);
        int rate = 0;
        const std::vector<float> samples = ReadStereo(file, rate);
        decoded = Measure(samples, rate);
        const bool peakOk = decoded.TruePeak <= kSongCeiling - 0.05;
        if (peakOk && std::abs(decoded.Integrated - kSongLufs) <= 0.2) break;
        // Lowers the ceiling by the overshoot and a further 0.1. With a decoded peak of -0.8 the
        // step is -0.8 + 1.0 + 0.1 = 0.3, so a ceiling of -1.5 becomes -1.8.
        if (!peakOk) ceiling -= decoded.TruePeak - kSongCeiling + 0.1;
        // Adds the remaining miss to the working target, so corrections accumulate. A file that
        // decodes at -14.5 moves a target of -14.0 to -13.5 for the next attempt.
        target += kSongLufs - decoded.Integrated;
    }
    return decoded;
}

// A song from the cache (or rendered into it) with the loudness measured on its file, checked.
template <class Render>
Loudness CachedSong(const Options& options, const std::string& key, const fs::path& target, Render render) {
    // A small text file beside the cached song holds its measurement, which spares decoding the
    // song again on later builds.
    const fs::path measured = options.Work / "cache" / (key + ".loudness");
    Cached(options, key, target, [&](const fs::path& file) {
        const Loudness value = WriteSong(file, render());
        // Written inside the make step, before Cached renames the song into place, so a song that
        // this code has put into the cache already has its measurement. The three numbers are
        // separated by spaces and must be read back below in the same order.
        WriteText(measured, std::to_string(value.Integrated) + " " + std::to_string(value.Momentary) + " " + std::to_string(value.TruePeak) + "\n");
    });
    Loudness value;
    // A song rendered a moment ago is read back from the text file too, so the reported numbers
    // have the same rounding whether or not the cache was used.
    if (fs::exists(measured)) {
        std::istringstream(ReadText(measured)) >> value.Integrated >> value.Momentary >> value.TruePeak;
    } else {
        // Without the text file the copied song itself is decoded and measured. The result is not
        // stored, so this happens again on each build until the song is rendered anew.
        int rate = 0;
        const std::vector<float> samples = ReadStereo(target, rate);
        value = Measure(samples, rate);
    }
    // Wider than the goal in WriteSong, which aims for 0.2 LU and a peak of -1.05: a song that ran
    // out of attempts still passes at -14.4 with a peak of -1.0, but fails at -14.6. Cached songs
    // are checked as well, so changing kSongLufs shows up here.
    if (std::abs(value.Integrated - kSongLufs) > 0.5 || value.TruePeak > kSongCeiling)
        throw std::runtime_error(target.string() + " measures " + Describe(value) + ", not " + std::to_string(kSongLufs) + " LUFS under " +
                                 std::to_string(kSongCeiling) + " dBTP");
    return value;
}

// Wraps a path in single quotes for a POSIX shell. A quote inside closes the string, adds an
// escaped quote and opens it again: it's becomes 'it'\''s'. Spaces and dollar signs need nothing
// more.
std::string Quote(const fs::path& path) {
    std::string text = "'";
    for (const char c : path.string()) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return text + "'";
}

// Goes through the shell, so paths in the command must have passed through Quote. Standard output
// is dropped while error output still reaches the console; any status but zero stops the build.
void Run(const std::string& command) {
    if (std::system((command + " >/dev/null").c_str()) != 0) throw std::runtime_error("Failed: " + command);
}

// Three numbers in the order of Colour's members. A missing one makes at() throw, which ends up as
// an error of the build.
Colour ReadColour(const json& value) { return {value.at(0).get<float>(), value.at(1).get<float>(), value.at(2).get<float>()}; }

// The scene, three sky colours from top to horizon, light and accent are required, and at() throws
// without them; the seed falls back to 1.
CoverSpec ReadCover(const json& art) {
    CoverSpec spec;
    spec.Scene = art.at("scene").get<std::string>();
    spec.Seed = art.value("seed", 1u);
    spec.Zenith = ReadColour(art.at("sky").at(0));
    spec.Middle = ReadColour(art.at("sky").at(1));
    spec.Horizon = ReadColour(art.at("sky").at(2));
    spec.Light = ReadColour(art.at("light"));
    spec.Accent = ReadColour(art.at("accent"));
    return spec;
}

// The play backgrounds take the darkest and lightest of the sky.
ArtSpec ReadSkin(const json& art) {
    ArtSpec spec;
    // The sky list runs from zenith to horizon, and here its last colour goes to the top and its
    // first to the bottom, the reverse of a cover. The accent comes from "light", so "accent" is
    // not read for a skin.
    spec.Top = ReadColour(art.at("sky").at(2));
    spec.Bottom = ReadColour(art.at("sky").at(0));
    spec.Accent = ReadColour(art.at("light"));
    spec.Seed = art.value("seed", 1u);
    return spec;
}

SongSpec ReadSong(const json& song) {
    SongSpec spec;
    spec.Style = song.value("style", "pop");
    // SongSpec starts with a tempo entry of 120 at beat 0; without clearing, the catalogue's
    // changes would be appended after it.
    spec.Tempo.clear();
    for (const auto& change : song.at("tempo")) spec.Tempo.push_back({change.at(0).get<double>(), change.at(1).get<double>()});
    spec.Root = song.value("root", 57);
    spec.Minor = song.value("minor", false);
    if (song.contains("meter")) {
        spec.Meter.clear();
        // A number for one meter throughout, or [bar, beats] changes from bar 0.
        if (song.at("meter").is_number()) spec.Meter.push_back({0, song.at("meter").get<double>()});
        else
            for (const auto& change : song.at("meter")) spec.Meter.push_back({change.at(0).get<int>(), change.at(1).get<double>()});
        // Doubling turns half beats into whole numbers, so the floor comparison accepts only
        // multiples of an eighth note: 3.5 gives 7 and passes, 3.25 gives 6.5 and is refused.
        for (const MeterChange& change : spec.Meter)
            if (change.Beats < 2 || change.Beats > 8 || change.Beats * 2 != std::floor(change.Beats * 2))
                throw std::runtime_error("a meter of " + std::to_string(change.Beats) + " beats to the bar: bars of whole eighths from 2 to 8 beats");
        if (spec.Meter.front().Bar != 0) throw std::runtime_error("the meter must start at bar 0");
    }
    spec.Progression = song.at("progression").get<std::vector<int>>();
    spec.Bars = song.at("bars").get<int>();
    spec.Seed = song.value("seed", 1u);
    spec.Tutorial = song.value("tutorial", false);
    return spec;
}

void CopyStatic(const Options& options) {
    // The iterator is kept by hand because disable_recursion_pending must be called on it, which a
    // range-based loop would not allow.
    for (auto it = fs::recursive_directory_iterator(options.Source); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path relative = fs::relative(it->path(), options.Source);
        // The comparison uses the path relative to the source root, so just the top-level Sources
        // folder and README.md are left out; a folder of the same name deeper down is copied.
        if (relative == "Sources" || relative == "README.md") {
            if (it->is_directory()) it.disable_recursion_pending();
            continue;
        }
        // Folders are not copied for themselves but created when a file needs them, so an empty
        // source folder does not appear in the output.
        if (!it->is_regular_file()) continue;
        const fs::path target = options.Out / relative;
        fs::create_directories(target.parent_path());
        fs::copy_file(it->path(), target, fs::copy_options::overwrite_existing);
    }
}

// What BuildLevel passes on to FinishCharts. The workers write the readable text, and the chart
// tool turns it into the game's file after they have finished.
struct ChartFile {
    std::string Level;
    std::string Abbr;
    fs::path Restored;  // the readable text, in the work folder (empty for a legacy chart)
    fs::path Target;
    bool Encrypted = false;
    bool Legacy = false;
    double LastNoteEndSeconds = 0;
    double MusicSeconds = 0;
    int RealNotes = 0;
};

// One level: its song, pictures, charts and level data asset.
std::vector<ChartFile> BuildLevel(const Options& options, const std::string& chapter, const json& level, LoudnessLog& log) {
    const std::string id = level.at("identifier").get<std::string>();
    const fs::path folder = options.Out / "Levels" / chapter / id;
    // Composed even when the rendered audio is cached, because the length check, the charts and
    // the preview time below are taken from the song's events and sections.
    const Song song = Compose(ReadSong(level.at("song")));
    if (song.LengthSeconds < 60 || song.LengthSeconds > 150)
        throw std::runtime_error(id + ": the song lasts " + std::to_string(song.LengthSeconds) + " s, outside 60 to 150 s");
    // The key is the song's JSON as dumped from the catalogue, so editing any value in it gives a
    // new key and a new rendering. The lambda runs on a cache miss only.
    const Loudness loudness = CachedSong(options, CacheKey(level.at("song").dump()), folder / "Music.ogg", [&] { return Render(song, kRate); });
    log.Add(chapter + "/" + id, loudness);

    const std::string artKey = CacheKey("cover " + level.at("art").dump());
    // Holds the full-size cover once painted. Both pictures come from it, so it is painted at most
    // once per level, and not at all if both files are cached.
    std::optional<Picture> picture;
    const auto draw = [&]() -> const Picture& {
        if (!picture) picture = Cover(kCoverWidth, kCoverHeight, ReadCover(level.at("art")));
        return *picture;
    };
    Cached(options, artKey, folder / "Illustration.png", [&](const fs::path& file) { WritePng(file, draw(), false); });
    // Shares the cover's key but for the suffix, since it is the same art scaled down. When the
    // large file is cached and this one is not, draw paints the cover again for it.
    Cached(options, artKey + "-mini", folder / "Illustration_Mini.png",
           [&](const fs::path& file) { WritePng(file, Downscale(draw(), kMiniWidth, kMiniHeight), false); });

    std::vector<ChartFile> charts;
    // A bit mask of the offered tiers: 5 is binary 00101, which gives tiers 0 and 2, the charts EZ
    // and RY.
    const int offered = level.at("levelHarder").get<int>();
    const std::set<std::string> encrypted = level.value("encrypted", std::set<std::string>{});
    // Names at most one tier by its abbreviation. The empty default matches none.
    const std::string legacy = level.value("legacy", "");
    for (int tier = 0; tier < 5; ++tier) {
        if (!(offered & (1 << tier))) continue;
        ChartFile file;
        file.Level = id;
        file.Abbr = kAbbr[tier];
        file.Target = folder / ("Chart_" + file.Abbr + ".txt");
        file.Encrypted = encrypted.count(file.Abbr) != 0;
        file.Legacy = legacy == file.Abbr;
        file.MusicSeconds = song.LengthSeconds;
        const fs::path handWritten = options.Source / "Sources" / "Charts" / id / ("Chart_" + file.Abbr + ".txt");
        // The seed differs between a level's tiers: song seed 2 gives 62 for tier 0 and 65 for
        // tier 3. As tiers stay below 31, songs with neighbouring seeds do not share a chart seed
        // either.
        const GeneratedChart chart = GenerateChart(song, {tier, song.Spec.Seed * 31u + static_cast<std::uint32_t>(tier)});
        file.LastNoteEndSeconds = song.Tempo.Time(chart.LastNoteEndBeat);
        file.RealNotes = chart.RealNotes;
        // The legacy text goes straight to its target and is not encoded later; Restored stays
        // empty. The hand-written folder is not consulted for it.
        if (file.Legacy) {
            WriteText(file.Target, chart.LegacyText);
        } else {
            file.Restored = options.Work / "Charts" / chapter / id / ("Chart_" + file.Abbr + ".txt");
            // A hand-written chart replaces the generated text when its file exists, and its
            // comments are removed first.
            WriteText(file.Restored, fs::exists(handWritten) ? StripComments(ReadText(handWritten)) : chart.Text);
        }
        charts.push_back(file);
    }

    json data = json::object();
    for (const char* name : {"identifier", "musicName", "composerName", "illustratorName"}) data[name] = level.value(name, "");
    // The preview loops the first chorus unless the source says otherwise.
    double previewStart = 0;
    // Stops at the first match, since choruses repeat. A song without one, such as a tutorial
    // built of lessons, keeps a start of 0 and previews its first 16 seconds. At a steady 120 BPM
    // a chorus on beat 32 gives 16 to 32 s.
    for (const Section& s : song.Sections)
        if (s.Name == "chorus") {
            previewStart = song.Tempo.Time(s.StartBeat);
            break;
        }
    data["previewTime"] = level.value("previewTime", std::vector<double>{previewStart, previewStart + 16});
    // Starting values beyond any real tempo, so the first change replaces both. A song with one
    // tempo of 120 gets [120, 120].
    double low = 1e9, high = 0;
    for (const auto& change : song.Tempo.Changes()) low = std::min(low, change.Bpm), high = std::max(high, change.Bpm);
    data["previewBpm"] = {low, high};
    data["backGroundType"] = level.value("backGroundType", 0);
    data["isOfficial"] = level.value("isOfficial", true);
    data["isDebug"] = level.value("isDebug", false);
    data["levelHarder"] = offered;
    data["levelHarderDefault"] = level.value("levelHarderDefault", offered);
    data["charterName"] = level.value("charterName", std::vector<std::string>(5, "TOVAMI Charts"));
    data["levelDifficulty"] = level.at("levelDifficulty");
    data["unlockLogics"] = level.value("unlockLogics", json::array({json::object(), json::object(), json::object(), json::object(), json::object()}));
    // Round-trip through the game's own reader so the asset is exactly what the game expects.
    const TOVAMI::Data::LevelData check = TOVAMI::Data::LevelData::FromJson(data);
    WriteJson(folder / "LevelData.json", json{{"pathFather", chapter}, {"levelData", check.ToJson()}});

    // Workers share the console, so the line is printed under the log's mutex.
    const std::lock_guard lock(log.Mutex);
    std::printf("  %-14s %6.1f s  %-6s %zu charts  %s\n", id.c_str(), song.LengthSeconds, song.Spec.Style.c_str(), charts.size(),
                Describe(loudness).c_str());
    return charts;
}

// Runs on the main thread while the workers build levels. The pieces go through the same cache,
// mastering and loudness check as the level songs, but the 60 to 150 s limit of BuildLevel does
// not apply to them.
void BuildMusic(const Options& options, LoudnessLog& log) {
    struct Piece {
        const char* Path;
        SongSpec Spec;
    };
    // Builds a spec with one constant tempo; the meter is left at SongSpec's default of four beats
    // to the bar.
    const auto spec = [](const char* style, double bpm, int root, bool minor, std::vector<int> progression, int bars, unsigned seed) {
        SongSpec s;
        s.Style = style;
        s.Tempo = {{0, bpm}};
        s.Root = root;
        s.Minor = minor;
        s.Progression = std::move(progression);
        s.Bars = bars;
        s.Seed = seed;
        return s;
    };
    // Bars and tempo set the length: 24 bars of 4 beats at 84 BPM are 96 beats, about 68.6 s
    // before the ringing tail, and the 12 bars at 72 BPM are 40 s.
    const Piece pieces[] = {
        {"Sounds/Music/Menu", spec("chill", 84, 55, false, {0, 5, 3, 4}, 24, 101)},
        {"Sounds/Music/Pause", spec("chill", 72, 57, true, {0, 5, 2, 6}, 12, 102)},
        {"Sounds/Music/Result_0", spec("chill", 76, 57, true, {0, 5, 3, 4}, 12, 103)},
        {"Sounds/Music/Result_1", spec("pop", 96, 60, false, {0, 3, 4, 4}, 16, 104)},
        {"Sounds/Music/Result_2", spec("house", 118, 62, false, {0, 4, 5, 3}, 20, 105)},
        {"Sounds/Music/Result_3", spec("drive", 140, 64, false, {0, 4, 5, 3}, 24, 106)},
    };
    for (const Piece& piece : pieces) {
        const std::string key = CacheKey(std::string(piece.Path) + piece.Spec.Style + std::to_string(piece.Spec.Tempo.front().Bpm) +
                                         std::to_string(piece.Spec.Bars) + std::to_string(piece.Spec.Seed));
        log.Add(piece.Path, CachedSong(options, key, options.Out / (std::string(piece.Path) + ".ogg"), [&] { return Render(Compose(piece.Spec), kRate); }));
    }
    std::vector<float> calibration = CalibrationClip(kRate);  // its beats are heard as hit sounds are
    Master(calibration, kRate, kHitSoundLufs, kSongCeiling, true);
    WriteOgg(options.Out / "Sounds/Calibration.ogg", calibration, kRate, 0.5);
    for (const std::string& set : HitSoundSets)
        for (const std::string type : {"Click", "Drag", "Flick"}) {
            // One file for each pair of type and set. The type and set names become part of the
            // file name, so renaming a set renames its files.
            std::vector<float> sound = HitSound(type, set, kRate);
            Master(sound, kRate, kHitSoundLufs, kSongCeiling, true);
            WriteOgg(options.Out / ("Sounds/HitSounds/NoteSFX_" + type + "_" + set + ".ogg"), sound, kRate, 0.6);
        }
}

// The interface sounds are copied from the sources at whatever level they were made: level them.
void LevelInterfaceSounds(const Options& options) {
    // Looks at the files directly in Sounds and does not go into subfolders.
    for (const auto& entry : fs::directory_iterator(options.Source / "Sounds")) {
        if (entry.path().extension() != ".ogg") continue;
        // The same path that CopyStatic has already filled with the unlevelled file, so this must
        // run after it; in the other order the raw sound would win.
        const fs::path target = options.Out / "Sounds" / entry.path().filename();
        Cached(options, CacheKey("interface " + ReadText(entry.path())), target, [&](const fs::path& file) {
            int rate = 0;
            std::vector<float> sound = ReadStereo(entry.path(), rate);
            // Keeps the sound's own sample rate, as read from the file, where generated sounds use
            // kRate.
            Master(sound, rate, kInterfaceLufs, kSongCeiling, true);
            WriteOgg(file, sound, rate, 0.6);
        });
    }
}

void WriteLoudnessReport(const Options& options, LoudnessLog& log) {
    // Songs were added in the order the threads finished, which varies from run to run; sorting by
    // name makes the report repeatable. No lock is taken here, as main calls this after joining
    // the workers.
    std::sort(log.Songs.begin(), log.Songs.end(), [](const Measured& a, const Measured& b) { return a.Name < b.Name; });
    std::string text = "song\tintegrated LUFS\tloudest 400 ms LUFS\ttrue peak dBTP\n";
    char line[200];
    for (const Measured& song : log.Songs) {
        std::snprintf(line, sizeof line, "%s\t%.2f\t%.2f\t%.2f\n", song.Name.c_str(), song.Value.Integrated, song.Value.Momentary, song.Value.TruePeak);
        text += line;
    }
    WriteText(options.Work / "Loudness.tsv", text);
}

void BuildPictures(const Options& options, const json& catalogue) {
    const auto paint = [&](const json& art, int width, int height, const fs::path& target) {
        // The width is part of the key, so the same art painted at two widths gets two cache
        // files. BuildLevel's key has no width and therefore does not collide with these.
        Cached(options, CacheKey("cover " + std::to_string(width) + " " + art.dump()), target,
               [&](const fs::path& file) { WritePng(file, Cover(width, height, ReadCover(art)), false); });
    };
    for (const auto& chapter : catalogue.at("chapters"))
        paint(chapter.at("art"), kCardWidth, kCardHeight, options.Out / "Levels/[ INFO ]/Illustrations" / (chapter.at("identifier").get<std::string>() + ".png"));
    // The loading backgrounds are the pixel-art scenes of the loading screen (PixelArt.cpp).
    const fs::path skin = options.Out / "Skins/Default";
    for (const std::string kind : {"Click", "Drag", "Flick", "Hold", "DFlick", "DFlick_Other"}) {
        // The last argument keeps the alpha channel, which note and track textures need to lie
        // over the background; the backgrounds themselves are written without it. These pictures
        // are not cached but drawn on each build.
        WritePng(skin / ("Note_" + kind + ".png"), NoteTexture(kind, false), true);
        WritePng(skin / ("Note_" + kind + "_HL.png"), NoteTexture(kind, true), true);
    }
    for (const std::string part : {"Note_Hold_Body", "Note_Hold_End", "Note_Hold_Applique", "Note_DFlickLine", "Track_Bottom", "Track_Body",
                                   "Track_Line", "Track_Applique", "Track_Light_P", "Track_Light_G"})
        WritePng(skin / (part + ".png"), TrackTexture(part), true);
    const auto& backgrounds = catalogue.at("playBackgrounds");
    WritePng(skin / "BG_0.png", SkinBackground(960, 540, ReadSkin(backgrounds.at(0))), false);
    WritePng(skin / "BG_1.png", SkinBackground(960, 540, ReadSkin(backgrounds.at(1))), false);
    WritePng(skin / "BG_Applique.png", BackGroundApplique(), true);
}

// Writes one asset per chapter that lists its levels by path, in catalogue order. The paths must
// match the folders BuildLevel writes to and carry no ".json", for example
// Levels/chapter/level/LevelData.
void BuildChapters(const Options& options, const json& catalogue) {
    for (const auto& chapter : catalogue.at("chapters")) {
        const std::string id = chapter.at("identifier").get<std::string>();
        json asset = json::object();
        asset["identifier"] = id;
        // Both the name and the language key fall back to the identifier.
        asset["chapterName"] = chapter.value("chapterName", id);
        asset["chapterLangKey"] = chapter.value("chapterLangKey", id);
        asset["chapterHasDlc"] = chapter.value("chapterHasDlc", false);
        asset["chapterDlc"] = chapter.value("chapterDlc", "");
        asset["levelDataObjects"] = json::array();
        for (const auto& level : chapter.at("levels"))
            asset["levelDataObjects"].push_back("Levels/" + id + "/" + level.at("identifier").get<std::string>() + "/LevelData");
        asset["unlockLogics"] = chapter.value("unlockLogics", json::object());
        WriteJson(options.Out / "Levels/[ INFO ]" / (id + ".json"), asset);
    }
}

// Turns the readable charts into the files the game loads, one after another on the main thread. A
// legacy chart skips the conversion but is checked like the others.
void FinishCharts(const Options& options, std::vector<ChartFile>& charts) {
    const std::string tool = Quote(options.ChartTool);
    for (ChartFile& chart : charts) {
        if (!chart.Legacy) {
            if (chart.Encrypted) {
                // One scratch file reused for each encrypted chart: encode writes it, encrypt
                // reads it. Running this loop in parallel would need a separate name per chart.
                const fs::path stored = options.Work / "stored.tmp";
                Run(tool + " encode " + Quote(chart.Restored) + " " + Quote(stored));
                Run(tool + " encrypt " + Quote(stored) + " " + Quote(chart.Target));
            } else {
                Run(tool + " encode " + Quote(chart.Restored) + " " + Quote(chart.Target));
            }
        }
        // Checks the finished file in the output folder, after encoding and encryption, so the
        // result of the whole chain is tested.
        Run(tool + " check " + Quote(chart.Target));
        // The last note must end more than one second before the music does: with 90 s of music,
        // 88.9 s passes and 89 s fails.
        if (chart.LastNoteEndSeconds >= chart.MusicSeconds - 1)
            throw std::runtime_error(chart.Level + " " + chart.Abbr + ": the last note ends after the music");
    }
}

// Compares the copied number tables with what the catalogue asks of them, so a difficulty added
// without its reward stops the build. It reads the copy below Out and so depends on CopyStatic.
void CheckTables(const Options& options, const json& catalogue) {
    const auto configs = TOVAMI::Data::NumericalConfigsObject::FromJson(json::parse(ReadText(options.Out / "DataAssets/GlobalNumericalConfigs.json")));
    double highest = 0;
    for (const auto& chapter : catalogue.at("chapters"))
        for (const auto& level : chapter.at("levels"))
            for (const auto& rating : level.at("levelDifficulty")) highest = std::max(highest, rating.get<double>());
    // The difficulty is cut to a whole number and used as an index: a highest rating of 15.7 needs
    // entry 15, so the list must have at least 16 entries.
    if (configs.resultRewardConfig.prismRewardsList.size() <= static_cast<std::size_t>(highest))
        throw std::runtime_error("prismRewardsList does not reach difficulty " + std::to_string(static_cast<int>(highest)));
    if (configs.resultRewardConfig.prismRewardsRate.size() < 8 || configs.resultRewardConfig.expRewardsList.size() < 8)
        throw std::runtime_error("the result reward tables need an entry for each of the eight result levels");
    // Compares neighbours from the second entry on, so an empty or single-entry table passes.
    // Equal values are refused too; the thresholds must rise strictly.
    for (std::size_t i = 1; i < configs.mirrorLevelConfig.size(); ++i)
        if (configs.mirrorLevelConfig[i].expBegin <= configs.mirrorLevelConfig[i - 1].expBegin)
            throw std::runtime_error("mirrorLevelConfig must rise");
}

// Reads name and value in pairs; a name given twice keeps its last value. A number that std::stoi
// cannot read throws, and main reports it like any other error.
Options ParseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i], value = argv[i + 1];
        if (name == "--source") options.Source = value;
        else if (name == "--out") options.Out = value;
        else if (name == "--work") options.Work = value;
        else if (name == "--chart-tool") options.ChartTool = value;
        else if (name == "--build-id") options.BuildId = std::stoi(value);
        else if (name == "--jobs") options.Jobs = std::max(1, std::stoi(value));
        else throw std::runtime_error("unknown option " + name);
    }
    if (options.Source.empty() || options.Out.empty() || options.Work.empty() || options.ChartTool.empty())
        throw std::runtime_error("usage: tovami-content --source DIR --out DIR --work DIR --chart-tool FILE [--build-id N] [--jobs N]");
    return options;
}

}  // namespace

// tovami-content --measure FILE...: the loudness of sound files, as the content checks measure it.
int MeasureFiles(int argc, char** argv) {
    // File names start at index 2, after the program and --measure. Reading and measuring use the
    // same functions as WriteSong, so the figures can be compared with Loudness.tsv.
    for (int i = 2; i < argc; ++i) {
        int rate = 0;
        const std::vector<float> samples = ReadStereo(argv[i], rate);
        const Loudness value = Measure(samples, rate);
        std::printf("%s\t%.2f LUFS integrated\t%.2f LUFS loudest 400 ms\t%.2f dBTP\n", argv[i], value.Integrated, value.Momentary, value.TruePeak);
    }
    return 0;
}

// tovami-content --paint CATALOGUE ID OUT [WIDTH]: the cover of one level or chapter (or "loading0" …),
// to look at while painting.
int PaintOne(int argc, char** argv) {
    if (argc < 5) throw std::runtime_error("usage: tovami-content --paint CATALOGUE ID OUT.png [WIDTH]");
    const json catalogue = json::parse(ReadText(argv[2]));
    const std::string id = argv[3];
    const int width = argc > 5 ? std::stoi(argv[5]) : kCoverWidth;
    // Points into the catalogue above, which must outlive it. The search does not stop at a match,
    // so the last one counts: a level wins over its own chapter if both have the same identifier.
    const json* art = nullptr;
    for (const auto& chapter : catalogue.at("chapters")) {
        if (chapter.at("identifier") == id) art = &chapter.at("art");
        for (const auto& level : chapter.at("levels"))
            if (level.at("identifier") == id) art = &level.at("art");
    }
    if (!art) throw std::runtime_error("no level or chapter " + id);
    // Height follows from 16:9 in whole pixels, rounded down: 1920 gives 1080, 500 gives 281.
    WritePng(argv[4], Cover(width, width * 9 / 16, ReadCover(*art)), false);
    return 0;
}

// Runs the build in stages: clear and copy, then levels on worker threads with the shared pictures
// and sounds on this one, then, after the join, the steps that need finished levels. An exception
// from any stage ends in the handler below, with a message on the error output and exit code 1.
int main(int argc, char** argv) {
    try {
        if (argc > 1 && std::string(argv[1]) == "--measure") return MeasureFiles(argc, argv);
        if (argc > 1 && std::string(argv[1]) == "--paint") return PaintOne(argc, argv);
        const Options options = ParseOptions(argc, argv);
        const json catalogue = json::parse(ReadText(options.Source / "Sources/Catalogue.json"));
        // Generated folders are rebuilt whole, so removed sources leave nothing behind.
        for (const char* folder : {"Levels", "Skins", "Textures", "Sounds/Music", "Sounds/HitSounds", "DataAssets", "Video"}) fs::remove_all(options.Out / folder);
        // Cached and CachedSong write straight into this folder and rely on it being there.
        // Clearing the output does not touch it, which is what makes later builds quick.
        fs::create_directories(options.Work / "cache");
        CopyStatic(options);
        // CopyStatic leaves out the whole Sources folder, so the tips stored there are brought
        // over separately.
        fs::create_directories(options.Out / "Languages/Tips");
        for (const auto& entry : fs::directory_iterator(options.Source / "Sources/Tips"))
            fs::copy_file(entry.path(), options.Out / "Languages/Tips" / entry.path().filename(), fs::copy_options::overwrite_existing);

        // Levels in parallel: each job writes only its own folder.
        struct Job {
            std::string Chapter;
            // Points into the catalogue, which is const and outlives the workers, so they can read
            // it without copying or locking.
            const json* Level;
        };
        std::vector<Job> jobs;
        std::set<std::string> ids;
        for (const auto& chapter : catalogue.at("chapters"))
            for (const auto& level : chapter.at("levels")) {
                // The set spans chapters: two chapters may not share a level identifier either.
                // Hand-written charts, for instance, are looked up by level identifier alone.
                if (!ids.insert(level.at("identifier").get<std::string>()).second)
                    throw std::runtime_error("Duplicate level identifier in the sources: " + level.at("identifier").get<std::string>());
                jobs.push_back({chapter.at("identifier").get<std::string>(), &level});
            }
        // Sized before the threads start and not resized while they run. Each worker writes to the
        // slot of its own index, so no lock is needed, and charts stay in catalogue order
        // whichever level finishes first.
        std::vector<std::vector<ChartFile>> results(jobs.size());
        std::vector<std::string> errors;
        // Each fetch-and-increment hands out an index once, so no level is built twice and a free
        // worker takes the next one waiting.
        std::atomic<std::size_t> next{0};
        std::mutex mutex;
        LoudnessLog loudness;
        std::printf("tovami-content: %zu levels\n", jobs.size());
        std::vector<std::thread> workers;
        for (int w = 0; w < options.Jobs; ++w)
            workers.emplace_back([&] {
                for (std::size_t i = next++; i < jobs.size(); i = next++) {
                    try {
                        // A failing level is recorded below and the worker goes on, so the
                        // remaining levels are still built and cached for the next run. An
                        // exception leaving the thread function would terminate the program.
                        results[i] = BuildLevel(options, jobs[i].Chapter, *jobs[i].Level, loudness);
                    } catch (const std::exception& e) {
                        const std::lock_guard lock(mutex);
                        errors.push_back(e.what());
                    }
                }
            });
        // A failure on this thread still waits for the workers before it is reported.
        struct Joiner {
            // Declared after the workers and the data they use, so it is destroyed first: the
            // threads end while that data still exists. Destroying a std::thread that is still
            // joinable would call std::terminate.
            std::vector<std::thread>& Threads;
            ~Joiner() {
                for (auto& thread : Threads)
                    if (thread.joinable()) thread.join();
            }
        } joiner{workers};
        BuildMusic(options, loudness);
        LevelInterfaceSounds(options);
        BuildPictures(options, catalogue);
        WriteHudPictures(options.Out / "Textures/Gameplay");
        WriteUiPictures(options.Out / "Textures/UI");
        WriteSplashClips(options.Source / "Sources/Splash.json", options.Out / "Video", options.Work / "cache");
        WriteLoadingPictures(options.Out / "Textures/Loading");
        WriteHomePictures(options.Out / "Textures/Home");
        WriteSelectionPictures(options.Out / "Textures/Selection");
        WriteSettingsContent(options.Out, kRate);
        // From here on results, errors and the loudness log are read without locks, which is valid
        // because the threads have ended. The Joiner later finds nothing joinable.
        for (auto& worker : workers) worker.join();
        // Reports one failure, the first to be recorded; with several workers that need not be the
        // first in the catalogue.
        if (!errors.empty()) throw std::runtime_error(errors.front());

        BuildChapters(options, catalogue);
        std::vector<ChartFile> charts;
        for (auto& list : results) charts.insert(charts.end(), list.begin(), list.end());
        FinishCharts(options, charts);
        CheckTables(options, catalogue);
        WriteLoudnessReport(options, loudness);
        // Takes the output folder, so it comes last, once the chapter assets, level data and
        // charts are in place. The index is then written into that same folder.
        const auto index = TOVAMI::Data::CatalogueIndex::Build(options.Out, options.BuildId);
        WriteJson(options.Out / "DataAssets/CatalogueIndex.json", index.ToJson());
        std::printf("tovami-content: %zu chapters, %zu levels, %zu charts checked\n", index.AllChaptersName.size(), index.AllLevelsDiff.size(),
                    charts.size());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tovami-content: %s\n", e.what());
        return 1;
    }
}
