/*
 * Plays an excerpt of a clip over and over on an AudioSource, fading each pass in and out. Play
 * starts the UpdateLoop coroutine, which waits for a clip and then, frame by frame, compares the
 * time since prevStartTime with the pass length to either set the volume or begin the next pass.
 * Tweens change volumeFactor and the loop applies it to the source. LoopAudioPass adds its filter
 * glides and its own volume through LateMusicPreview, called at the end of each loop step.
 */
#include "profile/LoopAudio.h"

#include "profile/GlobalSettings.h"

namespace TOVAMI::Global::Components {

using Engine::Audio::FilterKind;

LoopAudio::LoopAudio(Engine::Audio::AudioSource& source, const Engine::Time& time, Engine::TweenManager& tweens)
    : source_(&source), time_(time), tweens_(tweens) {}

// The coroutine and the volume tweens call back through `this`, so both must end before the
// members go.
LoopAudio::~LoopAudio() {
    prevLoop.Cancel();
    tweens_.Kill(*this);
}

void LoopAudio::Awake() {
    source_->Stop();
    source_->SetLoop(true);
    if (playOnAwake) Play(true);
}

// With a 120 s clip and a range of 0 to 0, start is 60 - 16.75 = 43.25 and end is 43.25 + 18.5 =
// 61.75. A range of 40 to 42 is shorter than 3.5 s and becomes 40 to 58.5. Clips under 30 s ignore
// the range and play whole.
LoopPass LoopAudio::PassBounds(bool loopAllRange, Engine::Vector2 loopRange, float clipLength) {
    if (loopAllRange) return {0, clipLength - 0.1f};
    float start = loopRange.x;
    if (start <= 0) start = clipLength * 0.5f - 1.75f - 15.0f;
    if (clipLength < 30) return {0, clipLength};
    float end = loopRange.y;
    if (end - start < 3.5f) end = start + 3.5f + 15.0f;
    return {start, end};
}

// When the whole clip loops, loopRange.x applies to the first pass only; later passes begin at the
// 0 from PassBounds.
float LoopAudio::FirstPassStart(bool loopAllRange, Engine::Vector2 loopRange, float clipLength) {
    return loopAllRange ? loopRange.x : PassBounds(false, loopRange, clipLength).Start;
}

void LoopAudio::Play(bool usingGlobalVolume) {
    // Ending the earlier coroutine first keeps two loops from driving the same source.
    prevLoop.Cancel();
    if (usingGlobalVolume) volumeFactor *= GlobalSettings::CurrentSettings().MusicVolume;
    prevLoop = UpdateLoop();
    prevLoop.SetOwner(*this);
}

void LoopAudio::Stop() {
    prevLoop.Cancel();
    source_->Stop();
}

// The source is left as it is, so a playing clip goes on at its last volume, without further fades
// or jumps back.
void LoopAudio::StopLoopOnly() { prevLoop.Cancel(); }

void LoopAudio::PlayMusicPreview(float startTime) {
    // Restarts the pass clock: UpdateLoop measures elapsed time from here, so every seek to a pass
    // start must go through this method.
    prevStartTime = time_.GameTime();
    source_->Pause();
    source_->SetTime(startTime);
    source_->Play();
}

// The tween moves only volumeFactor, so the change reaches the source only while UpdateLoop is
// running.
Engine::Tween LoopAudio::DoVolumeFactor(float factor, float duration) {
    Engine::Tween tween = tweens_.To([this] { return volumeFactor; }, [this](float value) { volumeFactor = value; },
                                     factor, duration);
    tween.SetTarget(*this);
    return tween;
}

Engine::Task<> LoopAudio::UpdateLoop() {
    co_await Engine::WaitWhile([this] { return source_->Clip() == nullptr; });
    const float firstStart = FirstPassStart(loopAllRange, loopRange, source_->Clip()->Length());
    co_await Engine::WaitRealtime(250);
    PlayMusicPreview(firstStart);
    for (;;) {
        co_await Engine::EndOfFrame();
        // The clip may have been taken away; the bounds are read afresh every frame.
        const float length = source_->Clip() ? source_->Clip()->Length() : 0.0f;
        const LoopPass pass = PassBounds(loopAllRange, loopRange, length);
        const float elapsed = time_.GameTime() - prevStartTime;
        const float span = pass.End - pass.Start;
        if (elapsed <= span) {
            float volume = volumeFactor;
            // The curve is read from 0 towards 1 on the way in and from 1 back to 0 on the way
            // out. In a pass shorter than two FadeTimes the fade-in wins where both apply.
            if (elapsed < FadeTime) {
                volume = volumeFactor * volumeCurve.Evaluate(elapsed / FadeTime);
            } else if (elapsed > span - FadeTime) {
                volume = volumeFactor * volumeCurve.Evaluate((span - elapsed) / FadeTime);
            }
            source_->SetVolume(volume);
        } else {
            PlayMusicPreview(pass.Start);
        }
        LateMusicPreview();
    }
}

LoopAudioPass::LoopAudioPass(Engine::Audio::AudioSource& source, const Engine::Time& time,
                             Engine::TweenManager& tweens, FilterKind kind, float neutralFrequency)
    : LoopAudio(source, time, tweens), kind_(kind), neutralFrequency_(neutralFrequency) {}

void LoopAudioPass::Awake() {
    Source().SetFilter(kind_, {true, neutralFrequency_, NeutralResonance});
}

void LoopAudioPass::LateMusicPreview() {
    Engine::Audio::AudioSource& source = Source();
    source.SetVolume(source.Volume() * nowVolume);
    // passApplied remembers the side last glided to, so a change of passOn starts one set of
    // glides instead of a new set every frame.
    if (passOn && !passApplied) {
        passApplied = true;
        GlideTo(passFreq, passRes, passVolume);
    } else if (!passOn && passApplied) {
        passApplied = false;
        GlideTo(neutralFrequency_, NeutralResonance, 1);
    }
}

void LoopAudioPass::GlideTo(float frequency, float resonance, float volume) {
    // Glides still running would write the same values as the new ones. The new getters read the
    // current values, so a switch halfway carries on from there without a jump.
    freqGlide.Kill();
    resGlide.Kill();
    volumeGlide.Kill();
    Engine::Audio::AudioSource* source = &Source();
    const FilterKind kind = kind_;
    const auto curve = std::make_shared<const Engine::AnimationCurve>(passCurve);
    freqGlide = Tweens()
                    .To([source, kind] { return source->Filter(kind).CutoffFrequency; },
                        [source, kind](float value) { source->SetFilterCutoff(kind, value); }, frequency, passDuration)
                    .SetEase(curve)
                    .SetTarget(*this);
    resGlide = Tweens()
                   .To([source, kind] { return source->Filter(kind).ResonanceQ; },
                       [source, kind](float value) { source->SetFilterResonance(kind, value); }, resonance,
                       passDuration)
                   .SetEase(curve)
                   .SetTarget(*this);
    volumeGlide = Tweens()
                      .To([this] { return nowVolume; }, [this](float value) { nowVolume = value; }, volume,
                          passDuration)
                      .SetEase(curve)
                      .SetTarget(*this);
}

}  // namespace TOVAMI::Global::Components
