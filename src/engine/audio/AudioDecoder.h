#pragma once
// Turns sound files into clips: libsndfile decodes (WAV, OGG/Vorbis, FLAC, MP3 and the rest of
// what it reads, detected from the content, not the name), libsamplerate converts the rate to the
// mixer's. Every clip comes out as interleaved stereo float at `targetRate`.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace TOVAMI::Engine::Audio {

class AudioDecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Extensions tried, in this order, for a resource path given without one.
inline constexpr std::string_view ResourceAudioExtensions[] = {".ogg", ".wav", ".flac", ".mp3"};

// Decodes a whole file (UTF-8 path). Throws AudioDecodeError when it cannot be read or decoded.
ClipPtr DecodeFile(const std::string& path, int targetRate);

// Decodes an encoded file held in memory; `name` becomes the clip's name. Throws AudioDecodeError.
ClipPtr DecodeMemory(const void* data, std::size_t size, int targetRate, std::string name);

// Loads "file://" + absolute path (the URL form of test-play packages; the path is taken as it
// stands, no percent-decoding) or a resource path under `contentRoot`, such as
// "Sounds/HitSounds/NoteSFX_Click_Default"; a resource path without an extension tries
// ResourceAudioExtensions. Throws AudioDecodeError when nothing is found or it does not decode.
ClipPtr LoadClip(std::string_view location, const std::string& contentRoot, int targetRate);

// Converts interleaved stereo float PCM between rates with libsamplerate's sinc converter. The
// result has round(frames × toRate / fromRate) frames.
std::vector<float> ResampleStereo(const std::vector<float>& interleavedStereo, int fromRate,
                                  int toRate);

}  // namespace TOVAMI::Engine::Audio
