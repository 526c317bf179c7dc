/*
 * Copies the oldest buffered bytes out, consumes them and charges them against the send limit:
 * with 100 bytes buffered, limit 30 and maximum 50, a read yields 30 and leaves limit 0.
 */
#include "AVPacketBuffer.h"

#include <algorithm>
#include <cstring>

namespace app_rtmpclient {

bool AVPacketBuffer::read(uint8_t *destination, uint32_t maximum, uint32_t &count) {
    int64_t limit = maximum;
    if (_sendLimit != -1)
        limit = std::min<int64_t>(limit, _sendLimit);
    count = 0;
    if (limit <= 0 || !destination)
        return true;
    count = uint32_t(std::min<int64_t>(available(), limit));
    std::memcpy(destination, GetPointer(), count);
    Ignore(count);
    if (_sendLimit != -1)
        _sendLimit -= count;
    return true;
}

}  // namespace app_rtmpclient
