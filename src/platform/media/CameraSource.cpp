/*
 * Produces RGB frames on a capture thread, from a video4linux2 device through FFmpeg or from a
 * drawn test pattern. open() or openSynthetic() fixes size, rate and source; start() launches the
 * matching loop, which passes each frame through deliver() to the callback. The caller and the
 * thread share the atomic flag stopping_, which ends the loops and also interrupts blocking device
 * reads. stop() joins the thread but keeps the source open, and close() stops before it frees the
 * device.
 */
#include "CameraSource.h"

#include "SystemLog.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace media {

namespace {

// The buffer starts zeroed, so the result is a terminated string whatever the code.
std::string avError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// Lets a blocked read of the device return once stop() asks.
int interruptRead(void *opaque) { return static_cast<std::atomic<bool> *>(opaque)->load() ? 1 : 0; }

// Lists entries of /dev whose names begin with "video". If the directory cannot be read, the error
// code keeps the iterator from throwing and the list is empty. Sorting is by text, so video10
// comes before video2.
std::vector<std::string> videoDevices() {
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto &entry : std::filesystem::directory_iterator("/dev", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("video", 0) == 0)
            found.push_back(entry.path().string());
    }
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace

// Owns the FFmpeg objects of one opened device. The destructor copes with null members, so
// openDevice() can return at any step and whatever was built so far is released.
struct CameraSource::Device {
    AVFormatContext *format = nullptr;
    AVCodecContext *decoder = nullptr;
    SwsContext *scaler = nullptr;
    int stream = -1;
    int scaledW = 0, scaledH = 0;       // the picture scaled to cover the asked size
    std::vector<std::uint8_t> scaled;

    ~Device() {
        sws_freeContext(scaler);
        avcodec_free_context(&decoder);
        avformat_close_input(&format);
    }
};

CameraSource::CameraSource() = default;

CameraSource::~CameraSource() { close(); }

// The capture thread writes the text while other threads may read it, hence the lock here and the
// copy returned by lastError().
void CameraSource::setError(const std::string &text) {
    std::lock_guard<std::mutex> lock(errorMutex_);
    error_ = text;
}

std::string CameraSource::lastError() const {
    std::lock_guard<std::mutex> lock(errorMutex_);
    return error_;
}

// Any earlier source is closed first, so a refused size leaves the camera closed rather than on
// its old source.
int CameraSource::openSynthetic(int width, int height, int fps) {
    close();
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192)
        return BadSize;
    width_ = width;
    height_ = height;
    // A rate of at least 1 is required: runSynthetic() divides by it for the frame period and the
    // time stamps.
    fps_ = std::clamp(fps, 1, 120);
    kind_ = Kind::Synthetic;
    return Ok;
}

// SV_CAMERA decides first: "none" fails, "synthetic" draws the pattern, and any other non-empty
// value is taken as a device path, with `position` ignored. Otherwise the devices are tried in
// order, and the pattern is the last resort.
int CameraSource::open(int width, int height, int fps, Position position) {
    close();
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192)
        return BadSize;
    const char *choice = std::getenv("SV_CAMERA");
    const std::string wanted = choice ? choice : "";
    if (wanted == "none") {
        setError("no camera (SV_CAMERA=none)");
        return NoCamera;
    }
    if (wanted == "synthetic")
        return openSynthetic(width, height, fps);
    width_ = width;
    height_ = height;
    fps_ = std::clamp(fps, 1, 120);
    if (!wanted.empty()) {
        const int rc = openDevice(wanted);
        if (rc != Ok)
            width_ = height_ = 0;
        return rc;
    }
    std::string front;
    for (const std::string &path : videoDevices()) {
        if (openDevice(path) != Ok)
            continue;   // not a camera (a metadata node) or busy
        // For the front the first device that opens is taken. For the back the first is only
        // remembered, and the second that opens is kept.
        if (position == Position::Front || !front.empty())
            return Ok;
        front = path;   // the back camera is the next one that opens
        // The remembered device is released before the next is tried, and reopened below if no
        // second one turns up.
        dev_.reset();
        kind_ = Kind::None;
        device_.clear();
    }
    if (!front.empty() && openDevice(front) == Ok)
        return Ok;   // one camera: it serves both positions
    return openSynthetic(width, height, fps);
}

