/*
 * Mixes sources and voices into a stereo stream on the audio thread while the main thread steers
 * it through a command queue. Render drains the queue with Apply, mixes in blocks, publishes a
 * snapshot of the sources and advances the clock. Results come back through atomics: snapshots for
 * sources, voiceDone for voices, and processedSeq, which tells the main thread which clips it may
 * let go. Rising sequence numbers tie this together, so commands have to be applied in the order
 * they were pushed. Update has to run regularly to move on commands that found the ring full and
 * to free clips.
 */
#include "engine/audio/Mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "engine/audio/MixerCore.h"

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace TOVAMI::Engine::Audio {
namespace Detail {
namespace {

// Filter tails and fades decay into denormals, which are slow on x86: flush them to zero while
// mixing and restore the caller's mode afterwards.
class DenormalGuard {
public:
#if defined(__x86_64__) || defined(__i386__)
    // The mode belongs to the calling thread, so other threads keep their own handling of
    // denormals.
    DenormalGuard() : saved_(_mm_getcsr()) { _mm_setcsr(saved_ | 0x8040u); }  // FTZ | DAZ
    ~DenormalGuard() { _mm_setcsr(saved_); }

private:
    unsigned int saved_;
#endif
};

// Zero one-shot voices is a valid choice that turns PlayOneShot off; they are part of the voice
// pool and so cannot outnumber it.
MixerLimits Validated(const MixerLimits& limits) {
    if (limits.MaxSources <= 0 || limits.MaxVoices <= 0 || limits.CommandCapacity <= 0 ||
        limits.MaxBlockFrames <= 0 || limits.OneShotVoices < 0 ||
        limits.OneShotVoices > limits.MaxVoices) {
        throw std::invalid_argument("Mixer: invalid limits");
    }
    return limits;
}

// Balance law: the centre leaves both sides untouched, a full pan silences the far side.
float PanLeft(float pan) { return std::min(1.0f, 1.0f - pan); }
// A pan of 0.25 gives 0.75 on the left and 1 on the right.
float PanRight(float pan) { return std::min(1.0f, 1.0f + pan); }

}  // namespace

// Rounds to the nearest frame rather than down, so a product such as 479.9999 still lands on 480.
std::int64_t SecondsToFrames(double seconds, int rate) {
    return std::llround(seconds * static_cast<double>(rate));
}

// release is the share of the remaining distance closed per frame, chosen so that after
// ReleaseSeconds about 37 % of it is left. The floor of 1 avoids a division by zero, as MixerCore
// refuses a bad rate only in its constructor body, after its members are built.
Limiter::Limiter(int rate)
    : release(static_cast<float>(1.0 - std::exp(-1.0 / (ReleaseSeconds * static_cast<double>(std::max(rate, 1)))))) {}

float Limiter::Curve(float peak) {
    // Unit slope at the knee, so the curve joins the straight line without a kink.
    constexpr float room = 1.0f - Knee;
    // Approaches 1 however high the peak: one room above the knee gives Knee + 0.76 × room.
    return Knee + room * std::tanh((peak - Knee) / room);
}

// Both channels share one gain, taken from the louder of them, so limiting does not shift the
// stereo image. The gain drops within the frame that needs it and recovers gradually; as it rises
// towards the target from below, a frame does not come out louder than its curve allows.
void Limiter::Process(float* stereo, int frames) {
    for (int i = 0; i < frames; ++i) {
        float& left = stereo[2 * i];
        float& right = stereo[2 * i + 1];
        const float peak = std::max(std::abs(left), std::abs(right));
        // At rest, quiet frames pass through bit for bit.
        if (gain == 1.0f && peak <= Knee) continue;
        const float target = peak > Knee ? Curve(peak) / peak : 1.0f;
        if (target < gain) {
            gain = target;
        } else {
            gain += (target - gain) * release;
            // The approach slows down as it nears 1, so it is finished by hand; the shortcut above
            // needs exactly 1.
            if (gain > 0.99999f && target == 1.0f) gain = 1.0f;
        }
        left *= gain;
        right *= gain;
    }
}

MixerCore::MixerCore(int sampleRate, const MixerLimits& limitsIn)
    : rate(sampleRate),
      limits(Validated(limitsIn)),
      ring(static_cast<std::size_t>(limitsIn.CommandCapacity)),
      sources(static_cast<std::size_t>(limitsIn.MaxSources)),
      voices(static_cast<std::size_t>(limitsIn.MaxVoices)),
      scratch(static_cast<std::size_t>(limitsIn.MaxBlockFrames) * 2),
      limiter(sampleRate),
      snapshots(new SourceSnapshot[static_cast<std::size_t>(limitsIn.MaxSources)]),
      voiceDone(new std::atomic<std::uint64_t>[static_cast<std::size_t>(limitsIn.MaxVoices)]) {
    if (sampleRate <= 0) throw std::invalid_argument("Mixer: sample rate must be positive");
    // Filled from the top because slots are taken from the back: slot 0 goes out first.
    for (int slot = limits.MaxSources - 1; slot >= 0; --slot) freeSlots.push_back(slot);
    voiceMain.resize(static_cast<std::size_t>(limits.MaxVoices));
    for (int v = 0; v < limits.MaxVoices; ++v) voiceDone[v].store(0, std::memory_order_relaxed);
    voiceReserved.assign(static_cast<std::size_t>(limits.MaxVoices), false);
    // The one-shot voices sit at the bottom of the pool, where PlayOneShot looks for them; marking
    // them keeps ReserveVoices from handing them out.
    for (int v = 0; v < limits.OneShotVoices; ++v) voiceReserved[static_cast<std::size_t>(v)] = true;
}

// ---- main thread ----

std::uint64_t MixerCore::Push(Command command) {
    command.seq = ++nextSeq;
    // Older commands go first. With 7 and 8 waiting and one free place in the ring, 7 moves in and
    // the new 9 lines up behind 8.
    FlushOverflow();
    // Nothing is ever dropped: a full ring (device stopped, callback stalled) queues aside, in order.
    if (!overflow.empty() || !ring.TryPush(command)) overflow.push_back(command);
    return command.seq;
}

// Keeps a clip alive until the audio thread has applied command `seq`. Callers retire right after
// their push, which keeps the list in rising order, as CollectRetired expects when it stops at the
// first entry that is too new.
void MixerCore::Retire(std::uint64_t seq, ClipPtr clip) {
    if (clip) retired.push_back({seq, std::move(clip)});
}

void MixerCore::FlushOverflow() {
    while (!overflow.empty() && ring.TryPush(overflow.front())) overflow.pop_front();
}

void MixerCore::CollectRetired() {
    // Pairs with the release store in Render. With 12 processed and 10, 12 and 15 retired, the
    // first two go and 15 stays.
    const std::uint64_t processed = processedSeq.load(std::memory_order_acquire);
    while (!retired.empty() && retired.front().seq <= processed) retired.pop_front();
    for (std::size_t v = 0; v < voiceMain.size(); ++v) {
        // A voice that ran to its end has no later command to retire its clip under, so the clip
        // is dropped here once the voice reports itself done.
        if (voiceMain[v].clip && !VoiceBusy(static_cast<int>(v))) voiceMain[v].clip.reset();
    }
}

int MixerCore::AcquireSourceSlot() {
    if (freeSlots.empty()) throw std::runtime_error("Mixer: too many audio sources");
    const int slot = freeSlots.back();
    freeSlots.pop_back();
    return slot;
}

void MixerCore::ReleaseSourceSlot(int slot) {
    // Reusing the slot at once is safe: the ring is ordered, so the release is applied before any
    // command of the next owner.
    freeSlots.push_back(slot);
}

// Reads one consistent snapshot without a lock. Publish makes the version odd while it writes and
// even afterwards, so the copy counts only if the version was even and is still the same: seeing 6
// before and 8 after means another round. The reader may spin, the audio thread does not wait for
// it.
SourceView MixerCore::ReadSource(int slot) const {
    const SourceSnapshot& snapshot = snapshots[static_cast<std::size_t>(slot)];
    SourceView view{};
    for (;;) {
        const std::uint32_t before = snapshot.version.load(std::memory_order_acquire);
        if ((before & 1u) != 0) continue;  // being written
        // Acquire loads keep the second version read after them (no fences: TSan checks these).
        view.ackSeq = snapshot.ackSeq.load(std::memory_order_acquire);
        view.position = snapshot.position.load(std::memory_order_acquire);
        view.flags = snapshot.flags.load(std::memory_order_acquire);
        if (snapshot.version.load(std::memory_order_relaxed) == before) return view;
    }
}

// A voice is busy from the moment it is queued, not from when it sounds. Started as command 40
// with 35 last reported done, it is busy; once FinishVoice stores 40 it is free. If it was
// restarted as 50 meanwhile, a report of 40 leaves it busy.
bool MixerCore::VoiceBusy(int voice) const {
    return voiceDone[voice].load(std::memory_order_acquire) <
           voiceMain[static_cast<std::size_t>(voice)].startSeq;
}

// Searches round the pool from `cursor`, which counts from `first`, so voices are used in turn.
// With first 8, count 4 and cursor 3, a busy voice 11 and a free voice 8, it returns 8 and leaves
// the cursor at 1. `count` must be at least 1.
int MixerCore::PickVoice(int first, int count, int& cursor) const {
    for (int i = 0; i < count; ++i) {
        const int index = (cursor + i) % count;
        if (!VoiceBusy(first + index)) {
            cursor = (index + 1) % count;
            return first + index;
        }
    }
    // All busy: take over the one started longest ago.
    int oldest = first;
    for (int v = first + 1; v < first + count; ++v) {
        if (voiceMain[static_cast<std::size_t>(v)].startSeq <
            voiceMain[static_cast<std::size_t>(oldest)].startSeq) {
            oldest = v;
        }
    }
    // A takeover leaves the cursor where it was.
    return oldest;
}

std::uint64_t MixerCore::StartVoice(int voice, ClipPtr clip, std::int64_t startFrame,
                                    std::int64_t position, float volume, float pan, bool loop) {
    Command command;
    command.type = CommandType::VoiceStart;
    command.slot = voice;
    // The command carries bare pointers; the reference that keeps them valid is stored in
    // voiceMain below and leaves it only through Retire or once the voice is done.
    command.data = clip ? clip->Data() : nullptr;
    command.frames = clip ? clip->Samples() : 0;
    command.stream = clip && !clip->IsComplete() ? clip.get() : nullptr;
    command.frameA = startFrame;
    command.frameB = position;
    command.valueA = volume;
    command.valueB = pan;
    command.flag = loop;
    const std::uint64_t seq = Push(command);
    VoiceMain& state = voiceMain[static_cast<std::size_t>(voice)];
    // Whatever the voice played before ends when this command is applied.
    Retire(seq, std::move(state.clip));
    // VoiceBusy compares this number with what the audio thread reports, and PickVoice uses it as
    // the voice's age.
    state.startSeq = seq;
    state.clip = std::move(clip);
    state.pan = pan;
    return seq;
}

// Takes the first unbroken run of free voices, because range commands address a pool as a first
// voice and a count. With 0 to 3 taken and a count of 3, the run is complete at voice 6 and the
// result is 4.
int MixerCore::ReserveVoices(int count) {
    if (count > 0) {
        int run = 0;
        for (int v = 0; v < limits.MaxVoices; ++v) {
            run = voiceReserved[static_cast<std::size_t>(v)] ? 0 : run + 1;
            if (run == count) {
                const int first = v - count + 1;
                for (int i = first; i <= v; ++i) voiceReserved[static_cast<std::size_t>(i)] = true;
                return first;
            }
        }
    }
    // A count of zero or less ends up here too.
    throw std::runtime_error("Mixer: not enough free voices to reserve");
}

// The voices may still be sounding at this point. The owner must have queued its stop already; the
// queue's order then puts that ahead of the next owner's commands.
void MixerCore::ReleaseVoices(int first, int count) {
    for (int v = first; v < first + count; ++v) voiceReserved[static_cast<std::size_t>(v)] = false;
}

// ---- audio thread ----

void MixerCore::Apply(const Command& c) {
    // Runs on the audio thread before any frame of the buffer is mixed. The source commands share
    // one outer case so that the acknowledgement is recorded in a single place.
    switch (c.type) {
    case CommandType::SourceReset:
    case CommandType::SourceRelease:
    case CommandType::SourceSetClip:
    case CommandType::SourcePlay:
    case CommandType::SourcePause:
    case CommandType::SourceUnPause:
    case CommandType::SourceStop:
    case CommandType::SourceSeek:
    case CommandType::SourceVolume:
    case CommandType::SourceLoop:
    case CommandType::SourceLoopRange:
    case CommandType::SourceFilter: {
        SourceState& s = sources[static_cast<std::size_t>(c.slot)];
        s.ackSeq = c.seq;
        switch (c.type) {
        case CommandType::SourceReset:
            s = SourceState{};
            s.inUse = true;
            // The assignment above wiped the number set before the switch, and the main thread
            // waits for it.
            s.ackSeq = c.seq;
            break;
        case CommandType::SourceRelease:
            s = SourceState{};
            s.ackSeq = c.seq;
            break;
        case CommandType::SourceSetClip:
            s.data = c.data;
            s.frames = c.frames;
            s.stream = c.stream;
            // Loop settings, volume and filters survive a change of clip.
            s.state = PlayState::Stopped;
            s.position = 0;
            s.startFrame = -1;
            s.finished = false;
            break;
        case CommandType::SourcePlay:
            // Only a playing source rewinds; after a pause or a seek, Play goes on from the stored
            // position.
            if (s.state == PlayState::Playing) s.position = 0;
            s.state = PlayState::Playing;
            s.startFrame = c.frameA;
            s.finished = false;
            s.gain.Set(s.gain.target);  // a fresh start needs no fade from the old level
            break;
        case CommandType::SourcePause:
            // A stopped source stays stopped. startFrame is kept, so one paused while waiting for
            // a scheduled start still waits for it after UnPause.
            if (s.state == PlayState::Playing) s.state = PlayState::Paused;
            break;
        case CommandType::SourceUnPause:
            if (s.state == PlayState::Paused) s.state = PlayState::Playing;
            break;
        case CommandType::SourceStop:
            s.state = PlayState::Stopped;
            s.position = 0;
            s.startFrame = -1;
            s.finished = false;
            break;
        case CommandType::SourceSeek:
            s.position = std::clamp<std::int64_t>(c.frameA, 0, s.frames);
            break;
        case CommandType::SourceVolume:
            s.gain.MoveTo(c.valueA);
            break;
        case CommandType::SourceLoop:
            s.loop = c.flag;
            break;
        case CommandType::SourceLoopRange:
            // The end is stored as given and fitted to the clip in RenderSource, so a range may be
            // set before the clip is.
            s.loopStart = std::max<std::int64_t>(0, c.frameA);
            s.loopEnd = c.frameB;
            break;
        case CommandType::SourceFilter: {
            const auto kind = static_cast<FilterKind>(c.kind);
            FilterState& f = s.filters[c.kind];
            const double cutoff = Biquad::ClampCutoff(c.valueA, rate);
            const double q = Biquad::ClampQ(c.valueB);
            // While the filter is off, new values simply replace the old ones, as there is nothing
            // to hear gliding.
            if (!c.flag) {
                f.enabled = false;
                f.cutoff = f.targetCutoff = cutoff;
                f.q = f.targetQ = q;
                f.glideLeft = 0;
            } else if (!f.enabled) {
                f.enabled = true;
                f.cutoff = f.targetCutoff = cutoff;
                f.q = f.targetQ = q;
                f.glideLeft = 0;
                // The state left from the last time it was on belongs to other audio and would
                // leak into the new start.
                f.biquad.Reset();
                f.biquad.Design(kind, rate, cutoff, q);
            } else if (cutoff != f.cutoff || q != f.q) {
                // f.cutoff and f.q follow a running glide, so a new target is approached from
                // where the filter is now, without a jump. RenderSource redesigns the coefficients
                // on the way.
                f.targetCutoff = cutoff;
                f.targetQ = q;
                f.glideLeft = std::max(c.frameA, SmoothingFrames);
            }
            break;
        }
        default:
            break;
        }
        break;
    }
    case CommandType::VoiceStart: {
        VoiceState& v = voices[static_cast<std::size_t>(c.slot)];
        v.active = true;
        v.data = c.data;
        v.frames = c.frames;
        v.stream = c.stream;
        v.position = std::clamp<std::int64_t>(c.frameB, 0, c.frames);
        v.startFrame = c.frameA;
        v.loop = c.flag;
        v.volume = c.valueA;
        v.panLeft = PanLeft(c.valueB);
        v.panRight = PanRight(c.valueB);
        v.startSeq = c.seq;
        // A voice with nothing to play is reported done at once; otherwise the main thread would
        // count it as busy.
        if (v.data == nullptr || v.frames <= 0) FinishVoice(v, c.slot);
        break;
    }
    case CommandType::VoiceStop: {
        VoiceState& v = voices[static_cast<std::size_t>(c.slot)];
        if (v.active) FinishVoice(v, c.slot);
        break;
    }
    case CommandType::VoiceVolume:
        voices[static_cast<std::size_t>(c.slot)].volume = c.valueA;
        break;
    case CommandType::VoiceRangeVolume:
        for (std::int64_t i = 0; i < c.frameA; ++i) {
            voices[static_cast<std::size_t>(c.slot + i)].volume = c.valueA;
        }
        break;
    case CommandType::VoiceRangeStop:
        for (std::int64_t i = 0; i < c.frameA; ++i) {
            VoiceState& v = voices[static_cast<std::size_t>(c.slot + i)];
            if (v.active) FinishVoice(v, static_cast<int>(c.slot + i));
        }
        break;
    case CommandType::MasterVolume:
        master.MoveTo(c.valueA);
        break;
    }
}

// The pointers are cleared before the release store: once the main thread sees the voice as done,
// it may free the clip. Storing the start number rather than a flag means a late report cannot
// free a voice that was started again since.
void MixerCore::FinishVoice(VoiceState& voice, int index) {
    voice.active = false;
    voice.data = nullptr;
    voice.frames = 0;
    voice.stream = nullptr;
    voiceDone[index].store(voice.startSeq, std::memory_order_release);
}

// Renders one playing source in four steps: find the first frame to sound, collect samples in
// scratch with loops and gaps resolved, run the filters and the gain over them, add the result to
// `out`. Working in scratch keeps the filters off what other sources have already mixed in.
// `frames` must not exceed MaxBlockFrames, the size scratch was made for.
void MixerCore::RenderSource(SourceState& s, float* out, int frames, std::int64_t blockStart) {
    int offset = 0;
    if (s.startFrame >= 0) {
        if (s.startFrame >= blockStart + frames) return;  // scheduled for a later block
        // A start at frame 1100 in a block of 256 that begins at 1000 gives an offset of 100,
        // leaving 156 frames to fill. A start already past keeps offset 0.
        if (s.startFrame > blockStart) offset = static_cast<int>(s.startFrame - blockStart);
        // Cleared so that the following blocks play from their first frame.
        s.startFrame = -1;
    }
    // Without samples the source stops, but does not count as finished.
    if (s.data == nullptr || s.frames <= 0) {
        s.state = PlayState::Stopped;
        s.position = 0;
        return;
    }
    // The loop range, or the whole clip when the range is empty or outside the clip.
    std::int64_t rangeStart = 0;
    std::int64_t rangeEnd = s.frames;
    // For a clip of 1000 frames a range of 200 to 5000 becomes 200 to 1000. The range stays at
    // least one frame long, so the wrap below always makes progress.
    if (s.loopEnd > s.loopStart && s.loopStart < s.frames) {
        rangeStart = s.loopStart;
        rangeEnd = std::min(s.loopEnd, s.frames);
    }

    float* buffer = scratch.data();
    const int count = frames - offset;
    int filled = 0;
    while (filled < count) {
        // Inside (or exactly at the end of) the range a looping source wraps at the range end;
        // a source seeked beyond it plays on to the clip's end first.
        const std::int64_t segmentEnd = (s.loop && s.position <= rangeEnd) ? rangeEnd : s.frames;
        if (s.position >= segmentEnd) {
            if (s.loop) {
                s.position = rangeStart;
                continue;
            }
            // Back at 0, so the next Play starts over. Leaving the loop rather than the function
            // lets the frames collected before the end still be heard.
            s.state = PlayState::Stopped;
            s.position = 0;
            s.finished = true;
            break;
        }
        const std::int64_t want = std::min<std::int64_t>(count - filled, segmentEnd - s.position);
        // The sign carries the answer: 300 means 300 frames can be copied, -300 that 300 frames
        // are missing. It is not 0 here, since at least one frame is wanted, so the loop moves on.
        const std::int64_t readable = Readable(s.stream, s.position, want);
        const int take = static_cast<int>(std::abs(readable));
        if (readable > 0) {
            std::memcpy(buffer + 2 * filled, s.data + 2 * s.position,
                        static_cast<std::size_t>(take) * 2 * sizeof(float));
        } else {
            // Not decoded yet: silence, and the play position moves on so the music stays in time.
            std::fill(buffer + 2 * filled, buffer + 2 * (filled + take), 0.0f);
        }
        filled += take;
        s.position += take;
    }
    // Happens when the clip's last frame exactly filled the previous block: the end is noticed
    // only now, with nothing left to mix.
    if (filled == 0) return;

    // The index is the FilterKind, so the low-pass runs first and feeds the high-pass.
    for (int k = 0; k < 2; ++k) {
        FilterState& f = s.filters[k];
        if (!f.enabled) continue;
        // With no glide the coefficients are already right and the whole run goes through in one
        // call.
        if (f.glideLeft <= 0) {
            f.biquad.Process(buffer, filled);
            continue;
        }
        for (int i = 0; i < filled; i += FilterBlockFrames) {
            const int n = std::min(FilterBlockFrames, filled - i);
            if (f.glideLeft > 0) {
                const std::int64_t step = std::min<std::int64_t>(n, f.glideLeft);
                // The share is of what is left, which adds up to an even glide. From 1000 to 4000
                // Hz with 128 frames left and steps of 32, the first share is 1/4 and gives 1414
                // Hz, the next is 1/3 and gives 2000 Hz.
                const double fraction = static_cast<double>(step) / static_cast<double>(f.glideLeft);
                // Cutoff glides in equal ratios (what the ear hears as even), Q linearly.
                f.cutoff *= std::pow(f.targetCutoff / f.cutoff, fraction);
                f.q += (f.targetQ - f.q) * fraction;
                f.glideLeft -= step;
                if (f.glideLeft == 0) {
                    // Removes rounding left by std::pow; Apply compares for equality and would
                    // otherwise start a new glide when the same value is sent again.
                    f.cutoff = f.targetCutoff;
                    f.q = f.targetQ;
                }
                f.biquad.Design(static_cast<FilterKind>(k), rate, f.cutoff, f.q);
            }
            f.biquad.Process(buffer + 2 * i, n);
        }
    }

    s.gain.Apply(buffer, filled);
    float* destination = out + 2 * offset;
    for (int i = 0; i < 2 * filled; ++i) destination[i] += buffer[i];
}

// The lighter counterpart of RenderSource: no filters, no gain smoothing and no loop range, so it
// adds straight into `out` without scratch. A looping voice wraps to the clip's first frame, even
// if it was started at an offset.
void MixerCore::RenderVoice(VoiceState& v, float* out, int frames, std::int64_t blockStart) {
    int offset = 0;
    if (v.startFrame >= 0) {
        if (v.startFrame >= blockStart + frames) return;
        if (v.startFrame > blockStart) offset = static_cast<int>(v.startFrame - blockStart);
        v.startFrame = -1;
    }
    // Read once per block, so a volume command sent meanwhile is heard from the next buffer on.
    const float left = v.volume * v.panLeft;
    const float right = v.volume * v.panRight;
    float* destination = out + 2 * offset;
    const int count = frames - offset;
    int filled = 0;
    while (filled < count) {
        if (v.position >= v.frames) {
            if (v.loop) {
                v.position = 0;
                continue;
            }
            // The index comes from the voice's place in `voices`, so `v` must be an element of
            // that vector. Like a source, a voice that ends exactly on a block's last frame is
            // finished in the following block.
            FinishVoice(v, static_cast<int>(&v - voices.data()));
            return;
        }
        const std::int64_t readable = Readable(v.stream, v.position, std::min<std::int64_t>(count - filled, v.frames - v.position));
        const int take = static_cast<int>(std::abs(readable));
        // Frames not decoded yet add nothing, but the position still advances below, so the voice
        // stays in time.
        if (readable > 0) {
            const float* source = v.data + 2 * v.position;
            float* target = destination + 2 * filled;
            for (int i = 0; i < take; ++i) {
                target[2 * i] += source[2 * i] * left;
                target[2 * i + 1] += source[2 * i + 1] * right;
            }
        }
        filled += take;
        v.position += take;
    }
}

void MixerCore::RenderBlock(float* out, int frames, std::int64_t blockStart) {
    // Sources and voices add to the buffer, so it has to start out silent.
    std::fill(out, out + 2 * frames, 0.0f);
    for (SourceState& source : sources) {
        if (source.inUse && source.state == PlayState::Playing) {
            RenderSource(source, out, frames, blockStart);
        }
    }
    int active = 0;
    for (VoiceState& voice : voices) {
        if (!voice.active) continue;
        RenderVoice(voice, out, frames, blockStart);
        // Counted after rendering, so a voice that has just ended is left out, while one waiting
        // for its start frame is included.
        if (voice.active) ++active;
    }
    activeVoices.store(active, std::memory_order_relaxed);
    master.Apply(out, frames);
    // Comes last because it has to see the final level, master volume included.
    if (limits.MasterLimiter) limiter.Process(out, frames);
}

std::int64_t MixerCore::Readable(const AudioClip* stream, std::int64_t position, std::int64_t wanted) {
    // No stream means the clip is fully decoded.
    if (stream == nullptr || wanted <= 0) return wanted;
    std::int64_t run = stream->ReadyRun(position, wanted);
    if (run > 0) return run;
    // Taken only when SetWaitForStreams asked for it; otherwise a gap is reported without waiting
    // for the decoder.
    if (waitForStreams.load(std::memory_order_relaxed)) {
        stream->WaitReady(position, wanted);
        if ((run = stream->ReadyRun(position, wanted)) > 0) return run;
    }
    // Lock-free: only tells the decoder where play has got to.
    stream->Prefetch(position);
    // The gap stops at the next chunk border, where decoded data may begin again. With chunks of
    // 4096 frames, position 4000 and 512 wanted, it is 96 frames, and the caller then asks again
    // from 4096.
    const std::int64_t gap = std::min(wanted, AudioClip::ChunkFrames - position % AudioClip::ChunkFrames);
    // Added up per player, so two sources starving together count twice.
    starvedFrames.fetch_add(gap, std::memory_order_relaxed);
    return -gap;
}

void MixerCore::Publish() {
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const SourceState& s = sources[i];
        // A released slot keeps its last snapshot. Its next owner does not mistake it for its own,
        // as that owner's commands have higher numbers than the one stored there.
        if (!s.inUse) continue;
        std::uint32_t flags = 0;
        if (s.state == PlayState::Playing) flags |= SourceFlags::Playing;
        if (s.state == PlayState::Paused) flags |= SourceFlags::Paused;
        if (s.finished) flags |= SourceFlags::Finished;
        SourceSnapshot& snapshot = snapshots[i];
        // Relaxed is enough, since only the rendering thread writes the version.
        const std::uint32_t version = snapshot.version.load(std::memory_order_relaxed);
        // A reader that sees any of these stores also sees the odd version before them.
        snapshot.version.store(version + 1, std::memory_order_relaxed);
        snapshot.ackSeq.store(s.ackSeq, std::memory_order_release);
        snapshot.position.store(s.position, std::memory_order_release);
        snapshot.flags.store(flags, std::memory_order_release);
        // Even again, and released after the values, so a reader who sees this version sees them
        // too.
        snapshot.version.store(version + 2, std::memory_order_release);
    }
}

}  // namespace Detail

