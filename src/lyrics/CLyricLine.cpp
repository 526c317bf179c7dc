/*
 * Works out a line's length and end in 64 bits, then clamps them to 32, so extreme file values
 * cannot overflow.
 */
#include "CLyricLine.h"

#include <cstdint>
#include <limits>

std::int32_t CLyricLine::effectiveDuration() const {
    if (duration != 0)
        return duration;
    if (words.empty())
        return 0;
    const CLyricWord &last = words.back();
    // Word starts count from the line's start: a last word at 1200 lasting 300 gives 1500,
    // whatever the line's own start.
    std::int64_t d = std::int64_t(last.start) + last.duration;
    if (d > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (d < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return std::int32_t(d);
}

std::int32_t CLyricLine::end() const {
    std::int64_t e = std::int64_t(start) + effectiveDuration();
    if (e > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (e < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return std::int32_t(e);
}
