/*
 * Maps a resource path to a file by trying the type's extensions, decodes it on the calling thread
 * or a worker, then activates the result and caches it per type and path. LoadErased does all of
 * this in one call. StartAsync queues a worker job or a deferred callback instead, and Step
 * collects what is due and runs the completion callbacks. Workers hand results over through a
 * shared Work and its Ready and Ended flags; the cache and the queues have no lock and belong to
 * one thread.
 */
#include "engine/Resources.h"

#include <fstream>
#include <iterator>
#include <sstream>

#include "engine/Log.h"

namespace TOVAMI::Engine {

namespace {
// Binary mode keeps the bytes as stored, without line-end translation. Only a failed open gives
// none; an empty file gives an empty string, because the failbit that inserting nothing sets on
// the output stream does not affect str().
std::optional<std::string> ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    return std::move(out).str();
}
}  // namespace

// The view points into bytes_, so it must not outlive the asset. Bytes() still includes the mark
// that is skipped here.
std::string_view TextAsset::Text() const {
    std::string_view text = bytes_;
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    return text;
}

ResourceManager::ResourceManager(Application& app, std::filesystem::path contentDirectory)
    : app_(app), root_(std::move(contentDirectory)), jobs_(std::make_unique<JobSystem>()) {
    RegisterBuiltInLoaders();
}

ResourceManager::~ResourceManager() {
    jobs_.reset();  // workers stop before the assets they write into go
}

// The acquire load pairs with the job's release store, so Value and Error are visible once this
// returns. It relies on the job storing true and notifying on every path, failures included.
void ResourceManager::Work::WaitReady() const {
    while (!Ready.load(std::memory_order_acquire)) Ready.wait(false, std::memory_order_acquire);
}

void ResourceManager::Work::WaitEnded() const {
    while (!Ended.load(std::memory_order_acquire)) Ended.wait(false, std::memory_order_acquire);
}

namespace {
DecodedAsset Decoded(std::shared_ptr<void> value) { return {std::move(value), nullptr}; }

std::string ReadOrThrow(const std::filesystem::path& file) {
    auto bytes = ReadFile(file);
    if (!bytes) throw std::runtime_error("cannot read the file");
    return std::move(*bytes);
}
}  // namespace

