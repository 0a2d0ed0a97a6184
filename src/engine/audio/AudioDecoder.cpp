#include "engine/audio/AudioDecoder.h"

#include <sndfile.h>
#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <numeric>

namespace TOVAMI::Engine::Audio {
namespace {

// Frames read from the file per call.
constexpr sf_count_t ReadFrames = 4096;
// Input frames fed to a fresh resampler before the first frame kept, so that a segment decoded
// from the middle of a song starts with the filter settled (its kernel is shorter than this).
constexpr std::int64_t ResamplerPreroll = 4096;

struct MemoryCursor {
    const unsigned char* data;
    sf_count_t size;
    sf_count_t position;
};

sf_count_t MemoryLength(void* user) { return static_cast<MemoryCursor*>(user)->size; }

sf_count_t MemorySeek(sf_count_t offset, int whence, void* user) {
    auto* cursor = static_cast<MemoryCursor*>(user);
    sf_count_t base = 0;
    if (whence == SEEK_CUR) base = cursor->position;
    if (whence == SEEK_END) base = cursor->size;
    cursor->position = std::clamp<sf_count_t>(base + offset, 0, cursor->size);
    return cursor->position;
}

sf_count_t MemoryRead(void* destination, sf_count_t count, void* user) {
    auto* cursor = static_cast<MemoryCursor*>(user);
    const sf_count_t n = std::clamp<sf_count_t>(cursor->size - cursor->position, 0, count);
    std::memcpy(destination, cursor->data + cursor->position, static_cast<std::size_t>(n));
    cursor->position += n;
    return n;
}

sf_count_t MemoryWrite(const void*, sf_count_t, void*) { return 0; }

sf_count_t MemoryTell(void* user) { return static_cast<MemoryCursor*>(user)->position; }

bool IsRegularFile(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

struct SoxrDeleter {
    void operator()(soxr_t resampler) const { soxr_delete(resampler); }
};

soxr_t CreateResampler(int fromRate, int toRate) {
    soxr_error_t error = nullptr;
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    // Very high quality: 28-bit precision over 95 % of the band. Against the medium sinc
    // converter it replaced: -150 dB error on a 5 kHz tone where that had -140, -75 dB at 19 kHz
    // (the top of the band) where that had -50, -108 dB at 15 kHz where that had -120 (both far
    // below 16-bit noise), at a fifth of its time.
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_VHQ, 0);
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    soxr_t resampler = soxr_create(fromRate, toRate, 2, &error, &io, &quality, &runtime);
    if (error != nullptr) throw AudioDecodeError(std::string("resampler: ") + error);
    return resampler;
}

}  // namespace

// ---- ClipStream ----------------------------------------------------------------------------

struct ClipStream::Impl {
    std::string name;
    MemoryCursor memory{};
    SNDFILE* file = nullptr;
    SF_INFO info{};
    int targetRate = 0;
    std::int64_t frames = 0;  // clip frames
    std::unique_ptr<std::remove_pointer_t<soxr_t>, SoxrDeleter> resampler;
    std::int64_t periodIn = 1, periodOut = 1;  // rates over their common divisor

    std::int64_t position = -1;  // clip frame the next Produce call yields; −1: no segment
    std::vector<float> raw;      // file frames, file channels
    std::vector<float> stereo;   // the same as stereo
    std::size_t stereoOffset = 0, stereoFrames = 0;  // unconsumed input of the resampler
    bool inputEnded = false;
    bool endedEarly = false;  // the file held fewer frames than it said
    std::string failure;

    ~Impl() {
        if (file) sf_close(file);
    }

