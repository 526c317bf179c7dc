#pragma once
// Base of the audio units of our own (remote I/O on a sound device, multichannel mixer,
// N-band equaliser, format converter, generic output). A unit has input and output elements
// with stream formats, takes its input from a render callback or a connection to another
// unit's output, and renders one output element on request. Properties and parameters are
// addressed by number so that callers can log every access uniformly.
//
// Real-time rule: render() and everything under it takes no lock, allocates nothing and never
// waits. Scratch buffers are allocated by initialize(), sized by the maximum frames per slice.

#include "AudioTypes.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace media {

enum AudioScope : std::uint32_t { kScopeGlobal = 0, kScopeInput = 1, kScopeOutput = 2 };

enum AudioUnitPropertyId : std::uint32_t {
    kPropertyMakeConnection = 1,
    kPropertySampleRate = 2,
    kPropertyStreamFormat = 8,
    kPropertyElementCount = 11,
    kPropertyMaximumFramesPerSlice = 14,
    kPropertyBypassEffect = 21,
    kPropertySetRenderCallback = 23,
    kPropertyEnableIO = 2003,
    kPropertyNumberOfBands = 2200,
    kPropertyMaxNumberOfBands = 2201,
};

// The connection property: the destination is the element the property is set on.
struct AudioUnitConnection {
    class AudioUnit *sourceUnit = nullptr;
    std::uint32_t sourceOutputNumber = 0;
    std::uint32_t destInputNumber = 0;
};

enum AudioUnitKind { kUnitRemoteIO, kUnitMixer, kUnitEqualizer, kUnitConverter, kUnitGenericOutput };

class AudioUnit {
public:
    virtual ~AudioUnit();
    AudioUnit(const AudioUnit &) = delete;
    AudioUnit &operator=(const AudioUnit &) = delete;

    virtual AudioUnitKind kind() const = 0;

    int initialize();
    int uninitialize();
    bool isInitialized() const { return initialized_; }

    // Property access. `size` is in and out for get.
    virtual int getPropertyInfo(std::uint32_t id, AudioScope scope, std::uint32_t element, std::uint32_t *size,
                                bool *writable) const;
    virtual int getProperty(std::uint32_t id, AudioScope scope, std::uint32_t element, void *data,
                            std::uint32_t *size) const;
    virtual int setProperty(std::uint32_t id, AudioScope scope, std::uint32_t element, const void *data,
                            std::uint32_t size);
    virtual int getParameter(std::uint32_t id, AudioScope scope, std::uint32_t element, float *value) const;
    virtual int setParameter(std::uint32_t id, AudioScope scope, std::uint32_t element, float value);

    // Typed shortcuts over the properties above.
    int setStreamFormat(AudioScope scope, std::uint32_t element, const AudioStreamFormat &format);
    AudioStreamFormat streamFormat(AudioScope scope, std::uint32_t element) const;
    int setRenderCallback(std::uint32_t inputElement, RenderCallbackStruct callback);
    int connect(std::uint32_t inputElement, AudioUnit *source, std::uint32_t sourceOutput);
    std::uint32_t elementCount(AudioScope scope) const;
    std::uint32_t maximumFramesPerSlice() const { return maxFrames_; }

    // Renders `frames` frames of output element `outputElement` into `io`, whose buffers the
    // caller provides (one buffer per channel for non-interleaved formats).
    int render(std::uint32_t *actionFlags, const AudioTimeStamp *timeStamp, std::uint32_t outputElement,
               std::uint32_t frames, AudioBufferList *io);

    // Output units only.
    virtual int start() { return kAudioUnitCannotDoNow; }
    virtual int stop() { return kAudioUnitCannotDoNow; }

protected:
    AudioUnit(std::uint32_t inputs, std::uint32_t outputs);

    struct InputElement {
        AudioStreamFormat format;
        RenderCallbackStruct callback;
        AudioUnit *source = nullptr;
        std::uint32_t sourceOutput = 0;
        std::vector<std::uint8_t> scratch;   // maxFrames x bytesPerFrame x channels
        AudioBufferList scratchList;
    };
    struct OutputElement {
        AudioStreamFormat format;
    };

    virtual int onInitialize() { return kAudioNoErr; }
    virtual int doRender(std::uint32_t *actionFlags, const AudioTimeStamp *timeStamp, std::uint32_t outputElement,
                         std::uint32_t frames, AudioBufferList *io) = 0;
    // Whether the element count of a scope may change (the mixer's inputs may).
    virtual bool elementCountWritable(AudioScope) const { return false; }
    virtual bool acceptsFormat(AudioScope, std::uint32_t, const AudioStreamFormat &) const { return true; }

    // Fills the input's scratch list (or `into` when given) from its connection or callback.
    // Answers the source's status; with neither source the buffers are zeroed and 0 answered.
    int pullInput(std::uint32_t element, std::uint32_t *actionFlags, const AudioTimeStamp *timeStamp,
                  std::uint32_t frames, AudioBufferList *into = nullptr);
    static void prepareList(AudioBufferList *list, const AudioStreamFormat &format, void *base, std::uint32_t frames,
                            std::uint32_t stride);
    static void zeroList(AudioBufferList *list);

    std::vector<InputElement> inputs_;
    std::vector<OutputElement> outputs_;
    std::uint32_t maxFrames_ = 4096;
    bool initialized_ = false;
};

}  // namespace media
