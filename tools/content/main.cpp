// tovami-content: builds the game's content folder from the sources in content/. Static files are
// copied as they are; songs, illustrations, charts, hit sounds, skins and the catalogue's data
// assets are generated here, so every byte is made by this program and the build is reproducible.
//
//   tovami-content --source content --out build/content --work build/content-work
//                  --chart-tool build/tools/tovami-chart [--build-id N] [--jobs N]

#include <atomic>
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
#include "HudArt.h"
#include "UiArt.h"
#include "Png.h"
#include "SettingsContent.h"
#include "Sounds.h"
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
constexpr double kQuality = 0.3;
constexpr const char* kAbbr[5] = {"EZ", "PL", "RY", "HC", "ER"};
// Part of the cache key of rendered songs and pictures: raise it when the synthesizer or the
// picture code changes what they make.
constexpr const char* kGeneratorVersion = "songs-4 pictures-3";

struct Options {
    fs::path Source, Out, Work, ChartTool;
    int BuildId = 1;
    int Jobs = 3;
};

std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("Cannot read " + file.string());
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteText(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out << text;
    if (!out) throw std::runtime_error("Cannot write " + file.string());
}

void WriteJson(const fs::path& file, const json& value) { WriteText(file, value.dump(2) + "\n"); }

// FNV-1a, as hex: names cached files after what they were made from.
std::string CacheKey(const std::string& text) {
    std::uint64_t hash = 1469598103934665603ull;
    for (const char c : std::string(kGeneratorVersion) + "|" + text) hash = (hash ^ static_cast<std::uint8_t>(c)) * 1099511628211ull;
    char buffer[17];
    std::snprintf(buffer, sizeof buffer, "%016llx", static_cast<unsigned long long>(hash));
    return buffer;
}

// Copies the cached file of `key` to `target`, or makes it with `make(file)` first.
template <class Make>
void Cached(const Options& options, const std::string& key, const fs::path& target, Make make) {
    const fs::path cached = options.Work / "cache" / (key + target.extension().string());
    if (!fs::exists(cached)) {
        const fs::path partial = cached.string() + ".part";
        make(partial);
        fs::rename(partial, cached);
    }
    fs::create_directories(target.parent_path());
    fs::copy_file(cached, target, fs::copy_options::overwrite_existing);
}

std::string Quote(const fs::path& path) {
    std::string text = "'";
    for (const char c : path.string()) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return text + "'";
}

void Run(const std::string& command) {
    if (std::system((command + " >/dev/null").c_str()) != 0) throw std::runtime_error("Failed: " + command);
}

Colour ReadColour(const json& value) { return {value.at(0).get<float>(), value.at(1).get<float>(), value.at(2).get<float>()}; }

ArtSpec ReadArt(const json& art, std::string title, std::string subtitle) {
    ArtSpec spec;
    spec.Top = ReadColour(art.at("top"));
    spec.Bottom = ReadColour(art.at("bottom"));
    spec.Accent = ReadColour(art.at("accent"));
    spec.Motif = art.value("motif", "rings");
    spec.Seed = art.value("seed", 1u);
    spec.Title = std::move(title);
    spec.Subtitle = std::move(subtitle);
    return spec;
}

SongSpec ReadSong(const json& song) {
    SongSpec spec;
    spec.Style = song.value("style", "pop");
    spec.Tempo.clear();
    for (const auto& change : song.at("tempo")) spec.Tempo.push_back({change.at(0).get<double>(), change.at(1).get<double>()});
    spec.Root = song.value("root", 57);
    spec.Minor = song.value("minor", false);
    spec.Progression = song.at("progression").get<std::vector<int>>();
    spec.Bars = song.at("bars").get<int>();
    spec.Seed = song.value("seed", 1u);
    spec.Tutorial = song.value("tutorial", false);
    return spec;
}

