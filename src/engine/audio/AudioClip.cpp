/*
 * Holds stereo samples that are either all present at construction or published chunk by chunk by
 * a decoder. A chunk's samples are written first, then its flag is set, then the count rises, and
 * the last chunk sets the complete flag; release stores paired with acquire loads make the samples
 * visible to whoever sees a flag. Readers test the complete flag first, because a clip built from
 * a vector has no per-chunk flags.
 */
#include "engine/audio/AudioClip.h"

#include <algorithm>
#include <stdexcept>

namespace TOVAMI::Engine::Audio {

AudioClip::AudioClip(std::string name, int frequency, std::vector<float> interleavedStereo)
    : name_(std::move(name)),
      frequency_(frequency),
      frames_(static_cast<std::int64_t>(interleavedStereo.size() / Channels)),
      chunkCount_((frames_ + ChunkFrames - 1) / ChunkFrames),
      samples_(std::move(interleavedStereo)),
      data_(samples_.data()) {
    if (frequency_ <= 0) throw std::invalid_argument("AudioClip: sample rate must be positive");
    if (samples_.size() % Channels != 0)
        throw std::invalid_argument("AudioClip: interleaved stereo data has an odd sample count");
    readyCount_.store(chunkCount_, std::memory_order_relaxed);
    complete_.store(true, std::memory_order_release);
}

AudioClip::AudioClip(std::string name, int frequency, std::int64_t frames)
    : name_(std::move(name)),
      frequency_(frequency),
      frames_(frames),
      chunkCount_((frames + ChunkFrames - 1) / ChunkFrames) {
    if (frequency_ <= 0) throw std::invalid_argument("AudioClip: sample rate must be positive");
    // Checked before the allocations, since a negative length cast to size_t would ask for a huge
    // array.
    if (frames_ < 0) throw std::invalid_argument("AudioClip: negative length");
    streamed_.reset(new float[static_cast<std::size_t>(frames_ * Channels)]);
    data_ = streamed_.get();
    ready_.reset(new std::atomic<bool>[static_cast<std::size_t>(chunkCount_)]);
    for (std::int64_t c = 0; c < chunkCount_; ++c) ready_[c].store(false, std::memory_order_relaxed);
    // With zero frames no chunk will ever be published, so the clip has to start complete.
    complete_.store(chunkCount_ == 0, std::memory_order_release);
}

AudioClip::~AudioClip() = default;

float AudioClip::Length() const {
    return static_cast<float>(frames_) / static_cast<float>(frequency_);
}

bool AudioClip::IsReady(std::int64_t frame) const {
    if (frame < 0 || frame >= frames_) return false;
    return IsComplete() || ready_[frame / ChunkFrames].load(std::memory_order_acquire);
}

std::int64_t AudioClip::ReadyRun(std::int64_t frame, std::int64_t wanted) const {
    if (frame < 0 || frame >= frames_ || wanted <= 0) return 0;
    const std::int64_t end = std::min(frames_, frame + wanted);
    if (IsComplete()) return end - frame;
    std::int64_t reached = frame;
    // Hops from chunk border to chunk border. With only chunk 0 ready, frame 16000 and wanted 1000
    // give 384, as the run stops at 16384.
    while (reached < end && ready_[reached / ChunkFrames].load(std::memory_order_acquire)) {
        reached = std::min(end, (reached / ChunkFrames + 1) * ChunkFrames);
    }
    return reached - frame;
}

void AudioClip::WaitReady(std::int64_t frame, std::int64_t count) const {
    const std::int64_t first = std::max<std::int64_t>(0, frame);
    const std::int64_t end = std::min(frames_, frame + count);
    for (;;) {
        // Read before the flags are tested: if a chunk is published in between, the count no
        // longer equals seen and wait returns at once instead of sleeping through the
        // notification.
        const std::int64_t seen = readyCount_.load(std::memory_order_acquire);
        if (first >= end || ReadyRun(first, end - first) == end - first) return;
        readyCount_.wait(seen, std::memory_order_acquire);
    }
}

void AudioClip::Prefetch(std::int64_t frame) const {
    if (IsComplete() || IsReady(frame)) return;
    // There is a single slot, so a newer request replaces one not yet taken.
    wanted_.store(std::clamp<std::int64_t>(frame, 0, frames_), std::memory_order_release);
}

void AudioClip::MarkChunkReady(std::int64_t chunk) const {
    if (!ready_ || chunk < 0 || chunk >= chunkCount_) return;
    // A repeated publication stops here; counting it twice would make the count reach chunkCount_
    // too early.
    if (ready_[chunk].exchange(true, std::memory_order_acq_rel)) return;
    if (readyCount_.fetch_add(1, std::memory_order_acq_rel) + 1 == chunkCount_) {
        complete_.store(true, std::memory_order_release);
    }
    readyCount_.notify_all();
}

void AudioClip::MarkEnded() const {
    if (!ready_) return;
    for (std::int64_t c = 0; c < chunkCount_; ++c) {
        if (ready_[c].load(std::memory_order_acquire)) continue;
        const std::int64_t start = c * ChunkFrames;
        const std::int64_t end = std::min(frames_, start + ChunkFrames);
        std::fill(data_ + start * Channels, data_ + end * Channels, 0.0f);
        MarkChunkReady(c);
    }
}

}  // namespace TOVAMI::Engine::Audio
