#pragma once
// media::CameraSource: the video camera. It reads a V4L2 device through FFmpeg's avdevice
// ("video4linux2") or, where there is none, draws a moving test pattern, and hands RGB frames of
// the asked size to a callback on a capture thread of its own.
//
// Which source: the SV_CAMERA environment value when set ("synthetic": the pattern; "none": no
// camera at all; a device path such as "/dev/video2": that device), else the first /dev/videoN
// that opens, else the pattern. Video devices do not say which way they face: where two or more
// open, the first is the front camera and the next one the back camera; with one, both positions
// use it. A device that vanishes while capturing ends the capture thread
// (the source reports it through capturing() and lastError()); start() may be called again.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace media {

// One camera picture: packed 8-bit RGB, width * 3 bytes a row.
struct CameraFrame {
    int width = 0;
    int height = 0;
    double pts = 0;              // seconds since capture started
    std::uint64_t index = 0;     // frames delivered since capture started
    std::vector<std::uint8_t> rgb;
};

class CameraSource {
public:
    enum Status { Ok = 0, NoCamera = -1, DeviceOpenFailed = -2, BadSize = -3, NotOpen = -4 };
    enum class Kind { None, Device, Synthetic };
    enum class Position { Front, Back };
    using FrameCallback = std::function<void(const CameraFrame &)>;

    CameraSource();
    ~CameraSource();
    CameraSource(const CameraSource &) = delete;
    CameraSource &operator=(const CameraSource &) = delete;

    // Chooses the source (see above) for frames of width x height at fps frames a second, the
    // camera at `position` where the machine has two. The device picture is scaled to fill that
    // size, cropped at its centre.
    int open(int width, int height, int fps = 20, Position position = Position::Front);
    // Leaves the choice of open() aside: the pattern.
    int openSynthetic(int width, int height, int fps = 20);
    void close();

    Kind kind() const { return kind_; }
    bool isOpen() const { return kind_ != Kind::None; }
    int width() const { return width_; }
    int height() const { return height_; }
    int fps() const { return fps_; }
    std::string devicePath() const { return device_; }

    // Called on the capture thread for every frame; set before start().
    void setFrameCallback(FrameCallback callback);
    int start();
    // Ends capture and waits for the capture thread; never blocks on a stuck device.
    void stop();
    bool capturing() const { return capturing_.load(); }
    std::uint64_t framesDelivered() const { return delivered_.load(); }
    std::string lastError() const;

    // The test pattern's frame number n at the given size (colour bars with a square that moves
    // one step a frame), as the synthetic source delivers it.
    static void drawPattern(CameraFrame &frame, std::uint64_t n);

private:
    struct Device;
    void runSynthetic();
    void runDevice();
    bool deliver(CameraFrame &frame);
    void setError(const std::string &text);
    int openDevice(const std::string &path);

    Kind kind_ = Kind::None;
    int width_ = 0, height_ = 0, fps_ = 20;
    std::string device_;
    std::unique_ptr<Device> dev_;
    FrameCallback callback_;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> capturing_{false};
    std::atomic<std::uint64_t> delivered_{0};
    mutable std::mutex errorMutex_;
    std::string error_;
};

}  // namespace media