void CopyStatic(const Options& options) {
    for (auto it = fs::recursive_directory_iterator(options.Source); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path relative = fs::relative(it->path(), options.Source);
        if (relative == "Sources" || relative == "README.md") {
            if (it->is_directory()) it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file()) continue;
        const fs::path target = options.Out / relative;
        fs::create_directories(target.parent_path());
        fs::copy_file(it->path(), target, fs::copy_options::overwrite_existing);
    }
}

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
std::vector<ChartFile> BuildLevel(const Options& options, const std::string& chapter, const json& level, std::mutex& logMutex) {
    const std::string id = level.at("identifier").get<std::string>();
    const fs::path folder = options.Out / "Levels" / chapter / id;
    const Song song = Compose(ReadSong(level.at("song")));
    if (song.LengthSeconds < 60 || song.LengthSeconds > 150)
        throw std::runtime_error(id + ": the song lasts " + std::to_string(song.LengthSeconds) + " s, outside 60 to 150 s");
    Cached(options, CacheKey(level.at("song").dump()), folder / "Music.ogg",
           [&](const fs::path& file) { WriteOgg(file, Render(song, kRate), kRate, kQuality); });

    const std::string title = level.at("musicName").get<std::string>();
    const std::string artKey = CacheKey(level.at("art").dump() + title + level.value("composerName", ""));
    std::optional<Picture> picture;
    const auto draw = [&]() -> const Picture& {
        if (!picture) picture = Illustration(1024, 576, ReadArt(level.at("art"), title, level.value("composerName", "")));
        return *picture;
    };
    Cached(options, artKey, folder / "Illustration.png", [&](const fs::path& file) { WritePng(file, draw(), false); });
    Cached(options, artKey + "-mini", folder / "Illustration_Mini.png", [&](const fs::path& file) { WritePng(file, Downscale(draw(), 256, 144), false); });

    std::vector<ChartFile> charts;
    const int offered = level.at("levelHarder").get<int>();
    const std::set<std::string> encrypted = level.value("encrypted", std::set<std::string>{});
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
        const GeneratedChart chart = GenerateChart(song, {tier, song.Spec.Seed * 31u + static_cast<std::uint32_t>(tier)});
        file.LastNoteEndSeconds = song.Tempo.Time(chart.LastNoteEndBeat);
        file.RealNotes = chart.RealNotes;
        if (file.Legacy) {
            WriteText(file.Target, chart.LegacyText);
        } else {
            file.Restored = options.Work / "Charts" / chapter / id / ("Chart_" + file.Abbr + ".txt");
            WriteText(file.Restored, fs::exists(handWritten) ? StripComments(ReadText(handWritten)) : chart.Text);
        }
        charts.push_back(file);
    }

    json data = json::object();
    for (const char* name : {"identifier", "musicName", "composerName", "illustratorName"}) data[name] = level.value(name, "");
    // The preview loops the first chorus unless the source says otherwise.
    double previewStart = 0;
    for (const Section& s : song.Sections)
        if (s.Name == "chorus") {
            previewStart = song.Tempo.Time(s.StartBar * 4.0);
            break;
        }
    data["previewTime"] = level.value("previewTime", std::vector<double>{previewStart, previewStart + 16});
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

    const std::lock_guard lock(logMutex);
    std::printf("  %-14s %6.1f s  %s  %zu charts\n", id.c_str(), song.LengthSeconds, song.Spec.Style.c_str(), charts.size());
    return charts;
}

void BuildMusic(const Options& options) {
    struct Piece {
        const char* Path;
        SongSpec Spec;
    };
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
        Cached(options, key, options.Out / (std::string(piece.Path) + ".ogg"),
               [&](const fs::path& file) { WriteOgg(file, Render(Compose(piece.Spec), kRate), kRate, kQuality); });
    }
    WriteOgg(options.Out / "Sounds/Calibration.ogg", CalibrationClip(kRate), kRate, 0.5);
    for (const std::string& set : HitSoundSets)
        for (const std::string type : {"Click", "Drag", "Flick"})
            WriteOgg(options.Out / ("Sounds/HitSounds/NoteSFX_" + type + "_" + set + ".ogg"), HitSound(type, set, kRate), kRate, 0.6);
}

void BuildPictures(const Options& options, const json& catalogue) {
    for (const auto& chapter : catalogue.at("chapters")) {
        const std::string id = chapter.at("identifier").get<std::string>();
        WritePng(options.Out / "Levels/[ INFO ]/Illustrations" / (id + ".png"),
                 Illustration(640, 360, ReadArt(chapter.at("art"), chapter.value("chapterName", id), "")), false);
    }
    int index = 0;
    for (const auto& art : catalogue.at("loadingBackgrounds"))
        WritePng(options.Out / "Textures/Loading" / ("BG_" + std::to_string(index++) + ".png"), Backdrop(960, 540, ReadArt(art, "", "")), false);
    const fs::path skin = options.Out / "Skins/Default";
    for (const std::string kind : {"Click", "Drag", "Flick", "Hold", "DFlick", "DFlick_Other"}) {
        WritePng(skin / ("Note_" + kind + ".png"), NoteTexture(kind, false), true);
        WritePng(skin / ("Note_" + kind + "_HL.png"), NoteTexture(kind, true), true);
    }
    for (const std::string part : {"Note_Hold_Body", "Note_Hold_End", "Note_Hold_Applique", "Note_DFlickLine", "Track_Bottom", "Track_Body",
                                   "Track_Line", "Track_Applique", "Track_Light_P", "Track_Light_G"})
        WritePng(skin / (part + ".png"), TrackTexture(part), true);
    const auto& backgrounds = catalogue.at("playBackgrounds");
    WritePng(skin / "BG_0.png", SkinBackground(960, 540, ReadArt(backgrounds.at(0), "", "")), false);
    WritePng(skin / "BG_1.png", SkinBackground(960, 540, ReadArt(backgrounds.at(1), "", "")), false);
    WritePng(skin / "BG_Applique.png", BackGroundApplique(), true);
}

