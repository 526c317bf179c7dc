/*
 * Bundles the arguments of a render call, either by pointing at the caller's data or by building
 * its own flags, time stamp and buffers. In the owning form the public pointers aim at private
 * members of the same object, so they are valid only while it lives.
 */
#include "RenderParam.h"

#include <cstdio>

RenderParam::RenderParam(std::uint32_t *flags, const media::AudioTimeStamp *ts, std::uint32_t bus,
                         std::uint32_t frames, media::AudioBufferList *list)
    : actionFlags(flags), timeStamp(ts), busNumber(bus), numberFrames(frames), data(list), isAlloc(false) {}

RenderParam::RenderParam(std::uint32_t frames, const media::AudioStreamFormat &format)
    : actionFlags(&ownFlags_), timeStamp(&ownStamp_), busNumber(0), numberFrames(frames), data(&ownList_),
      isAlloc(true) {
    ownStamp_.flags = media::kTimeStampSampleTimeValid;
    // Interleaved audio needs one buffer for all channels; otherwise each channel has its own, two
    // at most. With 512 frames of 4 bytes and two separate channels, perBuffer is 2048, storage_
    // holds 4096 bytes and the second buffer starts at byte 2048.
    std::uint32_t channels = format.isNonInterleaved() ? (format.channelsPerFrame > 2 ? 2 : format.channelsPerFrame) : 1;
    std::uint32_t perBuffer = frames * (format.bytesPerFrame ? format.bytesPerFrame : 4);
    storage_.assign(std::size_t(perBuffer) * channels, 0);
    ownList_.numberBuffers = channels;
    for (std::uint32_t c = 0; c < channels; ++c) {
        ownList_.buffers[c].numberChannels = format.isNonInterleaved() ? 1 : format.channelsPerFrame;
        ownList_.buffers[c].dataByteSize = perBuffer;
        ownList_.buffers[c].data = storage_.data() + std::size_t(c) * perBuffer;
    }
}

std::string RenderParam::description() const {
    char text[160];
    std::snprintf(text, sizeof text, "[actionFlags=%lx] [timestamp=%d] [busNum=%d] [numFrames=%d] [data=%p]",
                  (unsigned long)(actionFlags ? *actionFlags : 0), timeStamp ? int(timeStamp->sampleTime) : 0,
                  int(busNumber), int(numberFrames), static_cast<void *>(data));
    return text;
}
