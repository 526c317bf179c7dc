/*
 * Drives audio rendering from a sound device's callback. start() opens a device and fixes the
 * channel counts and round trip before the callbacks begin; each callback is cut into slices for
 * process(), which pulls input element 0 and writes the result, scaled by the volume, to the
 * speaker. During that pull doRender() can serve the microphone on output element 1 from the same
 * slice's input. The unit must be initialized before start(), and stop() comes before the device
 * or the unit goes away.
 */
#include "RemoteIOUnit.h"

#include "AudioSession.h"
#include "SoundCalibration.h"
#include "SoundDevice.h"

#include "SystemLog.h"

#include <cmath>
#include <cstring>

namespace media {

RemoteIOUnit::RemoteIOUnit() : AudioUnit(2, 2) {}

// The device calls back with a bare pointer to this unit, so it is stopped and closed while the
// members still exist.
RemoteIOUnit::~RemoteIOUnit() { stop(); }

// The enable switch exists in two places only: input scope of element 1 for the microphone, output
// scope of element 0 for the speaker. It can be written until the unit is initialized. Either out
// pointer may be null.
int RemoteIOUnit::getPropertyInfo(std::uint32_t id, AudioScope scope, std::uint32_t element, std::uint32_t *size,
                                  bool *writable) const {
    if (id == kPropertyEnableIO) {
        if (!((scope == kScopeInput && element == 1) || (scope == kScopeOutput && element == 0)))
            return kAudioUnitInvalidElement;
        if (size) *size = sizeof(std::uint32_t);
        if (writable) *writable = !initialized_;
        return kAudioNoErr;
    }
    return AudioUnit::getPropertyInfo(id, scope, element, size, writable);
}

int RemoteIOUnit::getProperty(std::uint32_t id, AudioScope scope, std::uint32_t element, void *data,
                              std::uint32_t *size) const {
    if (id == kPropertyEnableIO) {
        int err = getPropertyInfo(id, scope, element, nullptr, nullptr);
        if (err) return err;
        if (!data || !size || *size < sizeof(std::uint32_t)) return kAudioParamErr;
        *static_cast<std::uint32_t *>(data) = (scope == kScopeInput ? inputEnabled_ : outputEnabled_) ? 1 : 0;
        *size = sizeof(std::uint32_t);
        return kAudioNoErr;
    }
    return AudioUnit::getProperty(id, scope, element, data, size);
}

int RemoteIOUnit::setProperty(std::uint32_t id, AudioScope scope, std::uint32_t element, const void *data,
                              std::uint32_t size) {
    if (id == kPropertyEnableIO) {
        bool writable = false;
        int err = getPropertyInfo(id, scope, element, nullptr, &writable);
        if (err) return err;
        if (!writable) return kAudioUnitPropertyNotWritable;
        if (!data || size < sizeof(std::uint32_t)) return kAudioParamErr;
        bool on = *static_cast<const std::uint32_t *>(data) != 0;
        (scope == kScopeInput ? inputEnabled_ : outputEnabled_) = on;
        return kAudioNoErr;
    }
    return AudioUnit::setProperty(id, scope, element, data, size);
}

int RemoteIOUnit::getParameter(std::uint32_t id, AudioScope, std::uint32_t, float *value) const {
    if (id != kVolume || !value) return kAudioUnitInvalidParameter;
    *value = volume_.load();
    return kAudioNoErr;
}

int RemoteIOUnit::setParameter(std::uint32_t id, AudioScope, std::uint32_t, float value) {
    if (id != kVolume) return kAudioUnitInvalidParameter;
    volume_.store(value);
    return kAudioNoErr;
}

int RemoteIOUnit::onInitialize() { return kAudioNoErr; }

// A running unit is stopped first, as its callbacks use device_, and stays stopped until start()
// is called again. A null device hands the choice back to the session at the next start().
void RemoteIOUnit::setDevice(std::unique_ptr<SoundDevice> device) {
    if (running_) stop();
    device_ = std::move(device);
    deviceGiven_ = device_ != nullptr;
}

int RemoteIOUnit::start() {
    if (!initialized_) return kAudioUnitUninitialized;
    if (running_) return kAudioNoErr;
    SoundDeviceConfig config;
    AudioSession &session = AudioSession::shared();
    config.sampleRate = outputs_[0].format.sampleRate > 0 ? outputs_[0].format.sampleRate : session.currentSampleRate();
    config.framesPerBuffer = session.framesPerBuffer();
    // process() takes at most maxFrames_ at once, so a larger buffer is not asked for: with a
    // limit of 512, a session buffer of 1024 is opened as 512.
    if (config.framesPerBuffer > maxFrames_) config.framesPerBuffer = maxFrames_;
    config.inputChannels = inputEnabled_ ? 2 : 0;
    config.outputChannels = outputEnabled_ ? 2 : 0;
    if (!device_) device_ = session.makeDevice();
    int err = device_ ? device_->open(config, &RemoteIOUnit::deviceCallback, this) : kAudioDeviceUnavailable;
    // Only a device the unit got for itself is replaced; the failure of one given through
    // setDevice() goes back to the caller. deviceError_ keeps the first device's reason even when
    // the fallback opens.
    if (err != kAudioNoErr && !deviceGiven_) {
        deviceError_ = device_ ? device_->lastError() : std::string("no device");
        fnd::systemLogf("sound device %s failed to open (%d: %s); using the file-backed device",
                        device_ ? device_->name().c_str() : "-", err, deviceError_.c_str());
        device_ = AudioSession::makeFallbackDevice();
        err = device_->open(config, &RemoteIOUnit::deviceCallback, this);
    }
    if (err != kAudioNoErr) {
        if (device_) deviceError_ = device_->lastError();
        if (device_) device_->close();
        if (!deviceGiven_) device_.reset();
        return err;
    }
    // What the device reports once open, not what was asked, sets the callback's strides and the
    // round trip.
    SoundDeviceConfig actual = device_->config();
    deviceInputChannels_ = actual.inputChannels;
    deviceOutputChannels_ = actual.outputChannels;
    sampleTime_ = 0;
    roundTrip_ = -1;
    underruns_.store(0, std::memory_order_relaxed);
    noDeadline_ = !device_->hasDeadline();
    if (actual.inputChannels > 0) {
        const SoundDeviceLatency reported = device_->latency();
        // A calibration the device's own figure has moved away from is stale (see storedRoundTrip).
        const double calibrated = SoundCalibration::storedRoundTrip(device_->name(), actual.framesPerBuffer,
                                                                    reported.known ? reported.roundTrip() : -1);
        // Seconds become whole frames: 0.0095 s at 48000 Hz is 456. A calibration wins over the
        // device's own figure; with neither, roundTrip_ stays -1 and process() leaves the time
        // stamp's round trip unmarked.
        if (calibrated >= 0) roundTrip_ = std::round(calibrated * actual.sampleRate);
        else if (reported.known) roundTrip_ = std::round(reported.roundTrip() * actual.sampleRate);
        fnd::systemLogf("sound device %s: round trip %.0f frames (%s)", device_->name().c_str(), roundTrip_,
                        calibrated >= 0 ? "calibrated" : reported.known ? "reported" : "unknown");
    }
    // Callbacks can begin inside this call, so the channel counts, sample time and round trip they
    // read are set above.
    err = device_->start();
    if (err != kAudioNoErr) {
        deviceError_ = device_->lastError();
        device_->close();
        if (!deviceGiven_) device_.reset();
        return err;
    }
    running_ = true;
    return kAudioNoErr;
}

int RemoteIOUnit::stop() {
    if (!running_) return kAudioNoErr;
    if (device_) {
        device_->stop();
        // Copied before the device may be destroyed, so the count outlives it until the next
        // start().
        underruns_.store(device_->underruns(), std::memory_order_relaxed);
        if (underruns_.load() > 0)
            fnd::systemLogf("sound device %s: the speaker ran dry %llu times", device_->name().c_str(),
                            static_cast<unsigned long long>(underruns_.load()));
        device_->close();
        if (!deviceGiven_) device_.reset();
    }
    running_ = false;
    return kAudioNoErr;
}

void RemoteIOUnit::deviceCallback(void *ref, const float *input, float *output, std::uint32_t frames) {
    auto *self = static_cast<RemoteIOUnit *>(ref);
    // The device lives while it calls back: its count is copied where any thread may read it.
    if (self->device_) self->underruns_.store(self->device_->underruns(), std::memory_order_relaxed);
    std::uint32_t done = 0;
    // With maxFrames_ at 512, a buffer of 1200 frames passes as slices of 512, 512 and 176, which
    // in stereo start at samples 0, 1024 and 2048.
    while (done < frames) {
        std::uint32_t n = frames - done;
        if (n > self->maxFrames_) n = self->maxFrames_;
        self->process(input ? input + std::size_t(done) * self->deviceInputChannels_ : nullptr,
                      output ? output + std::size_t(done) * self->deviceOutputChannels_ : nullptr, n);
        done += n;
    }
}

void RemoteIOUnit::process(const float *input, float *output, std::uint32_t frames) {
    // Good for this slice only: doRender() reads it during the pull below, and it is cleared at
    // the end because the memory belongs to the device.
    captured_ = (inputEnabled_ && deviceInputChannels_ > 0) ? input : nullptr;
    capturedFrames_ = frames;
    if (output && deviceOutputChannels_ > 0) {
        if (!outputEnabled_ || !initialized_) {
            std::memset(output, 0, sizeof(float) * frames * deviceOutputChannels_);
        } else {
            AudioTimeStamp ts;
            ts.sampleTime = sampleTime_;
            ts.flags = kTimeStampSampleTimeValid;
            if (noDeadline_) ts.flags |= kTimeStampNoDeadline;
            if (roundTrip_ >= 0) {
                ts.roundTrip = roundTrip_;
                ts.flags |= kTimeStampRoundTripValid;
            }
            std::uint32_t flags = 0;
            int err = pullInput(0, &flags, &ts, frames);
            const InputElement &in = inputs_[0];
            const AudioBufferList &l = in.scratchList;
            const int outCh = deviceOutputChannels_;
            if (err != kAudioNoErr || (flags & kRenderOutputIsSilence)) {
                std::memset(output, 0, sizeof(float) * frames * outCh);
            } else {
                const float vol = volume_.load(std::memory_order_relaxed);
                const bool isFloat = in.format.isFloat();
                for (int c = 0; c < outCh; ++c) {
                    // Device channels beyond the pulled buffers repeat the last one, so a mono
                    // source reaches both speaker channels.
                    std::uint32_t b = std::uint32_t(c) < l.numberBuffers ? std::uint32_t(c) : l.numberBuffers - 1;
                    const void *src = l.buffers[b].data;
                    for (std::uint32_t f = 0; f < frames; ++f) {
                        // Integer samples carry 24 fraction bits: 8388608 becomes 0.5.
                        float v = isFloat ? static_cast<const float *>(src)[f]
                                          : float(static_cast<const std::int32_t *>(src)[f]) * (1.0f / 16777216.0f);
                        output[std::size_t(f) * outCh + c] = v * vol;
                    }
                }
            }
        }
    }
    // Advances through silence and failed pulls too, so sample time keeps step with the frames the
    // device has passed.
    sampleTime_ += frames;
    captured_ = nullptr;
}

int RemoteIOUnit::doRender(std::uint32_t *, const AudioTimeStamp *, std::uint32_t outputElement,
                           std::uint32_t frames, AudioBufferList *io) {
    if (outputElement != 1) return kAudioUnitCannotDoNow;
    const AudioStreamFormat &f = outputs_[1].format;
    const int inCh = deviceInputChannels_;
    for (std::uint32_t c = 0; c < io->numberBuffers && c < 2; ++c) {
        void *dst = io->buffers[c].data;
        io->buffers[c].dataByteSize = frames * 4;
        // Outside a slice, with the input off, or when more frames are asked for than the slice
        // holds, the buffer is filled with silence, so nothing past the device's input is read.
        if (!captured_ || frames > capturedFrames_) {
            std::memset(dst, 0, std::size_t(frames) * 4);
            continue;
        }
        // A mono microphone fills both buffers: with inCh at 1, src is 0 for c = 0 and for c = 1.
        int src = int(c) < inCh ? int(c) : inCh - 1;
        for (std::uint32_t i = 0; i < frames; ++i) {
            float v = captured_[std::size_t(i) * inCh + src];
            if (f.isFloat()) {
                static_cast<float *>(dst)[i] = v;
            } else {
                double x = std::nearbyint(double(v) * 16777216.0);
                // Clamped before the cast, since converting a double outside the int32 range is
                // undefined: a sample of 128.0 scales to 2147483648 and is held at 2147483647.
                if (x > 2147483647.0) x = 2147483647.0;
                if (x < -2147483648.0) x = -2147483648.0;
                static_cast<std::int32_t *>(dst)[i] = std::int32_t(x);
            }
        }
    }
    return kAudioNoErr;
}

}  // namespace media
