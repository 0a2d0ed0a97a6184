/*
 * Turns main-thread calls into numbered commands for one mixer slot and answers reads without
 * waiting for the audio thread. A setter pushes a command and, where play state or position
 * changes, records its sequence number beside a prediction; a getter returns the prediction until
 * the slot's snapshot acknowledges that number, then the snapshot itself. Play state and position
 * have separate numbers, because a pause changes only the first and a seek only the second. A
 * replaced clip is retired under the command's number, so its samples outlive the audio thread's
 * use of them.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "engine/audio/Mixer.h"
#include "engine/audio/MixerCore.h"

namespace TOVAMI::Engine::Audio {
namespace {

using Detail::Command;
using Detail::CommandType;

Command Make(CommandType type, int slot) {
    Command command;
    command.type = type;
    command.slot = slot;
    return command;
}

std::uint64_t Send(Detail::MixerCore& core, CommandType type, int slot) {
    return core.Push(Make(type, slot));
}

}  // namespace

AudioSource::AudioSource(Mixer& mixer) : mixer_(&mixer), slot_(mixer.Core().AcquireSourceSlot()) {
    // Slots are recycled, so the reset wipes the previous owner's state; its number also makes the
    // getters ignore that owner's last snapshot.
    stateSeq_ = positionSeq_ = Send(mixer_->Core(), CommandType::SourceReset, slot_);
    filters_[static_cast<int>(FilterKind::LowPass)] = FilterSettings{};
    filters_[static_cast<int>(FilterKind::HighPass)] = FilterSettings{};
}

AudioSource::~AudioSource() {
    Detail::MixerCore& core = mixer_->Core();
    // The release must be pushed before the slot goes back, so that the next owner's reset follows
    // it in the queue. The clip stays alive until the release has been applied.
    const std::uint64_t seq = Send(mixer_->Core(), CommandType::SourceRelease, slot_);
    core.Retire(seq, std::move(clip_));
    core.ReleaseSourceSlot(slot_);
}

void AudioSource::SetClip(ClipPtr clip) {
    // Checked before anything changes, so a refused clip leaves the source as it was.
    if (clip && clip->Frequency() != mixer_->SampleRate()) {
        throw std::invalid_argument("AudioSource: clip \"" + clip->Name() + "\" is at " +
                                    std::to_string(clip->Frequency()) + " Hz, the mixer at " +
                                    std::to_string(mixer_->SampleRate()) + " Hz");
    }
    Command command = Make(CommandType::SourceSetClip, slot_);
    command.data = clip ? clip->Data() : nullptr;
    command.frames = clip ? clip->Samples() : 0;
    // A null stream tells the mixer that all samples are decoded; otherwise it asks the clip how
    // far it may read.
    command.stream = clip && !clip->IsComplete() ? clip.get() : nullptr;
    const std::uint64_t seq = mixer_->Core().Push(command);
    // The old clip is parked under this number, because the audio thread may read it until the
    // command is applied.
    mixer_->Core().Retire(seq, std::move(clip_));
    clip_ = std::move(clip);
    predictedPlaying_ = predictedPaused_ = false;
    predictedPosition_ = 0;
    stateSeq_ = positionSeq_ = seq;
}

void AudioSource::Play() { PlayScheduled(-1.0); }

void AudioSource::PlayScheduled(double dspTime) {
    // Mirrors what the mixer does on SourcePlay: a playing source rewinds, a paused or stopped one
    // goes on from where it is. Read before the sequence numbers change, or the getters would
    // return old predictions.
    const std::int64_t position = IsPlaying() ? 0 : TimeSamples();
    Command command = Make(CommandType::SourcePlay, slot_);
    // -1 means no schedule; 2.5 s at 48000 Hz becomes frame 120000.
    command.frameA = dspTime < 0 ? -1 : Detail::SecondsToFrames(dspTime, mixer_->SampleRate());
    const std::uint64_t seq = mixer_->Core().Push(command);
    predictedPlaying_ = clip_ != nullptr;
    predictedPaused_ = false;
    predictedPosition_ = clip_ ? position : 0;
    stateSeq_ = positionSeq_ = seq;
}

void AudioSource::Pause() {
    // Predictions start from what is true now, so an unanswered command never leaves a stale one.
    const bool playing = IsPlaying();
    const bool paused = IsPaused();
    const std::int64_t position = TimeSamples();
    // Only stateSeq_ moves on, since a pause sets no position: TimeSamples follows the snapshot
    // once the last command that set the position is acknowledged.
    stateSeq_ = Send(mixer_->Core(), CommandType::SourcePause, slot_);
    predictedPlaying_ = false;
    predictedPaused_ = playing || paused;
    predictedPosition_ = position;
}

void AudioSource::UnPause() {
    const bool playing = IsPlaying();
    const bool paused = IsPaused();
    stateSeq_ = Send(mixer_->Core(), CommandType::SourceUnPause, slot_);
    // The mixer ignores a resume on a stopped source, so the prediction stays false for one.
    predictedPlaying_ = playing || paused;
    predictedPaused_ = false;
}

void AudioSource::Stop() {
    stateSeq_ = positionSeq_ = Send(mixer_->Core(), CommandType::SourceStop, slot_);
    predictedPlaying_ = predictedPaused_ = false;
    predictedPosition_ = 0;
}

bool AudioSource::IsPlaying() const {
    const Detail::SourceView view = mixer_->Core().ReadSource(slot_);
    if (view.ackSeq < stateSeq_) return predictedPlaying_;
    return (view.flags & Detail::SourceFlags::Playing) != 0;
}

bool AudioSource::IsPaused() const {
    const Detail::SourceView view = mixer_->Core().ReadSource(slot_);
    if (view.ackSeq < stateSeq_) return predictedPaused_;
    return (view.flags & Detail::SourceFlags::Paused) != 0;
}

bool AudioSource::HasFinished() const {
    const Detail::SourceView view = mixer_->Core().ReadSource(slot_);
    // An end reached before the latest state command must not count for the new run, hence false
    // until that command is acknowledged.
    if (view.ackSeq < stateSeq_) return false;
    return (view.flags & Detail::SourceFlags::Finished) != 0;
}

std::int64_t AudioSource::TimeSamples() const {
    const Detail::SourceView view = mixer_->Core().ReadSource(slot_);
    if (view.ackSeq < positionSeq_) return predictedPosition_;
    return view.position;
}

void AudioSource::SetTimeSamples(std::int64_t frames) {
    if (!clip_) return;
    // The clip's length itself is allowed: with 1000 frames, 1500 becomes 1000, and a source that
    // does not loop ends there as soon as it is rendered.
    const std::int64_t position = std::clamp<std::int64_t>(frames, 0, clip_->Samples());
    clip_->Prefetch(position);  // a clip still decoding goes on from here first
    Command command = Make(CommandType::SourceSeek, slot_);
    command.frameA = position;
    positionSeq_ = mixer_->Core().Push(command);
    predictedPosition_ = position;
}

float AudioSource::Time() const {
    return static_cast<float>(static_cast<double>(TimeSamples()) /
                              static_cast<double>(mixer_->SampleRate()));
}

void AudioSource::SetTime(float seconds) {
    SetTimeSamples(Detail::SecondsToFrames(static_cast<double>(seconds), mixer_->SampleRate()));
}

void AudioSource::SetVolume(float volume) {
    volume_ = std::clamp(volume, 0.0f, 1.0f);
    Command command = Make(CommandType::SourceVolume, slot_);
    command.valueA = volume_;
    // The number is not kept: Volume() answers from volume_, so no read has to wait for the mixer.
    mixer_->Core().Push(command);
}

void AudioSource::SetLoop(bool loop) {
    loop_ = loop;
    Command command = Make(CommandType::SourceLoop, slot_);
    command.flag = loop;
    mixer_->Core().Push(command);
}

void AudioSource::SetLoopRangeSamples(std::int64_t startFrame, std::int64_t endFrame) {
    Command command = Make(CommandType::SourceLoopRange, slot_);
    command.frameA = startFrame;
    command.frameB = endFrame;
    mixer_->Core().Push(command);
}

void AudioSource::SetLoopRange(double startSeconds, double endSeconds) {
    const int rate = mixer_->SampleRate();
    SetLoopRangeSamples(Detail::SecondsToFrames(startSeconds, rate),
                        Detail::SecondsToFrames(endSeconds, rate));
}

void AudioSource::SetFilter(FilterKind kind, const FilterSettings& settings, float glideSeconds) {
    filters_[static_cast<int>(kind)] = settings;
    Command command = Make(CommandType::SourceFilter, slot_);
    command.kind = static_cast<std::uint8_t>(kind);
    command.flag = settings.Enabled;
    command.valueA = settings.CutoffFrequency;
    command.valueB = settings.ResonanceQ;
    // A negative glide counts as 0, which the mixer raises to its own shortest glide when the
    // filter is already on.
    command.frameA = Detail::SecondsToFrames(std::max(0.0f, glideSeconds), mixer_->SampleRate());
    mixer_->Core().Push(command);
}

void AudioSource::SetFilterCutoff(FilterKind kind, float cutoffHz, float glideSeconds) {
    // Starts from the settings last asked for, not from where a running glide has got to, so the
    // other values carry over unchanged.
    FilterSettings settings = Filter(kind);
    settings.CutoffFrequency = cutoffHz;
    SetFilter(kind, settings, glideSeconds);
}

void AudioSource::SetFilterResonance(FilterKind kind, float q, float glideSeconds) {
    FilterSettings settings = Filter(kind);
    settings.ResonanceQ = q;
    SetFilter(kind, settings, glideSeconds);
}

void AudioSource::PlayOneShot(ClipPtr clip, float volumeScale) {
    Detail::MixerCore& core = mixer_->Core();
    if (!clip || core.limits.OneShotVoices == 0) return;
    // One-shots of all sources share the mixer's first OneShotVoices voices. The volume is worked
    // out once, here: Volume() 0.5 with a scale of 3 starts at 1.5, as only negative scales are
    // cut off.
    const int voice = core.PickVoice(0, core.limits.OneShotVoices, core.oneShotCursor);
    core.StartVoice(voice, std::move(clip), -1, 0, volume_ * std::max(0.0f, volumeScale), 0, false);
}

}  // namespace TOVAMI::Engine::Audio
