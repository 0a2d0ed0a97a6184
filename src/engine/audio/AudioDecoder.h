#pragma once
// Turns sound files into clips: libsndfile decodes (WAV, OGG/Vorbis, FLAC, MP3 and the rest of
// what it reads, detected from the content, not the name), libsoxr converts the rate to the
// mixer's when it differs. Every clip comes out as interleaved stereo float at `targetRate`.
//
// Files are checked before anything is decoded: one that is not audio, holds no samples or does
// not say how long it is (a cut-off OGG stream) is refused with an AudioDecodeError.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <memory>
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

// Decodes a whole file (UTF-8 path) into a complete clip. Throws AudioDecodeError when it cannot
// be read or decoded.
ClipPtr DecodeFile(const std::string& path, int targetRate);

// Decodes an encoded file held in memory; `name` becomes the clip's name. Throws AudioDecodeError.
ClipPtr DecodeMemory(const void* data, std::size_t size, int targetRate, std::string name);

// Loads "file://" + absolute path (the URL form of test-play packages; the path is taken as it
// stands, no percent-decoding) or a resource path under `contentRoot`, such as
// "Sounds/HitSounds/NoteSFX_Click_Default"; a resource path without an extension tries
// ResourceAudioExtensions. Throws AudioDecodeError when nothing is found or it does not decode.
ClipPtr LoadClip(std::string_view location, const std::string& contentRoot, int targetRate);

// Converts interleaved stereo float PCM between rates with libsoxr at its very high quality
// (28-bit, 95 % of the band). The result has round(frames × toRate / fromRate) frames.
std::vector<float> ResampleStereo(std::span<const float> interleavedStereo, int fromRate, int toRate);

// A clip decoded while it is already in use. Music is decoded whole on a worker, chunk by chunk,
// starting with the chunk that play starts in and going on from wherever the player seeks to;
// playing can begin as soon as that first chunk is there. Chosen over a ring that streams just
// ahead of the play position because the game seeks, loops excerpts and restarts levels on the
// same clip: over one buffer those are index arithmetic, the audio thread never has to wait for
// or talk to the decoder, and once decoded a clip replays with no further work. A song costs
// what it did when it was decoded up front (about 23 MB a minute).
class ClipStream {
public:
    // Opens and checks `path`; throws AudioDecodeError. The clip (length known) exists from here on.
    ClipStream(const std::string& path, int targetRate, std::string name);
    // The same over an encoded file in memory, which must outlive the stream.
    ClipStream(const void* data, std::size_t size, int targetRate, std::string name);
    ~ClipStream();
    ClipStream(const ClipStream&) = delete;
    ClipStream& operator=(const ClipStream&) = delete;

    const std::shared_ptr<AudioClip>& Clip() const { return clip_; }

    // Decodes the chunk holding `startFrame` (clip frames): enough to start playing there.
    void DecodeFirst(std::int64_t startFrame);
    // Decodes every chunk not yet there, going where the clip's Prefetch asks first, until done or
    // `stop()` is true; the clip is complete afterwards (silence where nothing could be decoded).
    // Returns what went wrong on the way (damage, or a file shorter than it said), or an empty text.
    std::string DecodeRest(const std::function<bool()>& stop);
    // The decoder failed on the way (more than a file ending early).
    bool Damaged() const;
    // Share of the clip decoded, 0 … 1.
    float Progress() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::shared_ptr<AudioClip> clip_;
};

}  // namespace TOVAMI::Engine::Audio
