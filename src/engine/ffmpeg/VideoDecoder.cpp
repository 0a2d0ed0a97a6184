/*
 * Turns a video file into a table of frame times, then serves pictures by index into that table.
 * Probe runs through the packets once, sorts their timestamps into times relative to the first
 * picture, and converts the sound on the way, so picture and sound share one zero point. Open
 * hands out a stream that works on the same table: one kind decodes pictures and finds each one's
 * index from its timestamp, the other just counts. Both keep a reference to the VideoInfo, which
 * must therefore outlive the stream.
 */
#include "engine/ffmpeg/VideoDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "engine/ffmpeg/FfmpegSupport.h"

namespace TOVAMI::Engine::Ffmpeg {

using namespace Detail;

namespace {

InputPtr OpenInput(const std::filesystem::path& file) {
    QuietLibraryLog();
    AVFormatContext* raw = nullptr;
    // On failure avformat_open_input frees the context itself, so the pointer is wrapped after the
    // result is checked.
    const int opened = avformat_open_input(&raw, file.c_str(), nullptr, nullptr);
    if (opened < 0) throw VideoError("not a video file (" + ErrorText(opened) + ")");
    InputPtr input(raw);
    Check(avformat_find_stream_info(input.get(), nullptr), "not a readable video file");
    return input;
}

int VideoStreamOf(AVFormatContext& input) {
    // With no place given for a decoder, the search does not reject a track this build cannot
    // decode; the callers then name the missing codec in their own error.
    const int stream = av_find_best_stream(&input, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (stream < 0) throw VideoError("the file has no video track");
    return stream;
}

CodecPtr OpenCodec(const AVStream& stream, int threads) {
    const AVCodec* codec = avcodec_find_decoder(stream.codecpar->codec_id);
    if (!codec) throw VideoError(std::string("this build has no decoder for ") + avcodec_get_name(stream.codecpar->codec_id));
    CodecPtr context(avcodec_alloc_context3(codec));
    if (!context) throw VideoError("out of memory");
    // The parameters carry the codec's setup data from the container, so they must be in the
    // context before avcodec_open2, as must the thread count.
    Check(avcodec_parameters_to_context(context.get(), stream.codecpar), "unusable codec parameters");
    // Timestamps of the frames in the track's ticks, moved past the samples a sound decoder skips.
    context->pkt_timebase = stream.time_base;
    context->thread_count = threads;
    Check(avcodec_open2(context.get(), codec, nullptr), std::string("cannot open the ") + codec->name + " decoder");
    return context;
}

double Seconds(std::int64_t ticks, AVRational timeBase) { return static_cast<double>(ticks) * av_q2d(timeBase); }

std::int64_t Timestamp(const AVPacket& packet) { return packet.pts != AV_NOPTS_VALUE ? packet.pts : packet.dts; }

// The index of the frame starting at `seconds` (the last starting before it, for a time between).
std::int64_t IndexAt(const std::vector<double>& times, double seconds) {
    // The slack keeps a rounding error from choosing the frame before. With times 0, 0.04 and
    // 0.08, both 0.04 and 0.05 stop at position 2 and give 1; a time before the first gives -1,
    // raised to 0.
    const auto after = std::upper_bound(times.begin(), times.end(), seconds + 1e-9);
    return std::max<std::int64_t>(0, (after - times.begin()) - 1);
}

// The sound track, decoded and converted to interleaved stereo float at `rate`.
class SoundReader {
public:
    SoundReader(const AVStream& stream, int rate) : timeBase_(stream.time_base), rate_(rate) {
        codec_ = OpenCodec(stream, 1);
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;  // not const: FFmpeg 5 takes it so
        SwrContext* raw = nullptr;
        Check(swr_alloc_set_opts2(&raw, &stereo, AV_SAMPLE_FMT_FLT, rate, &codec_->ch_layout, codec_->sample_fmt,
                                  codec_->sample_rate, 0, nullptr),
              "cannot convert the sound");
        resampler_.reset(raw);
        Check(swr_init(resampler_.get()), "cannot convert the sound");
        frame_ = MakeFrame();
    }

    // `packet` null: the end of the track.
    void Feed(const AVPacket* packet) {
        // The loop below empties the decoder after each packet, so it has room for the next one.
        // The null packet starts draining, and the loop then runs until AVERROR_EOF.
        const int sent = avcodec_send_packet(codec_.get(), packet);
        if (sent < 0 && sent != AVERROR_EOF) throw VideoError("damaged sound: " + ErrorText(sent));
        for (;;) {
            const int received = avcodec_receive_frame(codec_.get(), frame_.get());
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) break;
            Check(received, "damaged sound");
            // The first frame's timestamp places the whole track; after it, position is counted in
            // samples.
            if (!started_) {
                started_ = true;
                if (frame_->pts != AV_NOPTS_VALUE) start_ = Seconds(frame_->pts, timeBase_);
            }
            Convert(const_cast<const std::uint8_t**>(frame_->extended_data), frame_->nb_samples);
            av_frame_unref(frame_.get());
        }
        if (!packet) Convert(nullptr, 0);  // what the resampler still holds
    }

    // The samples with frame 0 of the picture at `origin` seconds: silence before a late start,
    // cut before an early one.
    std::vector<float> Take(double origin) {
        // Rounded to whole stereo frames before doubling, so left and right never swap. At 48000
        // Hz, a track starting 0.5 s after the origin gets 48000 zeros in front; one starting 0.01
        // s early loses 960 floats.
        const auto lead = static_cast<std::int64_t>(std::llround((start_ - origin) * rate_)) * 2;
        if (lead > 0) samples_.insert(samples_.begin(), static_cast<std::size_t>(lead), 0.0f);
        if (lead < 0) samples_.erase(samples_.begin(), samples_.begin() + std::min<std::int64_t>(-lead, static_cast<std::int64_t>(samples_.size())));
        // Hands the buffer over without copying. End counts the samples held here, so it has to be
        // called before this.
        return std::move(samples_);
    }

    // Where the track ends, seconds of the container.
    double End() const { return start_ + static_cast<double>(samples_.size() / 2) / rate_; }

private:
    void Convert(const std::uint8_t** input, int count) {
        // An upper bound that includes samples the resampler still holds. The buffer grows by it,
        // then shrinks to the number really made. The output pointer is taken after the growth,
        // which may move the buffer.
        const int room = swr_get_out_samples(resampler_.get(), count);
        if (room <= 0) return;
        const std::size_t at = samples_.size();
        samples_.resize(at + static_cast<std::size_t>(room) * 2);
        auto* out = reinterpret_cast<std::uint8_t*>(samples_.data() + at);
        const int made = Check(swr_convert(resampler_.get(), &out, room, input, count), "cannot convert the sound");
        samples_.resize(at + static_cast<std::size_t>(made) * 2);
    }

    AVRational timeBase_;
    int rate_;
    CodecPtr codec_;
    ResamplerPtr resampler_;
    FramePtr frame_;
    std::vector<float> samples_;
    bool started_ = false;
    double start_ = 0;
};

// Decodes pictures in order, from any key frame on.
class PictureStream final : public IVideoStream {
public:
    PictureStream(const std::filesystem::path& file, const VideoInfo& info, int threads)
        : info_(info), input_(OpenInput(file)), stream_(VideoStreamOf(*input_)) {
        timeBase_ = input_->streams[stream_]->time_base;
        codec_ = OpenCodec(*input_->streams[stream_], threads);
        packet_ = MakePacket();
        frame_ = MakeFrame();
    }