// Opens one device and prepares its decoder and scaling size. The members dev_, device_ and kind_
// change only at the end, so a failure leaves them as they were.
int CameraSource::openDevice(const std::string &path) {
    static std::once_flag registered;
    // FFmpeg's device inputs must be registered before av_find_input_format() can find them; once
    // per process is enough.
    std::call_once(registered, [] { avdevice_register_all(); });
    const AVInputFormat *v4l2 = av_find_input_format("video4linux2");
    if (!v4l2) {
        setError("video4linux2 input not available");
        return DeviceOpenFailed;
    }
    auto dev = std::make_unique<Device>();
    // The context is allocated by hand so that the interrupt callback is already in place while
    // the device is being opened.
    dev->format = avformat_alloc_context();
    // close() has left this flag set; without clearing it, the interrupt callback would abort the
    // open at once.
    stopping_ = false;
    dev->format->interrupt_callback.callback = interruptRead;
    dev->format->interrupt_callback.opaque = &stopping_;
    // Non-blocking reads: a device that stops sending never holds the capture thread (and with
    // it stop()) in a driver call; the loop polls and checks for stop between tries.
    dev->format->flags |= AVFMT_FLAG_NONBLOCK;
    AVDictionary *options = nullptr;
    // Only the frame rate is requested from the device; the picture size is whatever it offers and
    // is fitted by scaling.
    av_dict_set(&options, "framerate", std::to_string(fps_).c_str(), 0);
    int rc = avformat_open_input(&dev->format, path.c_str(), v4l2, &options);
    // avformat_open_input() leaves the options it did not use in the dictionary, so it is freed on
    // success and failure alike.
    av_dict_free(&options);
    if (rc < 0) {
        dev->format = nullptr;   // freed by avformat_open_input on failure
        setError(path + ": " + avError(rc));
        return DeviceOpenFailed;
    }
    if ((rc = avformat_find_stream_info(dev->format, nullptr)) < 0 ||
        (dev->stream = av_find_best_stream(dev->format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0)) < 0) {
        setError(path + ": no video stream");
        return DeviceOpenFailed;
    }
    const AVCodecParameters *par = dev->format->streams[dev->stream]->codecpar;
    const AVCodec *codec = avcodec_find_decoder(par->codec_id);
    dev->decoder = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (!dev->decoder || avcodec_parameters_to_context(dev->decoder, par) < 0 ||
        avcodec_open2(dev->decoder, codec, nullptr) < 0 || par->width <= 0 || par->height <= 0) {
        setError(path + ": cannot decode the camera picture");
        return DeviceOpenFailed;
    }
    // Scale to cover the asked size keeping the aspect; the centre is cut out when delivering.
    const double cover = std::max(double(width_) / par->width, double(height_) / par->height);
    // For a 640x640 request and a 1280x720 camera, cover is the larger of 0.5 and 0.889, giving
    // 1138x640. Taking the maximum with the asked size guards against rounding one pixel short,
    // which would make the crop offsets negative.
    dev->scaledW = std::max(width_, int(par->width * cover + 0.5));
    dev->scaledH = std::max(height_, int(par->height * cover + 0.5));
    dev->scaled.resize(size_t(dev->scaledW) * dev->scaledH * 3);
    dev_ = std::move(dev);
    device_ = path;
    kind_ = Kind::Device;
    return Ok;
}

// The thread must have ended before dev_ goes, since runDevice() works on it by reference.
void CameraSource::close() {
    stop();
    dev_.reset();
    kind_ = Kind::None;
    device_.clear();
}

// Ignored while capturing, because the capture thread calls callback_ without a lock.
void CameraSource::setFrameCallback(FrameCallback callback) {
    if (!capturing_)
        callback_ = std::move(callback);
}

