/*
 * Turns source frames into H.264 packets and writes them to an MP4 file. Open prepares the
 * encoder, muxer, file and one reusable frame; AddFrame converts pixels into that frame,
 * RepeatFrame sends it again, and both go through Send, which moves finished packets to the muxer.
 * Finish must follow the last frame to drain the encoder and write the trailer. A failure stays in
 * error_ and stops later frames, so a caller may check once at the end.
 */
#include "engine/services/VideoEncoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <vector>

#include "engine/Log.h"

namespace Quorvel::Engine {

namespace {
std::string AvError(int code) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {0};
    av_strerror(code, buf, sizeof buf);
    return buf;
}

// libx264 first (Debian's FFmpeg is built with it); then any other H.264 encoder the build has
// (hardware ones fail to open without their device and are skipped).
std::vector<const AVCodec*> H264Encoders() {
    std::vector<const AVCodec*> out;
    if (const AVCodec* x = avcodec_find_encoder_by_name("libx264")) out.push_back(x);
    void* it = nullptr;
    while (const AVCodec* c = av_codec_iterate(&it)) {
        if (c->id != AV_CODEC_ID_H264 || !av_codec_is_encoder(c)) continue;
        // libx264 was put first by name and turns up again in the iteration; without this skip it
        // would be tried twice.
        if (!out.empty() && c == out.front()) continue;
        out.push_back(c);
    }
    return out;
}
}  // namespace

struct VideoEncoder::State {
    AVFormatContext* fmt = nullptr;
    AVCodecContext* ctx = nullptr;
    AVStream* stream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* sws = nullptr;
    bool headerWritten = false;

    // Also cleans up a half-built state: Open can fail at several points, and the FFmpeg free
    // calls here accept null. The file is closed here only if Finish has not done so, as
    // avio_closep sets pb to null.
    ~State() {
        sws_freeContext(sws);
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&ctx);
        if (fmt) {
            if (fmt->pb) avio_closep(&fmt->pb);
            avformat_free_context(fmt);
        }
    }
};

// This is the first candidate, not one proven to open; EncoderName() tells which one Open really
// took.
std::string VideoEncoder::H264EncoderName() {
    auto all = H264Encoders();
    return all.empty() ? std::string() : std::string(all.front()->name);
}

std::unique_ptr<VideoEncoder> VideoEncoder::Open(const std::string& path, const VideoSettings& settings,
                                                 std::string* error) {
    auto fail = [error](const std::string& why) {
        if (error) *error = why;
        LogError("[VideoEncoder] " + why);
        return nullptr;
    };
    // 4:2:0 stores one chroma sample per 2 x 2 pixels, so odd sizes are refused.
    if (settings.width <= 0 || settings.height <= 0 || settings.width % 2 || settings.height % 2 ||
        settings.fps <= 0)
        return fail("unsupported video size or frame rate");

    // FFmpeg and libx264 talk on stderr at every file; only their errors matter here.
    av_log_set_level(AV_LOG_ERROR);
    std::unique_ptr<VideoEncoder> enc(new VideoEncoder());
    enc->s_ = std::make_unique<State>();
    State& s = *enc->s_;

    std::string tried;
    for (const AVCodec* codec : H264Encoders()) {
        AVCodecContext* ctx = avcodec_alloc_context3(codec);
        if (!ctx) continue;
        ctx->width = settings.width;
        ctx->height = settings.height;
        // One tick is one frame, so the frame number serves directly as pts.
        ctx->time_base = AVRational{1, settings.fps};
        ctx->framerate = AVRational{settings.fps, 1};
        ctx->pix_fmt = AV_PIX_FMT_YUV420P;
        // A key frame at least every two seconds: 60 frames at 30 fps.
        ctx->gop_size = settings.fps * 2;
        ctx->thread_count = settings.threads > 0 ? settings.threads : 0;
        // MP4 keeps the parameter sets in its header, not before every key frame.
        ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (std::string(codec->name) == "libx264") {
            av_opt_set(ctx->priv_data, "preset", settings.preset.c_str(), 0);
            av_opt_set_int(ctx->priv_data, "crf", settings.crf, 0);
        }
        int rc = avcodec_open2(ctx, codec, nullptr);
        if (rc == 0) {
            s.ctx = ctx;
            enc->encoderName_ = codec->name;
            break;
        }
        // Each refusal is collected, so the final error names the encoders tried and their
        // reasons.
        tried += std::string(tried.empty() ? "" : ", ") + codec->name + " (" + AvError(rc) + ")";
        avcodec_free_context(&ctx);
    }
    if (!s.ctx) {
        if (tried.empty())
            return fail("this FFmpeg has no H.264 encoder (Debian's libavcodec brings libx264)");
        return fail("no H.264 encoder could be opened: " + tried);
    }

    int rc = avformat_alloc_output_context2(&s.fmt, nullptr, "mp4", path.c_str());
    if (rc < 0 || !s.fmt) return fail("no MP4 muxer: " + AvError(rc));
    s.stream = avformat_new_stream(s.fmt, nullptr);
    if (!s.stream) return fail("cannot add the video stream");
    // Only a request: avformat_write_header may choose another time base, which is why Send
    // rescales.
    s.stream->time_base = s.ctx->time_base;
    s.stream->avg_frame_rate = s.ctx->framerate;
    if ((rc = avcodec_parameters_from_context(s.stream->codecpar, s.ctx)) < 0)
        return fail("stream parameters: " + AvError(rc));
    if ((rc = avio_open(&s.fmt->pb, path.c_str(), AVIO_FLAG_WRITE)) < 0)
        return fail("cannot create " + path + ": " + AvError(rc));
    AVDictionary* opts = nullptr;
    // The index goes to the front, so a player can start before the whole file is there.
    av_dict_set(&opts, "movflags", "+faststart", 0);
    rc = avformat_write_header(s.fmt, &opts);
    av_dict_free(&opts);
    if (rc < 0) return fail("cannot write the MP4 header: " + AvError(rc));
    s.headerWritten = true;

    s.frame = av_frame_alloc();
    s.packet = av_packet_alloc();
    if (!s.frame || !s.packet) return fail("out of memory");
    s.frame->format = s.ctx->pix_fmt;
    s.frame->width = s.ctx->width;
    s.frame->height = s.ctx->height;
    if ((rc = av_frame_get_buffer(s.frame, 0)) < 0) return fail("frame buffer: " + AvError(rc));
    return enc;
}

