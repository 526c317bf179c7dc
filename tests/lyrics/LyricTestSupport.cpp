/*
 * Turns lyric text into a parser and checks a finished parse. The word offsets of every line come
 * first, then the timing queries at sample times. A failed check ends expectConsistent early, but
 * not the calling test.
 */
#include "LyricTestSupport.h"

#include "LyricTiming.h"

#include <gtest/gtest.h>

namespace lyrictest {

std::unique_ptr<CLyricParser> parse(const std::string &text, bool lrcx, bool singMode) {
    auto parser = std::make_unique<CLyricParser>();
    // Must be set before parsing, which already splits lines and builds paragraphs by it.
    parser->singMode = singMode;
    parser->parseLyricBuffer(text.data(), std::int64_t(text.size()), lrcx);
    return parser;
}

void expectConsistent(const CLyricParser &parser) {
    const int count = int(parser.lines.size());
    for (int i = 0; i < count; ++i) {
        const CLyricLine &line = *parser.lines[std::size_t(i)];
        ASSERT_GE(line.start, 0) << "line " << i;
        std::int64_t pos = 0;
        for (const CLyricWord &w : line.words) {
            ASSERT_EQ(w.pos, pos) << "line " << i;
            ASSERT_GT(w.len, 0);
            ASSERT_LE(std::int64_t(w.pos) + w.len, std::int64_t(line.text.size()));
            ASSERT_GE(w.start, 0);
            pos += w.len;
        }
        if (!line.words.empty()) {
            // pos now sums the word lengths: two one-byte words must cover exactly the two bytes
            // of "AB".
            ASSERT_EQ(pos, std::int64_t(line.text.size())) << "line " << i;
        }
        if (!parser.singMode) {
            ASSERT_EQ(line.paragraph, -1);
        } else {
            ASSERT_LT(line.paragraph, int(parser.paragraphs.size()));
        }
    }
    if (!parser.singMode) {
        ASSERT_TRUE(parser.paragraphs.empty());
    }
    // Times before the song, inside it and beyond the 32-bit range.
    for (std::int64_t at : {-1000LL, 0LL, 5000LL, 60000LL, 1LL << 33}) {
        const int index = lyric::lineIndexAt(parser, at);
        ASSERT_GE(index, 0);
        ASSERT_LE(index, count);
        const LyricVisibleRange r = lyric::visibleLineRange(parser, at);
        ASSERT_GE(r.first, -1);
        ASSERT_LE(r.first, count);
        ASSERT_LE(r.last, count);
    }
}

}  // namespace lyrictest
