#pragma once
// Video clips and their playback.
//
// A VideoClip is a resource ("Video/Splash_Logo" → Video/Splash_Logo.webm) read once, on a worker,
// when it loads: the start time of every frame, the picture size and the sound, decoded whole at
// the mixer's rate (splash clips last seconds). A VideoPlayer plays one on its own clock: the
// frame loop's real time (unscaled) times the playback speed, so the frame due at a moment is a
// function of that moment only. Its pictures are decoded on the worker pool a few frames ahead
// and uploaded on the main thread into the player's texture; its sound plays through the mixer,
// started with the picture at the same moment of the clip (over a clip of seconds the sound
// card's clock and the frame clock do not drift apart noticeably, so neither follows the other).
//
// The frame shown:
//   desktop   the newest decoded frame at or before the due one; a frame loop that runs ahead
//             of the decoder shows the previous picture rather than wait, and a decoder that
//             falls behind skips the pictures nobody will see.
//   headless  (the resource manager's deterministic mode) exactly the due frame: the frame waits
//             for the worker, so the same script shows the same frames on any machine.
//
// Decoding is a backend's (EngineServices::VideoDecoder): engine/ffmpeg reads the files through
// FFmpeg's libraries, for the desktop with pixels and for the headless host without them.
//
// Index: errors · what a file holds · decoder interface · VideoClip · VideoPlayer.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Object.h"
#include "engine/Render.h"
#include "engine/audio/AudioClip.h"

namespace TOVAMI::Engine {

class ResourceManager;
namespace Audio {
class AudioSource;
}
namespace UI {
class Image;
}

// ---- errors ----------------------------------------------------------------------------------

// A file that is not a video, is cut off or damaged, or a codec this build cannot decode.
class VideoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// ---- what a file holds -----------------------------------------------------------------------

struct VideoInfo {
    int Width = 0;
    int Height = 0;
    std::vector<double> FrameTimes;      // the start of every frame, seconds from the clip's start, rising
    std::vector<std::int64_t> KeyFrames;  // frames decoding can start at, rising (the first is 0)
    double Length = 0;                    // the end of the last frame, seconds
    double Origin = 0;                    // the container's time of frame 0, seconds (for its decoder)
    double Tick = 0;                      // the step the container stores times in, seconds
    std::string Codec;                    // "vp9": for messages
};

struct VideoProbe {
    VideoInfo Info;
    std::vector<float> Sound;  // interleaved stereo at the rate asked for; empty without a sound track
};

// ---- decoder interface -----------------------------------------------------------------------

// One pass of decoding through a clip's frames, in order. Used by one thread at a time.
class IVideoStream {
public:
    virtual ~IVideoStream() = default;
    // The next ReadFrame gives the first frame at or after `frame`.
    virtual void Seek(std::int64_t frame) = 0;
    // Decodes the next frame and returns its index, or −1 after the last one. With `pixels`, the
    // picture goes there: RGBA, rows from the top, opaque, the clip's size (a decoder without
    // pixels sets only the size). Throws VideoError when the file is damaged.
    virtual std::int64_t ReadFrame(Image* pixels) = 0;
};

class IVideoDecoder {
public:
    virtual ~IVideoDecoder() = default;
    // Reads what the clip at `file` holds, its sound decoded at `sampleRate`. Throws VideoError.
    virtual VideoProbe Probe(const std::filesystem::path& file, int sampleRate) const = 0;
    // Opens a decoding pass over a clip `Probe` has read; `info` outlives the stream. Throws VideoError.
    virtual std::unique_ptr<IVideoStream> Open(const std::filesystem::path& file, const VideoInfo& info) const = 0;
};

// ---- VideoClip -------------------------------------------------------------------------------

// Extensions tried, in this order, for a resource path given without one.
inline constexpr std::string_view VideoExtensions[] = {".webm", ".mkv"};

class VideoClip {
public:
    // `info` must hold at least one frame.
    VideoClip(std::string name, std::filesystem::path file, VideoInfo info, Audio::ClipPtr sound);

    const std::string& Name() const { return name_; }
    const std::filesystem::path& File() const { return file_; }
    const VideoInfo& Info() const { return info_; }
    int Width() const { return info_.Width; }
    int Height() const { return info_.Height; }
    std::int64_t FrameCount() const { return static_cast<std::int64_t>(info_.FrameTimes.size()); }
    // Seconds from the start of the first frame to the end of the last.
    double Length() const { return info_.Length; }
    // Frames per second, on average.
    double FrameRate() const { return static_cast<double>(FrameCount()) / info_.Length; }
    // The frame shown at `seconds` (clamped into the clip).
    std::int64_t FrameAt(double seconds) const;
    // The start of `frame` (clamped into the clip), seconds.
    double FrameTime(std::int64_t frame) const;
    // At the mixer's rate; null when the clip has no sound.
    const Audio::ClipPtr& Sound() const { return sound_; }

private:
    std::string name_;
    std::filesystem::path file_;
    VideoInfo info_;
    Audio::ClipPtr sound_;
};

// Registers the loader of VideoClip resources (VideoExtensions), reading through `decoder` on the
// workers, sound at `sampleRate`. Without a decoder every load fails with a warning.
void RegisterVideoClipLoader(ResourceManager& resources, const IVideoDecoder* decoder, int sampleRate);

// ---- VideoPlayer -----------------------------------------------------------------------------

// Plays a clip into a texture, which it can hand to a UI image, and its sound through the mixer.
// Transport calls take effect at once; the clock advances, and the picture follows, in Update.
// Hiding the player (disabling it or its node) stops it.
class VideoPlayer final : public Component {
public:
    VideoPlayer();
    ~VideoPlayer() override;

