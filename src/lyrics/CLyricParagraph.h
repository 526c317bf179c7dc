#pragma once
// A run of lyric lines sung without a pause of 6000 ms or more. The window opens 6000 ms before
// the paragraph's first line (the count-down before it) and closes at the end of its last line.

#include <cstdint>

struct CLyricParagraph {
    std::int32_t start = 0;  // ms
    std::int32_t end = 0;    // ms
};
