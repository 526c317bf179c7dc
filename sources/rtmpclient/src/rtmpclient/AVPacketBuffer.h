// The reassembly buffer of a played stream's sink: the layer's byte buffer with a send limit
// (-1 for none) and a bounded read.
#pragma once

#include "IOBuffer.h"

#include <cstdint>

namespace app_rtmpclient {

class AVPacketBuffer : public IOBuffer {
public:
    AVPacketBuffer() = default;
    virtual ~AVPacketBuffer() = default;

    uint32_t available() const { return GetAvailableBytesCount(); }
    // Copies at most `maximum` bytes (and no more than the send limit) into `destination`.
    bool read(uint8_t *destination, uint32_t maximum, uint32_t &count);
    void setSendLimit(int64_t limit) { _sendLimit = limit; }
    int64_t sendLimit() const { return _sendLimit; }

private:
    int64_t _sendLimit = -1;
};

}  // namespace app_rtmpclient
