#pragma once
// The process-wide audio session: what the app wants of the sound hardware (category, speaker
// override, preferred rate and buffer duration, active or not), the current route and the
// route-change and interruption events. On this platform nothing raises route changes or
// interruptions by itself; tests and the desktop shell raise them through changeRoute() and
// interrupt(). The session also makes the sound device the remote I/O unit opens: by default
// the sound server directly where a PulseAudio server runs, else the sound card through
// PortAudio (SONVELA_AUDIO_DEVICE=portaudio asks for PortAudio, =file for the file-backed device);
// tests install a factory of their own.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace media {

class SoundDevice;

class AudioSession {
public:
    enum Category { kCategoryAmbient = 0, kCategorySoloAmbient, kCategoryPlayback, kCategoryRecord, kCategoryPlayAndRecord };
    enum RouteChangeReason {
        kRouteChangeUnknown = 0,
        kRouteChangeNewDeviceAvailable = 1,
        kRouteChangeOldDeviceUnavailable = 2,
        kRouteChangeCategoryChange = 3,
        kRouteChangeOverride = 4,
    };
    enum InterruptionType { kInterruptionEnded = 0, kInterruptionBegan = 1 };

    using RouteChangeListener = std::function<void(int reason, const std::string &previousRoute)>;
    using InterruptionListener = std::function<void(int type)>;
    using DeviceFactory = std::function<std::unique_ptr<SoundDevice>()>;

    static AudioSession &shared();

    int setCategory(Category category);
    Category category() const;
    int overrideOutputToSpeaker(bool speaker);
    bool speakerOverride() const;
    int setPreferredSampleRate(double rate);
    double preferredSampleRate() const;
    double currentSampleRate() const;           // the rate devices are opened at
    int setPreferredIOBufferDuration(double seconds);
    double preferredIOBufferDuration() const;
    std::uint32_t framesPerBuffer() const;      // preferred duration at the current rate, a power of two
    int setActive(bool active);
    bool isActive() const;

    // "Speaker", "Headphones", "USB Audio", "HDMI" (or any name a test sets).
    std::string currentRouteName() const;

    int addRouteChangeListener(RouteChangeListener listener);      // answers a token
    int addInterruptionListener(InterruptionListener listener);
    // Once it returns the listener is not running on any other thread and is never called again.
    void removeListener(int token);

    // Raised by tests or the shell: sets the route and tells the listeners (on this thread).
    void changeRoute(const std::string &route, int reason);
    void interrupt(int type);

    void setDeviceFactory(DeviceFactory factory);   // empty: the default factory
    std::unique_ptr<SoundDevice> makeDevice() const;
    // The file-backed device with no input file and no output file, in real time.
    static std::unique_ptr<SoundDevice> makeFallbackDevice();

    // Back to the state at start-up (tests).
    void reset();

private:
    AudioSession();

    mutable std::mutex mutex_;
    Category category_ = kCategorySoloAmbient;
    bool speaker_ = false;
    double preferredRate_ = 44100;
    double ioDuration_ = 0.005;
    bool active_ = false;
    std::string route_ = "Speaker";
    DeviceFactory factory_;
    int nextToken_ = 1;
    struct Listener;
    std::vector<std::shared_ptr<Listener>> listeners_;
};

}  // namespace media