// Extension order decides between files of the same name: with both "a.txt" and "a.json" present,
// a TextAsset load of "a" takes the first. Each activator casts from void, so it must name exactly
// the type its decoder created.
void ResourceManager::RegisterBuiltInLoaders() {
    RegisterWorkerLoader<TextAsset>(
        {".txt", ".json", ".bytes", ".csv", ".tsv", ".xml", ".yaml", ".md", ""},
        [](const std::filesystem::path& file, const std::string& path, const LoadHint&) {
            return Decoded(std::make_shared<TextAsset>(path, ReadOrThrow(file)));
        },
        [](const std::shared_ptr<void>& decoded, const std::string&) { return std::static_pointer_cast<TextAsset>(decoded); });
    RegisterWorkerLoader<DataAsset>(
        {".json"},
        [](const std::filesystem::path& file, const std::string& path, const LoadHint&) {
            return Decoded(std::make_shared<DataAsset>(path, nlohmann::ordered_json::parse(ReadOrThrow(file))));
        },
        [](const std::shared_ptr<void>& decoded, const std::string&) { return std::static_pointer_cast<DataAsset>(decoded); });
    // Decoded on the worker; only the upload needs the main thread (the renderer's context).
    RegisterWorkerLoader<Texture>(
        {".png", ".jpg", ".jpeg", ".bmp", ".tga"},
        [this](const std::filesystem::path& file, const std::string&, const LoadHint&) {
            // For asynchronous loads this runs on a worker, so the decoder has to cope with calls
            // from outside the main thread.
            const IImageDecoder* decoder = app_.GetImageDecoder();
            if (!decoder) throw std::runtime_error("no image decoder");
            const std::string bytes = ReadOrThrow(file);
            std::optional<Image> image = decoder->Decode({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
            if (!image) throw std::runtime_error("not a readable image");
            return Decoded(std::make_shared<Image>(std::move(*image)));
        },
        [this](const std::shared_ptr<void>& decoded, const std::string& path) -> std::shared_ptr<Texture> {
            const auto& image = *std::static_pointer_cast<Image>(decoded);
            // Without a renderer the texture still carries its size and name, but no pixels.
            if (IRenderer* renderer = app_.GetRenderer()) return renderer->CreateTexture(image, path);
            return std::make_shared<Texture>(image.Width, image.Height, path);
        });
}

std::optional<std::filesystem::path> ResourceManager::Resolve(std::string_view path,
                                                              const std::vector<std::string>& extensions) const {
    // An empty path would otherwise match a file named just like an extension, such as ".txt".
    if (path.empty()) return std::nullopt;
    for (const std::string& extension : extensions) {
        std::filesystem::path file = root_ / std::filesystem::u8path(std::string(path) + extension);
        std::error_code ec;
        // The error_code overload makes a file that cannot be examined count as absent instead of
        // throwing.
        if (std::filesystem::is_regular_file(file, ec)) return file;
    }
    return std::nullopt;
}

long long ResourceManager::Frame() const { return app_.GetTime().FrameCount(); }

namespace {
// Runs a decoder into `value` / `error`; gives the decoder's Rest, if any.
template <class WorkT>
std::function<std::string(const JobContext&)> RunDecoder(const ResourceManager::Decoder& decode, const std::filesystem::path& file,
                                                       const std::string& path, const LoadHint& hint, WorkT& work) {
    // Exceptions end here as text in Error, which Activate logs later. The function does not touch
    // Ready, so a worker must set it after this returns.
    try {
        DecodedAsset decoded = decode(file, path, hint);
        work.Value = std::move(decoded.Value);
        return std::move(decoded.Rest);
    } catch (const std::exception& e) {
        work.Error = e.what();
    } catch (...) {
        work.Error = "unknown error";
    }
    return nullptr;
}

// Turns an exception into a problem text so that the caller still reaches its Ended store;
// otherwise WaitEnded would block forever.
std::string RunRest(const std::function<std::string(const JobContext&)>& rest, const JobContext& context) {
    try {
        return rest(context);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}
}  // namespace

// Used after a synchronous load, whose asset is already activated. Ready stays false, which does
// no harm because Step checks only Ended for streaming entries.
void ResourceManager::KeepStreaming(const std::string& path, std::shared_ptr<Work> work,
                                    std::function<std::string(const JobContext&)> rest) {
    jobs_->Schedule([work, rest = std::move(rest)](JobContext& context) {
        work->Problem = RunRest(rest, context);
        // Stored after Problem is written: Step reads Problem only once it has seen this flag.
        work->Ended.store(true, std::memory_order_release);
        work->Ended.notify_all();
    });
    streaming_.push_back({path, std::move(work), Frame()});
}

std::shared_ptr<void> ResourceManager::Activate(const Key& key, Work& work) {
    // A synchronous load may have activated the same Work before Step gets to it; both then share
    // the one cached asset.
    if (const auto it = cache_.find(key); it != cache_.end()) return it->second;
    if (!work.Error.empty()) {
        Log::Warning("Resources: cannot load \"" + key.second + "\": " + work.Error);
        work.Error.clear();  // logged once, however many requests share it
        return nullptr;
    }
    if (!work.Value) return nullptr;
    const auto loader = loaders_.find(key.first);
    std::shared_ptr<void> asset;
    try {
        if (loader != loaders_.end() && loader->second.Activate) asset = loader->second.Activate(work.Value, key.second);
    } catch (const std::exception& e) {
        Log::Warning("Resources: cannot load \"" + key.second + "\": " + e.what());
    }
    // Frees decoded data such as image pixels. For text and JSON the value is the asset itself,
    // and a reference kept in a streaming Work would make UnloadUnused take the asset for one in
    // use.
    work.Value.reset();
    // Null is not cached, so a later load of a failed path tries the file again.
    if (asset) cache_.emplace(key, asset);
    return asset;
}

std::shared_ptr<void> ResourceManager::LoadErased(std::type_index type, std::string_view path, const LoadHint& hint) {
    Key key(type, std::string(path));
    // The hint is not part of the key: a cached or in-flight asset is given whatever start time
    // was asked for.
    if (const auto it = cache_.find(key); it != cache_.end()) return it->second;
    // Loading already on a worker: wait for it rather than decode twice.
    for (InFlight& flight : inFlight_) {
        if (flight.Id != key) continue;
        flight.Job->WaitReady();
        // The flight stays in the list, so its Finish callbacks still run from Step.
        return Activate(key, *flight.Job);
    }
    const auto loader = loaders_.find(type);
    if (loader == loaders_.end()) {
        Log::Warning("Resources: no loader for the type of \"" + key.second + "\"");
        return nullptr;
    }
    const std::optional<std::filesystem::path> file = Resolve(path, loader->second.Extensions);
    // A missing file gives null without a warning, unlike one that fails to decode.
    if (!file) return nullptr;
    if (loader->second.Decode) {
        auto work = std::make_shared<Work>();
        auto rest = RunDecoder(loader->second.Decode, *file, key.second, hint, *work);
        std::shared_ptr<void> asset = Activate(key, *work);
        // The asset does not wait for the rest, which goes on in a job of its own. The move must
        // follow Activate, which still uses the Work.
        if (rest) KeepStreaming(key.second, std::move(work), std::move(rest));
        return asset;
    }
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

void ResourceManager::StartAsync(std::type_index type, const std::string& path, const LoadHint& hint,
                                 std::function<void(const std::shared_ptr<void>&)> finish) {
    Key key(type, path);
    // Requests for the same type and path share one decode, and their callbacks run in the order
    // they were added. The first request's hint is the one that counts.
    for (InFlight& flight : inFlight_) {
        if (flight.Id == key) {
            flight.Finish.push_back(std::move(finish));
            return;
        }
    }
    const auto loader = loaders_.find(type);
    const bool onWorker = !cache_.contains(key) && loader != loaders_.end() && loader->second.Decode;
    const std::optional<std::filesystem::path> file = onWorker ? Resolve(path, loader->second.Extensions) : std::nullopt;
    // Even a cached asset is delivered through the queue, so the callback does not run before
    // LoadAsync has returned its request.
    if (!onWorker || !file) {
        // Cached, missing, or a type read on the main thread: the next frame.
        pending_.push_back([this, type, path, hint, finish = std::move(finish)] { finish(LoadErased(type, path, hint)); });
        return;
    }
    auto work = std::make_shared<Work>();
    // The job holds copies of the decoder, path and hint, so replacing the loader or returning
    // from here does not affect it.
    jobs_->Schedule([work, decode = loader->second.Decode, file = *file, path, hint](JobContext& context) {
        auto rest = RunDecoder(decode, file, path, hint, *work);
        // Published before the rest runs, so that Step can hand out the asset while a long decode
        // continues.
        work->Ready.store(true, std::memory_order_release);
        work->Ready.notify_all();
        if (rest) work->Problem = RunRest(rest, context);
        work->Ended.store(true, std::memory_order_release);
        work->Ended.notify_all();
    });
    InFlight flight{std::move(key), std::move(work), Frame(), {}};
    flight.Finish.push_back(std::move(finish));
    inFlight_.push_back(std::move(flight));
}

void ResourceManager::Release(std::string_view path) {
    // Keys sort by type first, so entries of one path are scattered and the whole map is walked.
    // Loads in flight are not cancelled and still enter the cache when they finish.
    for (auto it = cache_.begin(); it != cache_.end();) {
        it = it->first.second == path ? cache_.erase(it) : std::next(it);
    }
}

void ResourceManager::UnloadUnused() {
    for (auto it = cache_.begin(); it != cache_.end();) {
        // A count of one means that only the cache holds the asset. An asset held by another
        // cached one may survive until the next call, depending on the order of the walk.
        it = it->second.use_count() == 1 ? cache_.erase(it) : std::next(it);
    }
}

void ResourceManager::Step() {
    const long long frame = Frame();
    // Completed in request order; finishing may start new loads, which wait for a later frame.
    std::vector<InFlight> done;
    for (auto it = inFlight_.begin(); it != inFlight_.end();) {
        // In deterministic mode a request made in frame 10 is waited for in frame 11.
        if (deterministic_ && it->Frame < frame) it->Job->WaitReady();
        if (it->Job->Ready.load(std::memory_order_acquire)) {
            // Finished flights are moved out before any callback runs, because a callback may
            // start a load, and growing inFlight_ would invalidate the iterator.
            done.push_back(std::move(*it));
            it = inFlight_.erase(it);
        } else {
            ++it;
        }
    }
    for (InFlight& flight : done) {
        const std::shared_ptr<void> asset = Activate(flight.Id, *flight.Job);
        // Added even when the decoder left no rest; such an entry goes as soon as its Ended flag
        // is handled below.
        streaming_.push_back({flight.Id.second, flight.Job, frame});
        for (auto& finish : flight.Finish) finish(asset);
    }
    // Work a decoder left behind: its problems are logged once it has ended.
    for (auto it = streaming_.begin(); it != streaming_.end();) {
        if (deterministic_) {
            // An entry added in frame 11 is passed over in that frame and waited for in frame 12.
            if (it->Frame >= frame) {
                ++it;
                continue;
            }
            it->Job->WaitEnded();
        } else if (!it->Job->Ended.load(std::memory_order_acquire)) {
            ++it;
            continue;
        }
        if (!it->Job->Problem.empty()) Log::Warning("Resources: \"" + it->Path + "\": " + it->Job->Problem);
        it = streaming_.erase(it);
    }
    // After the swap, requests made by these callbacks land in the other vector and run in the
    // next Step, and the loop's own vector does not change under it.
    running_.swap(pending_);
    for (auto& complete : running_) complete();
    running_.clear();
}

}  // namespace TOVAMI::Engine
