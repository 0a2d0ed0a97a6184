#pragma once
// Content loading by resource path without extension ("Languages/Tips/en"), from the content
// folder. Each asset type has a loader with the file extensions it reads, tried in order; the
// engine brings text, JSON data and images, other subsystems register theirs (audio clips).
// Loaded assets are cached per type and path until released.
//
// Worker loaders split a load in two: the reading and decoding, which runs on a worker thread for
// LoadAsync (and on the calling thread for Load), and the activation (a texture upload), which
// always runs on the main thread. A decoder may leave work that goes on after the asset is handed
// out (the rest of a song); its problems are logged on the main thread once it ends.
//
// When a request completes: normally in the first frame's update phase after its worker has
// finished, so no frame waits. In deterministic mode (the headless backend) always in the update
// phase of the frame after the request, waiting for the worker if it is not done, and work left
// behind by a decoder is waited for one frame after that: the same script then gives the same
// frames and log lines on any machine, however fast its workers are.

#include <atomic>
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
#include "engine/JobSystem.h"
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

// How a load is meant to be used.
struct LoadHint {
    // Where a streamed asset (a song) is first played, in seconds: its decoding starts there.
    double StartSeconds = 0;
};

// What a worker loader's decoding gives.
struct DecodedAsset {
    std::shared_ptr<void> Value;  // handed to the activation on the main thread
    // Work left for the worker after Value is handed out; returns a problem to log, or "".
    std::function<std::string(const JobContext&)> Rest;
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
    // Worker loaders: the decoding (any thread; may throw, the message is logged) and the
    // activation of what it gave (main thread; may throw; null when it is not such an asset).
    using Decoder = std::function<DecodedAsset(const std::filesystem::path& file, const std::string& resourcePath,
                                               const LoadHint& hint)>;
    template <class T>
    using Activator = std::function<std::shared_ptr<T>(const std::shared_ptr<void>& decoded, const std::string& resourcePath)>;

    explicit ResourceManager(Application& app, std::filesystem::path contentDirectory);
    ~ResourceManager();

    const std::filesystem::path& ContentDirectory() const { return root_; }
    void SetContentDirectory(std::filesystem::path directory) { root_ = std::move(directory); }

    // The asset at `path`, loaded once and cached; null when no file matches or it fails to load
    // (a failure is logged as a warning).
    template <class T>
    std::shared_ptr<T> Load(std::string_view path, const LoadHint& hint = {}) {
        return std::static_pointer_cast<T>(LoadErased(typeid(T), path, hint));
    }
    // Completes in a later frame's update phase (see the top of the file). A type without a
    // worker loader is loaded on the main thread then.
    template <class T>
    std::shared_ptr<ResourceRequest<T>> LoadAsync(std::string_view path, const LoadHint& hint = {}) {
        std::shared_ptr<ResourceRequest<T>> request(new ResourceRequest<T>(std::string(path)));
        StartAsync(typeid(T), request->Path(), hint,
                   [request](const std::shared_ptr<void>& asset) { request->Finish(std::static_pointer_cast<T>(asset)); });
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
                               },
                               nullptr, nullptr};
    }
    // Registers (or replaces) a worker loader of T.
    template <class T>
    void RegisterWorkerLoader(std::vector<std::string> extensions, Decoder decode, Activator<T> activate) {
        loaders_[typeid(T)] = {std::move(extensions), nullptr, std::move(decode),
                               [activate = std::move(activate)](const std::shared_ptr<void>& decoded, const std::string& path) {
                                   return std::static_pointer_cast<void>(activate(decoded, path));
                               }};
    }
    // The file `path` maps to with the first of `extensions` that exists.
    std::optional<std::filesystem::path> Resolve(std::string_view path, const std::vector<std::string>& extensions) const;

    // See the top of the file; the headless backend turns it on.
    void SetDeterministic(bool deterministic) { deterministic_ = deterministic; }
    bool IsDeterministic() const { return deterministic_; }
    // The workers the loads run on.
    JobSystem& Jobs() { return *jobs_; }
    // Loads not completed yet, and decoders' work still running after its asset was handed out.
    std::size_t PendingCount() const { return inFlight_.size() + pending_.size() + streaming_.size(); }

    // Application internals: completes the asynchronous loads that are due.
    void Step();

private:
    using Key = std::pair<std::type_index, std::string>;
    struct LoaderEntry {
        std::vector<std::string> Extensions;
        std::function<std::shared_ptr<void>(const std::filesystem::path&, const std::string&)> Load;
        Decoder Decode;
        std::function<std::shared_ptr<void>(const std::shared_ptr<void>&, const std::string&)> Activate;
    };
    // One worker load, shared with its job.
    struct Work {
        std::atomic<bool> Ready{false};  // Value or Error is set
        std::atomic<bool> Ended{false};  // the decoder's Rest has run too
        std::shared_ptr<void> Value;
        std::string Error;
        std::string Problem;  // from Rest
        void WaitReady() const;
        void WaitEnded() const;
    };
    struct InFlight {
        Key Id;
        std::shared_ptr<Work> Job;
        long long Frame;
        std::vector<std::function<void(const std::shared_ptr<void>&)>> Finish;
    };
    struct Streaming {
        std::string Path;
        std::shared_ptr<Work> Job;
        long long Frame;
    };
    std::shared_ptr<void> LoadErased(std::type_index type, std::string_view path, const LoadHint& hint);
    void StartAsync(std::type_index type, const std::string& path, const LoadHint& hint,
                    std::function<void(const std::shared_ptr<void>&)> finish);
    void KeepStreaming(const std::string& path, std::shared_ptr<Work> work, std::function<std::string(const JobContext&)> rest);
    // Activates and caches a finished worker load (the cached asset when there is one); logs a failure.
    std::shared_ptr<void> Activate(const Key& key, Work& work);
    void RegisterBuiltInLoaders();
    long long Frame() const;

    Application& app_;
    std::filesystem::path root_;
    bool deterministic_ = false;
    std::map<std::type_index, LoaderEntry> loaders_;
    std::map<Key, std::shared_ptr<void>> cache_;
    std::vector<InFlight> inFlight_;
    std::vector<Streaming> streaming_;
    std::vector<std::function<void()>> pending_;
    std::vector<std::function<void()>> running_;
    std::unique_ptr<JobSystem> jobs_;  // last: its workers are joined before the rest goes
};

// Static shortcuts to the current application's resources.
class Resources {
public:
    template <class T>
    static std::shared_ptr<T> Load(std::string_view path, const LoadHint& hint = {}) {
        return Application::Current().GetResources().Load<T>(path, hint);
    }
    template <class T>
    static std::shared_ptr<ResourceRequest<T>> LoadAsync(std::string_view path, const LoadHint& hint = {}) {
        return Application::Current().GetResources().LoadAsync<T>(path, hint);
    }
    static void Release(std::string_view path) { Application::Current().GetResources().Release(path); }
    static void UnloadUnusedAssets() { Application::Current().GetResources().UnloadUnused(); }
};

}  // namespace TOVAMI::Engine
