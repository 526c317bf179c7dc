/*
 * Finds the picture for a given time by decoding forward and keeping two frames: the one currently
 * due and one read past the target. frameAt() turns seconds into stream time-base units, decides
 * between decoding on and seeking, then converts the due frame to RGB. The two timestamps tell
 * which frames are valid, with INT64_MIN meaning none, so they must change together with the
 * frames. open() has to succeed before frameAt() can answer.
 */
#include "MovieFrameReader.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <cstring>

namespace media {

struct MovieFrameReader::Impl {
    AVFormatContext *format = nullptr;
    AVCodecContext *decoder = nullptr;
    SwsContext *scaler = nullptr;
    AVFrame *frame = nullptr, *held = nullptr, *pending = nullptr;
    AVPacket *packet = nullptr;
    int stream = -1;
    double timeBase = 0, duration = 0;
    std::int64_t heldPts = INT64_MIN;      // pts of the frame in `held`, INT64_MIN for none
    std::int64_t pendingPts = INT64_MIN;   // a frame decoded past the last target
    bool ended = false;

    // Also runs for a half-built Impl when open() gives up early; the FFmpeg free functions used
    // here accept pointers that are still null.
    ~Impl() {
        sws_freeContext(scaler);
        av_frame_free(&frame);
        av_frame_free(&held);
        av_frame_free(&pending);
        av_packet_free(&packet);
        avcodec_free_context(&decoder);
        avformat_close_input(&format);
    }

    // Decodes the next frame into `frame`; false at the end.
    bool next() {
        // Packets are fed only after the decoder answers EAGAIN, when it is ready to take input.
        // Any other error ends the call with false.
        for (;;) {
            const int rc = avcodec_receive_frame(decoder, frame);
            if (rc >= 0)
                return true;
            if (rc != AVERROR(EAGAIN) || ended)
                return false;
            if (av_read_frame(format, packet) < 0) {
                ended = true;
                // A null packet starts draining, so frames the decoder still holds back for
                // reordering come out before the end is reported.
                avcodec_send_packet(decoder, nullptr);
                continue;
            }
            if (packet->stream_index == stream)
                avcodec_send_packet(decoder, packet);
            av_packet_unref(packet);
        }
    }
    void seek(std::int64_t pts) {
        av_seek_frame(format, stream, pts, AVSEEK_FLAG_BACKWARD);
        // The decoder must forget frames from the old position, and flushing also lets it accept
        // packets again after a drain. The held and pending frames belong to the old position too,
        // so both are marked as none.
        avcodec_flush_buffers(decoder);
        ended = false;
        heldPts = pendingPts = INT64_MIN;
    }
};

MovieFrameReader::MovieFrameReader() = default;
MovieFrameReader::~MovieFrameReader() = default;

bool MovieFrameReader::open(const std::string &path) {
    // Everything is built in a local Impl and moved into `d` only on success, so a failed open
    // leaves an earlier movie in place.
    auto impl = std::make_unique<Impl>();
    if (avformat_open_input(&impl->format, path.c_str(), nullptr, nullptr) < 0) {
        impl->format = nullptr;
        return false;
    }
    if (avformat_find_stream_info(impl->format, nullptr) < 0)
        return false;
    impl->stream = av_find_best_stream(impl->format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (impl->stream < 0)
        return false;
    const AVStream *st = impl->format->streams[impl->stream];
    const AVCodec *codec = avcodec_find_decoder(st->codecpar->codec_id);
    impl->decoder = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (!impl->decoder || avcodec_parameters_to_context(impl->decoder, st->codecpar) < 0 ||
        avcodec_open2(impl->decoder, codec, nullptr) < 0 || st->codecpar->width <= 0)
        return false;
    impl->timeBase = av_q2d(st->time_base);
    // The stream's own length is preferred; the container's is counted in microseconds, so
    // 2,500,000 gives 2.5 seconds.
    impl->duration = st->duration > 0 ? double(st->duration) * impl->timeBase
                     : impl->format->duration > 0 ? double(impl->format->duration) / AV_TIME_BASE
                                                  : 0;
    impl->frame = av_frame_alloc();
    impl->held = av_frame_alloc();
    impl->pending = av_frame_alloc();
    impl->packet = av_packet_alloc();
    d = std::move(impl);
    return true;
}

bool MovieFrameReader::isOpen() const { return d != nullptr; }
int MovieFrameReader::width() const { return d ? d->decoder->width : 0; }
int MovieFrameReader::height() const { return d ? d->decoder->height : 0; }
double MovieFrameReader::duration() const { return d ? d->duration : 0; }

bool MovieFrameReader::frameAt(double seconds, std::vector<std::uint8_t> *rgb) {
    if (!d)
        return false;
    // With a time base of 1/600, 1.5 seconds becomes 900, and the two-second limit below is 1200
    // units. Negative times count as 0.
    const std::int64_t target = std::llround(std::max(0.0, seconds) / d->timeBase);
    // Backwards, or far ahead: start again from the key frame before.
    if (d->heldPts == INT64_MIN || target < d->heldPts || target - d->heldPts > std::llround(2.0 / d->timeBase))
        d->seek(target);
    // A frame read ahead last time becomes due.
    if (d->pendingPts != INT64_MIN && d->pendingPts <= target) {
        av_frame_unref(d->held);
        av_frame_move_ref(d->held, d->pending);
        d->heldPts = d->pendingPts;
        d->pendingPts = INT64_MIN;
    }
    // Decode on until a frame starts after the target (kept for later).
    while (d->pendingPts == INT64_MIN && d->next()) {
        const std::int64_t pts = d->frame->best_effort_timestamp;
        if (pts <= target || d->heldPts == INT64_MIN) {
            av_frame_unref(d->held);
            av_frame_move_ref(d->held, d->frame);
            d->heldPts = pts;
            if (pts > target)
                break;   // the movie starts after the target: its first frame
        } else {
            av_frame_unref(d->pending);
            av_frame_move_ref(d->pending, d->frame);
            d->pendingPts = pts;
        }
    }
    if (d->heldPts == INT64_MIN)
        return false;
    AVFrame *f = d->held;
    // The cached scaler is reused while size and pixel format stay the same and replaced when they
    // change, so the returned pointer must be stored back.
    d->scaler = sws_getCachedContext(d->scaler, f->width, f->height, AVPixelFormat(f->format), f->width, f->height,
                                     AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!d->scaler)
        return false;
    // Rows are packed without padding: a 640 x 360 frame takes 1920 bytes a row and 691,200 in
    // all.
    rgb->resize(size_t(f->width) * f->height * 3);
    std::uint8_t *dst[4] = {rgb->data(), nullptr, nullptr, nullptr};
    const int stride[4] = {f->width * 3, 0, 0, 0};
    sws_scale(d->scaler, f->data, f->linesize, 0, f->height, dst, stride);
    return true;
}

}  // namespace media
