#pragma once
// Internals shared by Mixer, AudioSource and HitSoundPlayer. Not part of the engine's API.
//
// Threads: the main thread writes commands into `ring` (or `overflow` when the ring is full) and
// owns everything marked "main"; the audio thread pops commands at the start of each Render and
// owns everything marked "audio"; they meet only through the ring and the atomics marked "shared".
// A clip's samples stay alive while the audio thread may read them: the main thread parks the last
// reference in `retired` with the sequence number of the command that made the audio thread drop
// the pointer, and frees it once `processedSeq` has passed that number.

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/Biquad.h"
#include "engine/audio/Mixer.h"
#include "engine/audio/SpscRing.h"

namespace TOVAMI::Engine::Audio::Detail {

enum class CommandType : std::uint8_t {
    SourceReset,      // slot taken by a new source
    SourceRelease,    // slot given back
    SourceSetClip,    // data, frames, stream
    SourcePlay,       // frameA = scheduled DSP frame or -1
    SourcePause,
    SourceUnPause,
    SourceStop,
    SourceSeek,       // frameA = position
    SourceVolume,     // valueA
    SourceLoop,       // flag
    SourceLoopRange,  // frameA = start, frameB = end (end <= start: whole clip)
    SourceFilter,     // kind, flag = enabled, valueA = cutoff, valueB = q, frameA = glide frames
    VoiceStart,       // data, frames, stream, frameA = DSP frame or -1, frameB = position, valueA/B = gains, flag = loop
    VoiceStop,
    VoiceVolume,      // valueA = volume (pan kept)
    VoiceRangeVolume, // slot = first voice, frameA = count, valueA = volume
    VoiceRangeStop,   // slot = first voice, frameA = count
    MasterVolume,     // valueA
};

struct Command {
    std::uint64_t seq = 0;
    CommandType type = CommandType::SourceReset;
    std::uint8_t kind = 0;
    bool flag = false;
    std::int32_t slot = 0;
    const float* data = nullptr;
    std::int64_t frames = 0;
    const AudioClip* stream = nullptr;  // a clip still being decoded; null when complete
    std::int64_t frameA = 0;
    std::int64_t frameB = 0;
    float valueA = 0;
    float valueB = 0;
};

// Frames over which a parameter change without an explicit glide is smoothed (no zipper noise).
inline constexpr std::int64_t SmoothingFrames = 256;
// Filter coefficients are recomputed at most this often during a glide.
inline constexpr int FilterBlockFrames = 32;

// A gain that moves linearly to a new target over SmoothingFrames, so volume changes do not click.
struct GainRamp {
    float current = 1, target = 1, step = 0;
    std::int64_t left = 0;

    void Set(float value) {  // at once
        current = target = value;
        left = 0;
    }
    void MoveTo(float value) {
        if (value == target) return;
        target = value;
        left = SmoothingFrames;
        step = (target - current) / static_cast<float>(SmoothingFrames);
    }
    // Multiplies `frames` interleaved stereo frames by the ramping gain.
    void Apply(float* stereo, int frames) {
        int i = 0;
        for (; i < frames && left > 0; ++i) {
            current += step;
            if (--left == 0) current = target;
            stereo[2 * i] *= current;
            stereo[2 * i + 1] *= current;
        }
        if (current == 1.0f) return;
        for (; i < frames; ++i) {
            stereo[2 * i] *= current;
            stereo[2 * i + 1] *= current;
        }
    }
};

// The master bus's limiter: the sum passes untouched while its peaks stay below Knee (−1 dBFS);
// louder frames are brought down at once to a soft curve that approaches but never reaches full
// scale, and the gain then recovers over ReleaseSeconds. No look-ahead, so it adds no latency.
struct Limiter {
    static constexpr float Knee = 0.891250938f;  // 10^(−1/20)
    static constexpr double ReleaseSeconds = 0.08;

    float gain = 1;
    float release = 0;  // share of the way back to 1 per frame

