#pragma once
// Difficulty indices, abbreviations and names, and the loaders of a level's music, illustrations
// and charts ("Levels/<chapter>/<level>/Music", "/Illustration", "/Illustration_Mini",
// "/Chart_<abbreviation>").

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/Resources.h"
#include "engine/audio/AudioClip.h"
#include "localisation/LanguageManager.h"
#include "profile/LevelData.h"
#include "profile/LevelHarder.h"

namespace TOVAMI::Data {

class LevelDataHelper {
public:
    // The illustration shown when a level has none.
    static constexpr std::string_view PlaceholderIllustration = "监修中";

    // Position of a single difficulty in the per-difficulty arrays (0 for None, Test shares
    // Rhythm's 2). Throws Language::ArgumentOutOfRangeError("harder", "Invalid Level Harder") for
    // anything else, sets of several flags included.
    static std::int32_t Index(LevelHarder harder);
    // "-", "EZ", "PL", "RY", "HC", "ER", "TE"; the same failure as Index.
    static std::string_view Abbr(LevelHarder harder);
    // Highest of Havoc, Rhythm, Parallel in the set, else Easy (Error and Test ignored).
    static LevelHarder Max(LevelHarder harder);
    // Lowest of Easy, Parallel, Rhythm, Havoc in the set, else Easy.
    static LevelHarder Min(LevelHarder harder);
    // "?" below 0, else the rating rounded down as decimal text.
    static std::string GetDifficultyName(float diff);

    // The music at once; stored in UsingMusicClip. Null when missing or not audio. Returns as soon
    // as the song's start is decoded (its length is known); the rest decodes on a worker.
    static Engine::Audio::ClipPtr LoadMusicClipImmediate(LevelData& level);
    // The music, decoded on a worker from the preview's start (previewTime.x) on; completes on
    // the main thread once playing can begin there, with null when the resource is missing or
    // is not audio (the reason is logged); UsingMusicClip is set then.
    static std::shared_ptr<Engine::ResourceRequest<Engine::Audio::AudioClip>> LoadMusicClip(const std::shared_ptr<LevelData>& level);
    // The illustration, else the placeholder; stored in UsingIllustration.
    static std::shared_ptr<Engine::Texture> LoadIllustration(LevelData& level);
    // The small illustration (no placeholder, not stored).
    static std::shared_ptr<Engine::Texture> LoadIllustrationMini(const LevelData& level);
    // Reads the chart of `harder` into UsingChart when its resource exists (an unreadable chart
    // gives none) and releases the text; returns UsingChart, so a missing chart keeps the
    // previous one.
    static std::shared_ptr<ChartData> LoadChart(LevelData& level, LevelHarder harder);
    // LoadChart with the reading on a worker: completes on the main thread with the chart (also
    // stored in UsingChart), or null when the resource is missing (UsingChart kept) or unreadable.
    static std::shared_ptr<Engine::ResourceRequest<ChartData>> LoadChartAsync(const std::shared_ptr<LevelData>& level,
                                                                             LevelHarder harder);

    // Resource path of a chart: PathBase + "/Chart_" + Abbr(harder).
    static std::string ChartPath(const LevelData& level, LevelHarder harder);
};

}  // namespace TOVAMI::Data
