#pragma once
// The header tags of a lyric file ("[ti:...]", "[offset:...]", ...). Texts are the raw bytes of
// the file, at most 31 of them.

#include <cstdint>
#include <string>

struct CLyricInfo {
    std::int32_t ver = 0;     // "ver": major << 8 | minor
    std::int32_t key = 0;     // "zodu": the key that decodes word timings (octal in the file)
    std::string title;        // "ti"
    std::string artist;       // "ar"
    std::string album;        // "al"
    std::string author;       // "by"
    std::int32_t offset = 0;  // "offset", ms subtracted from every later time tag
};
