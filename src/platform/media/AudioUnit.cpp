/*
 * Holds the input and output elements of an audio unit and moves samples through them on request.
 * Formats, slice size and element counts are set while the unit is uninitialized; initialize()
 * then sizes the scratch buffers from them and opens the way for render(). Rendering is a pull:
 * render() checks the request and hands it to doRender(), and pullInput() fetches an input from a
 * connected unit's render() or from a callback. Typed shortcuts go through the numbered
 * properties, so they obey the same writability and range checks.
 */
#include "AudioUnit.h"

#include <cstring>

namespace media {

// Each element starts as 44100 Hz stereo 8.24, so a unit nobody configures still has a usable
// format and a nonzero frame size.
AudioUnit::AudioUnit(std::uint32_t inputs, std::uint32_t outputs) : inputs_(inputs), outputs_(outputs) {
    for (auto &in : inputs_) in.format = AudioStreamFormat::fixed824(44100);
    for (auto &out : outputs_) out.format = AudioStreamFormat::fixed824(44100);
}

// Source units are held by plain pointer and are not deleted here; a connected source must outlive
// its last use by this unit.
AudioUnit::~AudioUnit() = default;

// Points a list at memory the caller owns; nothing is allocated or cleared. Non-interleaved audio
// gets one mono buffer per channel, `stride` bytes apart, while interleaved audio gets one buffer
// holding all channels and ignores `stride`.
void AudioUnit::prepareList(AudioBufferList *list, const AudioStreamFormat &format, void *base,
                            std::uint32_t frames, std::uint32_t stride) {
    auto *bytes = static_cast<std::uint8_t *>(base);
    if (format.isNonInterleaved()) {
        // A buffer list has room for two buffers, so a non-interleaved format with more channels
        // is cut to its first two.
        std::uint32_t n = format.channelsPerFrame > 2 ? 2 : format.channelsPerFrame;
        list->numberBuffers = n;
        for (std::uint32_t c = 0; c < n; ++c) {
            list->buffers[c].numberChannels = 1;
            list->buffers[c].dataByteSize = frames * format.bytesPerFrame;
            list->buffers[c].data = bytes + c * stride;
        }
    } else {
        list->numberBuffers = 1;
        list->buffers[0].numberChannels = format.channelsPerFrame;
        list->buffers[0].dataByteSize = frames * format.bytesPerFrame;
        list->buffers[0].data = bytes;
    }
}

// Clears the byte size recorded in each buffer, so the list must have been prepared for the
// current slice; buffers without memory are skipped.
void AudioUnit::zeroList(AudioBufferList *list) {
    for (std::uint32_t i = 0; i < list->numberBuffers && i < 2; ++i)
        if (list->buffers[i].data) std::memset(list->buffers[i].data, 0, list->buffers[i].dataByteSize);
}

// A second call while initialized returns at once and keeps the buffers. After uninitialize(), the
// next call sizes them again from the formats and slice limit then in force.
int AudioUnit::initialize() {
    if (initialized_) return kAudioNoErr;
    for (auto &in : inputs_) {
        // A format with no frame size, such as an encoded one, is counted as 4 bytes per frame.
        // For the default 8.24 format and 4096 frames this is 16384 bytes per channel, 32768 for
        // the pair.
        std::uint32_t perChannel = maxFrames_ * (in.format.bytesPerFrame ? in.format.bytesPerFrame : 4);
        // Non-interleaved inputs get room for two channels even when mono; interleaved ones need a
        // single block because bytesPerFrame already covers all their channels.
        std::uint32_t channels = in.format.isNonInterleaved() ? 2 : 1;
        in.scratch.assign(std::size_t(perChannel) * channels, 0);
        prepareList(&in.scratchList, in.format, in.scratch.data(), maxFrames_, perChannel);
    }
    // The hook runs after the input buffers are ready. If it fails, the unit stays uninitialized
    // and render() keeps refusing.
    int err = onInitialize();
    if (err == kAudioNoErr) initialized_ = true;
    return err;
}

// Only the flag changes: scratch memory stays allocated, and the properties locked during
// rendering become writable again.
int AudioUnit::uninitialize() {
    initialized_ = false;
    return kAudioNoErr;
}

std::uint32_t AudioUnit::elementCount(AudioScope scope) const {
    if (scope == kScopeInput) return std::uint32_t(inputs_.size());
    if (scope == kScopeOutput) return std::uint32_t(outputs_.size());
    return 1;
}

// Central check for get and set alike: it gives the size a property needs, whether it can be
// written now, and whether the element exists. Either out pointer may be null.
int AudioUnit::getPropertyInfo(std::uint32_t id, AudioScope scope, std::uint32_t element, std::uint32_t *size,
                               bool *writable) const {
    std::uint32_t sz = 0;
    bool w = true;
    switch (id) {
    case kPropertyMakeConnection: sz = sizeof(AudioUnitConnection); w = scope == kScopeInput; break;
    // Rates, formats, element counts and slice size are locked once initialized, because the
    // scratch buffers were sized from them.
    case kPropertySampleRate: sz = sizeof(double); w = !initialized_; break;
    case kPropertyStreamFormat: sz = sizeof(AudioStreamFormat); w = !initialized_; break;
    case kPropertyElementCount: sz = sizeof(std::uint32_t); w = elementCountWritable(scope) && !initialized_; break;
    case kPropertyMaximumFramesPerSlice: sz = sizeof(std::uint32_t); w = !initialized_; break;
    case kPropertySetRenderCallback: sz = sizeof(RenderCallbackStruct); w = scope == kScopeInput; break;
    default: return kAudioUnitInvalidProperty;
    }
    // Only these properties belong to a single element; for the element count and the slice limit
    // the element number is ignored. With two inputs, elements 0 and 1 pass and 2 is refused.
    if ((id == kPropertyStreamFormat || id == kPropertySampleRate || id == kPropertyMakeConnection ||
         id == kPropertySetRenderCallback)) {
        std::uint32_t count = scope == kScopeInput ? std::uint32_t(inputs_.size())
                              : scope == kScopeOutput ? std::uint32_t(outputs_.size())
                                                      : 1;
        if (element >= count) return kAudioUnitInvalidElement;
    }
    if (size) *size = sz;
    if (writable) *writable = w;
    return kAudioNoErr;
}

int AudioUnit::getProperty(std::uint32_t id, AudioScope scope, std::uint32_t element, void *data,
                           std::uint32_t *size) const {
    std::uint32_t need = 0;
    int err = getPropertyInfo(id, scope, element, &need, nullptr);
    if (err) return err;
    // On input `*size` is the room in `data`; it is replaced by the bytes written only when the
    // call succeeds.
    if (!data || !size || *size < need) return kAudioParamErr;
    switch (id) {
    case kPropertyStreamFormat:
        *static_cast<AudioStreamFormat *>(data) = scope == kScopeInput ? inputs_[element].format
                                                                      : outputs_[element].format;
        break;
    case kPropertySampleRate:
        *static_cast<double *>(data) = scope == kScopeInput ? inputs_[element].format.sampleRate
                                                           : outputs_[element].format.sampleRate;
        break;
    case kPropertyElementCount: *static_cast<std::uint32_t *>(data) = elementCount(scope); break;
    case kPropertyMaximumFramesPerSlice: *static_cast<std::uint32_t *>(data) = maxFrames_; break;
    case kPropertySetRenderCallback: *static_cast<RenderCallbackStruct *>(data) = inputs_[element].callback; break;
    case kPropertyMakeConnection: {
        AudioUnitConnection c{inputs_[element].source, inputs_[element].sourceOutput, element};
        *static_cast<AudioUnitConnection *>(data) = c;
        break;
    }
    default: return kAudioUnitInvalidProperty;
    }
    *size = need;
    return kAudioNoErr;
}

int AudioUnit::setProperty(std::uint32_t id, AudioScope scope, std::uint32_t element, const void *data,
                           std::uint32_t size) {
    std::uint32_t need = 0;
    bool writable = false;
    int err = getPropertyInfo(id, scope, element, &need, &writable);
    if (err) return err;
    // The access check comes before the data check, so a locked property answers "not writable"
    // even when the data is null or too short.
    if (!writable) return kAudioUnitPropertyNotWritable;
    if (!data || size < need) return kAudioParamErr;
    switch (id) {
    case kPropertyStreamFormat: {
        const auto &f = *static_cast<const AudioStreamFormat *>(data);
        if (!acceptsFormat(scope, element, f)) return kAudioFormatUnsupported;
        (scope == kScopeInput ? inputs_[element].format : outputs_[element].format) = f;
        break;
    }
    case kPropertySampleRate: {
        double r = *static_cast<const double *>(data);
        (scope == kScopeInput ? inputs_[element].format : outputs_[element].format).sampleRate = r;
        break;
    }
    case kPropertyElementCount: {
        std::uint32_t n = *static_cast<const std::uint32_t *>(data);
        if (n == 0 || n > 64) return kAudioParamErr;
        // Added inputs copy the format of input 0. Growing from 2 to 4 gives elements 2 and 3 that
        // format, with no callback, no source and empty scratch until initialize() runs.
        AudioStreamFormat f = inputs_.empty() ? AudioStreamFormat::fixed824(44100) : inputs_[0].format;
        std::size_t old = inputs_.size();
        inputs_.resize(n);
        for (std::size_t i = old; i < n; ++i) inputs_[i].format = f;
        break;
    }
    case kPropertyMaximumFramesPerSlice: {
        std::uint32_t n = *static_cast<const std::uint32_t *>(data);
        // The upper limit bounds the scratch memory: 65536 frames of two 4-byte channels take 512
        // KiB per input.
        if (n == 0 || n > 65536) return kAudioParamErr;
        maxFrames_ = n;
        break;
    }
    case kPropertySetRenderCallback:
        inputs_[element].callback = *static_cast<const RenderCallbackStruct *>(data);
        // pullInput() looks at the source before the callback, so an old connection must be
        // dropped or the new callback would not be reached.
        inputs_[element].source = nullptr;
        break;
    case kPropertyMakeConnection: {
        const auto &c = *static_cast<const AudioUnitConnection *>(data);
        // The stored callback is left in place but is passed over while a source is set;
        // connecting a null source brings it back into use.
        inputs_[element].source = c.sourceUnit;
        inputs_[element].sourceOutput = c.sourceOutputNumber;
        break;
    }
    default: return kAudioUnitInvalidProperty;
    }
    return kAudioNoErr;
}

int AudioUnit::getParameter(std::uint32_t, AudioScope, std::uint32_t, float *) const {
    return kAudioUnitInvalidParameter;
}
int AudioUnit::setParameter(std::uint32_t, AudioScope, std::uint32_t, float) { return kAudioUnitInvalidParameter; }

int AudioUnit::setStreamFormat(AudioScope scope, std::uint32_t element, const AudioStreamFormat &format) {
    return setProperty(kPropertyStreamFormat, scope, element, &format, sizeof format);
}

// The status is dropped: an element that does not exist yields a format with all fields zero.
AudioStreamFormat AudioUnit::streamFormat(AudioScope scope, std::uint32_t element) const {
    AudioStreamFormat f;
    std::uint32_t size = sizeof f;
    getProperty(kPropertyStreamFormat, scope, element, &f, &size);
    return f;
}

int AudioUnit::setRenderCallback(std::uint32_t inputElement, RenderCallbackStruct callback) {
    return setProperty(kPropertySetRenderCallback, kScopeInput, inputElement, &callback, sizeof callback);
}

int AudioUnit::connect(std::uint32_t inputElement, AudioUnit *source, std::uint32_t sourceOutput) {
    AudioUnitConnection c{source, sourceOutput, inputElement};
    return setProperty(kPropertyMakeConnection, kScopeInput, inputElement, &c, sizeof c);
}

// `element` is not range-checked here, so the caller must pass an existing input. The source or
// callback runs on the calling thread before this returns.
int AudioUnit::pullInput(std::uint32_t element, std::uint32_t *actionFlags, const AudioTimeStamp *timeStamp,
                         std::uint32_t frames, AudioBufferList *into) {
    InputElement &in = inputs_[element];
    AudioBufferList *list = into;
    if (!list) {
        list = &in.scratchList;
        // The list is rebuilt on each pull because the slice may be shorter than the last one. The
        // stride still uses the maximum, so with 4096 frames of 4 bytes the right channel starts
        // at byte 16384 even for a 512-frame slice.
        prepareList(list, in.format, in.scratch.data(), frames, maxFrames_ * (in.format.bytesPerFrame ? in.format.bytesPerFrame : 4));
    }
    // A connected unit writes straight into the list, which is not cleared first, and its status
    // is passed on as it is.
    if (in.source) return in.source->render(actionFlags, timeStamp, in.sourceOutput, frames, list);
    // A callback that leaves the buffers alone gives silence, never the previous slice.
    zeroList(list);
    if (in.callback.proc) return in.callback.proc(in.callback.ref, actionFlags, timeStamp, element, frames, list);
    return kAudioNoErr;
}

// The gate before doRender(): the scratch buffers exist, the output element exists and the slice
// fits within them.
int AudioUnit::render(std::uint32_t *actionFlags, const AudioTimeStamp *timeStamp, std::uint32_t outputElement,
                      std::uint32_t frames, AudioBufferList *io) {
    if (!initialized_) return kAudioUnitUninitialized;
    if (outputElement >= outputs_.size()) return kAudioUnitInvalidElement;
    if (frames > maxFrames_ || !io) return kAudioParamErr;
    std::uint32_t localFlags = 0;
    // doRender() can write flags without a null check; with no caller pointer they land in a local
    // and are lost.
    if (!actionFlags) actionFlags = &localFlags;
    return doRender(actionFlags, timeStamp, outputElement, frames, io);
}

}  // namespace media
