#pragma once
// Writes video clips through FFmpeg's libraries, from RGBA pictures and stereo float sound: the
// content builder makes the splash clips with it, tests make the clips they play.
//
// The format is the first this FFmpeg build can both write and read back: WebM with VP9 (libvpx)
// and Opus, then VP8 and Vorbis in WebM, then MPEG-4 part 2 with FLAC in Matroska (FFmpeg's own
// encoders, always there). VP9 first: FFmpeg decodes it fast on any core, it keeps flat colour and
// gradients clean at small sizes, and WebM with Opus needs no patent-encumbered codec.

#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "engine/Render.h"
#include "engine/Video.h"

namespace TOVAMI::Engine::Ffmpeg {

struct VideoFormat {
    std::string Extension;     // ".webm"
    std::string Container;     // FFmpeg's muxer name: "webm"
    std::string VideoEncoder;  // "libvpx-vp9"
    std::string AudioEncoder;  // "libopus"
};

// The first format of the list above this build has encoders for. Throws VideoError when none.
VideoFormat ChooseVideoFormat();

struct VideoWriterSettings {
    int Width = 1280;
    int Height = 720;
    int FrameRate = 30;       // frames per second
    bool Sound = true;        // a sound track
    int SampleRate = 48000;   // of the sound given to WriteSound
    int Quality = 32;         // constant quality, 0 (best) … 63, VP9's scale; mapped for the others
    int KeyFrameSeconds = 1;  // a key frame at least this often, so seeks stay short
    int Threads = 4;
};

class VideoWriter {
public:
    // Creates `file` (its extension should be `format`'s). Throws VideoError.
    VideoWriter(const std::filesystem::path& file, const VideoWriterSettings& settings,
                const VideoFormat& format = ChooseVideoFormat());
    ~VideoWriter();
    VideoWriter(const VideoWriter&) = delete;
    VideoWriter& operator=(const VideoWriter&) = delete;

    // The next frame: RGBA, rows from the top, the settings' size (alpha ignored).
    void WriteFrame(const Image& picture);
    // More sound, interleaved stereo at the settings' rate; any amount at a time.
    void WriteSound(std::span<const float> interleavedStereo);
    // Ends both tracks and closes the file. Without it the file stays unfinished.
    void Finish();

    const VideoFormat& Format() const { return format_; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    VideoFormat format_;
};

}  // namespace TOVAMI::Engine::Ffmpeg
