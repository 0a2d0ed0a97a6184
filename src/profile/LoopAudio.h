#pragma once
// Menu music: an endless loop of one excerpt of a song, faded in and out at both ends of every
// pass. The level selection loops each level's preview with it, the other menus their background
// music. The two filter variants glide a low- or high-pass filter in when switched on and back to
// neutral when switched off (the level selection muffles a locked level's preview this way).
//
// Runs on the main thread: an update loop (a task owned by the object) drives the source's volume
// at the end of every frame; glides are tweens. The source, the clock and the tween manager must
// outlive the object.

#include "engine/AnimationCurve.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Task.h"
#include "engine/Time.h"
#include "engine/Tween.h"
#include "engine/audio/AudioSource.h"

namespace TOVAMI::Global::Components {

// One pass of the loop, seconds on the clip.
struct LoopPass {
    float Start = 0;
    float End = 0;
    bool operator==(const LoopPass&) const = default;
};

class LoopAudio : public Engine::Object {
public:
    static constexpr float FadeTime = 1.75f;  // seconds of fade at each end of a pass

    // Authored fields.
    bool playOnAwake = false;
    bool loopAllRange = false;
    Engine::Vector2 loopRange{0, 0};  // start, end (seconds)
    Engine::AnimationCurve volumeCurve = Engine::AnimationCurve::Linear(0, 0, 1, 1);
    float volumeFactor = 1;  // 0 … 1

    LoopAudio(Engine::Audio::AudioSource& source, const Engine::Time& time, Engine::TweenManager& tweens);
    ~LoopAudio() override;

    // What the object does once created, after its authored fields are set: stops the source,
    // turns its looping on and, with playOnAwake, calls Play(true).
    virtual void Awake();

    Engine::Audio::AudioSource& Source() const { return *source_; }
    Engine::Audio::AudioSource& TargetSource() const { return *source_; }
    const Engine::Audio::ClipPtr& Clip() const { return source_->Clip(); }

    // Restarts the update loop; with `usingGlobalVolume`, first multiplies volumeFactor by the
    // settings' MusicVolume (every call multiplies again).
    void Play(bool usingGlobalVolume);
    // Stops the update loop and the source.
    void Stop();
    // Stops the update loop and leaves the source playing.
    void StopLoopOnly();
    void SetRange(float start, float end) { loopRange = {start, end}; }
    void SetClip(Engine::Audio::ClipPtr clip) { source_->SetClip(std::move(clip)); }
    // Starts a pass: remembers the game time, pauses the source, seeks to `startTime`, plays.
    void PlayMusicPreview(float startTime);
    // Glides volumeFactor to `factor` over `duration` seconds (0: set at the tweens' next update).
    Engine::Tween DoVolumeFactor(float factor, float duration);

    // The update loop is running (between Play and Stop/StopLoopOnly).
    bool IsLooping() const { return prevLoop.IsValid() && !prevLoop.IsDone(); }
    // Game time at which the current pass started.
    float PrevStartTime() const { return prevStartTime; }

    // The pass for a clip of `clipLength` seconds.
    static LoopPass PassBounds(bool loopAllRange, Engine::Vector2 loopRange, float clipLength);
    // Where the first pass starts: the pass start, except that with loopAllRange it is the
    // range's start as it stands.
    static float FirstPassStart(bool loopAllRange, Engine::Vector2 loopRange, float clipLength);

protected:
    // Called at the end of every frame of the update loop, after the volume is set.
    virtual void LateMusicPreview() {}

    Engine::TweenManager& Tweens() const { return tweens_; }

private:
    Engine::Task<> UpdateLoop();

    Engine::Audio::AudioSource* source_;
    const Engine::Time& time_;
    Engine::TweenManager& tweens_;
    Engine::Task<> prevLoop;
    float prevStartTime = 0;
};

// The shared body of the two filter variants.
class LoopAudioPass : public LoopAudio {
public:
    // Authored fields.
    float passFreq = 1000;      // cutoff when on, Hz
    float passRes = 1;          // resonance Q when on
    float passVolume = 1;       // volume multiplier when on
    float passDuration = 0.5f;  // seconds of each glide
    Engine::AnimationCurve passCurve = Engine::AnimationCurve::Linear(0, 0, 1, 1);
    // The volume multiplier reached by the glides.
    float nowVolume = 1;

    // Only takes the source and its filter (switched on at the neutral setting); it neither stops
    // the source nor plays on awake.
    void Awake() override;

    // The neutral setting glided back to when switched off.
    float NeutralFrequency() const { return neutralFrequency_; }
    static constexpr float NeutralResonance = 1;

protected:
    LoopAudioPass(Engine::Audio::AudioSource& source, const Engine::Time& time, Engine::TweenManager& tweens,
                  Engine::Audio::FilterKind kind, float neutralFrequency);
    void LateMusicPreview() override;

    bool passOn = false;       // the requested state
    bool passApplied = false;  // the last applied state

private:
    // Cancels the three running glides and starts new ones from the values reached.
    void GlideTo(float frequency, float resonance, float volume);

    Engine::Audio::FilterKind kind_;
    float neutralFrequency_;
    Engine::Tween freqGlide, resGlide, volumeGlide;
};

class LoopAudioLowPass final : public LoopAudioPass {
public:
    static constexpr float Neutral = 22000;  // Hz
    LoopAudioLowPass(Engine::Audio::AudioSource& source, const Engine::Time& time, Engine::TweenManager& tweens)
        : LoopAudioPass(source, time, tweens, Engine::Audio::FilterKind::LowPass, Neutral) {}
    bool LowPassOn() const { return passOn; }
    void SetLowPassOn(bool on) { passOn = on; }
};

class LoopAudioHighPass final : public LoopAudioPass {
public:
    static constexpr float Neutral = 10;  // Hz
    LoopAudioHighPass(Engine::Audio::AudioSource& source, const Engine::Time& time, Engine::TweenManager& tweens)
        : LoopAudioPass(source, time, tweens, Engine::Audio::FilterKind::HighPass, Neutral) {}
    bool HighPassOn() const { return passOn; }
    void SetHighPassOn(bool on) { passOn = on; }
};

}  // namespace TOVAMI::Global::Components
