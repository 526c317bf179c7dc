/*
 * Turns RGB pictures into an H.264 movie with FFmpeg on a worker thread. startRecording() builds
 * the encoder state and hands it to run(), which from then on is the sole user of codec_.
 * appendFrame() passes pictures over through queue_, and used buffers come back through spare_.
 * The mutex guards the queue, the flags and the first error, and wake_ tells the worker to look at
 * them again. run() ends by completing or removing the file; its thread stays joinable until
 * cancelRecording(), which the destructor also calls.
 */
#include "MovieWriter.h"

#include "SystemLog.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <cstring>
#include <filesystem>

namespace media {

namespace {

std::string writerAvText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

}  // namespace

// Owns what FFmpeg allocates for one recording, so an early return from startRecording() frees
// whatever was made so far. The pointers start null, which the free functions accept.
struct MovieWriter::Codec {
    AVFormatContext *format = nullptr;
    AVCodecContext *encoder = nullptr;
    AVStream *stream = nullptr;
    SwsContext *scaler = nullptr;
    AVFrame *picture = nullptr;
    AVPacket *packet = nullptr;
    bool headerWritten = false;
    std::int64_t lastPts = AV_NOPTS_VALUE;
    std::int64_t gap = 50;   // ms: the nominal 20 frames a second until frames tell otherwise

    ~Codec() {
        sws_freeContext(scaler);
        av_frame_free(&picture);
        av_packet_free(&packet);
        avcodec_free_context(&encoder);
        // The file is closed first, because its handle is kept in the format context freed next.
        if (format) {
            if (format->pb)
                avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }
};

// 4:2:0 pictures halve the colour planes, so both sides must be even: 641 becomes 640, and 1
// becomes 2 through the minimum. appendFrame() compares with the rounded size, so a 641 wide
// picture is refused.
MovieWriter::MovieWriter(std::string path, int width, int height)
    : path_(std::move(path)), width_(std::max(2, width & ~1)), height_(std::max(2, height & ~1)) {}

MovieWriter::~MovieWriter() { cancelRecording(); }

std::string MovieWriter::lastError() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return error_;
}

// Takes the mutex itself, so callers must not hold it. The first failure is the one kept for
// lastError() and the completion handler; later ones are only logged.
void MovieWriter::fail(int status, const std::string &text) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (status_ == Ok) {
            status_ = status;
            error_ = text;
        }
    }
    fnd::systemLogf("movie writer: %s", text.c_str());
}

int MovieWriter::startRecording() {
    if (recording_ || thread_.joinable())
        return Ok;
    auto codec = std::make_unique<Codec>();
    const AVCodec *h264 = avcodec_find_encoder_by_name("libx264");
    if (!h264)
        h264 = avcodec_find_encoder(AV_CODEC_ID_H264);
    if (!h264) {
        fail(EncoderFailed, "no H.264 encoder");
        return EncoderFailed;
    }
    int rc = avformat_alloc_output_context2(&codec->format, nullptr, "mov", path_.c_str());
    if (rc < 0 || !codec->format) {
        fail(OpenFailed, path_ + ": " + writerAvText(rc));
        return OpenFailed;
    }
    AVCodecContext *enc = codec->encoder = avcodec_alloc_context3(h264);
    enc->width = width_;
    enc->height = height_;
    enc->pix_fmt = AV_PIX_FMT_YUV420P;
    enc->time_base = AVRational{1, 1000};
    enc->framerate = AVRational{20, 1};
    enc->sample_aspect_ratio = AVRational{1, 1};
    enc->bit_rate = kBitRate;
    enc->gop_size = kKeyInterval;
    // Without B-frames the packets leave in display order, which the gap arithmetic in encode()
    // relies on.
    enc->max_b_frames = 0;
    enc->profile = FF_PROFILE_H264_MAIN;
    enc->level = 31;
    enc->thread_count = 1;
    enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set(enc->priv_data, "preset", "veryfast", 0);
    av_opt_set(enc->priv_data, "profile", "main", 0);
    av_opt_set(enc->priv_data, "tune", "zerolatency", 0);
    av_opt_set(enc->priv_data, "x264-params", "log=-1", 0);   // the encoder's chatter stays out of the log
    if ((rc = avcodec_open2(enc, h264, nullptr)) < 0) {
        fail(EncoderFailed, std::string("H.264 encoder: ") + writerAvText(rc));
        return EncoderFailed;
    }
    codec->stream = avformat_new_stream(codec->format, nullptr);
    // Copied only once the encoder is open: with the global header flag, opening it produces the
    // H.264 parameter sets that the track description must carry.
    avcodec_parameters_from_context(codec->stream->codecpar, enc);
    codec->stream->time_base = AVRational{1, 1000};
    codec->stream->sample_aspect_ratio = AVRational{1, 1};
    if ((rc = avio_open(&codec->format->pb, path_.c_str(), AVIO_FLAG_WRITE)) < 0) {
        fail(OpenFailed, path_ + ": " + writerAvText(rc));
        return OpenFailed;
    }
    // One-second movie fragments, each written through to the file as it closes: a take cut
    // short (a crash, a kill) leaves a movie that plays up to its last whole fragment, where a
    // plain movie would have no index without its trailer.
    codec->format->flags |= AVFMT_FLAG_FLUSH_PACKETS;
    AVDictionary *options = nullptr;
    av_dict_set(&options, "video_track_timescale", "1000", 0);
    av_dict_set(&options, "movflags", "empty_moov+default_base_moof", 0);
    av_dict_set(&options, "frag_duration", std::to_string(kFragmentMicroseconds).c_str(), 0);
    rc = avformat_write_header(codec->format, &options);
    av_dict_free(&options);
    if (rc < 0) {
        fail(WriteFailed, path_ + ": " + writerAvText(rc));
        // Closes the output before the file is removed.
        codec.reset();
        std::error_code ec;
        std::filesystem::remove(path_, ec);
        return WriteFailed;
    }
    codec->headerWritten = true;
    codec->picture = av_frame_alloc();
    codec->picture->format = AV_PIX_FMT_YUV420P;
    codec->picture->width = width_;
    codec->picture->height = height_;
    av_frame_get_buffer(codec->picture, 0);
    codec->packet = av_packet_alloc();
    codec->scaler = sws_getContext(width_, height_, AV_PIX_FMT_RGB24, width_, height_, AV_PIX_FMT_YUV420P,
                                   SWS_BILINEAR, nullptr, nullptr, nullptr);
    codec_ = std::move(codec);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        finishing_ = cancelled_ = false;
        // INT64_MIN stands for "no frame yet": appendFrame() then takes any later time, negative
        // ones included, and encode() knows that the zero point is still unset.
        lastMs_ = firstMs_ = INT64_MIN;
    }
    // Set before the thread starts, because run() clears it on its way out and a store made
    // afterwards could undo that.
    recording_ = true;
    fnd::systemLogf("视频录制开始");
    thread_ = std::thread([this] { run(); });
    return Ok;
}

