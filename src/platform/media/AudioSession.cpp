#include "AudioSession.h"

#include "AudioTypes.h"
#include "FileSoundDevice.h"
#include "PortAudioSoundDevice.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace media {

AudioSession::AudioSession() = default;

AudioSession &AudioSession::shared() {
    static AudioSession session;
    return session;
}

int AudioSession::setCategory(Category category) {
    if (category < kCategoryAmbient || category > kCategoryPlayAndRecord) return kAudioParamErr;
    std::lock_guard<std::mutex> lock(mutex_);
    category_ = category;
    return kAudioNoErr;
}

AudioSession::Category AudioSession::category() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return category_;
}

int AudioSession::overrideOutputToSpeaker(bool speaker) {
    std::lock_guard<std::mutex> lock(mutex_);
    speaker_ = speaker;
    return kAudioNoErr;
}

bool AudioSession::speakerOverride() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return speaker_;
}

int AudioSession::setPreferredSampleRate(double rate) {
    if (!(rate >= 8000 && rate <= 192000)) return kAudioParamErr;
    std::lock_guard<std::mutex> lock(mutex_);
    preferredRate_ = rate;
    return kAudioNoErr;
}

double AudioSession::preferredSampleRate() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return preferredRate_;
}

double AudioSession::currentSampleRate() const { return preferredSampleRate(); }

int AudioSession::setPreferredIOBufferDuration(double seconds) {
    if (!(seconds > 0 && seconds <= 0.5)) return kAudioParamErr;
    std::lock_guard<std::mutex> lock(mutex_);
    ioDuration_ = seconds;
    return kAudioNoErr;
}

double AudioSession::preferredIOBufferDuration() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return ioDuration_;
}

std::uint32_t AudioSession::framesPerBuffer() const {
    double want;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        want = preferredRate_ * ioDuration_;
    }
    std::uint32_t n = 64;
    while (n < want && n < 4096) n <<= 1;
    return n;
}

int AudioSession::setActive(bool active) {
    std::lock_guard<std::mutex> lock(mutex_);
    active_ = active;
    return kAudioNoErr;
}

bool AudioSession::isActive() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return active_;
}

std::string AudioSession::currentRouteName() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return route_;
}

int AudioSession::addRouteChangeListener(RouteChangeListener listener) {
    std::lock_guard<std::mutex> lock(mutex_);
    int token = nextToken_++;
    routeListeners_.emplace_back(token, std::move(listener));
    return token;
}

int AudioSession::addInterruptionListener(InterruptionListener listener) {
    std::lock_guard<std::mutex> lock(mutex_);
    int token = nextToken_++;
    interruptionListeners_.emplace_back(token, std::move(listener));
    return token;
}

void AudioSession::removeListener(int token) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::erase_if(routeListeners_, [&](const auto &p) { return p.first == token; });
    std::erase_if(interruptionListeners_, [&](const auto &p) { return p.first == token; });
}

void AudioSession::changeRoute(const std::string &route, int reason) {
    std::string previous;
    std::vector<std::pair<int, RouteChangeListener>> listeners;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        previous = route_;
        route_ = route;
        listeners = routeListeners_;
    }
    for (auto &l : listeners) l.second(reason, previous);
}

void AudioSession::interrupt(int type) {
    std::vector<std::pair<int, InterruptionListener>> listeners;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (type == kInterruptionBegan) active_ = false;
        listeners = interruptionListeners_;
    }
    for (auto &l : listeners) l.second(type);
}

void AudioSession::setDeviceFactory(DeviceFactory factory) {
    std::lock_guard<std::mutex> lock(mutex_);
    factory_ = std::move(factory);
}

std::unique_ptr<SoundDevice> AudioSession::makeFallbackDevice() {
    return std::make_unique<FileSoundDevice>(std::string(), std::string(), 1.0);
}

std::unique_ptr<SoundDevice> AudioSession::makeDevice() const {
    DeviceFactory factory;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        factory = factory_;
    }
    if (factory) return factory();
    const char *choice = std::getenv("SONVELA_AUDIO_DEVICE");
    if (choice && std::strcmp(choice, "file") == 0) return makeFallbackDevice();
    return std::make_unique<PortAudioSoundDevice>();
}

void AudioSession::reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    category_ = kCategorySoloAmbient;
    speaker_ = false;
    preferredRate_ = 44100;
    ioDuration_ = 0.005;
    active_ = false;
    route_ = "Speaker";
    factory_ = nullptr;
    routeListeners_.clear();
    interruptionListeners_.clear();
}

}  // namespace media
