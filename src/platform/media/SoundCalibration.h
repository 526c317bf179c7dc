#pragma once
// The round trip of a sound device, measured: a click goes out on the speaker and the captured
// input is searched for its return; the frames between are the device's real output plus input
// latency, whatever it reports. The figure is kept per device (by name) in the user's settings
// and the remote I/O unit uses it from then on in place of the device's own figures. A run that
// cannot measure (no device, a click that never returns) leaves the device uncalibrated, and
// nothing is shifted by a figure that was not measured.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace media {

class SoundDevice;

class SoundCalibration {
public:
    // kUnstable: the clicks came back at different distances (a stream that drops or pads
    // frames under load), so no one figure holds.
    enum Status { kCalibrated = 0, kNoDevice, kNoReturn, kUnstable };
    struct Result {
        Status status = kNoDevice;
        std::string device;        // the device's name
        double roundTrip = 0;      // seconds (kCalibrated only)
        double reported = -1;      // the device's own round trip in seconds, -1 when it has none
        std::uint32_t framesPerBuffer = 0;   // the buffer size it was measured at
        std::string error;         // why, when not calibrated
    };

    // The user's settings key: a dictionary from device name to {"calibrated", "roundTrip",
    // "framesPerBuffer", "reported"} ("reported": the device's own round trip in seconds when it
    // was measured, -1 when it had none; absent in entries stored before it was kept).
    static constexpr const char *kSettingsKey = "SoundDeviceCalibration";
    // The name of the device calibrated last (what a settings screen shows).
    static constexpr const char *kLastDeviceKey = "SoundDeviceCalibrationLast";
    // How far a run has come, 0..1, on the run's own thread.
    using Progress = std::function<void(double)>;

    // The stored round trip of the named device in seconds, measured at this buffer size (the
    // round trip grows with the buffers); -1 when it is uncalibrated.
    //
    // `reported` is the device's own round trip now (seconds; negative when it gives none). A
    // calibration stored with a figure more than kReportedTolerance away from it, or with none,
    // was measured while the device buffered otherwise as far as anyone can tell: it does not
    // hold for this opening and answers -1, and stays stored (the server's figure can move for
    // one busy opening and come back). An entry from before the device's figure was kept can
    // never be checked: once the device reports a figure it is marked uncalibrated in the
    // settings, so readers that cannot ask the device (the settings screen) see it uncalibrated
    // too until it is measured again. A device that gives no figure now cannot tell, and the
    // stored figure stands.
    static double storedRoundTrip(const std::string &device, std::uint32_t framesPerBuffer, double reported = -1);
    // How far the device's reported figure may move before its calibration is stale, in seconds:
    // the server's figure is read from its interpolated timing and moves a little between openings.
    static constexpr double kReportedTolerance = 0.001;
    static bool isCalibrated(const std::string &device, std::uint32_t framesPerBuffer) {
        return storedRoundTrip(device, framesPerBuffer) >= 0;
    }
    static void store(const Result &result);
    static std::string lastDevice();

    // Opens `device` (full duplex at the rate and buffer size given), plays three clicks and
    // answers their return when all three agree within a millisecond. The wait is bounded by the stream's own frames: a
    // click not back within a second of stream is lost. Runs on the caller's thread; the device
    // is closed again at the end.
    static Result measure(SoundDevice &device, double sampleRate, std::uint32_t framesPerBuffer,
                          const Progress &progress = {});

    // Measures the device the audio session makes on a worker thread of its own, stores the
    // result and hands it to `done` on that thread. Never blocks the caller; the worker holds no
    // reference to the caller.
    static void calibrateInBackground(std::function<void(const Result &)> done, Progress progress = {});
};

}  // namespace media
