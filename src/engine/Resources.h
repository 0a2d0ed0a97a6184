#pragma once
// Content loading by resource path without extension ("Languages/Tips/en"), from the content
// folder. Each asset type has a loader with the file extensions it reads, tried in order; the
// engine brings text, JSON data and images, other subsystems register theirs (audio clips).
// Loaded assets are cached per type and path until released.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/Application.h"
#include "engine/AsyncOperation.h"
#include "engine/Render.h"

namespace TOVAMI::Engine {

// A text or binary file.
class TextAsset {
public:
    TextAsset(std::string path, std::string bytes) : path_(std::move(path)), bytes_(std::move(bytes)) {}
    const std::string& Path() const { return path_; }
    // The content as UTF-8 text (a leading byte-order mark removed).
    std::string_view Text() const;
    std::span<const std::uint8_t> Bytes() const {
        return {reinterpret_cast<const std::uint8_t*>(bytes_.data()), bytes_.size()};
    }

private:
    std::string path_;
    std::string bytes_;
};

// A JSON data asset, members in file order.
class DataAsset {
public:
    DataAsset(std::string path, nlohmann::ordered_json data) : path_(std::move(path)), data_(std::move(data)) {}
    const std::string& Path() const { return path_; }
    const nlohmann::ordered_json& Data() const { return data_; }

private:
    std::string path_;
    nlohmann::ordered_json data_;
};

// The handle of an asynchronous load; `co_await request` gives the asset (null when missing).
template <class T>
class ResourceRequest final : public AsyncOperation {
public:
    const std::shared_ptr<T>& Asset() const { return asset_; }
    const std::shared_ptr<T>& Result() const { return asset_; }
    const std::string& Path() const { return path_; }

private:
    friend class ResourceManager;
    explicit ResourceRequest(std::string path) : path_(std::move(path)) {}
    void Finish(std::shared_ptr<T> asset) {
        asset_ = std::move(asset);
        MarkDone();
    }
    std::string path_;
    std::shared_ptr<T> asset_;
};

class ResourceManager {
public:
    // Reads a file into an asset; null when the file is not such an asset. May throw (logged).
    template <class T>
    using Loader = std::function<std::shared_ptr<T>(const std::filesystem::path& file, const std::string& resourcePath)>;

    explicit ResourceManager(Application& app, std::filesystem::path contentDirectory);

    const std::filesystem::path& ContentDirectory() const { return root_; }
    void SetContentDirectory(std::filesystem::path directory) { root_ = std::move(directory); }

    // The asset at `path`, loaded once and cached; null when no file matches or it fails to load
    // (a failure is logged as a warning).
    template <class T>
    std::shared_ptr<T> Load(std::string_view path) {
        return std::static_pointer_cast<T>(LoadErased(typeid(T), path));
    }
    // Completes in the next frame's update phase (the file is read then, on the main thread, so
    // runs stay deterministic).
    template <class T>
    std::shared_ptr<ResourceRequest<T>> LoadAsync(std::string_view path) {
        std::shared_ptr<ResourceRequest<T>> request(new ResourceRequest<T>(std::string(path)));
        pending_.push_back([this, request] { request->Finish(Load<T>(request->Path())); });
        return request;
    }
    // Forgets the cached assets of `path` (all types); holders keep theirs.
    void Release(std::string_view path);
    void ReleaseAll() { cache_.clear(); }
    // Forgets cached assets that nobody else holds.
    void UnloadUnused();

    // Registers (or replaces) the loader of T; `extensions` with their dot, tried in order
    // ("" matches a file without extension).
    template <class T>
    void RegisterLoader(std::vector<std::string> extensions, Loader<T> loader) {
        loaders_[typeid(T)] = {std::move(extensions),
                               [loader = std::move(loader)](const std::filesystem::path& file, const std::string& path) {
                                   return std::static_pointer_cast<void>(loader(file, path));
                               }};
    }
    // The file `path` maps to with the first of `extensions` that exists.
    std::optional<std::filesystem::path> Resolve(std::string_view path, const std::vector<std::string>& extensions) const;

    // Application internals: completes the asynchronous loads started before this frame.
    void Step();

private:
    struct LoaderEntry {
        std::vector<std::string> Extensions;
        std::function<std::shared_ptr<void>(const std::filesystem::path&, const std::string&)> Load;
    };
    std::shared_ptr<void> LoadErased(std::type_index type, std::string_view path);
    void RegisterBuiltInLoaders();

    Application& app_;
    std::filesystem::path root_;
    std::map<std::type_index, LoaderEntry> loaders_;
    std::map<std::pair<std::type_index, std::string>, std::shared_ptr<void>> cache_;
    std::vector<std::function<void()>> pending_;
    std::vector<std::function<void()>> running_;
};

// Static shortcuts to the current application's resources.
class Resources {
public:
    template <class T>
    static std::shared_ptr<T> Load(std::string_view path) {
        return Application::Current().GetResources().Load<T>(path);
    }
    template <class T>
    static std::shared_ptr<ResourceRequest<T>> LoadAsync(std::string_view path) {
        return Application::Current().GetResources().LoadAsync<T>(path);
    }
    static void Release(std::string_view path) { Application::Current().GetResources().Release(path); }
    static void UnloadUnusedAssets() { Application::Current().GetResources().UnloadUnused(); }
};

}  // namespace TOVAMI::Engine
