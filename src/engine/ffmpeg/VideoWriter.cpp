/*
 * Encodes pictures and sound into one media file through a muxer and up to two encoders. The
 * constructor follows an order the libraries need: output context, opened encoders, tracks
 * described from them, and the file header last. After that both kinds of input pass through
 * Encode, which shares one packet and leaves the interleaving to the muxer. Callers pass no times:
 * pictures and samples are counted, and the timestamps come from the counts. Finish drains the
 * encoders and writes the trailer, after which further writes are refused.
 */
#include "engine/ffmpeg/VideoWriter.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "engine/ffmpeg/FfmpegSupport.h"

namespace TOVAMI::Engine::Ffmpeg {

using namespace Detail;

VideoFormat ChooseVideoFormat() {
    static const VideoFormat candidates[] = {
        {".webm", "webm", "libvpx-vp9", "libopus"},
        {".webm", "webm", "libvpx", "libvorbis"},
        {".mkv", "matroska", "mpeg4", "flac"},
    };
    for (const VideoFormat& format : candidates) {
        // The encoders are looked up by name, the decoders by the codec id those encoders produce,
        // so a decoder from another library will do.
        const bool readable = [&] {
            const AVCodec* video = avcodec_find_encoder_by_name(format.VideoEncoder.c_str());
            const AVCodec* audio = avcodec_find_encoder_by_name(format.AudioEncoder.c_str());
            return video && audio && avcodec_find_decoder(video->id) && avcodec_find_decoder(audio->id);
        }();
        if (readable && av_guess_format(format.Container.c_str(), nullptr, nullptr)) return format;
    }
    throw VideoError("this FFmpeg build has none of the video encoders the game writes");
}

namespace {

const AVCodec* FindEncoder(const std::string& name) {
    const AVCodec* codec = avcodec_find_encoder_by_name(name.c_str());
    if (!codec) throw VideoError("this FFmpeg build has no " + name + " encoder");
    return codec;
}

AVSampleFormat SampleFormatFor(const AVCodec& codec) {
    // Without a list nothing is known about the encoder, so interleaved float, the form of the
    // input, is tried. With one, the order below decides: an encoder offering S16 and S32 gets
    // S16.
    if (!codec.sample_fmts) return AV_SAMPLE_FMT_FLT;
    for (const AVSampleFormat wanted : {AV_SAMPLE_FMT_FLT, AV_SAMPLE_FMT_FLTP, AV_SAMPLE_FMT_S16, AV_SAMPLE_FMT_S32})
        for (const AVSampleFormat* f = codec.sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f)
            if (*f == wanted) return wanted;
    return codec.sample_fmts[0];
}

}  // namespace

struct VideoWriter::Impl {
    VideoWriterSettings Settings;
    // avformat_free_context does not close the file handle, so the deleter does that first, except
    // for formats that manage their own output.
    std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> Output{nullptr, [](AVFormatContext* c) {
                                                                            if (!c) return;
                                                                            if (!(c->oformat->flags & AVFMT_NOFILE)) avio_closep(&c->pb);
                                                                            avformat_free_context(c);
                                                                        }};
    CodecPtr Video, Audio;
    // Owned by Output and gone when it is reset; AudioStream stays null for a clip without sound.
    AVStream* VideoStream = nullptr;
    AVStream* AudioStream = nullptr;
    ScalerPtr Scaler;
    ResamplerPtr Resampler;
    FramePtr Picture, SoundFrame;
    PacketPtr Packet;
    std::int64_t FramesWritten = 0;
    std::int64_t SamplesWritten = 0;
    std::vector<float> PendingSound;
    bool Finished = false;

