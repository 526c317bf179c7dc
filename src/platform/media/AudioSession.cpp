/*
 * Holds the process-wide audio settings and tells listeners when the output route changes or sound
 * is interrupted. Setters check and store values under one mutex; they touch no device, and
 * makeDevice() separately picks the backend to create. Route changes and interruptions update the
 * state first, then call listeners from a copied list with that mutex released, so a listener may
 * call back into the session. Each listener also has its own lock and active flag, which let
 * removal finish without a late call.
 */
#include "AudioSession.h"

#include <atomic>

#include "AudioTypes.h"
#include "FileSoundDevice.h"
#include "PortAudioSoundDevice.h"
#include "PulseSoundDevice.h"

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
    // Written as a negated range test so that NaN, which fails every comparison, is rejected too.
    if (!(rate >= 8000 && rate <= 192000)) return kAudioParamErr;
    std::lock_guard<std::mutex> lock(mutex_);
    preferredRate_ = rate;
    return kAudioNoErr;
}

double AudioSession::preferredSampleRate() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return preferredRate_;
}

// Reports the stored preference; no device is asked for its real rate.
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
    // Rounds up to a power of two from 64 to 4096. At 44100 Hz and 0.005 s, want is 220.5, so n
    // goes 64, 128, 256. At 192000 Hz and 0.5 s, want is 96000 and n stops at 4096.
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

// A listener runs under its own lock, so removal can wait for a call in progress elsewhere
// (recursive: a listener may remove itself).
struct AudioSession::Listener {
    int token = 0;
    // Each add method fills one of these two callbacks; the other stays empty and is skipped when
    // notifying.
    RouteChangeListener route;
    InterruptionListener interruption;
    // Atomic because it is cleared under the session mutex but read under the listener's own lock.
    std::atomic<bool> active{true};
    std::recursive_mutex calling;
};

int AudioSession::addRouteChangeListener(RouteChangeListener listener) {
    auto l = std::make_shared<Listener>();
    l->route = std::move(listener);
    std::lock_guard<std::mutex> lock(mutex_);
    l->token = nextToken_++;
    listeners_.push_back(l);
    return l->token;
}

int AudioSession::addInterruptionListener(InterruptionListener listener) {
    auto l = std::make_shared<Listener>();
    l->interruption = std::move(listener);
    std::lock_guard<std::mutex> lock(mutex_);
    l->token = nextToken_++;
    listeners_.push_back(l);
    return l->token;
}

void AudioSession::removeListener(int token) {
    // Keeps the removed listeners alive until the wait below is over. An unknown token leaves this
    // empty and the call does nothing.
    std::vector<std::shared_ptr<Listener>> removed;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::erase_if(listeners_, [&](const std::shared_ptr<Listener> &l) {
            if (l->token != token) return false;
            l->active = false;
            removed.push_back(l);
            return true;
        });
    }
    // Must run after mutex_ is released: a running listener may need that mutex to finish. Since
    // active is already false, once this lock has been obtained no new call can start.
    for (const auto &l : removed) std::lock_guard<std::recursive_mutex> wait(l->calling);
}

void AudioSession::changeRoute(const std::string &route, int reason) {
    std::string previous;
    std::vector<std::shared_ptr<Listener>> listeners;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        previous = route_;
        route_ = route;
        // The copy shares ownership, so listeners may be added or removed during the calls. One
        // added meanwhile first hears of the next change.
        listeners = listeners_;
    }
    for (auto &l : listeners) {
        std::lock_guard<std::recursive_mutex> running(l->calling);
        // active is tested again under the listener's lock, as it may have been removed since the
        // copy. The callback gets the old route; currentRouteName() already gives the new one.
        if (l->active && l->route) l->route(reason, previous);
    }
}

void AudioSession::interrupt(int type) {
    std::vector<std::shared_ptr<Listener>> listeners;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Only the beginning clears the flag; other types leave it as it is, so resuming takes a
        // setActive(true).
        if (type == kInterruptionBegan) active_ = false;
        listeners = listeners_;
    }
    for (auto &l : listeners) {
        std::lock_guard<std::recursive_mutex> running(l->calling);
        if (l->active && l->interruption) l->interruption(type);
    }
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
    // An installed factory wins over the environment variable and runs outside the lock, so it may
    // query the session.
    if (factory) return factory();
    const char *choice = std::getenv("SONVELA_AUDIO_DEVICE");
    if (choice && std::strcmp(choice, "file") == 0) return makeFallbackDevice();
    // The sound server directly where one runs: through PortAudio it is reached over ALSA's
    // bridge, which drops and pads frames under load and hides the server's latency.
    if (!(choice && std::strcmp(choice, "portaudio") == 0) && PulseSoundDevice::serverAvailable())
        return std::make_unique<PulseSoundDevice>();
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
    // A notification already going through its copied list will skip these listeners. nextToken_
    // is not reset, so an old token cannot match a listener added later.
    for (auto &l : listeners_) l->active = false;
    listeners_.clear();
}

}  // namespace media
