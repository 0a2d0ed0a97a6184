#include "engine/Video.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>

#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/audio/AudioDecoder.h"
#include "engine/audio/AudioEngine.h"
#include "engine/audio/AudioSource.h"
#include "engine/ui/Image.h"

namespace TOVAMI::Engine {

namespace {
// Pictures decoded ahead: about a tenth of a second at 30 frames per second.
constexpr std::size_t kSlots = 4;
// A seek request packs its generation above the frame it starts at.
constexpr int kFrameBits = 40;
constexpr std::uint64_t kFrameMask = (std::uint64_t{1} << kFrameBits) - 1;
constexpr std::uint32_t kGenerationMask = (std::uint32_t{1} << 24) - 1;
constexpr std::uint32_t kNoGeneration = ~std::uint32_t{0};
// A time a hair before a frame's start, from arithmetic on the same value, still counts as that frame.
constexpr double kTimeSlack = 1e-9;
}  // namespace

// ---- VideoClip -------------------------------------------------------------------------------

VideoClip::VideoClip(std::string name, std::filesystem::path file, VideoInfo info, Audio::ClipPtr sound)
    : name_(std::move(name)), file_(std::move(file)), info_(std::move(info)), sound_(std::move(sound)) {
    if (info_.FrameTimes.empty() || !(info_.Length > 0)) throw VideoError("the clip has no frames");
}

std::int64_t VideoClip::FrameAt(double seconds) const {
    const auto& times = info_.FrameTimes;
    // Stored times are rounded to the container's tick (WebM: 1 ms, so the third frame of 30 per
    // second starts at 0.067, not 0.0667): a frame is due within half a tick of its start.
    const auto after = std::upper_bound(times.begin(), times.end(), seconds + std::max(kTimeSlack, info_.Tick / 2));
    return std::max<std::int64_t>(0, (after - times.begin()) - 1);
}

double VideoClip::FrameTime(std::int64_t frame) const {
    return info_.FrameTimes[static_cast<std::size_t>(std::clamp<std::int64_t>(frame, 0, FrameCount() - 1))];
}

void RegisterVideoClipLoader(ResourceManager& resources, const IVideoDecoder* decoder, int sampleRate) {
    resources.RegisterWorkerLoader<VideoClip>(
        {std::begin(VideoExtensions), std::end(VideoExtensions)},
        [decoder, sampleRate](const std::filesystem::path& file, const std::string& path, const LoadHint&) {
            if (!decoder) throw VideoError("this build plays no video");
            VideoProbe probe = decoder->Probe(file, sampleRate);
            Audio::ClipPtr sound;
            if (!probe.Sound.empty()) sound = std::make_shared<Audio::AudioClip>(path, sampleRate, std::move(probe.Sound));
            return DecodedAsset{std::make_shared<VideoClip>(path, file, std::move(probe.Info), std::move(sound)), nullptr};
        },
        [](const std::shared_ptr<void>& decoded, const std::string&) { return std::static_pointer_cast<VideoClip>(decoded); });
}

// ---- decoding beside the frame loop ---------------------------------------------------------

// Shared by the player (main thread) and its decoding jobs (one at a time, on a worker). The
// decoded pictures pass through a single-producer, single-consumer ring: the job writes only
// slots the player has given back, the player reads only slots the job has published.
struct VideoPlayer::Decoding {
    struct Slot {
        Image Pixels;
        std::int64_t Frame = -1;
        std::uint32_t Generation = 0;
    };

    std::shared_ptr<const VideoClip> Clip;
    const IVideoDecoder* Decoder = nullptr;
    std::array<Slot, kSlots> Slots;
    std::atomic<std::uint64_t> Head{0};     // slots published (job)
    std::atomic<std::uint64_t> Tail{0};     // slots given back (player)
    std::atomic<std::uint64_t> Request{0};  // generation << kFrameBits | first frame (player)
    std::atomic<std::int64_t> Wanted{0};    // the frame due (player): older ones need no pixels
    std::atomic<std::uint32_t> EndedGeneration{kNoGeneration};  // every frame of it was published (job)
    std::atomic<bool> Busy{false};          // a job is queued or running
    std::atomic<bool> Cancelled{false};     // the player let go
    std::atomic<bool> Failed{false};
    std::string Error;                      // written before Failed
    std::atomic<std::int64_t> Skipped{0};   // frames decoded without their pictures (job)

    // The job's own.
    std::unique_ptr<IVideoStream> Stream;
    std::uint32_t StreamGeneration = kNoGeneration;
    std::int64_t Next = 0;

