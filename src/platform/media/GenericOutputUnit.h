#pragma once
// Output unit with no device: whoever owns it pulls its output (a thread of the owner's, N
// frames a pass). Rendering output 0 renders input 0 into the caller's buffers.

#include "AudioUnit.h"

namespace media {

class GenericOutputUnit : public AudioUnit {
public:
    GenericOutputUnit();
    AudioUnitKind kind() const override { return kUnitGenericOutput; }
    int start() override { return kAudioNoErr; }
    int stop() override { return kAudioNoErr; }

protected:
    int doRender(std::uint32_t *actionFlags, const AudioTimeStamp *timeStamp, std::uint32_t outputElement,
                 std::uint32_t frames, AudioBufferList *io) override;
};

}  // namespace media