Mixer::Mixer(int sampleRate, const MixerLimits& limits)
    : core_(std::make_unique<Detail::MixerCore>(sampleRate, limits)) {}

Mixer::~Mixer() = default;

int Mixer::SampleRate() const { return core_->rate; }

void Mixer::Render(float* out, int frames) noexcept {
    // Returns before the queue is touched, so pending commands wait for the next real call.
    if (out == nullptr || frames <= 0) return;
    Detail::DenormalGuard guard;
    Detail::MixerCore& core = *core_;
    Detail::Command command;
    bool applied = false;
    std::uint64_t last = 0;
    // The queue is emptied before mixing, so a command takes effect at the buffer's start unless
    // it carries a start frame of its own.
    while (core.ring.TryPop(command)) {
        core.Apply(command);
        last = command.seq;
        applied = true;
    }
    // From here on the audio thread holds no pointer that a processed command took away.
    if (applied) core.processedSeq.store(last, std::memory_order_release);

    const std::int64_t start = core.framesRendered.load(std::memory_order_relaxed);
    for (int done = 0; done < frames;) {
        // 1200 frames with a block limit of 512 are rendered as 512, 512 and 176. Each block gets
        // its own start time, so scheduled starts land on the right frame in any of them.
        const int n = std::min(frames - done, core.limits.MaxBlockFrames);
        core.RenderBlock(out + 2 * done, n, start + done);
        done += n;
    }
    core.Publish();
    // Stored last, so the clock moves on only when the whole buffer has been mixed and the sources
    // published.
    core.framesRendered.store(start + frames, std::memory_order_release);
}