    // Sets a target and, if needed, moves the reader; ReadFrame drops what comes before the
    // target. The frame count itself is a valid target and means the end.
    void Seek(std::int64_t frame) override {
        const auto count = static_cast<std::int64_t>(info_.FrameTimes.size());
        frame = std::clamp<std::int64_t>(frame, 0, count);
        skipUntil_ = frame;
        // The last key frame at or before the target. With key frames 0, 30 and 60, target 45
        // gives 30: a stream about to give 35 decodes on, while one at 10 or at 50 seeks to 30.
        const auto key = std::upper_bound(info_.KeyFrames.begin(), info_.KeyFrames.end(), std::min(frame, count - 1));
        const std::int64_t start = key == info_.KeyFrames.begin() ? 0 : *(key - 1);
        // Decoding on is quicker than a seek when no key frame lies between here and there.
        if (frame >= next_ && start <= next_) return;
        // The table starts at 0 with the first picture, so the origin is added back to get a time
        // of the container.
        const double seconds = info_.FrameTimes[static_cast<std::size_t>(start)] + info_.Origin;
        const auto ticks = static_cast<std::int64_t>(std::llround(seconds / av_q2d(timeBase_)));
        Check(av_seek_frame(input_.get(), stream_, ticks, AVSEEK_FLAG_BACKWARD), "cannot seek");
        // Drops frames left from the old position and lets a drained decoder take packets again.
        avcodec_flush_buffers(codec_.get());
        draining_ = false;
        next_ = start;
    }

