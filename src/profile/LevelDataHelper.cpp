/*
 * Maps difficulty flags to array positions and abbreviations, and loads a level's music,
 * illustrations and charts from paths under its PathBase, so PathFather must be set first. Except
 * for LoadIllustrationMini, the loaders leave their result in the shared LevelData, where the
 * other holders see it too. Charts are read either at once or on a worker. The worker route has a
 * decoding step that only fills a ChartRead and a main-thread step that logs a failure and hands
 * over the chart.
 */
#include "profile/LevelDataHelper.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "chart/ChartUtility.h"
#include "engine/Log.h"

namespace TOVAMI::Data {

namespace {

struct HarderEntry {
    LevelHarder Harder;
    std::int32_t Index;
    std::string_view Abbr;
};

constexpr HarderEntry kHarders[] = {
    {LevelHarder::None, 0, "-"},     {LevelHarder::Easy, 0, "EZ"},  {LevelHarder::Parallel, 1, "PL"},
    {LevelHarder::Rhythm, 2, "RY"},  {LevelHarder::Havoc, 3, "HC"}, {LevelHarder::Error, 4, "ER"},
    {LevelHarder::Test, 2, "TE"},
};

// Compares the exact value, so a set such as Easy with Parallel (3) matches no row and throws.
// Index, Abbr and ChartPath therefore take a single flag or None.
const HarderEntry& Find(LevelHarder harder) {
    for (const auto& entry : kHarders)
        if (entry.Harder == harder) return entry;
    throw Language::ArgumentOutOfRangeError("harder", "Invalid Level Harder");
}

}  // namespace

std::int32_t LevelDataHelper::Index(LevelHarder harder) { return Find(harder).Index; }

std::string_view LevelDataHelper::Abbr(LevelHarder harder) { return Find(harder).Abbr; }

// The flags are tried from the highest down and the first hit wins: Easy, Rhythm and Havoc
// together (13) give Havoc, while Error alone (16) falls through to Easy.
LevelHarder LevelDataHelper::Max(LevelHarder harder) {
    for (const LevelHarder flag : {LevelHarder::Havoc, LevelHarder::Rhythm, LevelHarder::Parallel})
        if (HasAll(harder, flag)) return flag;
    return LevelHarder::Easy;
}

LevelHarder LevelDataHelper::Min(LevelHarder harder) {
    for (const LevelHarder flag : {LevelHarder::Easy, LevelHarder::Parallel, LevelHarder::Rhythm, LevelHarder::Havoc})
        if (HasAll(harder, flag)) return flag;
    return LevelHarder::Easy;
}

std::string LevelDataHelper::GetDifficultyName(float diff) {
    // Tested before rounding, so -0.5 gives "?" rather than "-1"; 14.9 goes on to give "14".
    if (diff < 0) return "?";
    return std::to_string(static_cast<long long>(std::floor(diff)));
}

Engine::Audio::ClipPtr LevelDataHelper::LoadMusicClipImmediate(LevelData& level) {
    level.UsingMusicClip = Engine::Resources::Load<Engine::Audio::AudioClip>(level.PathBase() + "/Music");
    return level.UsingMusicClip;
}

std::shared_ptr<Engine::ResourceRequest<Engine::Audio::AudioClip>> LevelDataHelper::LoadMusicClip(const std::shared_ptr<LevelData>& level) {
    // The level selection loads it to loop the preview: decoding starts there.
    const Engine::LoadHint hint{std::max(0.0, static_cast<double>(level->previewTime[0]))};
    auto request = Engine::Resources::LoadAsync<Engine::Audio::AudioClip>(level->PathBase() + "/Music", hint);
    // The callback holds the level by shared pointer, which keeps it alive until the load ends,
    // but the request by raw pointer: a shared one would let the request own itself through its
    // own callback.
    request->OnCompleted([level, raw = request.get()](Engine::AsyncOperation&) { level->UsingMusicClip = raw->Asset(); });
    return request;
}

std::shared_ptr<Engine::Texture> LevelDataHelper::LoadIllustration(LevelData& level) {
    auto image = Engine::Resources::Load<Engine::Texture>(level.PathBase() + "/Illustration");
    if (!image) image = Engine::Resources::Load<Engine::Texture>(PlaceholderIllustration);
    // When the placeholder is missing too, this stores null over the earlier illustration.
    level.UsingIllustration = image;
    return image;
}

std::shared_ptr<Engine::Texture> LevelDataHelper::LoadIllustrationMini(const LevelData& level) {
    return Engine::Resources::Load<Engine::Texture>(level.PathBase() + "/Illustration_Mini");
}

std::string LevelDataHelper::ChartPath(const LevelData& level, LevelHarder harder) {
    return level.PathBase() + "/Chart_" + std::string(Abbr(harder));
}

namespace {
// Used both to register the loader and for the Resolve check in LoadChartAsync. The two must look
// for the same files, or `exists` would disagree with what the loader finds.
const std::vector<std::string> ChartExtensions = {".txt", ".bytes", ""};

// What a chart read on a worker gives: the chart, or the failure to log on the main thread.
struct ChartRead {
    std::optional<ChartData> Chart;
    std::optional<std::string> Failure;
};

// The reader's user options are taken on the main thread and travel with the job: the worker never
// reads the settings.
void RegisterChartLoader(Engine::ResourceManager& resources, const Utils::ChartUserOptions& options) {
    resources.RegisterWorkerLoader<ChartData>(
        ChartExtensions,
        [options](const std::filesystem::path& file, const std::string&, const Engine::LoadHint&) {
            std::ifstream in(file, std::ios::binary);
            if (!in) throw std::runtime_error("cannot read the file");
            const Engine::TextAsset text("", std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
            auto read = std::make_shared<ChartRead>();
            read->Chart = Utils::ChartUtility::ReadChart(text.Text(), options, read->Failure);
            return Engine::DecodedAsset{read, nullptr};
        },
        [](const std::shared_ptr<void>& decoded, const std::string&) -> std::shared_ptr<ChartData> {
            // The void pointer must hold the very ChartRead type that the worker step made, since
            // the cast is unchecked. The chart is moved out below, so one decoded result can be
            // handed over only once.
            auto& read = *std::static_pointer_cast<ChartRead>(decoded);
            if (read.Failure) Engine::Log::Error(std::string(Utils::ChartUtility::ReadFailedLog) + *read.Failure);
            return read.Chart ? std::make_shared<ChartData>(std::move(*read.Chart)) : nullptr;
        });
}
}  // namespace

std::shared_ptr<Engine::ResourceRequest<ChartData>> LevelDataHelper::LoadChartAsync(const std::shared_ptr<LevelData>& level,
                                                                                    LevelHarder harder) {
    auto& resources = Engine::Application::Current().GetResources();
    RegisterChartLoader(resources, Utils::ChartUserOptions::FromSettings());
    const std::string path = ChartPath(*level, harder);
    // A null asset can mean a missing or an unreadable chart, so existence is settled before the
    // request starts and carried into the callback.
    const bool exists = resources.Resolve(path, ChartExtensions).has_value();
    auto request = resources.LoadAsync<ChartData>(path);
    request->OnCompleted([level, path, exists, raw = request.get()](Engine::AsyncOperation&) {
        // As LoadChart: an unreadable chart gives none, a missing one keeps the last.
        if (exists) level->UsingChart = raw->Asset();
        // UsingChart holds its own reference to the chart, so releasing the path does not take it
        // away from the level.
        Engine::Resources::Release(path);
    });
    return request;
}

std::shared_ptr<ChartData> LevelDataHelper::LoadChart(LevelData& level, LevelHarder harder) {
    const std::string path = ChartPath(level, harder);
    // With no text the old chart stays, and a failed read sets null. A non-null result therefore
    // does not prove that the chart of `harder` was loaded.
    if (const auto text = Engine::Resources::Load<Engine::TextAsset>(path)) {
        auto chart = Utils::ChartUtility::ReadChart(text->Text());
        level.UsingChart = chart ? std::make_shared<ChartData>(std::move(*chart)) : nullptr;
        Engine::Resources::Release(path);
    }
    return level.UsingChart;
}

}  // namespace TOVAMI::Data