VideoEncoder::~VideoEncoder() = default;

// Sends the prepared frame, or null to start draining, then writes out the packets that are ready.
// An encoder may hold frames back, so one call can write no packet or several.
bool VideoEncoder::Send(bool flush) {
    State& s = *s_;
    int rc = avcodec_send_frame(s.ctx, flush ? nullptr : s.frame);
    if (rc < 0) {
        error_ = "encoder: " + AvError(rc);
        return false;
    }
    for (;;) {
        rc = avcodec_receive_packet(s.ctx, s.packet);
        // EAGAIN means the encoder wants more input, EOF that a flush is complete. Reading until
        // then leaves room for the next avcodec_send_frame.
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
        if (rc < 0) {
            error_ = "encoder: " + AvError(rc);
            return false;
        }
        // From frame ticks to the stream's own: at 30 fps with a stream base of 1/15360, pts 2
        // becomes 1024.
        av_packet_rescale_ts(s.packet, s.ctx->time_base, s.stream->time_base);
        s.packet->stream_index = s.stream->index;
        rc = av_interleaved_write_frame(s.fmt, s.packet);
        if (rc < 0) {
            error_ = "write: " + AvError(rc);
            return false;
        }
    }
}

bool VideoEncoder::AddFrame(const VideoFrameView& f) {
    if (finished_ || !error_.empty()) return false;
    if (!f.pixels || f.width <= 0 || f.height <= 0 || f.stride < f.width * 4) {
        error_ = "bad source frame";
        return false;
    }
    State& s = *s_;
    // In memory A,R,G,B is FFmpeg's ARGB and R,G,B,A its RGBA, byte for byte.
    const AVPixelFormat src = f.layout == PixelLayout::ARGB ? AV_PIX_FMT_ARGB : AV_PIX_FMT_RGBA;
    // Reuses the converter while size and layout stay the same and replaces it when they change.
    s.sws = sws_getCachedContext(s.sws, f.width, f.height, src, s.ctx->width, s.ctx->height, s.ctx->pix_fmt,
                                 SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!s.sws) {
        error_ = "no pixel converter for this frame";
        return false;
    }
    // The encoder may still hold the last frame's buffer; this gives the frame a buffer of its own
    // before the pixels are overwritten.
    int rc = av_frame_make_writable(s.frame);
    if (rc < 0) {
        error_ = "frame buffer: " + AvError(rc);
        return false;
    }
    // Bottom-first rows: start at the last row and walk up.
    const std::uint8_t* first = f.bottomRowFirst ? f.pixels + std::size_t(f.height - 1) * f.stride : f.pixels;
    // With 4 bottom-first rows of 400 bytes, reading starts at byte 1200 and steps by -400.
    const int stride = f.bottomRowFirst ? -f.stride : f.stride;
    const std::uint8_t* planes[1] = {first};
    const int strides[1] = {stride};
    sws_scale(s.sws, planes, strides, 0, f.height, s.frame->data, s.frame->linesize);
    haveFrame_ = true;
    s.frame->pts = frames_;
    if (!Send(false)) return false;
    // Counted only after success, so pts runs 0, 1, 2 without gaps.
    ++frames_;
    return true;
}

bool VideoEncoder::RepeatFrame() {
    if (finished_ || !error_.empty()) return false;
    if (!haveFrame_) {
        error_ = "no frame to repeat";
        return false;
    }
    // Only pts changes; the pixels stay untouched, so no writable buffer is needed.
    s_->frame->pts = frames_;
    if (!Send(false)) return false;
    ++frames_;
    return true;
}

bool VideoEncoder::Finish() {
    if (finished_) return error_.empty();
    // Set before any work, so a second call only reports the first one's result and never writes a
    // second trailer.
    finished_ = true;
    if (!error_.empty()) return false;
    State& s = *s_;
    if (!Send(true)) return false;
    int rc = av_write_trailer(s.fmt);
    if (rc < 0) {
        error_ = "cannot finish the MP4 file: " + AvError(rc);
        return false;
    }
    // Buffered bytes may be written only now, so a full disk can show up here.
    rc = avio_closep(&s.fmt->pb);
    if (rc < 0) {
        error_ = "cannot close the file: " + AvError(rc);
        return false;
    }
    return true;
}

}  // namespace Quorvel::Engine