// Calling it during a capture changes nothing and answers Ok. The delivered count restarts at zero
// with each new capture.
int CameraSource::start() {
    if (kind_ == Kind::None)
        return NotOpen;
    if (thread_.joinable()) {
        if (capturing_)
            return Ok;
        // A finished thread still has to be joined: assigning a new one to a joinable std::thread
        // ends the program.
        thread_.join();   // the previous capture ended on its own (device gone)
    }
    // runDevice() drops the device after a read error but keeps its path, so a camera plugged in
    // again can be picked up here.
    if (kind_ == Kind::Device && !dev_) {
        const std::string path = device_;
        if (const int rc = openDevice(path); rc != Ok)
            return rc;
    }
    stopping_ = false;
    delivered_ = 0;
    // Set before the thread starts; set afterwards, it could overwrite the false of a loop that
    // had already ended.
    capturing_ = true;
    if (kind_ == Kind::Synthetic)
        thread_ = std::thread([this] { runSynthetic(); });
    else
        thread_ = std::thread([this] { runDevice(); });
    return Ok;
}

// Waits for the callback in progress to return, so it must not be called from the frame callback:
// the capture thread would be joining itself.
void CameraSource::stop() {
    stopping_ = true;
    if (thread_.joinable())
        thread_.join();
    capturing_ = false;
}

// False tells the loop to end without handing out the frame. Frames are counted even when no
// callback is set.
bool CameraSource::deliver(CameraFrame &frame) {
    if (stopping_)
        return false;
    if (callback_)
        callback_(frame);
    delivered_.fetch_add(1);
    return true;
}

void CameraSource::drawPattern(CameraFrame &frame, std::uint64_t n) {
    static const std::uint8_t bars[8][3] = {{235, 235, 235}, {235, 235, 16}, {16, 235, 235}, {16, 235, 16},
                                             {235, 16, 235}, {235, 16, 16}, {16, 16, 235}, {16, 16, 16}};
    const int w = frame.width, h = frame.height;
    frame.rgb.resize(size_t(w) * h * 3);
    // At 640x480 the square is 80 pixels wide and span is 560. Frame 70 puts it at x 280, frame
    // 140 at the right edge (560), frame 210 back at 280, and the cycle repeats after 280 frames.
    const int side = std::max(4, std::min(w, h) / 6);
    const int span = std::max(1, w - side);
    const int sx = int((n * 4) % std::uint64_t(2 * span));
    const int squareX = sx < span ? sx : 2 * span - sx;   // back and forth
    const int squareY = (h - side) / 2;
    for (int y = 0; y < h; ++y) {
        std::uint8_t *row = frame.rgb.data() + size_t(y) * w * 3;
        for (int x = 0; x < w; ++x) {
            // Eight equal vertical bars: at width 640 each is 80 pixels, so x 79 is bar 0 and x 80
            // is bar 1.
            const std::uint8_t *c = bars[std::min(7, x * 8 / w)];
            const bool inSquare = x >= squareX && x < squareX + side && y >= squareY && y < squareY + side;
            row[x * 3] = inSquare ? 255 : c[0];
            row[x * 3 + 1] = inSquare ? 128 : c[1];
            row[x * 3 + 2] = inSquare ? 0 : c[2];
        }
    }
}

void CameraSource::runSynthetic() {
    using clock = std::chrono::steady_clock;
    const auto begin = clock::now();
    const auto period = std::chrono::microseconds(1000000 / fps_);
    CameraFrame frame;
    frame.width = width_;
    frame.height = height_;
    for (std::uint64_t n = 0; !stopping_;) {
        drawPattern(frame, n);
        frame.index = n;
        // The time comes from the frame number, so skipped frames leave a gap: at 30 fps, frame 9
        // is stamped 0.3 s even if it directly follows frame 3.
        frame.pts = double(n) / fps_;
        if (!deliver(frame))
            break;
        // The next frame is the next one due. A capture that fell behind (a slow consumer, a busy
        // machine) skips the frames it missed, as a real camera drops them, so that the frames'
        // times keep to the clock instead of running slow.
        n = std::max<std::uint64_t>(n + 1, std::uint64_t((clock::now() - begin) / period));
        // Due times count from the start, not from the previous frame, so small sleep errors do
        // not add up. A due time already past means no sleep.
        const auto due = begin + period * n;
        // Sleep in short steps so stop() never waits a whole frame period.
        while (!stopping_ && clock::now() < due)
            std::this_thread::sleep_for(std::min<clock::duration>(due - clock::now(), std::chrono::milliseconds(5)));
    }
    capturing_ = false;
}