std::int64_t Mixer::FramesRendered() const noexcept {
    return core_->framesRendered.load(std::memory_order_acquire);
}

// 96000 frames at 48000 Hz read as 2.0 s. The value advances by a whole buffer per Render and
// stands still in between.
double Mixer::DspTime() const noexcept {
    return static_cast<double>(FramesRendered()) / static_cast<double>(core_->rate);
}

int Mixer::ActiveVoiceCount() const noexcept {
    return core_->activeVoices.load(std::memory_order_relaxed);
}

std::int64_t Mixer::StarvedFrames() const noexcept {
    return core_->starvedFrames.load(std::memory_order_relaxed);
}

void Mixer::SetWaitForStreams(bool wait) noexcept { core_->waitForStreams.store(wait, std::memory_order_relaxed); }

void Mixer::SetMasterVolume(float volume) {
    Detail::MixerCore& core = *core_;
    // Kept on the main thread for MasterVolume(), because the gain actually applied belongs to the
    // audio thread.
    core.masterVolume = std::clamp(volume, 0.0f, 1.0f);
    Detail::Command command;
    command.type = Detail::CommandType::MasterVolume;
    command.valueA = core.masterVolume;
    core.Push(command);
}

float Mixer::MasterVolume() const { return core_->masterVolume; }

// Commands set aside while the ring was full would otherwise wait for the next push, and clips
// that are no longer played would stay in memory.
void Mixer::Update() {
    core_->FlushOverflow();
    core_->CollectRetired();
}

// Counts clips waiting for their command to be processed, not those still held by voices.
int Mixer::RetiredClipCount() const { return static_cast<int>(core_->retired.size()); }

}  // namespace TOVAMI::Engine::Audio
