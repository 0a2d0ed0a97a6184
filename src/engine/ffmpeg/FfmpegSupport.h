#pragma once
// Internals of the FFmpeg backend: owning handles for the library's objects and its error texts.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <memory>
#include <string>

#include "engine/Video.h"

namespace TOVAMI::Engine::Ffmpeg::Detail {

struct CloseInput {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct FreeCodec {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FreePacket {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FreeFrame {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct FreeScaler {
    void operator()(SwsContext* context) const { sws_freeContext(context); }
};
struct FreeResampler {
    void operator()(SwrContext* context) const { swr_free(&context); }
};

using InputPtr = std::unique_ptr<AVFormatContext, CloseInput>;
using CodecPtr = std::unique_ptr<AVCodecContext, FreeCodec>;
using PacketPtr = std::unique_ptr<AVPacket, FreePacket>;
using FramePtr = std::unique_ptr<AVFrame, FreeFrame>;
using ScalerPtr = std::unique_ptr<SwsContext, FreeScaler>;
using ResamplerPtr = std::unique_ptr<SwrContext, FreeResampler>;

inline std::string ErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// Throws VideoError("`what`: <FFmpeg's reason>") when `code` is an error; returns it otherwise.
inline int Check(int code, const std::string& what) {
    if (code < 0) throw VideoError(what + ": " + ErrorText(code));
    return code;
}

// FFmpeg's own messages stay off stderr: what goes wrong reaches the caller as a VideoError.
inline void QuietLibraryLog() { av_log_set_level(AV_LOG_QUIET); }

inline PacketPtr MakePacket() {
    PacketPtr packet(av_packet_alloc());
    if (!packet) throw VideoError("out of memory");
    return packet;
}

inline FramePtr MakeFrame() {
    FramePtr frame(av_frame_alloc());
    if (!frame) throw VideoError("out of memory");
    return frame;
}

}  // namespace TOVAMI::Engine::Ffmpeg::Detail
