/*
 * Demuxes and decodes a file or network address with FFmpeg into stereo float audio at a chosen
 * rate and, if wanted, BGRA pictures. open() sets up the input and decodes a first output, and
 * then each next() says whether audio or a picture is ready, which the caller collects before
 * calling it again. seek() moves the demuxer and clears the decoders, after which the receive
 * functions drop output from before the target. All steps share one packet, one frame and one pair
 * of audio buffers, so calls must not overlap.
 */
#include "MediaSource.h"

#include "AudioTypes.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace media {

namespace {
constexpr std::int64_t kReadTimeoutMicros = 10'000'000;   // a silent server fails after 10 s

std::string errorString(int err) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(err, buf, sizeof buf);
    return buf;
}

bool isNetworkURL(const std::string &url) {
    return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}
}  // namespace

// A null adec or vdec means that kind of stream is absent, unwanted or has no usable decoder, and
// the rest of the code tests these pointers to tell.
struct MediaSource::Impl {
    std::string url;
    double rate = 44100;
    bool wantVideo = false;
    const std::atomic<bool> *abort = nullptr;
    std::string error;

    AVFormatContext *fmt = nullptr;
    AVCodecContext *adec = nullptr, *vdec = nullptr;
    int aindex = -1, vindex = -1;
    SwrContext *swr = nullptr;
    SwsContext *sws = nullptr;
    AVPacket *packet = nullptr;
    AVFrame *frame = nullptr;
    double startOffset = 0;   // the container's start time: item time 0
    double duration = 0;

    bool inputEnded = false;   // the demuxer is at its end and the decoders were told
    bool audioDone = false, videoDone = false;
    double dropBefore = 0;    // output before this item time is dropped (after a seek)
    // Where the next audio should begin, used for frames that carry no usable timestamp.
    double nextAudioTime = 0;
    bool primed = false;      // open() left an output waiting for the first next()
    Step primedStep = kStepEnd;

    std::vector<float> out[2];
    std::uint32_t outFrames = 0;
    double outTime = 0;
    VideoFrame video;

    // FFmpeg polls this during blocking input calls, and a 1 makes them give up. Without an abort
    // flag nothing is interrupted.
    static int interrupted(void *ref) {
        auto *self = static_cast<Impl *>(ref);
        return self->abort && self->abort->load(std::memory_order_relaxed) ? 1 : 0;
    }

    int openInput();
    void closeInput();
    bool openDecoder(int index, AVCodecContext **ctx);
    bool receiveAudio();
    bool receiveVideo();
    // Turns stream ticks into item time: 90000 ticks of 1/90000 s with a start offset of 0.4 give
    // 0.6 s. A missing timestamp gives -1.
    double frameTime(const AVStream *s, std::int64_t pts) const {
        return pts == AV_NOPTS_VALUE ? -1 : double(pts) * av_q2d(s->time_base) - startOffset;
    }
};

MediaSource::MediaSource() : d(std::make_unique<Impl>()) {
    // Failures reach the caller as codes and texts; FFmpeg's own chatter stays out of the log.
    static const bool quiet = [] {
        // The log level is global to the process, so the static initializer sets it once for all
        // sources.
        av_log_set_level(AV_LOG_FATAL);
        return true;
    }();
    (void)quiet;
}
MediaSource::~MediaSource() { close(); }

// Writes *ctx only on success, so a failed decoder leaves the caller's pointer null and the
// half-built context is freed here.
bool MediaSource::Impl::openDecoder(int index, AVCodecContext **ctx) {
    const AVStream *s = fmt->streams[index];
    const AVCodec *codec = avcodec_find_decoder(s->codecpar->codec_id);
    if (!codec) return false;
    AVCodecContext *c = avcodec_alloc_context3(codec);
    if (!c) return false;
    if (avcodec_parameters_to_context(c, s->codecpar) < 0) {
        avcodec_free_context(&c);
        return false;
    }
    // Tells the decoder the unit of the packets' timestamps.
    c->pkt_timebase = s->time_base;
    if (c->codec_type == AVMEDIA_TYPE_VIDEO) c->thread_count = 2;
    if (avcodec_open2(c, codec, nullptr) < 0) {
        avcodec_free_context(&c);
        return false;
    }
    *ctx = c;
    return true;
}