    void Check() {
        if (info.samplerate <= 0) throw AudioDecodeError("cannot decode \"" + name + "\": invalid sample rate");
        if (info.channels <= 0) throw AudioDecodeError("cannot decode \"" + name + "\": no audio channels");
        if (info.frames <= 0) throw AudioDecodeError("cannot decode \"" + name + "\": it holds no samples");
        // libsndfile gives an OGG stream cut off before its last page (and any stream it cannot
        // measure) this length.
        if (info.frames >= (sf_count_t{1} << 40))
            throw AudioDecodeError("cannot decode \"" + name + "\": the stream's length is unknown (a truncated file?)");
        if (targetRate <= 0) throw AudioDecodeError("invalid target sample rate");
        if (info.samplerate == targetRate) {
            frames = info.frames;
        } else {
            frames = std::llround(static_cast<double>(info.frames) * targetRate / info.samplerate);
            const std::int64_t divisor = std::gcd<std::int64_t>(info.samplerate, targetRate);
            periodIn = info.samplerate / divisor;
            periodOut = targetRate / divisor;
            resampler.reset(CreateResampler(info.samplerate, targetRate));
        }
        raw.resize(static_cast<std::size_t>(ReadFrames * info.channels));
        stereo.resize(static_cast<std::size_t>(ReadFrames * 2));
    }

    // File frames as stereo: mono is heard on both sides; beyond stereo the first two channels
    // are the front pair.
    sf_count_t ReadStereo(float* out, sf_count_t count) {
        const int channels = info.channels;
        sf_count_t done = 0;
        while (done < count) {
            const sf_count_t want = std::min(count - done, ReadFrames);
            const sf_count_t got = sf_readf_float(file, raw.data(), want);
            if (got <= 0) break;
            for (sf_count_t i = 0; i < got; ++i) {
                const float* frame = raw.data() + i * channels;
                out[2 * (done + i)] = frame[0];
                out[2 * (done + i) + 1] = channels == 1 ? frame[0] : frame[1];
            }
            done += got;
            if (got < want) break;
        }
        if (sf_error(file) != SF_ERR_NO_ERROR && failure.empty()) failure = sf_strerror(file);
        return done;
    }

    void Seek(sf_count_t fileFrame) {
        if (sf_seek(file, fileFrame, SEEK_SET) < 0) throw AudioDecodeError("cannot seek in \"" + name + "\"");
    }

    // Positions the stream so that the next Produce yields clip frame `frame`.
    void StartSegment(std::int64_t frame) {
        if (frame == position) return;
        if (!resampler) {
            Seek(frame);
            position = frame;
            return;
        }
        // Start on a frame where input and output frames coincide, a little earlier, and throw
        // away what comes before `frame`.
        const std::int64_t period = frame / periodOut;
        const std::int64_t preroll = (ResamplerPreroll + periodIn - 1) / periodIn;
        const std::int64_t first = std::max<std::int64_t>(0, period - preroll);
        soxr_clear(resampler.get());
        Seek(first * periodIn);
        stereoOffset = stereoFrames = 0;
        inputEnded = false;
        position = first * periodOut;
        std::vector<float> discard(static_cast<std::size_t>(ReadFrames * 2));
        while (position < frame) {
            const std::int64_t n = Produce(discard.data(), std::min<std::int64_t>(frame - position, ReadFrames));
            if (n == 0) break;
        }
        position = frame;
    }

    // Up to `count` clip frames from the position on; fewer only at the end of the stream.
    std::int64_t Produce(float* out, std::int64_t count) {
        std::int64_t produced = 0;
        if (!resampler) {
            produced = ReadStereo(out, count);
        } else {
            while (produced < count) {
                std::size_t used = 0, made = 0;
                if (stereoFrames == 0 && !inputEnded) {
                    stereoFrames = static_cast<std::size_t>(ReadStereo(stereo.data(), ReadFrames));
                    stereoOffset = 0;
                    inputEnded = stereoFrames == 0;
                }
                soxr_error_t error = nullptr;
                if (stereoFrames > 0) {
                    error = soxr_process(resampler.get(), stereo.data() + 2 * stereoOffset, stereoFrames, &used,
                                         out + 2 * produced, static_cast<std::size_t>(count - produced), &made);
                } else {
                    // Flushes what the filter still holds.
                    error = soxr_process(resampler.get(), nullptr, 0, nullptr, out + 2 * produced,
                                         static_cast<std::size_t>(count - produced), &made);
                    if (made == 0) break;
                }
                if (error != nullptr) throw AudioDecodeError(std::string("resampler: ") + error);
                stereoOffset += used;
                stereoFrames -= used;
                produced += static_cast<std::int64_t>(made);
            }
        }
        position += produced;
        return produced;
    }

