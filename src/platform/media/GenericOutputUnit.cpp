/*
 * Answers a render by pulling input 0 with the caller's own buffer list.
 */
#include "GenericOutputUnit.h"

namespace media {

GenericOutputUnit::GenericOutputUnit() : AudioUnit(1, 1) {}

int GenericOutputUnit::doRender(std::uint32_t *actionFlags, const AudioTimeStamp *timeStamp, std::uint32_t,
                                std::uint32_t frames, AudioBufferList *io) {
    // Sizes are set before the pull: 512 frames give 2048 bytes.
    for (std::uint32_t c = 0; c < io->numberBuffers && c < 2; ++c) io->buffers[c].dataByteSize = frames * 4;
    return pullInput(0, actionFlags, timeStamp, frames, io);
}

}  // namespace media