int MediaSource::Impl::openInput() {
    // Allocated by hand, because the interrupt callback has to be in place before
    // avformat_open_input() starts to block.
    fmt = avformat_alloc_context();
    if (!fmt) return kAudioIoError;
    fmt->interrupt_callback.callback = &Impl::interrupted;
    fmt->interrupt_callback.opaque = this;
    AVDictionary *opts = nullptr;
    std::string path = url;
    if (path.rfind("file://", 0) == 0) path = path.substr(7);
    if (isNetworkURL(path)) av_dict_set(&opts, "rw_timeout", std::to_string(kReadTimeoutMicros).c_str(), 0);
    int err = avformat_open_input(&fmt, path.c_str(), nullptr, &opts);
    // FFmpeg leaves the options it did not use in the dictionary, so it is freed on success and
    // failure alike.
    av_dict_free(&opts);
    if (err < 0) {
        fmt = nullptr;   // freed by avformat_open_input
        error = "cannot open " + url + ": " + errorString(err);
        if (err == AVERROR(ENOENT) || err == AVERROR_HTTP_NOT_FOUND) return kAudioFileNotFound;
        if (err == AVERROR_INVALIDDATA) return kAudioFileInvalid;
        // An unspecified failure counts as an I/O error for a network address and as a bad file
        // for a local one.
        return isNetworkURL(path) ? kAudioIoError : kAudioFileInvalid;
    }
    if ((err = avformat_find_stream_info(fmt, nullptr)) < 0) {
        error = "no stream information: " + errorString(err);
        return kAudioFileInvalid;
    }
    aindex = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (wantVideo) {
        vindex = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        // Cover art shows up as a video stream with a single picture and is not treated as video.
        if (vindex >= 0 && (fmt->streams[vindex]->disposition & AV_DISPOSITION_ATTACHED_PIC)) vindex = -1;
    }
    // A stream that cannot be decoded is dropped and the other still plays. Opening fails only
    // when neither is left.
    if (aindex >= 0 && !openDecoder(aindex, &adec)) aindex = -1;
    if (vindex >= 0 && !openDecoder(vindex, &vdec)) vindex = -1;
    if (aindex < 0 && vindex < 0) {
        error = wantVideo ? "no playable audio or video stream" : "no playable audio stream";
        return kAudioFileInvalid;
    }
    if (adec) {
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        AVChannelLayout in{};   // zeroed: copying into it first frees what it holds
        // Some inputs give just a channel count, or none. The default layout for that count is
        // used then, with at least one channel.
        if (adec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || adec->ch_layout.nb_channels <= 0)
            av_channel_layout_default(&in, std::max(1, adec->ch_layout.nb_channels));
        else
            av_channel_layout_copy(&in, &adec->ch_layout);
        // The planar output format puts each channel in its own plane, which is how the two out
        // buffers are laid out.
        const int e = swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_FLTP, int(rate), &in, adec->sample_fmt,
                                          adec->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&in);
        if (e < 0 || swr_init(swr) < 0) {
            error = "cannot convert the audio";
            return kAudioFormatUnsupported;
        }
    }
    // Container times count in units of AV_TIME_BASE, a millionth of a second: a start of 1400000
    // is 1.4 s. A duration of 0 stands for an unknown length.
    startOffset = fmt->start_time != AV_NOPTS_VALUE ? double(fmt->start_time) / AV_TIME_BASE : 0;
    duration = fmt->duration != AV_NOPTS_VALUE && fmt->duration > 0 ? double(fmt->duration) / AV_TIME_BASE : 0;
    packet = av_packet_alloc();
    frame = av_frame_alloc();
    inputEnded = audioDone = videoDone = false;
    return kAudioNoErr;
}

// Works on a partly opened input too, since FFmpeg's free functions accept null. The address, rate
// and abort pointer are kept for reopen().
void MediaSource::Impl::closeInput() {
    avcodec_free_context(&adec);
    avcodec_free_context(&vdec);
    swr_free(&swr);
    sws_freeContext(sws);
    // Unlike the other free functions used here, sws_freeContext() gets the pointer by value and
    // cannot clear it.
    sws = nullptr;
    av_packet_free(&packet);
    av_frame_free(&frame);
    if (fmt) avformat_close_input(&fmt);
    aindex = vindex = -1;
    primed = false;
}

int MediaSource::open(const std::string &url, double audioRate, bool wantVideo, const std::atomic<bool> *abort) {
    close();
    d->url = url;
    d->rate = audioRate > 0 ? audioRate : 44100;
    d->wantVideo = wantVideo;
    // Only the pointer is kept, so the flag must live as long as this source may read.
    d->abort = abort;
    d->error.clear();
    d->dropBefore = 0;
    d->nextAudioTime = 0;
    int err = d->openInput();
    if (err == kAudioNoErr) {
        // The first output decoded now, so that playback starts without waiting for it.
        Step s = next();
        // An input that opens but yields no output is refused: an immediate end means a bad file,
        // a failed step an I/O error.
        if (s == kStepEnd || s == kStepFailed) {
            if (d->error.empty()) d->error = "no frames";
            err = s == kStepEnd ? kAudioFileInvalid : kAudioIoError;
        } else {
            d->primed = true;
            d->primedStep = s;
        }
    }
    if (err != kAudioNoErr) {
        const std::string why = d->error;
        close();
        d->error = why;
    }
    return err;
}