    std::int64_t ReadFrame(Image* pixels) override {
        while (Decode()) {
            const std::int64_t pts = frame_->best_effort_timestamp;
            // The timestamp decides the index where there is one, so the numbering is right even
            // if the seek landed on an earlier key frame than asked.
            const std::int64_t index = pts == AV_NOPTS_VALUE ? next_ : IndexAt(info_.FrameTimes, Seconds(pts, timeBase_) - info_.Origin);
            next_ = index + 1;
            if (index >= skipUntil_) {
                if (pixels) Convert(*pixels);
                av_frame_unref(frame_.get());
                return index;
            }
            av_frame_unref(frame_.get());
        }
        // A later seek to an existing frame now lies behind next_ and goes through the real seek,
        // which ends the draining; decoding on would yield nothing.
        next_ = static_cast<std::int64_t>(info_.FrameTimes.size());
        return -1;
    }

private:
    // The next picture into frame_; false after the last.
    bool Decode() {
        for (;;) {
            // Asks the decoder before reading, since it may have several frames ready, and feeds
            // it when it reports EAGAIN.
            const int received = avcodec_receive_frame(codec_.get(), frame_.get());
            if (received == 0) return true;
            if (received == AVERROR_EOF) return false;
            if (received != AVERROR(EAGAIN)) throw VideoError("damaged picture data: " + ErrorText(received));
            if (draining_) return false;
            const int read = av_read_frame(input_.get(), packet_.get());
            if (read == AVERROR_EOF) {
                draining_ = true;
                // The null packet makes the decoder give out the frames it held back for
                // reordering or threading; they arrive on the next turns.
                avcodec_send_packet(codec_.get(), nullptr);
                continue;
            }
            Check(read, "cannot read the file");
            if (packet_->stream_index == stream_) {
                const int sent = avcodec_send_packet(codec_.get(), packet_.get());
                if (sent < 0 && sent != AVERROR(EAGAIN)) {
                    av_packet_unref(packet_.get());
                    throw VideoError("damaged picture data: " + ErrorText(sent));
                }
            }
            av_packet_unref(packet_.get());
        }
    }

    void Convert(Image& out) {
        out.Width = info_.Width;
        out.Height = info_.Height;
        out.Pixels.resize(static_cast<std::size_t>(out.Width) * static_cast<std::size_t>(out.Height) * 4);
        // sws_getCachedContext reuses the context it is passed or frees it and makes another, so
        // ownership is released first and the result taken back. A change of frame size in
        // mid-track is still scaled to the same output size.
        scaler_.reset(sws_getCachedContext(scaler_.release(), frame_->width, frame_->height,
                                           static_cast<AVPixelFormat>(frame_->format), out.Width, out.Height,
                                           AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr));
        if (!scaler_) throw VideoError("cannot convert the pictures");
        std::uint8_t* planes[4] = {out.Pixels.data(), nullptr, nullptr, nullptr};
        const int strides[4] = {out.Width * 4, 0, 0, 0};
        sws_scale(scaler_.get(), frame_->data, frame_->linesize, 0, frame_->height, planes, strides);
    }