    CodecPtr OpenEncoder(const AVCodec& codec, const std::function<void(AVCodecContext&)>& configure) {
        CodecPtr context(avcodec_alloc_context3(&codec));
        if (!context) throw VideoError("out of memory");
        // The settings have to be in place before avcodec_open2. Containers with a global header
        // need the codec's setup data up front, which the flag below requests from the encoder.
        configure(*context);
        context->flags |= AV_CODEC_FLAG_BITEXACT;
        if (Output->oformat->flags & AVFMT_GLOBALHEADER) context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        Check(avcodec_open2(context.get(), &codec, nullptr), std::string("cannot open the ") + codec.name + " encoder");
        return context;
    }

    AVStream* AddStream(const AVCodecContext& context) {
        AVStream* stream = avformat_new_stream(Output.get(), nullptr);
        if (!stream) throw VideoError("out of memory");
        // The encoder must be open by now, since its setup data is copied here. The time base is a
        // wish: writing the header may change it, which is why Encode rescales.
        Check(avcodec_parameters_from_context(stream->codecpar, &context), "cannot describe the track");
        stream->time_base = context.time_base;
        return stream;
    }

    // Sends `frame` (null: the end) and writes what comes out.
    void Encode(AVCodecContext& context, AVStream& stream, const AVFrame* frame) {
        Check(avcodec_send_frame(&context, frame), "cannot encode");
        for (;;) {
            const int received = avcodec_receive_packet(&context, Packet.get());
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return;
            Check(received, "cannot encode");
            // With an encoder base of 1/30 and a track base of 1/1000, time 3 becomes 100.
            av_packet_rescale_ts(Packet.get(), context.time_base, stream.time_base);
            Packet->stream_index = stream.index;
            // Takes over the packet's data and leaves the packet blank, ready for the next turn
            // without an unref.
            Check(av_interleaved_write_frame(Output.get(), Packet.get()), "cannot write the file");
        }
    }