    void DecodeChunk(AudioClip& clip, std::int64_t chunk) {
        const std::int64_t start = chunk * AudioClip::ChunkFrames;
        const std::int64_t length = std::min(AudioClip::ChunkFrames, frames - start);
        StartSegment(start);
        float* out = clip.MutableData() + 2 * start;
        const std::int64_t got = Produce(out, length);
        if (got < length) {
            std::fill(out + 2 * got, out + 2 * length, 0.0f);
            position = -1;  // past the end: the next chunk seeks anew
            // A resampler's last frames may be a rounding short; a file is what it says it is.
            if (!resampler || got + 2 < length) endedEarly = true;
        }
        clip.MarkChunkReady(chunk);
    }
};

ClipStream::ClipStream(const std::string& path, int targetRate, std::string name) : impl_(std::make_unique<Impl>()) {
    impl_->name = std::move(name);
    impl_->targetRate = targetRate;
    impl_->file = sf_open(path.c_str(), SFM_READ, &impl_->info);
    if (impl_->file == nullptr) throw AudioDecodeError("cannot decode \"" + path + "\": " + sf_strerror(nullptr));
    impl_->Check();
    clip_ = std::make_shared<AudioClip>(impl_->name, targetRate, impl_->frames);
}

ClipStream::ClipStream(const void* data, std::size_t size, int targetRate, std::string name)
    : impl_(std::make_unique<Impl>()) {
    impl_->name = std::move(name);
    impl_->targetRate = targetRate;
    impl_->memory = {static_cast<const unsigned char*>(data), static_cast<sf_count_t>(size), 0};
    SF_VIRTUAL_IO io{MemoryLength, MemorySeek, MemoryRead, MemoryWrite, MemoryTell};
    impl_->file = sf_open_virtual(&io, SFM_READ, &impl_->info, &impl_->memory);
    if (impl_->file == nullptr) throw AudioDecodeError("cannot decode \"" + impl_->name + "\": " + sf_strerror(nullptr));
    impl_->Check();
    clip_ = std::make_shared<AudioClip>(impl_->name, targetRate, impl_->frames);
}

ClipStream::~ClipStream() = default;

void ClipStream::DecodeFirst(std::int64_t startFrame) {
    if (clip_->ChunkCount() == 0) return;
    const std::int64_t frame = std::clamp<std::int64_t>(startFrame, 0, clip_->Samples() - 1);
    impl_->DecodeChunk(*clip_, frame / AudioClip::ChunkFrames);
}

std::string ClipStream::DecodeRest(const std::function<bool()>& stop) {
    AudioClip& clip = *clip_;
    const std::int64_t count = clip.ChunkCount();
    const auto ready = [&clip](std::int64_t chunk) { return clip.IsReady(chunk * AudioClip::ChunkFrames); };
    // The first chunk missing from `from` on, wrapping round to the start; −1 when none is.
    const auto missingFrom = [&](std::int64_t from) -> std::int64_t {
        for (std::int64_t i = 0; i < count; ++i) {
            const std::int64_t chunk = (from + i) % count;
            if (!ready(chunk)) return chunk;
        }
        return -1;
    };
    // Go on after the chunk decoded last; a seek (Prefetch) beyond what is there starts a new run.
    std::int64_t next = impl_->position >= 0 ? impl_->position / AudioClip::ChunkFrames : 0;
    try {
        for (;;) {
            if (stop && stop()) break;
            if (const std::int64_t wanted = clip.TakePrefetch(); wanted >= 0) {
                next = std::min(wanted / AudioClip::ChunkFrames, count - 1);
            }
            next = missingFrom(next % count);
            if (next < 0) break;
            impl_->DecodeChunk(clip, next);
            ++next;
        }
    } catch (const AudioDecodeError& error) {
        impl_->failure = error.what();
    }
    clip.MarkEnded();
    if (Damaged()) return "\"" + impl_->name + "\" is damaged: " + impl_->failure;
    if (impl_->endedEarly) return "\"" + impl_->name + "\" ends before the length it declares";
    return {};
}

bool ClipStream::Damaged() const { return !impl_->failure.empty(); }

float ClipStream::Progress() const {
    const std::int64_t count = clip_->ChunkCount();
    if (count == 0 || clip_->IsComplete()) return 1;
    std::int64_t ready = 0;
    for (std::int64_t c = 0; c < count; ++c) ready += clip_->IsReady(c * AudioClip::ChunkFrames) ? 1 : 0;
    return static_cast<float>(ready) / static_cast<float>(count);
}

// ---- whole files ---------------------------------------------------------------------------

std::vector<float> ResampleStereo(std::span<const float> interleavedStereo, int fromRate, int toRate) {
    if (fromRate <= 0 || toRate <= 0) throw AudioDecodeError("invalid sample rate");
    const std::size_t inFrames = interleavedStereo.size() / 2;
    const auto outFrames = static_cast<std::size_t>(
        std::llround(static_cast<double>(inFrames) * toRate / fromRate));
    std::vector<float> out(outFrames * 2, 0.0f);
    if (fromRate == toRate) {
        std::copy(interleavedStereo.begin(), interleavedStereo.begin() + static_cast<std::ptrdiff_t>(inFrames * 2), out.begin());
        return out;
    }
    std::unique_ptr<std::remove_pointer_t<soxr_t>, SoxrDeleter> resampler(CreateResampler(fromRate, toRate));
    std::size_t used = 0, made = 0;
    soxr_error_t error = soxr_process(resampler.get(), interleavedStereo.data(), inFrames, &used, out.data(), outFrames, &made);
    std::size_t total = made;
    while (error == nullptr && total < outFrames) {
        error = soxr_process(resampler.get(), nullptr, 0, nullptr, out.data() + 2 * total, outFrames - total, &made);
        if (made == 0) break;
        total += made;
    }
    if (error != nullptr) throw AudioDecodeError(std::string("resampler: ") + error);
    return out;  // padded with silence to the exact expected length
}

namespace {
ClipPtr DecodeWhole(ClipStream& stream) {
    stream.DecodeFirst(0);
    const std::string problem = stream.DecodeRest({});
    if (stream.Damaged()) throw AudioDecodeError(problem);
    return stream.Clip();
}
}  // namespace

ClipPtr DecodeFile(const std::string& path, int targetRate) {
    ClipStream stream(path, targetRate, std::filesystem::path(path).stem().string());
    return DecodeWhole(stream);
}

ClipPtr DecodeMemory(const void* data, std::size_t size, int targetRate, std::string name) {
    ClipStream stream(data, size, targetRate, std::move(name));
    return DecodeWhole(stream);
}

ClipPtr LoadClip(std::string_view location, const std::string& contentRoot, int targetRate) {
    constexpr std::string_view filePrefix = "file://";
    if (location.starts_with(filePrefix)) {
        return DecodeFile(std::string(location.substr(filePrefix.size())), targetRate);
    }
    const std::filesystem::path base = std::filesystem::path(contentRoot) / std::string(location);
    if (base.has_extension() && IsRegularFile(base)) return DecodeFile(base.string(), targetRate);
    for (const std::string_view extension : ResourceAudioExtensions) {
        std::filesystem::path candidate = base;
        candidate += std::string(extension);
        if (IsRegularFile(candidate)) return DecodeFile(candidate.string(), targetRate);
    }
    throw AudioDecodeError("no audio resource \"" + std::string(location) + "\"");
}

}  // namespace TOVAMI::Engine::Audio
