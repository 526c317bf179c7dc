#pragma once
// The remote I/O unit on a sound device. Element 1 is the microphone: rendering output element
// 1 delivers the frames the device captured for the current buffer, in the format set on output
// scope element 1. Element 0 is the speaker: for every device buffer the unit pulls input
// element 0 (callback or connection) and plays it. Capture is off and playback on until
// changed with the enable-I/O property. The device callback is the render thread: capture
// first, then the output pull.
//
// start() opens the device the audio session makes; when that fails (no sound card) it logs
// the reason and falls back to the file-backed device without files, so headless runs go on
// with silence in and nothing out. The device can also be given directly (tests).
//
// Every pull carries the device's round trip in its time stamp (kTimeStampRoundTripValid): the
// frames between a frame played and its return in the captured input, from the device's stored
// calibration when it has one, else from its own latency figures; without either the flag is
// clear and nothing downstream shifts the voice.

#include "AudioUnit.h"

#include <memory>
#include <string>

namespace media {

class SoundDevice;

class RemoteIOUnit : public AudioUnit {
public:
    enum Parameter : std::uint32_t { kVolume = 0 };

    RemoteIOUnit();
    ~RemoteIOUnit() override;
    AudioUnitKind kind() const override { return kUnitRemoteIO; }

    int getPropertyInfo(std::uint32_t id, AudioScope scope, std::uint32_t element, std::uint32_t *size,
                        bool *writable) const override;
    int getProperty(std::uint32_t id, AudioScope scope, std::uint32_t element, void *data,
                    std::uint32_t *size) const override;
    int setProperty(std::uint32_t id, AudioScope scope, std::uint32_t element, const void *data,
                    std::uint32_t size) override;
    int getParameter(std::uint32_t id, AudioScope scope, std::uint32_t element, float *value) const override;
    int setParameter(std::uint32_t id, AudioScope scope, std::uint32_t element, float value) override;

    int start() override;
    int stop() override;
    bool isRunning() const { return running_; }

    // The device start() uses instead of asking the session (kept across stop and start).
    void setDevice(std::unique_ptr<SoundDevice> device);
    SoundDevice *device() const { return device_.get(); }
    std::string lastDeviceError() const { return deviceError_; }
    // The round trip in frames the running device's pulls carry; -1 when it is unknown.
    double roundTripFrames() const { return roundTrip_; }
    // Buffers the device's speaker found empty since the last start (any thread).
    std::uint64_t deviceUnderruns() const { return underruns_.load(std::memory_order_relaxed); }

    // Entry of the device's callback (public so tests can drive a unit buffer by buffer).
    static void deviceCallback(void *ref, const float *input, float *output, std::uint32_t frames);

protected:
    int onInitialize() override;
    int doRender(std::uint32_t *actionFlags, const AudioTimeStamp *timeStamp, std::uint32_t outputElement,
                 std::uint32_t frames, AudioBufferList *io) override;

private:
    void process(const float *input, float *output, std::uint32_t frames);

    std::unique_ptr<SoundDevice> device_;
    bool deviceGiven_ = false;
    bool running_ = false;
    bool inputEnabled_ = false;
    bool outputEnabled_ = true;
    std::atomic<float> volume_{1.0f};
    int deviceInputChannels_ = 0;
    int deviceOutputChannels_ = 0;
    // Valid during one device callback: the captured frames of the current chunk.
    const float *captured_ = nullptr;
    std::uint32_t capturedFrames_ = 0;
    double sampleTime_ = 0;
    double roundTrip_ = -1;   // set before the device starts, read by its callbacks
    bool noDeadline_ = false; // likewise
    std::string deviceError_;
    std::atomic<std::uint64_t> underruns_{0};
};

}  // namespace media