    void EncodeSoundFrame(const float* samples) {
        // The encoder may still hold the buffers of the previous frame; this gives the frame its
        // own before they are overwritten.
        Check(av_frame_make_writable(SoundFrame.get()), "out of memory");
        const auto* input = reinterpret_cast<const std::uint8_t*>(samples);
        // Rates are equal on both sides, so the resampler just changes the sample format.
        // `samples` must hold nb_samples times two floats.
        Check(swr_convert(Resampler.get(), SoundFrame->data, SoundFrame->nb_samples, &input, SoundFrame->nb_samples),
              "cannot convert the sound");
        // Late by the encoder's delay: its first packet then starts at 0 with the first picture,
        // and the muxer need not move either track to keep timestamps from going negative.
        SoundFrame->pts = SamplesWritten + Audio->initial_padding;
        SamplesWritten += SoundFrame->nb_samples;
        Encode(*Audio, *AudioStream, SoundFrame.get());
    }
};

VideoWriter::VideoWriter(const std::filesystem::path& file, const VideoWriterSettings& settings, const VideoFormat& format)
    : impl_(std::make_unique<Impl>()), format_(format) {
    QuietLibraryLog();
    Impl& w = *impl_;
    w.Settings = settings;
    // YUV420P stores colour at half width and half height, hence the even sizes.
    if (settings.Width <= 0 || settings.Height <= 0 || settings.Width % 2 || settings.Height % 2 || settings.FrameRate <= 0)
        throw VideoError("a clip needs an even picture size and a frame rate");
    AVFormatContext* raw = nullptr;
    Check(avformat_alloc_output_context2(&raw, nullptr, format.Container.c_str(), file.c_str()), "cannot make " + file.string());
    w.Output.reset(raw);
    w.Output->flags |= AVFMT_FLAG_BITEXACT;  // no writing-library version or date: the same input gives the same file
    w.Packet = MakePacket();

    const AVCodec* videoCodec = FindEncoder(format.VideoEncoder);
    w.Video = w.OpenEncoder(*videoCodec, [&](AVCodecContext& c) {
        c.width = settings.Width;
        c.height = settings.Height;
        // One tick is one picture, so a plain frame counter serves as the timestamp.
        c.time_base = {1, settings.FrameRate};
        c.framerate = {settings.FrameRate, 1};
        c.pix_fmt = AV_PIX_FMT_YUV420P;
        c.gop_size = settings.FrameRate * std::max(1, settings.KeyFrameSeconds);
        c.thread_count = settings.Threads;
        c.max_b_frames = 0;
        // Pictures are converted with libswscale's BT.601 matrix: say so, for other players.
        c.colorspace = AVCOL_SPC_SMPTE170M;
        c.color_primaries = AVCOL_PRI_SMPTE170M;
        c.color_trc = AVCOL_TRC_SMPTE170M;
        c.color_range = AVCOL_RANGE_MPEG;
        const int quality = std::clamp(settings.Quality, 0, 63);
        if (format.VideoEncoder == "mpeg4") {
            c.flags |= AV_CODEC_FLAG_QSCALE;
            // Maps 0…63 onto 2…31 with integer division: 0 gives 2, 32 gives 2 + 14 = 16, 63 gives
            // 31. FF_QP2LAMBDA turns that into the unit global_quality uses. The options further
            // down belong to the libvpx encoders, hence the early return.
            c.global_quality = FF_QP2LAMBDA * std::clamp(2 + quality * 29 / 63, 2, 31);
            return;
        }
        av_opt_set(c.priv_data, "deadline", "good", 0);
        av_opt_set_int(c.priv_data, "cpu-used", 5, 0);
        av_opt_set_int(c.priv_data, "crf", quality, 0);
        if (format.VideoEncoder == "libvpx-vp9") {
            c.bit_rate = 0;  // constant quality
            av_opt_set_int(c.priv_data, "row-mt", 1, 0);
        } else {
            c.bit_rate = 4'000'000;  // VP8's quality mode needs a ceiling
            av_opt_set_int(c.priv_data, "auto-alt-ref", 0, 0);  // every packet a shown frame
        }
    });
    w.VideoStream = w.AddStream(*w.Video);
    w.Picture = MakeFrame();
    // Format and size tell av_frame_get_buffer how much to allocate, so they come first. The one
    // frame is reused for each picture.
    w.Picture->format = AV_PIX_FMT_YUV420P;
    w.Picture->width = settings.Width;
    w.Picture->height = settings.Height;
    Check(av_frame_get_buffer(w.Picture.get(), 0), "out of memory");
    w.Scaler.reset(sws_getContext(settings.Width, settings.Height, AV_PIX_FMT_RGBA, settings.Width, settings.Height,
                                  AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!w.Scaler) throw VideoError("cannot convert the pictures");

    if (settings.Sound) {
        const AVCodec* audioCodec = FindEncoder(format.AudioEncoder);
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;  // not const: FFmpeg 5 takes it so
        w.Audio = w.OpenEncoder(*audioCodec, [&](AVCodecContext& c) {
            c.sample_fmt = SampleFormatFor(*audioCodec);
            c.sample_rate = settings.SampleRate;
            Check(av_channel_layout_copy(&c.ch_layout, &stereo), "out of memory");
            c.time_base = {1, settings.SampleRate};
            c.bit_rate = 128'000;
        });
        w.AudioStream = w.AddStream(*w.Audio);
        SwrContext* resampler = nullptr;
        Check(swr_alloc_set_opts2(&resampler, &stereo, w.Audio->sample_fmt, settings.SampleRate, &stereo, AV_SAMPLE_FMT_FLT,
                                  settings.SampleRate, 0, nullptr),
              "cannot convert the sound");
        w.Resampler.reset(resampler);
        Check(swr_init(w.Resampler.get()), "cannot convert the sound");
        w.SoundFrame = MakeFrame();
        w.SoundFrame->format = w.Audio->sample_fmt;
        w.SoundFrame->sample_rate = settings.SampleRate;
        // Known once the encoder is open. Encoders with a fixed size need that many samples per
        // frame; 0 means any number will do, and 1024 is used.
        w.SoundFrame->nb_samples = w.Audio->frame_size > 0 ? w.Audio->frame_size : 1024;
        Check(av_channel_layout_copy(&w.SoundFrame->ch_layout, &stereo), "out of memory");
        Check(av_frame_get_buffer(w.SoundFrame.get(), 0), "out of memory");
    }

    if (!(w.Output->oformat->flags & AVFMT_NOFILE))
        Check(avio_open(&w.Output->pb, file.c_str(), AVIO_FLAG_WRITE), "cannot write " + file.string());
    // The tracks must have been added and the file opened by now, so this stands last.
    Check(avformat_write_header(w.Output.get(), nullptr), "cannot write " + file.string());
}

// Defined here because Impl is incomplete in the header. It does not call Finish.
VideoWriter::~VideoWriter() = default;

void VideoWriter::WriteFrame(const Image& picture) {
    Impl& w = *impl_;
    if (w.Finished) throw VideoError("the clip is finished");
    // The scaler reads Width times 4 bytes for each row without knowing the buffer's size, so a
    // shorter one must be stopped here.
    if (picture.Width != w.Settings.Width || picture.Height != w.Settings.Height ||
        picture.Pixels.size() != static_cast<std::size_t>(picture.Width) * static_cast<std::size_t>(picture.Height) * 4)
        throw VideoError("a picture of another size than the clip's");
    Check(av_frame_make_writable(w.Picture.get()), "out of memory");
    const std::uint8_t* planes[4] = {picture.Pixels.data(), nullptr, nullptr, nullptr};
    const int strides[4] = {picture.Width * 4, 0, 0, 0};
    sws_scale(w.Scaler.get(), planes, strides, 0, picture.Height, w.Picture->data, w.Picture->linesize);
    // Starts at 0; at 30 frames per second picture 45 is shown at 1.5 s.
    w.Picture->pts = w.FramesWritten++;
    w.Encode(*w.Video, *w.VideoStream, w.Picture.get());
}

void VideoWriter::WriteSound(std::span<const float> interleavedStereo) {
    Impl& w = *impl_;
    if (!w.Audio) throw VideoError("the clip was made without sound");
    if (w.Finished) throw VideoError("the clip is finished");
    w.PendingSound.insert(w.PendingSound.end(), interleavedStereo.begin(), interleavedStereo.end());
    // With 960 samples per frame this is 1920 floats: 5000 waiting floats give two frames and
    // leave 1160. The remainder is moved to the front once, after the loop.
    const auto frameFloats = static_cast<std::size_t>(w.SoundFrame->nb_samples) * 2;
    std::size_t used = 0;
    for (; w.PendingSound.size() - used >= frameFloats; used += frameFloats) w.EncodeSoundFrame(w.PendingSound.data() + used);
    w.PendingSound.erase(w.PendingSound.begin(), w.PendingSound.begin() + static_cast<std::ptrdiff_t>(used));
}

void VideoWriter::Finish() {
    Impl& w = *impl_;
    if (w.Finished) return;
    if (w.Audio) {
        // WriteSound leaves less than a frame here, so the resize can only lengthen.
        if (!w.PendingSound.empty()) {
            // The last, short frame filled with silence.
            w.PendingSound.resize(static_cast<std::size_t>(w.SoundFrame->nb_samples) * 2, 0.0f);
            w.EncodeSoundFrame(w.PendingSound.data());
            w.PendingSound.clear();
        }
        // A null frame makes the encoder release what it held back; that must reach the file
        // before the trailer.
        w.Encode(*w.Audio, *w.AudioStream, nullptr);
    }
    w.Encode(*w.Video, *w.VideoStream, nullptr);
    Check(av_write_trailer(w.Output.get()), "cannot finish the file");
    w.Finished = true;
    // Closes the file now rather than at destruction. The track pointers are dead from here on,
    // and the Finished checks keep writes away from them.
    w.Output.reset();
}

}  // namespace TOVAMI::Engine::Ffmpeg
