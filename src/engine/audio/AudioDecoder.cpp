#include "engine/audio/AudioDecoder.h"

#include <samplerate.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>

namespace TOVAMI::Engine::Audio {
namespace {

struct SndfileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};
using SndfilePtr = std::unique_ptr<SNDFILE, SndfileCloser>;

// Reads every frame rather than trusting SF_INFO::frames, which some streams only estimate.
std::vector<float> ReadAllAsStereo(SNDFILE* file, const SF_INFO& info) {
    const int channels = info.channels;
    if (channels <= 0) throw AudioDecodeError("no audio channels");
    constexpr sf_count_t chunkFrames = 8192;
    std::vector<float> chunk(static_cast<std::size_t>(chunkFrames * channels));
    std::vector<float> stereo;
    if (info.frames > 0 && info.frames < (sf_count_t{1} << 34)) {
        stereo.reserve(static_cast<std::size_t>(info.frames) * 2);
    }
    for (;;) {
        const sf_count_t got = sf_readf_float(file, chunk.data(), chunkFrames);
        if (got <= 0) break;
        for (sf_count_t i = 0; i < got; ++i) {
            const float* frame = chunk.data() + i * channels;
            // Mono is heard on both sides; beyond stereo the first two channels are the front pair.
            stereo.push_back(frame[0]);
            stereo.push_back(channels == 1 ? frame[0] : frame[1]);
        }
    }
    if (sf_error(file) != SF_ERR_NO_ERROR) throw AudioDecodeError(sf_strerror(file));
    return stereo;
}

ClipPtr Finish(std::string name, int sourceRate, std::vector<float> stereo, int targetRate) {
    if (targetRate <= 0) throw AudioDecodeError("invalid target sample rate");
    if (sourceRate != targetRate && !stereo.empty()) {
        stereo = ResampleStereo(stereo, sourceRate, targetRate);
    }
    return std::make_shared<const AudioClip>(std::move(name), targetRate, std::move(stereo));
}

ClipPtr DecodeOpened(SNDFILE* raw, const SF_INFO& info, std::string name, int targetRate) {
    SndfilePtr file(raw);
    if (info.samplerate <= 0) throw AudioDecodeError(name + ": invalid sample rate");
    std::vector<float> stereo = ReadAllAsStereo(file.get(), info);
    return Finish(std::move(name), info.samplerate, std::move(stereo), targetRate);
}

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

}  // namespace

std::vector<float> ResampleStereo(const std::vector<float>& interleavedStereo, int fromRate,
                                  int toRate) {
    const long inFrames = static_cast<long>(interleavedStereo.size() / 2);
    const double ratio = static_cast<double>(toRate) / static_cast<double>(fromRate);
    if (src_is_valid_ratio(ratio) == 0) throw AudioDecodeError("unsupported sample rate ratio");
    const long outFrames = std::lround(static_cast<double>(inFrames) * ratio);
    std::vector<float> out(static_cast<std::size_t>(outFrames + 16) * 2);

    SRC_DATA data{};
    data.data_in = interleavedStereo.data();
    data.input_frames = inFrames;
    data.data_out = out.data();
    data.output_frames = static_cast<long>(out.size() / 2);
    data.src_ratio = ratio;
    data.end_of_input = 1;
    // Medium sinc keeps 97 dB of quality over 90 % of the band at a fraction of "best"'s cost.
    const int error = src_simple(&data, SRC_SINC_MEDIUM_QUALITY, 2);
    if (error != 0) throw AudioDecodeError(src_strerror(error));
    // Pad or trim to the exact expected length so clip lengths stay predictable.
    out.resize(static_cast<std::size_t>(data.output_frames_gen) * 2);
    out.resize(static_cast<std::size_t>(outFrames) * 2, 0.0f);
    return out;
}

ClipPtr DecodeFile(const std::string& path, int targetRate) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) {
        throw AudioDecodeError("cannot decode \"" + path + "\": " + sf_strerror(nullptr));
    }
    return DecodeOpened(file, info, std::filesystem::path(path).stem().string(), targetRate);
}

ClipPtr DecodeMemory(const void* data, std::size_t size, int targetRate, std::string name) {
    MemoryCursor cursor{static_cast<const unsigned char*>(data), static_cast<sf_count_t>(size), 0};
    SF_VIRTUAL_IO io{MemoryLength, MemorySeek, MemoryRead, MemoryWrite, MemoryTell};
    SF_INFO info{};
    SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, &cursor);
    if (file == nullptr) {
        throw AudioDecodeError("cannot decode \"" + name + "\": " + sf_strerror(nullptr));
    }
    return DecodeOpened(file, info, std::move(name), targetRate);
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
