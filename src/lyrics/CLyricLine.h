#pragma once
// One timed lyric line. For a word-timed line the text is the concatenation of its words' texts
// and word starts are relative to the line's start.

#include "CLyricWord.h"

#include <cstdint>
#include <string>
#include <vector>

class CLyricLine {
public:
    std::string text;             // bytes as found in the file (UTF-8 expected, not checked)
    std::int32_t start = 0;       // ms from the start of the song
    std::int32_t duration = 0;    // ms; 0 while unknown
    std::vector<CLyricWord> words;
    // Index of the sing-mode paragraph the line belongs to, -1 outside sing mode. Sub-lines made
    // by splitting keep their line's paragraph, so paragraph ends can be recomputed later.
    int paragraph = -1;

    // The stored duration when set; else, with words, the last word's start plus its duration;
    // else 0. Every reader of a line's length uses this.
    std::int32_t effectiveDuration() const;
    // The line's end, start + effectiveDuration(), saturated to the 32-bit range.
    std::int32_t end() const;
};
