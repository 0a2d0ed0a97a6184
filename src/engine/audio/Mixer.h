#pragma once
// The software mixer. The audio device calls Render from its audio thread; everything else is
// called from the main thread, usually through AudioSource and HitSoundPlayer, and reaches the
// audio thread through a lock-free command ring. Render never allocates, locks or waits: all its
// memory is sized by MixerLimits when the mixer is built.
//
// The DSP clock is the number of frames rendered so far; DspTime() is that count in seconds.
//
// The master bus ends in a limiter: the sum of music and every hit sound never clips, and what
// stays below −1 dBFS passes unchanged.

#include <cstdint>
#include <memory>

namespace TOVAMI::Engine::Audio {

namespace Detail {
struct MixerCore;
}

struct MixerLimits {
    int MaxSources = 64;        // AudioSource objects alive at once
    int MaxVoices = 128;        // one-shot voices: hit sounds and AudioSource::PlayOneShot
    int OneShotVoices = 16;     // of MaxVoices, kept for PlayOneShot
    int CommandCapacity = 4096; // commands the ring holds between two callbacks
    int MaxBlockFrames = 4096;  // longer renders are mixed in blocks of this size
    bool MasterLimiter = true;  // the master bus's limiter (tests that trace exact samples turn it off)
};

class Mixer {
public:
    // `sampleRate` in Hz; every clip played must be decoded at this rate.
    explicit Mixer(int sampleRate, const MixerLimits& limits = {});
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    int SampleRate() const;

    // ---- Audio thread ----
    // Applies pending commands, then writes `frames` interleaved stereo float frames to `out` and
    // advances the DSP clock by `frames`.
    void Render(float* out, int frames) noexcept;

    // ---- Any thread ----
    // Frames rendered since the mixer was built (the DSP clock in frames).
    std::int64_t FramesRendered() const noexcept;
    // The DSP clock in seconds: FramesRendered() / SampleRate().
    double DspTime() const noexcept;
    // Hit-sound and one-shot voices playing after the last Render.
    int ActiveVoiceCount() const noexcept;
    // Frames that had to be played as silence because a streamed clip was not decoded that far.
    std::int64_t StarvedFrames() const noexcept;
    // Render waits for streamed clips to be decoded instead of playing silence: only for a mixer
    // rendered on the main thread (the headless device), which must hear the same on any machine.
    void SetWaitForStreams(bool wait) noexcept;

    // ---- Main thread ----
    // Overall gain applied after all sources, 0 … 1 (ramped over a few milliseconds).
    void SetMasterVolume(float volume);
    float MasterVolume() const;
    // Once per frame: hands queued commands to the audio thread and frees clips it no longer uses.
    void Update();
    // Clips waiting for the audio thread to let go of them (diagnostics, tests).
    int RetiredClipCount() const;

private:
    friend class AudioSource;
    friend class HitSoundPlayer;
    Detail::MixerCore& Core() { return *core_; }
    const Detail::MixerCore& Core() const { return *core_; }

    std::unique_ptr<Detail::MixerCore> core_;
};

}  // namespace TOVAMI::Engine::Audio