    // Decodes until the ring is full, the stream ends or the player lets go.
    void Run(const JobContext& context) {
        try {
            if (!Stream) Stream = Decoder->Open(Clip->File(), Clip->Info());
            while (!context.StopRequested() && !Cancelled.load(std::memory_order_relaxed)) {
                const std::uint64_t request = Request.load(std::memory_order_acquire);
                const auto generation = static_cast<std::uint32_t>(request >> kFrameBits);
                if (generation != StreamGeneration) {
                    Next = static_cast<std::int64_t>(request & kFrameMask);
                    Stream->Seek(Next);
                    StreamGeneration = generation;
                }
                if (EndedGeneration.load(std::memory_order_relaxed) == generation) break;
                const std::uint64_t head = Head.load(std::memory_order_relaxed);
                if (head - Tail.load(std::memory_order_acquire) >= kSlots) break;
                Slot& slot = Slots[head % kSlots];
                // A picture before the due one would never be shown: decode it, skip the conversion.
                const bool late = Next < Wanted.load(std::memory_order_relaxed);
                const std::int64_t frame = Stream->ReadFrame(late ? nullptr : &slot.Pixels);
                if (frame < 0) {
                    EndedGeneration.store(generation, std::memory_order_release);
                    break;
                }
                Next = frame + 1;
                if (late) {
                    Skipped.fetch_add(1, std::memory_order_relaxed);
                    continue;
                }
                slot.Frame = frame;
                slot.Generation = generation;
                Head.store(head + 1, std::memory_order_release);
            }
        } catch (const std::exception& e) {
            Error = e.what();
            Failed.store(true, std::memory_order_release);
        }
        Busy.store(false, std::memory_order_release);
        Busy.notify_all();
    }
};

// The sound played at a speed other than 1, resampled on a worker.
struct VideoPlayer::SpeedSound {
    float Speed = 1;
    std::atomic<bool> Ready{false};
    Audio::ClipPtr Clip;  // written before Ready
};

// ---- VideoPlayer -----------------------------------------------------------------------------

VideoPlayer::VideoPlayer() = default;

VideoPlayer::~VideoPlayer() {
    // Hiding stopped it already (OnDisable), unless it never ran; a job still running ends soon.
    if (decoding_) decoding_->Cancelled.store(true, std::memory_order_relaxed);
}

double VideoPlayer::Now() const { return App().GetTime().RealtimeSinceStartup(); }

bool VideoPlayer::Deterministic() const { return App().GetResources().IsDeterministic(); }

void VideoPlayer::Anchor() {
    anchorTime_ = time_;
    anchorReal_ = Now();
}

void VideoPlayer::SetClip(std::shared_ptr<const VideoClip> clip) {
    Stop();
    clip_ = std::move(clip);
    speedSound_.reset();
    shown_ = -1;
}

void VideoPlayer::Play() {
    if (!clip_) {
        Log::Warning("VideoPlayer '" + GetNode().Name() + "': no clip to play");
        return;
    }
    if (playing_) return;
    if (!looping_ && time_ >= clip_->Length()) time_ = 0;
    playing_ = true;
    paused_ = false;
    prepared_ = true;
    Anchor();
    SyncSound();
}

void VideoPlayer::Pause() {
    if (!playing_) return;
    time_ = Time();
    playing_ = false;
    paused_ = true;
    if (source_) source_->Pause();
}

void VideoPlayer::Stop() {
    playing_ = paused_ = prepared_ = false;
    time_ = 0;
    StopSound();
    ReleaseDecoding();
}

void VideoPlayer::SetLooping(bool looping) { looping_ = looping; }

void VideoPlayer::SetPlaybackSpeed(float speed) {
    speed = std::max(0.0f, speed);
    if (speed == speed_) return;
    time_ = Time();
    speed_ = speed;
    Anchor();
    if (playing_) SyncSound();
}

double VideoPlayer::Time() const {
    if (!playing_) return time_;
    // Between Updates: where the clock is now, short of the end that Update handles.
    const double now = anchorTime_ + (Now() - anchorReal_) * static_cast<double>(speed_);
    return std::min(now, clip_->Length());
}

void VideoPlayer::SetTime(double seconds) {
    if (!clip_) return;
    time_ = std::clamp(seconds, 0.0, clip_->Length());
    prepared_ = true;
    Anchor();
    if (playing_) SyncSound();
}

std::int64_t VideoPlayer::Frame() const { return clip_ ? clip_->FrameAt(Time()) : -1; }

void VideoPlayer::SetFrame(std::int64_t frame) {
    if (clip_) SetTime(clip_->FrameTime(frame));
}

void VideoPlayer::SetTargetImage(UI::Image* image) {
    target_ = image;
    if (image && texture_) image->SetTexture(texture_);
}

void VideoPlayer::SetVolume(float volume) {
    volume_ = std::clamp(volume, 0.0f, 1.0f);
    if (source_) source_->SetVolume(volume_);
}

void VideoPlayer::OnEnable() {
    if (playOnEnable_ && clip_) Play();
}

void VideoPlayer::OnDisable() { Stop(); }

void VideoPlayer::Update() {
    if (!clip_) return;
    bool reachedEnd = false;
    if (playing_) {
        time_ = anchorTime_ + (Now() - anchorReal_) * static_cast<double>(speed_);
        const double length = clip_->Length();
        if (time_ + kTimeSlack >= length) {
            reachedEnd = true;
            if (looping_) {
                time_ = std::fmod(time_, length);
                Anchor();
                SyncSound();
            } else {
                time_ = length;
                playing_ = false;
                StopSound();
            }
        }
    }
    if (soundWaiting_ && playing_ && speedSound_->Ready.load(std::memory_order_acquire)) SyncSound();
    if (prepared_) Present();
    // Last: a handler may stop, hide or replay the player.
    if (reachedEnd) LoopPointReached.Invoke(*this);
}

// ---- pictures --------------------------------------------------------------------------------

void VideoPlayer::Present() {
    if (!decoding_) {
        const IVideoDecoder* decoder = App().GetVideoDecoder();
        if (!decoder) return;
        decoding_ = std::make_shared<Decoding>();
        decoding_->Clip = clip_;
        decoding_->Decoder = decoder;
        failureReported_ = false;
        RequestSeek(clip_->FrameAt(time_));
    }
    Decoding& d = *decoding_;
    const std::int64_t wanted = clip_->FrameAt(time_);
    d.Wanted.store(wanted, std::memory_order_relaxed);
    if (!(shownInSeek_ && shown_ == wanted)) {
        // Backwards, or further ahead than decoding through would be quicker than a seek.
        const std::int64_t reach = std::max({shownInSeek_ ? shown_ : -1, newest_, seekStart_});
        const auto seekAhead = std::max<std::int64_t>(2 * kSlots, std::llround(clip_->FrameRate()));
        if (wanted < seekStart_ || (shownInSeek_ && wanted < shown_) || wanted > reach + seekAhead) RequestSeek(wanted);
        bool settled = Take(wanted);
        if (Deterministic()) {
            while (!settled && !d.Failed.load(std::memory_order_acquire)) {
                Kick();
                d.Busy.wait(true, std::memory_order_acquire);
                settled = Take(wanted);
            }
        }
    }
    ReportFailure();
    if (playing_ || !(shownInSeek_ && shown_ == wanted)) Kick();
}

bool VideoPlayer::Take(std::int64_t wanted) {
    Decoding& d = *decoding_;
    // Ended before Head: once the job says it is done, every slot it published is seen.
    const bool ended = d.EndedGeneration.load(std::memory_order_acquire) == generation_;
    const std::uint64_t head = d.Head.load(std::memory_order_acquire);
    std::uint64_t consumed = d.Tail.load(std::memory_order_relaxed);
    const Decoding::Slot* best = nullptr;
    std::uint64_t bestAt = 0;
    bool settled = false;
    for (std::uint64_t at = consumed; at < head; ++at) {
        const Decoding::Slot& slot = d.Slots[at % kSlots];
        if (slot.Generation != generation_) {
            consumed = at + 1;
            continue;
        }
        newest_ = std::max(newest_, slot.Frame);
        if (slot.Frame > wanted) {
            settled = true;
            break;
        }
        if (best) ++dropped_;
        best = &slot;
        bestAt = at;
        consumed = at + 1;
    }
    settled = settled || (ended && consumed == head);
    if (best && !settled && Deterministic()) {
        // Not yet known to be the last before the due frame: keep it, give back the older ones.
        d.Tail.store(bestAt, std::memory_order_release);
        return false;
    }
    if (best) {
        Upload(best->Pixels);
        shown_ = best->Frame;
        shownInSeek_ = true;
    }
    d.Tail.store(consumed, std::memory_order_release);
    dropped_ += d.Skipped.exchange(0, std::memory_order_relaxed);
    return settled;
}

void VideoPlayer::Upload(const Image& pixels) {
    IRenderer* renderer = App().GetRenderer();
    if (!renderer) return;
    try {
        if (!texture_ || texture_->Width() != clip_->Width() || texture_->Height() != clip_->Height()) {
            texture_ = renderer->CreateDynamicTexture(clip_->Width(), clip_->Height(), clip_->Name());
            if (UI::Image* image = target_.Get()) image->SetTexture(texture_);
        }
        renderer->UpdateTexture(*texture_, pixels);
    } catch (const std::exception& e) {
        if (!failureReported_) Log::Warning("Video \"" + clip_->Name() + "\": " + e.what());
        failureReported_ = true;
    }
}

void VideoPlayer::Kick() {
    Decoding& d = *decoding_;
    if (d.Busy.load(std::memory_order_acquire) || d.Failed.load(std::memory_order_acquire)) return;
    if (d.EndedGeneration.load(std::memory_order_acquire) == generation_) return;
    if (d.Head.load(std::memory_order_acquire) - d.Tail.load(std::memory_order_relaxed) >= kSlots) return;
    d.Busy.store(true, std::memory_order_release);
    App().GetResources().Jobs().Schedule([decoding = decoding_](JobContext& context) { decoding->Run(context); });
}

void VideoPlayer::RequestSeek(std::int64_t frame) {
    generation_ = (generation_ + 1) & kGenerationMask;
    seekStart_ = frame;
    newest_ = -1;
    shownInSeek_ = false;
    decoding_->Request.store((std::uint64_t{generation_} << kFrameBits) | static_cast<std::uint64_t>(frame),
                             std::memory_order_release);
}

void VideoPlayer::ReleaseDecoding() {
    if (!decoding_) return;
    // A running job sees this and ends; it holds the state (and the stream) until then. Closing
    // the decoder joins its threads and the pictures are megabytes: that goes to a worker too.
    decoding_->Cancelled.store(true, std::memory_order_relaxed);
    App().GetResources().Jobs().Schedule([last = std::move(decoding_)](JobContext&) {});
    shownInSeek_ = false;
}

void VideoPlayer::ReportFailure() {
    if (failureReported_ || !decoding_->Failed.load(std::memory_order_acquire)) return;
    failureReported_ = true;
    Log::Warning("Video \"" + clip_->Name() + "\": " + decoding_->Error);
}

// ---- sound -----------------------------------------------------------------------------------

void VideoPlayer::SyncSound() {
    soundWaiting_ = false;
    Audio::AudioEngine* audio = App().GetAudio();
    if (!audio || !clip_->Sound() || speed_ <= 0) {
        StopSound();
        return;
    }
    Audio::ClipPtr sound = clip_->Sound();
    if (speed_ != 1) {
        if (!speedSound_ || speedSound_->Speed != speed_) {
            // Resampled as if recorded at rate × speed: played at the rate, it runs that much faster.
            auto job = std::make_shared<SpeedSound>();
            job->Speed = speed_;
            const int rate = sound->Frequency();
            auto resample = [job, sound, rate] {
                const int from = static_cast<int>(std::lround(static_cast<double>(rate) * job->Speed));
                job->Clip = std::make_shared<Audio::AudioClip>(sound->Name(), rate,
                                                               Audio::ResampleStereo(sound->Interleaved(), from, rate));
                job->Ready.store(true, std::memory_order_release);
            };
            speedSound_ = job;
            if (Deterministic()) resample();
            else App().GetResources().Jobs().Schedule([resample](JobContext&) { resample(); });
        }
        if (!speedSound_->Ready.load(std::memory_order_acquire)) {
            StopSound();
            soundWaiting_ = true;  // Update starts it once resampled
            return;
        }
        sound = speedSound_->Clip;
    }
    if (!source_) {
        source_ = std::make_unique<Audio::AudioSource>(audio->GetMixer());
        source_->SetVolume(volume_);
    }
    if (source_->Clip() != sound) source_->SetClip(sound);
    const auto position = static_cast<std::int64_t>(
        std::llround(time_ / static_cast<double>(speed_) * static_cast<double>(sound->Frequency())));
    if (position >= sound->Samples()) {
        source_->Stop();
        return;
    }
    source_->SetTimeSamples(position);
    if (!source_->IsPlaying()) source_->Play();
}

void VideoPlayer::StopSound() {
    if (source_) source_->Stop();
}

}  // namespace TOVAMI::Engine