bool MovieWriter::appendFrame(const std::uint8_t *rgb, int stride, int width, int height, std::int64_t ms) {
    if (!recording_ || !rgb || width != width_ || height != height_ || stride < width * 3)
        return false;
    std::unique_lock<std::mutex> lock(mutex_);
    if (finishing_ || cancelled_ || status_ != Ok || ms <= lastMs_)
        return false;
    // A dropped frame leaves lastMs_ as it was, so the next one is compared with the last frame
    // really taken. The lock is released before logging so that the encoder is not held up.
    if (queue_.size() >= limit_) {
        const std::uint64_t n = dropped_.fetch_add(1) + 1;
        lock.unlock();
        fnd::systemLogf("1: Had to drop a video frame: %lld ms (%llu dropped)", (long long)ms, (unsigned long long)n);
        return false;
    }
    lastMs_ = ms;
    Frame frame;
    // A recycled buffer already has the right size, so the resize below normally allocates
    // nothing.
    if (!spare_.empty()) {
        frame.rgb = std::move(spare_.back());
        spare_.pop_back();
    }
    lock.unlock();
    // The copy is made outside the lock so the encoder thread is never kept waiting on it.
    frame.rgb.resize(size_t(width) * height * 3);
    // Removes the row padding, since encode() expects rows of exactly width * 3 bytes. At 640 wide
    // with a stride of 2048, each row copies 1920 bytes and row 2 lands at offset 3840.
    for (int y = 0; y < height; ++y)
        std::memcpy(frame.rgb.data() + size_t(y) * width * 3, rgb + size_t(y) * stride, size_t(width) * 3);
    frame.ms = ms;
    lock.lock();
    queue_.push_back(std::move(frame));
    lock.unlock();
    wake_.notify_one();
    return true;
}

// Returns without waiting for the file. If no thread was started, the handler runs at once on the
// calling thread with NotRecording.
void MovieWriter::finishRecording(std::function<void(int status)> done) {
    if (!thread_.joinable()) {
        if (done)
            done(NotRecording);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (finishing_ || cancelled_)
            return;
        finishing_ = true;
        // Stored under the same lock as finishing_, so run() cannot see the request without its
        // handler.
        done_ = std::move(done);
    }
    recording_ = false;
    wake_.notify_one();
}

void MovieWriter::cancelRecording() {
    recording_ = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // After finishRecording() this still wins if run() has not yet read the flag on leaving
        // its loop: the file is removed and the handler is not called. Later than that, the movie
        // stays and the join below waits for the handler to return.
        cancelled_ = true;
        held_ = false;
    }
    wake_.notify_one();
    if (!thread_.joinable())
        return;
    if (thread_.get_id() == std::this_thread::get_id())
        thread_.detach();   // the completion handler dropped the writer: run() touches nothing more
    else
        thread_.join();
}

