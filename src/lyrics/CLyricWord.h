#pragma once
// One timed word of a word-timed (".lrcx") line. The word's text is not stored separately: it is
// the byte range [pos, pos + len) of the line text, so a parsed file keeps one string per line.

#include <cstdint>

struct CLyricWord {
    std::int32_t pos = 0;       // byte offset of the word inside the line text
    std::int32_t len = 0;       // byte length of the word
    std::int32_t start = 0;     // ms, relative to the line's start
    std::int32_t duration = 0;  // ms the word is sung
};