    // Stops and takes `clip` (null: none).
    void SetClip(std::shared_ptr<const VideoClip> clip);
    const std::shared_ptr<const VideoClip>& Clip() const { return clip_; }

    // ---- transport ----
    // Plays from the current time (from the start after the end of a clip that does not loop).
    // Without a clip: a warning, and nothing plays. Playing already: no effect.
    void Play();
    // Holds the current time and the picture.
    void Pause();
    // Rewinds to the start and lets go of the decoder and its buffers; the texture keeps its last
    // picture until the player shows a frame again.
    void Stop();
    bool IsPlaying() const { return playing_; }
    bool IsPaused() const { return paused_; }
    // At the end, a looping clip goes on from its start; one that does not stops on its last frame.
    bool IsLooping() const { return looping_; }
    void SetLooping(bool looping);
    // Starts playing whenever the player is enabled (off by default).
    bool PlayOnEnable() const { return playOnEnable_; }
    void SetPlayOnEnable(bool play) { playOnEnable_ = play; }
    // Factor on the clock, ≥ 0 (0 holds the picture). The sound follows, its pitch with it.
    float PlaybackSpeed() const { return speed_; }
    void SetPlaybackSpeed(float speed);

    // ---- position ----
    // Seconds into the clip.
    double Time() const;
    void SetTime(double seconds);
    // The frame due at the current time (shown once decoded); −1 without a clip.
    std::int64_t Frame() const;
    // Moves to the start of `frame` (clamped into the clip).
    void SetFrame(std::int64_t frame);
    std::int64_t FrameCount() const { return clip_ ? clip_->FrameCount() : 0; }
    double Length() const { return clip_ ? clip_->Length() : 0; }
    double FrameRate() const { return clip_ ? clip_->FrameRate() : 0; }

    // Raised in Update when the clock reaches the end of the clip: once when it stops there, at
    // every pass when it loops. Handlers may stop, hide or replay the player.
    Event<VideoPlayer&> LoopPointReached;

    // ---- output ----
    // The texture the pictures go into; null until the first frame is shown.
    const std::shared_ptr<Texture>& OutputTexture() const { return texture_; }
    // Hands the texture to `image` (null: none) whenever it is (re)made.
    void SetTargetImage(UI::Image* image);
    // The frame in the texture; −1 before the first.
    std::int64_t ShownFrame() const { return shown_; }
    // Volume of the sound, 0 … 1 (the game sets it from its settings).
    float Volume() const { return volume_; }
    void SetVolume(float volume);
    // Decoded pictures that were never shown because a newer one was due by then.
    std::int64_t DroppedFrames() const { return dropped_; }

protected:
    void OnEnable() override;
    void Update() override;
    void OnDisable() override;

private:
    struct Decoding;
    struct SpeedSound;

    double Now() const;
    void Anchor();
    bool Deterministic() const;
    // Brings the texture to the frame due at `time_`.
    void Present();
    // Takes the newest decoded frame at or before `wanted` into the texture; true once no newer
    // one can come for it (the frame after is decoded, or the stream is done).
    bool Take(std::int64_t wanted);
    void Upload(const Image& pixels);
    // A decoding job, when none runs and there is something to do.
    void Kick();
    void RequestSeek(std::int64_t frame);
    void ReleaseDecoding();
    void ReportFailure();
    // The sound for the current speed, null while it is being made; starts it at the current time.
    void SyncSound();
    void StopSound();

    std::shared_ptr<const VideoClip> clip_;
    std::shared_ptr<Decoding> decoding_;
    std::uint32_t generation_ = 0;  // of the current seek: decoded frames of older ones are dropped
    std::int64_t seekStart_ = 0;    // the first frame the current seek asked for
    std::int64_t newest_ = -1;      // the newest frame of the current seek seen so far
    std::int64_t shown_ = -1;
    std::int64_t dropped_ = 0;
    bool shownInSeek_ = false;      // shown_ came from the current seek
    bool failureReported_ = false;

    double time_ = 0;               // clip seconds at anchorReal_
    double anchorTime_ = 0;
    double anchorReal_ = 0;
    float speed_ = 1;
    bool playing_ = false;
    bool paused_ = false;
    bool looping_ = false;
    bool playOnEnable_ = false;
    bool prepared_ = false;         // a frame was asked for: decode even while not playing

    std::shared_ptr<Texture> texture_;
    WeakRef<UI::Image> target_;

    float volume_ = 1;
    std::unique_ptr<Audio::AudioSource> source_;
    std::shared_ptr<SpeedSound> speedSound_;  // the sound resampled for speed_ ≠ 1
    bool soundWaiting_ = false;               // for speedSound_ to be ready
};

}  // namespace TOVAMI::Engine
