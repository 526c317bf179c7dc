#pragma once
// One audio unit of the engine with its links: up to four inputs and four outputs to other
// nodes, a render callback (or a target's selector) per input, per-output disable switches and
// a bypass switch. Types: 0 "speaker", 1 "mixer", 2 "eq", 3 "mic", 4 "convIn" (8.24 -> float),
// 5 "convOut" (float -> 8.24), 6 "silence" (a generic output pulled by a thread of the node's
// own, N frames a pass).
//
// Every input of every node gets the default render callback: it renders the upstream node's
// output into the call's buffers (stepping over bypassed nodes; nothing when that output is
// disabled), then runs the input's selector or callback on the same buffers. It takes no lock.

#include "AudioTypes.h"
#include "RenderParam.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

namespace media {
class AudioUnit;
}

class AudioNodeEx {
public:
    enum Status { kCreated = 0, kReady = 1, kRunning = 2, kStopRequested = 3, kStopped = 4 };
    static constexpr int kMaxBuses = 4;

    AudioNodeEx();                                   // init: no unit
    explicit AudioNodeEx(int type, const std::string &identification = {});   // initWithType:(ID:)
    ~AudioNodeEx();
    AudioNodeEx(const AudioNodeEx &) = delete;
    AudioNodeEx &operator=(const AudioNodeEx &) = delete;

    static const char *typeName(int type);   // "speaker" ... "silence", "unknown"

    void setDefaultProperty();
    void setAsbd(const media::AudioStreamFormat &asbd);
    void setInAsbd(const media::AudioStreamFormat &asbd) { inAsbd = asbd; }
    void setOutAsbd(const media::AudioStreamFormat &asbd) { outAsbd = asbd; }
    void setElementCount(std::uint32_t n);

    void setRender(std::uint32_t bus, media::RenderCallbackStruct callback);   // setRender:callbackStruct:
    void setRender(std::uint32_t bus, std::shared_ptr<RenderTarget> sobj, RenderSelector selector);

    void connectBy(std::uint32_t inputBus, AudioNodeEx *inputNode, std::uint32_t inputNodeOutputBus, bool useRender = false);
    void connectWith(std::uint32_t outputBus, AudioNodeEx *outputNode, std::uint32_t outputNodeInputBus, bool useRender = false);
    void setInputNode(AudioNodeEx *node, std::uint32_t bus);
    void setOutputNode(AudioNodeEx *node, std::uint32_t bus);
    bool hasInputNode(std::uint32_t bus) const;
    AudioNodeEx *getInputNode(std::uint32_t bus) const;
    int findInputNodeIndex(const AudioNodeEx *node) const;
    int findOutputNodeIndex(const AudioNodeEx *node) const;

    void ready();
    void unready();
    void start();
    void stop();
    void done();
    bool isRunning() const { return status() == kRunning; }
    int status() const { return status_.load(); }

    void disableOutput(std::uint32_t bus);
    void enableOutput(std::uint32_t bus);
    void setBypassEnabled(bool bypass);
    bool bypassEnabled() const { return bypassEnabled_.load(); }

    void setInputVolume(std::uint32_t bus, float volume);
    void setOutputVolume(std::uint32_t bus, float volume);
    float getInputVolume(std::uint32_t bus) const { return 1.0f; }
    float getOutputVolume(std::uint32_t bus) const { return 1.0f; }

    // Equaliser (type 2).
    std::uint32_t maxNumberOfBands() const;
    std::uint32_t numBands() const;
    void setNumBands(std::uint32_t n);
    static const float *bands();   // the 10 frequencies
    void setBands();
    float gainForBandAtPosition(std::uint32_t band) const;
    void setGain(float gain, std::uint32_t band);   // setGain:forBandAtPosition:

    // Rebuilds the unit (after the sound system lost it).
    void fixIOS7_66628();

    std::string description() const;

    // Property and parameter access with logging of failures (and of read-only properties).
    int getProperty(std::uint32_t id, std::uint32_t scope, std::uint32_t element, void *data, std::uint32_t *size) const;
    int setProperty(std::uint32_t id, std::uint32_t scope, std::uint32_t element, const void *data, std::uint32_t size);
    int getParameter(std::uint32_t id, std::uint32_t scope, std::uint32_t element, float *value) const;
    int setParameter(std::uint32_t id, std::uint32_t scope, std::uint32_t element, float value);

    static int defaultRenderCallback(void *ref, std::uint32_t *actionFlags, const media::AudioTimeStamp *timeStamp,
                                     std::uint32_t busNumber, std::uint32_t numberFrames, media::AudioBufferList *data);

    media::AudioStreamFormat inAsbd;
    media::AudioStreamFormat outAsbd;
    int type = -1;
    std::string identification;
    media::AudioUnit *unit() const { return unit_.get(); }
    std::uint32_t iBusCount = 1;
    std::uint32_t oBusCount = 1;
    AudioNodeEx *inputNodes[kMaxBuses] = {};
    AudioNodeEx *outputNodes[kMaxBuses] = {};
    int framesPerSecond = 0;   // frames per pass of a type-6 node; 0 means 4096
    media::AudioStreamFormat asbd;

private:
    void createUnit();
    void renderSilenceThread();
    void setStatus(int s) { status_.store(s); }

    std::unique_ptr<media::AudioUnit> unit_;
    std::atomic<int> status_{kCreated};
    std::thread thread_;
    std::atomic<bool> threadFinished_{true};
    std::atomic<bool> outputDisabled_[kMaxBuses] = {};
    std::atomic<bool> bypassEnabled_{false};
    std::shared_ptr<RenderTarget> selObj_;
    RenderSelector selector_[kMaxBuses] = {};
    media::RenderCallbackStruct callback_[kMaxBuses];
};
