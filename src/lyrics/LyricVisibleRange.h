#pragma once
// Which lines a singing view shows at a play position (see lyric::visibleLineRange).

#include <cstdint>

struct LyricVisibleRange {
    std::int32_t first = 0;   // first line to show; -1 when the position lies in no paragraph
    std::int32_t last = 0;    // bound of the lines to show: a following line shows only below it
    bool hasCountdown = false;        // the position lies in the first 6000 ms of a paragraph
    std::int32_t countdownStart = 0;  // ms; the paragraph's start
    std::int32_t countdownEnd = 0;    // ms; its first line's start
};