// Reads, decodes, scales and crops until asked to stop or until a read fails. The same frame
// buffer is refilled for each picture.
void CameraSource::runDevice() {
    Device &dev = *dev_;
    AVPacket *packet = av_packet_alloc();
    AVFrame *picture = av_frame_alloc();
    CameraFrame frame;
    frame.width = width_;
    frame.height = height_;
    frame.rgb.resize(size_t(width_) * height_ * 3);
    const AVRational base = dev.format->streams[dev.stream]->time_base;
    std::int64_t firstPts = AV_NOPTS_VALUE;
    bool failed = false;
    while (!stopping_) {
        const int rc = av_read_frame(dev.format, packet);
        if (rc < 0) {
            // No data yet is the normal answer of a non-blocking read; the short pause keeps the
            // loop from spinning and lets it notice a stop.
            if (rc == AVERROR(EAGAIN)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            // A read that fails because stop() interrupted it is not a device error, so it is
            // neither logged nor recorded.
            if (!stopping_) {
                setError(device_ + ": " + avError(rc));
                fnd::systemLogf("camera stopped: %s", avError(rc).c_str());
                failed = true;
            }
            break;
        }
        if (packet->stream_index == dev.stream && avcodec_send_packet(dev.decoder, packet) >= 0) {
            // One packet may yield no picture or several, so the decoder is drained before the
            // next packet is read.
            while (avcodec_receive_frame(dev.decoder, picture) >= 0) {
                // The scaler is reused until the decoded size or pixel format changes, and rebuilt
                // then; if none can be made, the picture is dropped.
                dev.scaler = sws_getCachedContext(dev.scaler, picture->width, picture->height,
                                                  AVPixelFormat(picture->format), dev.scaledW, dev.scaledH,
                                                  AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr, nullptr, nullptr);
                if (!dev.scaler)
                    continue;
                std::uint8_t *dst[4] = {dev.scaled.data(), nullptr, nullptr, nullptr};
                int dstStride[4] = {dev.scaledW * 3, 0, 0, 0};
                sws_scale(dev.scaler, picture->data, picture->linesize, 0, picture->height, dst, dstStride);
                // Half the excess is cut from each side: a 1138x640 picture for a 640x640 frame
                // gives ox 249 and oy 0. Rows are copied one by one because the two pictures
                // differ in row length.
                const int ox = (dev.scaledW - width_) / 2, oy = (dev.scaledH - height_) / 2;
                for (int y = 0; y < height_; ++y)
                    std::memcpy(frame.rgb.data() + size_t(y) * width_ * 3,
                                dev.scaled.data() + (size_t(y + oy) * dev.scaledW + ox) * 3, size_t(width_) * 3);
                const std::int64_t pts = picture->best_effort_timestamp;
                if (firstPts == AV_NOPTS_VALUE && pts != AV_NOPTS_VALUE)
                    firstPts = pts;
                // Times are relative to the first stamped picture: with a time base of 1/1000000,
                // stamps 5000000 and 5500000 give 0 and 0.5 s. Without a stamp, the time follows
                // from the frame count and rate.
                frame.pts = (pts == AV_NOPTS_VALUE || firstPts == AV_NOPTS_VALUE)
                                ? double(frame.index) / fps_
                                : double(pts - firstPts) * av_q2d(base);
                // This leaves only the inner loop; the packet is still released below, and the
                // outer loop then sees stopping_ and ends.
                if (!deliver(frame))
                    break;
                ++frame.index;
            }
        }
        av_packet_unref(packet);
    }
    av_frame_free(&picture);
    av_packet_free(&packet);
    // Done after the last use of `dev`, which refers to this object. The path and kind stay, which
    // is what start() needs to open it again.
    if (failed)
        dev_.reset();   // reopened by the next start()
    capturing_ = false;
}

}  // namespace media
