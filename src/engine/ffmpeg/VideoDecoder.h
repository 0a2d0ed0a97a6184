#pragma once
// The video backend over FFmpeg's libraries (libavformat, libavcodec, libswscale, libswresample):
// any container and codec the system's FFmpeg reads, pictures converted to RGBA, sound to stereo
// float at the mixer's rate.
//
// Its own target rather than part of the SDL backend: FFmpeg has nothing to do with SDL, and the
// headless host, the content builder and the tests use it without a window. The engine core stays
// free of it behind IVideoDecoder.
//
// Probing reads the whole file once without decoding pictures (splash clips are small): the start
// time of every frame from its packet, so frame numbers and the length are exact, and a file that
// ends before the length its container declares is refused as cut off.

#include "engine/Video.h"

namespace TOVAMI::Engine::Ffmpeg {

struct VideoDecoderOptions {
    // False: streams give every frame's index and size but decode no pictures (the headless host,
    // which draws nothing; the timing and the sound are those of the file all the same).
    bool Pixels = true;
    // Threads of each picture decoder.
    int Threads = 2;
};

class VideoDecoder final : public IVideoDecoder {
public:
    explicit VideoDecoder(VideoDecoderOptions options = {}) : options_(options) {}

    VideoProbe Probe(const std::filesystem::path& file, int sampleRate) const override;
    std::unique_ptr<IVideoStream> Open(const std::filesystem::path& file, const VideoInfo& info) const override;

private:
    VideoDecoderOptions options_;
};

}  // namespace TOVAMI::Engine::Ffmpeg