    const VideoInfo& info_;
    InputPtr input_;
    int stream_;
    AVRational timeBase_{};
    CodecPtr codec_;
    PacketPtr packet_;
    FramePtr frame_;
    ScalerPtr scaler_;
    std::int64_t next_ = 0;       // the frame the decoder gives next, as far as is known
    std::int64_t skipUntil_ = 0;  // frames before this one are decoded and dropped
    bool draining_ = false;
};

// Frame indices and sizes without pictures.
class TimelineStream final : public IVideoStream {
public:
    explicit TimelineStream(const VideoInfo& info) : info_(info) {}
    void Seek(std::int64_t frame) override {
        next_ = std::clamp<std::int64_t>(frame, 0, static_cast<std::int64_t>(info_.FrameTimes.size()));
    }
    // Counts where the other stream decodes; a caller passing an image gets the size with an empty
    // pixel buffer.
    std::int64_t ReadFrame(Image* pixels) override {
        if (next_ >= static_cast<std::int64_t>(info_.FrameTimes.size())) return -1;
        if (pixels) {
            pixels->Width = info_.Width;
            pixels->Height = info_.Height;
            pixels->Pixels.clear();
        }
        return next_++;
    }

private:
    const VideoInfo& info_;
    std::int64_t next_ = 0;
};

std::string Format(const char* format, double a, double b) {
    char text[160];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

}  // namespace

VideoProbe VideoDecoder::Probe(const std::filesystem::path& file, int sampleRate) const {
    InputPtr input = OpenInput(file);
    const int video = VideoStreamOf(*input);
    const AVStream& stream = *input->streams[video];
    if (!avcodec_find_decoder(stream.codecpar->codec_id))
        throw VideoError(std::string("this build has no decoder for ") + avcodec_get_name(stream.codecpar->codec_id));
    VideoProbe probe;
    VideoInfo& info = probe.Info;
    info.Width = stream.codecpar->width;
    info.Height = stream.codecpar->height;
    info.Codec = avcodec_get_name(stream.codecpar->codec_id);
    if (info.Width <= 0 || info.Height <= 0) throw VideoError("the video track has no picture size");

    // A negative result is no error: the clip is then treated as silent.
    const int audio = av_find_best_stream(input.get(), AVMEDIA_TYPE_AUDIO, -1, video, nullptr, 0);
    std::optional<SoundReader> sound;
    if (audio >= 0) sound.emplace(*input->streams[audio], sampleRate);

    struct Packet {
        std::int64_t Pts, Duration;
        bool Key;
    };
    std::vector<Packet> packets;
    PacketPtr packet = MakePacket();
    for (;;) {
        const int read = av_read_frame(input.get(), packet.get());
        if (read == AVERROR_EOF) break;
        if (read < 0) throw VideoError("the file is damaged or cut off (" + ErrorText(read) + ")");
        if (packet->stream_index == video && Timestamp(*packet) != AV_NOPTS_VALUE) {
            packets.push_back({Timestamp(*packet), packet->duration, (packet->flags & AV_PKT_FLAG_KEY) != 0});
        } else if (sound && packet->stream_index == audio) {
            sound->Feed(packet.get());
        }
        av_packet_unref(packet.get());
    }
    if (packets.empty()) throw VideoError("the video track holds no frames");
    if (sound) sound->Feed(nullptr);

    // Packets come in decoding order, which differs from showing order when frames refer to later
    // ones: times 0, 3, 1, 2 become 0, 1, 2, 3. The position after sorting is the frame's index.
    std::sort(packets.begin(), packets.end(), [](const Packet& a, const Packet& b) { return a.Pts < b.Pts; });
    info.Origin = Seconds(packets.front().Pts, stream.time_base);
    info.Tick = av_q2d(stream.time_base);
    info.FrameTimes.reserve(packets.size());
    for (std::size_t i = 0; i < packets.size(); ++i) {
        info.FrameTimes.push_back(Seconds(packets[i].Pts, stream.time_base) - info.Origin);
        // The first frame counts as a key frame whatever its flag, so the list is never empty and
        // starts at 0. It is ascending, as the binary search in Seek requires.
        if (packets[i].Key || i == 0) info.KeyFrames.push_back(static_cast<std::int64_t>(i));
    }
    // The last frame lasts what its packet says, else the average frame.
    const std::size_t count = info.FrameTimes.size();
    double last = Seconds(packets.back().Duration, stream.time_base);
    if (!(last > 0)) {
        const AVRational rate = stream.avg_frame_rate.num > 0 ? stream.avg_frame_rate : AVRational{30, 1};
        // With 31 frames and the last at 1.0 s, the average is 1.0 / 30 s. A single frame has no
        // interval to average, so the track's rate is used: 25 per second gives 0.04 s.
        last = count > 1 ? info.FrameTimes.back() / static_cast<double>(count - 1) : 1 / av_q2d(rate);
    }
    info.Length = info.FrameTimes.back() + last;

    // A file cut short still opens, and the demuxer stops at damage it cannot step over: the
    // container then declares more than its tracks hold.
    if (input->duration != AV_NOPTS_VALUE) {
        const double declared = static_cast<double>(input->duration) / AV_TIME_BASE;
        double end = info.Origin + info.Length;
        if (sound) end = std::max(end, sound->End());
        const double startTime = input->start_time != AV_NOPTS_VALUE ? static_cast<double>(input->start_time) / AV_TIME_BASE : 0;
        // The end is a container time but the declared duration is a length, so the start time
        // comes off. The allowance is two frames or 0.1 s, whichever is longer: at 30 frames per
        // second, 4.92 s of a declared 5 s passes and 4.85 s is refused.
        if (end - startTime + std::max(2 * last, 0.1) < declared)
            throw VideoError(Format("the file is cut off or damaged: it holds %.2f s of the %.2f s it declares", end - startTime, declared));
    }
    if (sound) probe.Sound = sound->Take(info.Origin);
    return probe;
}

std::unique_ptr<IVideoStream> VideoDecoder::Open(const std::filesystem::path& file, const VideoInfo& info) const {
    if (!options_.Pixels) return std::make_unique<TimelineStream>(info);
    return std::make_unique<PictureStream>(file, info, options_.Threads);
}

}  // namespace TOVAMI::Engine::Ffmpeg