    explicit Limiter(int rate);
    // Peak level after limiting for an input peak `peak` (> Knee).
    static float Curve(float peak);
    void Process(float* stereo, int frames);
};

struct FilterState {
    bool enabled = false;
    double cutoff = 5000, q = 1;              // current
    double targetCutoff = 5000, targetQ = 1;
    std::int64_t glideLeft = 0;               // frames until the targets are reached
    Biquad biquad;
};

enum class PlayState : std::uint8_t { Stopped, Playing, Paused };

struct SourceState {  // audio
    bool inUse = false;
    const float* data = nullptr;
    std::int64_t frames = 0;
    const AudioClip* stream = nullptr;
    std::int64_t position = 0;
    PlayState state = PlayState::Stopped;
    std::int64_t startFrame = -1;  // DSP frame of a scheduled start not reached yet
    bool loop = false;
    std::int64_t loopStart = 0, loopEnd = 0;
    GainRamp gain;                 // the source volume
    bool finished = false;
    FilterState filters[2];
    std::uint64_t ackSeq = 0;
};

struct SourceFlags {
    static constexpr std::uint32_t Playing = 1, Paused = 2, Finished = 4;
};

// Written by the audio thread after each Render under a sequence lock; read by the main thread.
struct SourceSnapshot {  // shared
    std::atomic<std::uint32_t> version{0};
    std::atomic<std::uint64_t> ackSeq{0};
    std::atomic<std::int64_t> position{0};
    std::atomic<std::uint32_t> flags{0};
};

struct SourceView {
    std::uint64_t ackSeq;
    std::int64_t position;
    std::uint32_t flags;
};

struct VoiceState {  // audio
    bool active = false;
    const float* data = nullptr;
    std::int64_t frames = 0;
    const AudioClip* stream = nullptr;
    std::int64_t position = 0;
    std::int64_t startFrame = -1;
    bool loop = false;
    float volume = 1;
    float panLeft = 1, panRight = 1;
    std::uint64_t startSeq = 0;
};

struct VoiceMain {  // main
    std::uint64_t startSeq = 0;  // command that started the current playback
    ClipPtr clip;                // keeps the samples alive while the voice may play them
    float pan = 0;
};

struct Retired {
    std::uint64_t seq;
    ClipPtr clip;
};

struct MixerCore {
    MixerCore(int sampleRate, const MixerLimits& limits);

    // ---- main ----
    // Stamps and queues a command; returns its sequence number.
    std::uint64_t Push(Command command);
    // Frees `clip` once the audio thread has applied command `seq`.
    void Retire(std::uint64_t seq, ClipPtr clip);
    void FlushOverflow();
    void CollectRetired();
    int AcquireSourceSlot();
    void ReleaseSourceSlot(int slot);
    SourceView ReadSource(int slot) const;
    bool VoiceBusy(int voice) const;
    // Picks a voice in [first, first + count): a free one after `cursor`, else the oldest playing.
    int PickVoice(int first, int count, int& cursor) const;
    // Starts `clip` on `voice` (main thread); startFrame -1 = at the start of the next callback.
    std::uint64_t StartVoice(int voice, ClipPtr clip, std::int64_t startFrame,
                             std::int64_t position, float volume, float pan, bool loop);
    int ReserveVoices(int count);  // returns the first of `count` consecutive voices
    void ReleaseVoices(int first, int count);

    const int rate;
    const MixerLimits limits;

    std::uint64_t nextSeq = 0;        // main
    std::deque<Command> overflow;     // main: commands waiting for room in the ring
    std::deque<Retired> retired;      // main, in sequence order
    std::vector<int> freeSlots;       // main
    std::vector<VoiceMain> voiceMain; // main
    std::vector<bool> voiceReserved;  // main
    int oneShotCursor = 0;            // main
    float masterVolume = 1;           // main mirror

    SpscRing<Command> ring;

    std::vector<SourceState> sources;  // audio
    std::vector<VoiceState> voices;    // audio
    std::vector<float> scratch;        // audio, 2 × MaxBlockFrames
    GainRamp master;                   // audio
    Limiter limiter;                   // audio

    std::unique_ptr<SourceSnapshot[]> snapshots;           // shared
    std::unique_ptr<std::atomic<std::uint64_t>[]> voiceDone;  // shared: last finished start seq
    std::atomic<std::int64_t> framesRendered{0};           // shared
    std::atomic<std::uint64_t> processedSeq{0};            // shared
    std::atomic<int> activeVoices{0};                      // shared, for statistics
    std::atomic<std::int64_t> starvedFrames{0};            // shared: frames heard as silence
    std::atomic<bool> waitForStreams{false};               // shared: see Mixer::SetWaitForStreams

    // ---- audio ----
    void Apply(const Command& command);
    void RenderBlock(float* out, int frames, std::int64_t blockStart);
    void RenderSource(SourceState& source, float* out, int frames, std::int64_t blockStart);
    void RenderVoice(VoiceState& voice, float* out, int frames, std::int64_t blockStart);
    void FinishVoice(VoiceState& voice, int index);
    // Frames of `stream` from `position` (at most `wanted`) that may be read now, or, as a
    // negative count, frames up to the next chunk to play as silence because they are not
    // decoded yet. A complete clip (null stream) is all readable.
    std::int64_t Readable(const AudioClip* stream, std::int64_t position, std::int64_t wanted);
    void Publish();
};

// Frames for `seconds` at `rate`, rounded to the nearest frame.
std::int64_t SecondsToFrames(double seconds, int rate);

}  // namespace TOVAMI::Engine::Audio::Detail
