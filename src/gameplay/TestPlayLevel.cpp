#include "gameplay/TestPlayLevel.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "chart/ChartUtility.h"
#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/audio/AudioDecoder.h"
#include "engine/audio/AudioEngine.h"

namespace TOVAMI::Gameplay {

namespace {

bool EndsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

std::optional<std::string> ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

// A picture of the file, or none when it cannot be read or decoded.
std::shared_ptr<Engine::Texture> LoadIllustration(const std::filesystem::path& file) {
    Engine::Application* app = Engine::Application::TryCurrent();
    const Engine::IImageDecoder* decoder = app ? app->GetImageDecoder() : nullptr;
    if (!decoder) return nullptr;
    const std::optional<std::string> bytes = ReadBytes(file);
    if (!bytes) return nullptr;
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes->data());
    std::optional<Engine::Image> image = decoder->Decode({data, bytes->size()});
    if (!image) return nullptr;
    const std::string name = file.filename().string();
    if (Engine::IRenderer* renderer = app->GetRenderer()) return renderer->CreateTexture(*image, name);
    return std::make_shared<Engine::Texture>(image->Width, image->Height, name);
}

int MixerRate() {
    Engine::Application* app = Engine::Application::TryCurrent();
    if (app && app->GetAudio()) return app->GetAudio()->GetConfiguration().SampleRate;
    return Engine::Audio::AudioConfiguration{}.SampleRate;
}

}  // namespace

std::optional<TestPlayLevel::FileKind> TestPlayLevel::KindOf(std::string_view path) {
    constexpr std::string_view space = " \t\r\n\v\f";
    const std::size_t first = path.find_first_not_of(space);
    if (first == std::string_view::npos) return std::nullopt;
    const std::size_t last = path.find_last_not_of(space);
    std::string end(path.substr(first, last - first + 1));
    std::transform(end.begin(), end.end(), end.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    if (EndsWith(end, ".png") || EndsWith(end, ".jpg") || EndsWith(end, ".jpeg")) return FileKind::Illustration;
    if (EndsWith(end, ".mp3") || EndsWith(end, ".wav") || EndsWith(end, ".ogg")) return FileKind::Music;
    if (EndsWith(end, ".tovf")) return FileKind::Chart;
    return std::nullopt;
}

std::shared_ptr<Data::LevelData> TestPlayLevel::Build(const std::filesystem::path& folder) {
    std::shared_ptr<Engine::Texture> illustration;
    Engine::Audio::ClipPtr music;
    std::optional<Data::ChartData> chart;

    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec) {
        Engine::Log::Warning("Test play: cannot list " + folder.string() + ": " + ec.message());
        return nullptr;
    }
    for (const std::filesystem::directory_entry& entry : it) {
        if (!entry.is_regular_file(ec)) continue;
        const std::filesystem::path& file = entry.path();
        const std::optional<FileKind> kind = KindOf(file.string());
        if (!kind) continue;
        switch (*kind) {
            case FileKind::Illustration:
                // An undecodable picture clears an earlier one.
                illustration = LoadIllustration(file);
                break;
            case FileKind::Music:
                // A file that does not load keeps the earlier music.
                try {
                    music = Engine::Audio::DecodeFile(file.string(), MixerRate());
                } catch (const std::exception& e) {
                    Engine::Log::Warning("Test play: cannot load " + file.string() + ": " + e.what());
                }
                break;
            case FileKind::Chart: {
                const std::optional<std::string> text = ReadBytes(file);
                if (!text) {
                    Engine::Log::Warning("Test play: cannot read " + file.string());
                    break;
                }
                std::string_view view = *text;
                if (view.substr(0, 3) == "\xEF\xBB\xBF") view.remove_prefix(3);
                // A chart that does not read replaces an earlier one with none.
                chart = Utils::ChartUtility::ReadChart(view);
                break;
            }
        }
    }
    if (!chart) {
        Engine::Log::Warning("Test play: no readable chart in " + folder.string());
        return nullptr;
    }
    if (!music) {
        Engine::Log::Warning("Test play: no music in " + folder.string());
        return nullptr;
    }

    auto level = std::make_shared<Data::LevelData>();
    level->identifier = std::string(Identifier);
    level->musicName = folder.filename().string();
    if (level->musicName.empty()) level->musicName = folder.parent_path().filename().string();  // "dir/"
    level->composerName.clear();
    level->illustratorName.clear();
    level->charterName.assign(7, std::string());
    level->levelDifficulty.assign(7, -1.0f);
    level->levelHarder = Data::LevelHarder::Test;
    level->UsingLevelHarder = Data::LevelHarder::Test;
    level->UsingIllustration = std::move(illustration);
    level->UsingMusicClip = std::move(music);
    level->UsingChart = std::make_shared<Data::ChartData>(std::move(*chart));
    return level;
}

}  // namespace TOVAMI::Gameplay
