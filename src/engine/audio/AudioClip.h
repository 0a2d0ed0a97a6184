#pragma once
// Decoded sound: interleaved stereo float PCM at one sample rate (the mixer's), shared through
// std::shared_ptr<const AudioClip>.
//
// A clip is either complete from construction, or streamed: its length is known at once and its
// samples arrive from a decoder on a worker thread in chunks of ChunkFrames, in any order (a
// preview starts decoding at its excerpt). Each chunk's samples are written once, before the
// chunk is published as ready; readers (the mixer on the audio thread) read only ready chunks and
// treat the others as silence, so nothing ever waits or locks on the audio thread. Once the
// decoder has ended (finished, failed or stopped) no chunk changes any more.

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace TOVAMI::Engine::Audio {

class AudioClip {
public:
    static constexpr int Channels = 2;  // every clip is stored as stereo
    // Frames per streamed chunk: a third of a second at 48 kHz, small enough that the first one
    // decodes in a few milliseconds.
    static constexpr std::int64_t ChunkFrames = 16384;

    // A complete clip; `interleavedStereo` holds 2 × frames floats (left, right, left, ...).
    AudioClip(std::string name, int frequency, std::vector<float> interleavedStereo);
    // A streamed clip of `frames` frames whose samples are still to come (see the writer side).
    AudioClip(std::string name, int frequency, std::int64_t frames);
    ~AudioClip();
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    const std::string& Name() const { return name_; }
    // Sample frames in the clip (one frame = one left and one right sample).
    std::int64_t Samples() const { return frames_; }
    // Sample rate in Hz.
    int Frequency() const { return frequency_; }
    // Duration in seconds, Samples() / Frequency() in float32.
    float Length() const;

    // Interleaved stereo samples, 2 × Samples() floats. Of a streamed clip only the ready chunks
    // may be read: check IsComplete() or IsReady() first.
    const float* Data() const { return data_; }
    std::span<const float> Interleaved() const { return {data_, static_cast<std::size_t>(frames_ * Channels)}; }

    // ---- readers (any thread, lock-free) ----
    // Every chunk is ready.
    bool IsComplete() const { return complete_.load(std::memory_order_acquire); }
    bool IsReady(std::int64_t frame) const;
    // Frames from `frame` on, at most `wanted`, that are ready without a gap.
    std::int64_t ReadyRun(std::int64_t frame, std::int64_t wanted) const;
    // Blocks until frames [frame, frame + count) are ready. For the headless backend and tests,
    // which must hear exactly what was decoded; never on an audio thread.
    void WaitReady(std::int64_t frame, std::int64_t count) const;
    void WaitComplete() const { WaitReady(0, frames_); }
    // Asks the decoder to go on from `frame` (a seek beyond what is decoded); main thread.
    void Prefetch(std::int64_t frame) const;
    // The frame last asked for by Prefetch, or −1 (decoder side).
    std::int64_t TakePrefetch() const { return wanted_.exchange(-1, std::memory_order_acq_rel); }

    // ---- the decoder's side (one writer thread) ----
    std::int64_t ChunkCount() const { return chunkCount_; }
    float* MutableData() const { return data_; }
    // Publishes a chunk whose samples are all written.
    void MarkChunkReady(std::int64_t chunk) const;
    // Ends the decoding: chunks never written become silence and are published, so an ended
    // clip is complete.
    void MarkEnded() const;

private:
    std::string name_;
    int frequency_;
    std::int64_t frames_;
    std::int64_t chunkCount_;
    std::vector<float> samples_;         // a complete clip's
    std::unique_ptr<float[]> streamed_;  // a streamed clip's, left uninitialised until decoded
    float* data_;
    std::unique_ptr<std::atomic<bool>[]> ready_;  // per chunk; null for a complete clip
    mutable std::atomic<std::int64_t> readyCount_{0};
    mutable std::atomic<bool> complete_{false};
    mutable std::atomic<std::int64_t> wanted_{-1};
};

using ClipPtr = std::shared_ptr<const AudioClip>;

}  // namespace TOVAMI::Engine::Audio