void MovieWriter::setQueueLimit(int frames) {
    std::lock_guard<std::mutex> lock(mutex_);
    // At least one, or no frame could be queued. Lowering the limit keeps the frames already
    // waiting and only refuses new ones.
    limit_ = size_t(std::max(1, frames));
}

void MovieWriter::holdEncoder(bool hold) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        held_ = hold;
    }
    wake_.notify_one();
}

bool MovieWriter::encode(const Frame *frame) {
    Codec &c = *codec_;
    int rc;
    if (frame) {
        // The encoder may still hold a reference to the previous picture; this gives the frame a
        // buffer of its own before the scaler writes into it.
        av_frame_make_writable(c.picture);
        const std::uint8_t *src[4] = {frame->rgb.data(), nullptr, nullptr, nullptr};
        const int srcStride[4] = {width_ * 3, 0, 0, 0};
        sws_scale(c.scaler, src, srcStride, 0, height_, c.picture->data, c.picture->linesize);
        if (firstMs_ == INT64_MIN)
            firstMs_ = frame->ms;
        // Frames at 5000 and 5050 ms get the times 0 and 50.
        c.picture->pts = frame->ms - firstMs_;
        rc = avcodec_send_frame(c.encoder, c.picture);
    } else {
        rc = avcodec_send_frame(c.encoder, nullptr);
    }
    if (rc < 0 && rc != AVERROR_EOF) {
        fail(EncoderFailed, "H.264 encoder: " + writerAvText(rc));
        return false;
    }
    // Takes packets until the encoder wants more input (EAGAIN) or, after a flush, has none left
    // (EOF). Both count as success in the return below. The write call takes over the packet's
    // data, so the packet can be used again at once.
    while ((rc = avcodec_receive_packet(c.encoder, c.packet)) >= 0) {
        // Each frame lasts until the next; the last one as long as the gap before it (a frame
        // without a length is dropped by readers of the movie).
        if (c.lastPts != AV_NOPTS_VALUE && c.packet->pts > c.lastPts)
            c.gap = c.packet->pts - c.lastPts;
        // For packets at 0, 40 and 100 ms the durations set are 50, 40 and 60; the first has no
        // predecessor and takes the nominal gap. This is worked out before the rescale, while
        // times are still in the encoder's milliseconds.
        c.lastPts = c.packet->pts;
        c.packet->duration = c.gap;
        av_packet_rescale_ts(c.packet, c.encoder->time_base, c.stream->time_base);
        c.packet->stream_index = c.stream->index;
        if ((rc = av_interleaved_write_frame(c.format, c.packet)) < 0) {
            fail(WriteFailed, path_ + ": " + writerAvText(rc));
            return false;
        }
        written_.fetch_add(1);
    }
    return rc == AVERROR(EAGAIN) || rc == AVERROR_EOF;
}

// An incomplete take, or one whose trailer cannot be written, leaves no file behind. The codec is
// released first, which closes the output.
void MovieWriter::closeFile(bool complete) {
    bool ok = complete;
    if (complete && codec_->headerWritten) {
        const int rc = av_write_trailer(codec_->format);
        if (rc < 0) {
            fail(WriteFailed, path_ + ": " + writerAvText(rc));
            ok = false;
        }
    }
    codec_.reset();
    if (!ok) {
        std::error_code ec;
        std::filesystem::remove(path_, ec);
    }
}

void MovieWriter::run() {
    bool healthy = true;
    for (;;) {
        Frame frame;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // Cancelling overrides a hold; finishing does not, so a held encoder completes the
            // file only after its release.
            wake_.wait(lock, [this] { return cancelled_ || (!held_ && (!queue_.empty() || finishing_)); });
            if (cancelled_)
                break;
            if (queue_.empty())
                break;   // finishing and all written
            frame = std::move(queue_.front());
            queue_.pop_front();
        }
        // After a failure the remaining frames are still taken off the queue, unencoded, so that a
        // finish request finds it empty and the loop can end.
        if (healthy)
            healthy = encode(&frame);
        std::lock_guard<std::mutex> lock(mutex_);
        spare_.push_back(std::move(frame.rgb));
    }
    bool cancelled;
    std::function<void(int)> done;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        cancelled = cancelled_;
        done = std::move(done_);
        queue_.clear();
    }
    recording_ = false;
    if (cancelled) {
        closeFile(false);
        return;
    }
    if (healthy)
        healthy = encode(nullptr);
    closeFile(healthy);
    if (dropped_.load())
        fnd::systemLogf("movie writer: %llu frames dropped (queue full)", (unsigned long long)dropped_.load());
    // Status and handler are both locals by now, because the handler may destroy the writer and no
    // member can be read after it.
    int status;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        status = status_;
    }
    if (done)
        done(status);
}

}  // namespace media
