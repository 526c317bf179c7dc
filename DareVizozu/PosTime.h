#pragma once
// A time mark of a block written into a ring buffer: the write total at which the block began
// and a time chosen by the writer (the live player writes packet times in milliseconds). A
// negative time means "no mark".

#include <cstdint>

struct PosTime {
    std::int32_t pos = 0;
    std::int64_t time = -1;
};