// Starts the same address over with the settings of the last open(). No output is decoded ahead,
// and dropBefore and nextAudioTime keep their values until seek() sets them.
int MediaSource::reopen() {
    if (d->url.empty()) return kAudioParamErr;
    d->closeInput();
    d->error.clear();
    return d->openInput();
}

void MediaSource::close() { d->closeInput(); }
bool MediaSource::isOpen() const { return d->fmt != nullptr; }
std::string MediaSource::errorText() const { return d->error; }
double MediaSource::duration() const { return d->duration; }
bool MediaSource::hasAudio() const { return d->adec != nullptr; }
bool MediaSource::hasVideo() const { return d->vdec != nullptr; }
int MediaSource::videoWidth() const { return d->vdec ? d->vdec->width : 0; }
int MediaSource::videoHeight() const { return d->vdec ? d->vdec->height : 0; }
bool MediaSource::isNetwork() const { return isNetworkURL(d->url); }
// The mask keeps the index within the two buffers. The pointer holds only until more audio is
// decoded, which may overwrite or reallocate them.
const float *MediaSource::audio(int channel) const { return d->out[channel & 1].data(); }
std::uint32_t MediaSource::audioFrames() const { return d->outFrames; }
double MediaSource::audioTime() const { return d->outTime; }

VideoFrame MediaSource::takeVideo() {
    // The pixels are moved out, not copied, and a fresh frame takes their place for the next
    // picture.
    VideoFrame f = std::move(d->video);
    d->video = VideoFrame();
    return f;
}

// Answers true with a block in out. On false, audioDone tells whether the decoder is finished or
// just needs another packet.
bool MediaSource::Impl::receiveAudio() {
    while (!audioDone) {
        const int r = avcodec_receive_frame(adec, frame);
        if (r == AVERROR(EAGAIN)) return false;
        if (r < 0) {
            audioDone = true;
            return false;
        }
        const double t = frameTime(fmt->streams[aindex], frame->best_effort_timestamp);
        // Without a usable timestamp the block is taken to follow directly on the one before.
        const double t0 = t >= 0 ? t : nextAudioTime;
        // FFmpeg's figure is an upper bound that includes samples still held in the resampler, and
        // 32 more are added as a margin.
        const int room = swr_get_out_samples(swr, frame->nb_samples) + 32;
        if (room <= 0) {
            av_frame_unref(frame);
            continue;
        }
        // The buffers grow but do not shrink, so outFrames and not their size tells how much is
        // valid.
        for (auto &o : out)
            if (int(o.size()) < room) o.resize(std::size_t(room));
        std::uint8_t *planes[2] = {reinterpret_cast<std::uint8_t *>(out[0].data()),
                                   reinterpret_cast<std::uint8_t *>(out[1].data())};
        const int n = swr_convert(swr, planes, room, const_cast<const std::uint8_t **>(frame->extended_data),
                                  frame->nb_samples);
        av_frame_unref(frame);
        if (n <= 0) continue;
        // Advanced even when the block is dropped below, so later blocks without timestamps stay
        // in place.
        nextAudioTime = t0 + double(n) / rate;
        // After a seek, samples before the target are dropped so playback starts on it.
        int skip = 0;
        // With a target of 10.0 and a block of 1024 at 9.99 and 44100 Hz, 441 samples are skipped.
        // The other 583 start at 10.0.
        if (t0 < dropBefore) skip = std::min(n, int(std::llround((dropBefore - t0) * rate)));
        if (skip >= n) continue;
        if (skip > 0) {
            // Source and destination overlap, which memmove() allows and memcpy() does not.
            for (auto &o : out) std::memmove(o.data(), o.data() + skip, sizeof(float) * std::size_t(n - skip));
        }
        outFrames = std::uint32_t(n - skip);
        outTime = t0 + double(skip) / rate;
        return true;
    }
    return false;
}