void BuildChapters(const Options& options, const json& catalogue) {
    for (const auto& chapter : catalogue.at("chapters")) {
        const std::string id = chapter.at("identifier").get<std::string>();
        json asset = json::object();
        asset["identifier"] = id;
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

void FinishCharts(const Options& options, std::vector<ChartFile>& charts) {
    const std::string tool = Quote(options.ChartTool);
    for (ChartFile& chart : charts) {
        if (!chart.Legacy) {
            if (chart.Encrypted) {
                const fs::path stored = options.Work / "stored.tmp";
                Run(tool + " encode " + Quote(chart.Restored) + " " + Quote(stored));
                Run(tool + " encrypt " + Quote(stored) + " " + Quote(chart.Target));
            } else {
                Run(tool + " encode " + Quote(chart.Restored) + " " + Quote(chart.Target));
            }
        }
        Run(tool + " check " + Quote(chart.Target));
        if (chart.LastNoteEndSeconds >= chart.MusicSeconds - 1)
            throw std::runtime_error(chart.Level + " " + chart.Abbr + ": the last note ends after the music");
    }
}

void CheckTables(const Options& options, const json& catalogue) {
    const auto configs = TOVAMI::Data::NumericalConfigsObject::FromJson(json::parse(ReadText(options.Out / "DataAssets/GlobalNumericalConfigs.json")));
    double highest = 0;
    for (const auto& chapter : catalogue.at("chapters"))
        for (const auto& level : chapter.at("levels"))
            for (const auto& rating : level.at("levelDifficulty")) highest = std::max(highest, rating.get<double>());
    if (configs.resultRewardConfig.prismRewardsList.size() <= static_cast<std::size_t>(highest))
        throw std::runtime_error("prismRewardsList does not reach difficulty " + std::to_string(static_cast<int>(highest)));
    if (configs.resultRewardConfig.prismRewardsRate.size() < 8 || configs.resultRewardConfig.expRewardsList.size() < 8)
        throw std::runtime_error("the result reward tables need an entry for each of the eight result levels");
    for (std::size_t i = 1; i < configs.mirrorLevelConfig.size(); ++i)
        if (configs.mirrorLevelConfig[i].expBegin <= configs.mirrorLevelConfig[i - 1].expBegin)
            throw std::runtime_error("mirrorLevelConfig must rise");
}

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

int main(int argc, char** argv) {
    try {
        const Options options = ParseOptions(argc, argv);
        const json catalogue = json::parse(ReadText(options.Source / "Sources/Catalogue.json"));
        // Generated folders are rebuilt whole, so removed sources leave nothing behind.
        for (const char* folder : {"Levels", "Skins", "Textures", "Sounds/Music", "Sounds/HitSounds", "DataAssets"}) fs::remove_all(options.Out / folder);
        fs::create_directories(options.Work / "cache");
        CopyStatic(options);
        fs::create_directories(options.Out / "Languages/Tips");
        for (const auto& entry : fs::directory_iterator(options.Source / "Sources/Tips"))
            fs::copy_file(entry.path(), options.Out / "Languages/Tips" / entry.path().filename(), fs::copy_options::overwrite_existing);

        // Levels in parallel: each job writes only its own folder.
        struct Job {
            std::string Chapter;
            const json* Level;
        };
        std::vector<Job> jobs;
        std::set<std::string> ids;
        for (const auto& chapter : catalogue.at("chapters"))
            for (const auto& level : chapter.at("levels")) {
                if (!ids.insert(level.at("identifier").get<std::string>()).second)
                    throw std::runtime_error("Duplicate level identifier in the sources: " + level.at("identifier").get<std::string>());
                jobs.push_back({chapter.at("identifier").get<std::string>(), &level});
            }
        std::vector<std::vector<ChartFile>> results(jobs.size());
        std::vector<std::string> errors;
        std::atomic<std::size_t> next{0};
        std::mutex mutex;
        std::printf("tovami-content: %zu levels\n", jobs.size());
        std::vector<std::thread> workers;
        for (int w = 0; w < options.Jobs; ++w)
            workers.emplace_back([&] {
                for (std::size_t i = next++; i < jobs.size(); i = next++) {
                    try {
                        results[i] = BuildLevel(options, jobs[i].Chapter, *jobs[i].Level, mutex);
                    } catch (const std::exception& e) {
                        const std::lock_guard lock(mutex);
                        errors.push_back(e.what());
                    }
                }
            });
        BuildMusic(options);
        BuildPictures(options, catalogue);
        WriteHudPictures(options.Out / "Textures/Gameplay");
        WriteUiPictures(options.Out / "Textures/UI");
        WriteSettingsContent(options.Out, kRate);
        for (auto& worker : workers) worker.join();
        if (!errors.empty()) throw std::runtime_error(errors.front());

        BuildChapters(options, catalogue);
        std::vector<ChartFile> charts;
        for (auto& list : results) charts.insert(charts.end(), list.begin(), list.end());
        FinishCharts(options, charts);
        CheckTables(options, catalogue);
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
