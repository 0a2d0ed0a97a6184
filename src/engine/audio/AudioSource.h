#pragma once
// A player of one clip on the mixer, driven from the main thread: play (now or at a DSP time),
// pause, resume, stop, seek, volume, looping of the whole clip or of a range, a low-pass and a
// high-pass filter, and one-shots. Calls take effect at the start of the next audio callback;
// reads answer with what was last asked for until the audio thread has caught up, then with what
// it reports, so a Play() is seen as playing at once.
//
// The mixer must outlive its sources.

#include <cstdint>

#include "engine/audio/AudioClip.h"
#include "engine/audio/Biquad.h"

namespace TOVAMI::Engine::Audio {

class Mixer;

struct FilterSettings {
    bool Enabled = false;
    float CutoffFrequency = 5000;  // Hz
    float ResonanceQ = 1;
};

class AudioSource {
public:
    explicit AudioSource(Mixer& mixer);
    ~AudioSource();
    AudioSource(const AudioSource&) = delete;
    AudioSource& operator=(const AudioSource&) = delete;

    Mixer& GetMixer() const { return *mixer_; }

    // Replaces the clip; stops the source and rewinds it. Throws std::invalid_argument for a clip
    // at another rate than the mixer's.
    void SetClip(ClipPtr clip);
    const ClipPtr& Clip() const { return clip_; }

    // Starts playing from the current position (from the start when it was already playing).
    void Play();
    // As Play, but the first sample sounds exactly at DSP time `dspTime` (seconds on the mixer's
    // clock; a time already past starts at once). Playing while it waits.
    void PlayScheduled(double dspTime);
    // Holds the position; UnPause continues from the very next sample.
    void Pause();
    void UnPause();
    // Stops and rewinds to the start.
    void Stop();

    // Playing or waiting for a scheduled start.
    bool IsPlaying() const;
    bool IsPaused() const;
    // The clip played through to its end (not looping) since the last Play.
    bool HasFinished() const;

    // Position in seconds (float32) and in sample frames.
    float Time() const;
    void SetTime(float seconds);
    std::int64_t TimeSamples() const;
    void SetTimeSamples(std::int64_t frames);

    // 0 … 1; changes glide over a few milliseconds.
    float Volume() const { return volume_; }
    void SetVolume(float volume);

    bool Loop() const { return loop_; }
    void SetLoop(bool loop);
    // With Loop on, wrap from `endFrame` back to `startFrame` (clamped to the clip); an empty
    // range (end <= start) loops the whole clip.
    void SetLoopRangeSamples(std::int64_t startFrame, std::int64_t endFrame);
    void SetLoopRange(double startSeconds, double endSeconds);
    void ClearLoopRange() { SetLoopRangeSamples(0, 0); }

    // Filter settings; a change of cutoff or Q on an enabled filter glides over `glideSeconds`
    // (at least a few milliseconds). Enabling starts from a clean state at the given values.
    void SetFilter(FilterKind kind, const FilterSettings& settings, float glideSeconds = 0);
    const FilterSettings& Filter(FilterKind kind) const { return filters_[static_cast<int>(kind)]; }
    void SetFilterCutoff(FilterKind kind, float cutoffHz, float glideSeconds = 0);
    void SetFilterResonance(FilterKind kind, float q, float glideSeconds = 0);

    // Plays `clip` once over whatever the source plays, at Volume() × volumeScale; unaffected by
    // the source's later changes, its filters, Stop and Pause.
    void PlayOneShot(ClipPtr clip, float volumeScale = 1);

private:
    Mixer* mixer_;
    int slot_;
    ClipPtr clip_;
    float volume_ = 1;
    bool loop_ = false;
    FilterSettings filters_[2];
    // What the main thread last asked for, used until the audio thread has applied it.
    bool predictedPlaying_ = false;
    bool predictedPaused_ = false;
    std::int64_t predictedPosition_ = 0;
    std::uint64_t stateSeq_ = 0;     // last command that changed the play state
    std::uint64_t positionSeq_ = 0;  // last command that set the position
};

}  // namespace TOVAMI::Engine::Audio