bool MediaSource::Impl::receiveVideo() {
    while (!videoDone) {
        const int r = avcodec_receive_frame(vdec, frame);
        if (r == AVERROR(EAGAIN)) return false;
        if (r < 0) {
            videoDone = true;
            return false;
        }
        const double t = frameTime(fmt->streams[vindex], frame->best_effort_timestamp);
        // The millisecond of tolerance keeps a picture whose time was rounded just below the
        // target: for 5.0, one at 4.9995 stays and one at 4.96 goes.
        if (t >= 0 && t + 1e-3 < dropBefore) {
            av_frame_unref(frame);
            continue;
        }
        const int w = frame->width, h = frame->height;
        // Reuses the converter while size and pixel format stay the same and builds a new one when
        // the stream changes them.
        sws = sws_getCachedContext(sws, w, h, AVPixelFormat(frame->format), w, h, AV_PIX_FMT_BGRA, SWS_BILINEAR,
                                   nullptr, nullptr, nullptr);
        if (!sws || w <= 0 || h <= 0) {
            av_frame_unref(frame);
            continue;
        }
        video.time = std::max(0.0, t);
        video.width = w;
        video.height = h;
        video.pixels.resize(std::size_t(w) * std::size_t(h));
        std::uint8_t *dst[1] = {reinterpret_cast<std::uint8_t *>(video.pixels.data())};
        // Rows are packed without padding: a width of 640 takes 2560 bytes a row.
        const int stride[1] = {w * 4};
        sws_scale(sws, frame->data, frame->linesize, 0, h, dst, stride);
        av_frame_unref(frame);
        return true;
    }
    return false;
}

MediaSource::Step MediaSource::next() {
    if (!d->fmt) return kStepFailed;
    // Hands over the output that open() decoded, which is still in the buffers.
    if (d->primed) {
        d->primed = false;
        return d->primedStep;
    }
    for (;;) {
        // Both decoders are emptied before another packet is read, so they have room for it. Audio
        // goes first when both have something.
        if (d->adec && d->receiveAudio()) return kStepAudio;
        if (d->vdec && d->receiveVideo()) return kStepVideo;
        const bool audioOver = !d->adec || d->audioDone;
        const bool videoOver = !d->vdec || d->videoDone;
        if (d->inputEnded) {
            if (audioOver && videoOver) return kStepEnd;
            continue;   // the decoders drain what they hold
        }
        const int r = av_read_frame(d->fmt, d->packet);
        // Asking the abort flag as well catches an abort that surfaces as some other read error,
        // which would otherwise pass for the end of the input.
        if (r == AVERROR_EXIT || (r < 0 && Impl::interrupted(d.get()))) {
            d->error = "interrupted";
            return kStepFailed;
        }
        if (r < 0) {
            // The end, or an input that broke off: what was read plays, then it ends.
            if (r != AVERROR_EOF) d->error = "read error: " + errorString(r);
            d->inputEnded = true;
            // A null packet puts a decoder into draining, where it releases the frames it held
            // back and then reports its end.
            if (d->adec) avcodec_send_packet(d->adec, nullptr);
            if (d->vdec) avcodec_send_packet(d->vdec, nullptr);
            continue;
        }
        // Packets of streams that are not played get no decoder and are only released.
        AVCodecContext *dec = d->packet->stream_index == d->aindex   ? d->adec
                              : d->packet->stream_index == d->vindex ? d->vdec
                                                                      : nullptr;
        if (dec) avcodec_send_packet(dec, d->packet);   // a damaged packet is skipped
        av_packet_unref(d->packet);
    }
}

int MediaSource::seek(double seconds) {
    if (!d->fmt) return kAudioParamErr;
    // The output held since open() belongs to the old position.
    d->primed = false;
    seconds = std::max(0.0, seconds);
    // Item time goes back to container time: 2 s with a start offset of 1.4 seeks to 3400000.
    const std::int64_t ts = std::int64_t((seconds + d->startOffset) * AV_TIME_BASE);
    // The target is also the upper limit, so the demuxer lands at or before it and dropBefore
    // trims the rest. The older call is a second try for inputs that refuse this one.
    int r = avformat_seek_file(d->fmt, -1, INT64_MIN, ts, ts, 0);
    if (r < 0) r = av_seek_frame(d->fmt, -1, ts, AVSEEK_FLAG_BACKWARD);
    if (r < 0) {
        d->error = "seek failed: " + errorString(r);
        return kAudioIoError;
    }
    // Flushing drops frames of the old position and also ends draining, so a seek works after the
    // end was reached.
    if (d->adec) avcodec_flush_buffers(d->adec);
    if (d->vdec) avcodec_flush_buffers(d->vdec);
    if (d->swr) {
        // Closing and initializing again discards samples the resampler still holds from before
        // the seek.
        swr_close(d->swr);
        swr_init(d->swr);
    }
    d->inputEnded = d->audioDone = d->videoDone = false;
    d->dropBefore = seconds;
    d->nextAudioTime = seconds;
    return kAudioNoErr;
}

}  // namespace media
