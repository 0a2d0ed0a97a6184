#include "engine/Resources.h"

#include <fstream>
#include <iterator>
#include <sstream>

#include "engine/Log.h"

namespace TOVAMI::Engine {

namespace {
std::optional<std::string> ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    return std::move(out).str();
}
}  // namespace

std::string_view TextAsset::Text() const {
    std::string_view text = bytes_;
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    return text;
}

ResourceManager::ResourceManager(Application& app, std::filesystem::path contentDirectory)
    : app_(app), root_(std::move(contentDirectory)) {
    RegisterBuiltInLoaders();
}

void ResourceManager::RegisterBuiltInLoaders() {
    RegisterLoader<TextAsset>({".txt", ".json", ".bytes", ".csv", ".tsv", ".xml", ".yaml", ".md", ""},
                              [](const std::filesystem::path& file, const std::string& path) -> std::shared_ptr<TextAsset> {
                                  auto bytes = ReadFile(file);
                                  if (!bytes) return nullptr;
                                  return std::make_shared<TextAsset>(path, std::move(*bytes));
                              });
    RegisterLoader<DataAsset>({".json"}, [](const std::filesystem::path& file, const std::string& path) -> std::shared_ptr<DataAsset> {
        auto bytes = ReadFile(file);
        if (!bytes) return nullptr;
        return std::make_shared<DataAsset>(path, nlohmann::ordered_json::parse(*bytes));
    });
    RegisterLoader<Texture>({".png", ".jpg", ".jpeg", ".bmp", ".tga"},
                            [this](const std::filesystem::path& file, const std::string& path) -> std::shared_ptr<Texture> {
                                const IImageDecoder* decoder = app_.GetImageDecoder();
                                if (!decoder) throw std::runtime_error("no image decoder");
                                auto bytes = ReadFile(file);
                                if (!bytes) return nullptr;
                                const auto* data = reinterpret_cast<const std::uint8_t*>(bytes->data());
                                std::optional<Image> image = decoder->Decode({data, bytes->size()});
                                if (!image) throw std::runtime_error("not a readable image");
                                if (IRenderer* renderer = app_.GetRenderer()) return renderer->CreateTexture(*image, path);
                                return std::make_shared<Texture>(image->Width, image->Height, path);
                            });
}

std::optional<std::filesystem::path> ResourceManager::Resolve(std::string_view path,
                                                              const std::vector<std::string>& extensions) const {
    if (path.empty()) return std::nullopt;
    for (const std::string& extension : extensions) {
        std::filesystem::path file = root_ / std::filesystem::u8path(std::string(path) + extension);
        std::error_code ec;
        if (std::filesystem::is_regular_file(file, ec)) return file;
    }
    return std::nullopt;
}

std::shared_ptr<void> ResourceManager::LoadErased(std::type_index type, std::string_view path) {
    auto key = std::make_pair(type, std::string(path));
    if (const auto it = cache_.find(key); it != cache_.end()) return it->second;
    const auto loader = loaders_.find(type);
    if (loader == loaders_.end()) {
        Log::Warning("Resources: no loader for the type of \"" + key.second + "\"");
        return nullptr;
    }
    const std::optional<std::filesystem::path> file = Resolve(path, loader->second.Extensions);
    if (!file) return nullptr;
    std::shared_ptr<void> asset;
    try {
        asset = loader->second.Load(*file, key.second);
    } catch (const std::exception& e) {
        Log::Warning("Resources: cannot load \"" + key.second + "\": " + e.what());
        return nullptr;
    }
    if (asset) cache_.emplace(std::move(key), asset);
    return asset;
}

void ResourceManager::Release(std::string_view path) {
    for (auto it = cache_.begin(); it != cache_.end();) {
        it = it->first.second == path ? cache_.erase(it) : std::next(it);
    }
}

void ResourceManager::UnloadUnused() {
    for (auto it = cache_.begin(); it != cache_.end();) {
        it = it->second.use_count() == 1 ? cache_.erase(it) : std::next(it);
    }
}

void ResourceManager::Step() {
    running_.swap(pending_);
    for (auto& complete : running_) complete();
    running_.clear();
}

}  // namespace TOVAMI::Engine
