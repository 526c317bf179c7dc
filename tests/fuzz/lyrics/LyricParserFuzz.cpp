// libFuzzer entry: the first byte picks the file kind, sing mode and the song length; the rest
// is the lyric file. Every parse must stay consistent, and the queries must stay in range.
#include "CLyricParser.h"
#include "LyricTiming.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool ok) {
    if (!ok)
        std::abort();
}

// Words have to tile the line from position 0 without gaps: lengths 2 and 3 must sit at positions
// 0 and 2. They may stop short of the text's end but not pass it.
void checkParser(const CLyricParser &p) {
    for (const auto &line : p.lines) {
        check(line->start >= 0);
        std::int64_t pos = 0;
        for (const CLyricWord &w : line->words) {
            check(w.pos == pos && w.len > 0 && w.start >= 0);
            check(std::int64_t(w.pos) + w.len <= std::int64_t(line->text.size()));
            pos += w.len;
        }
        check(line->paragraph < int(p.paragraphs.size()));
    }
    const int count = int(p.lines.size());
    // The probes run from just before the song to 1 << 32, which no 32-bit time can hold.
    for (std::int64_t at : {-1LL, 0LL, 1000LL, 30000LL, 1LL << 32}) {
        const int i = lyric::lineIndexAt(p, at);
        check(i >= 0 && i <= count);
        const LyricVisibleRange r = lyric::visibleLineRange(p, at);
        check(r.first >= -1 && r.first <= count && r.last <= count);
        if (const CLyricLine *line = lyric::lineAt(&p, i)) {
            const int w = lyric::wordIndexAt(*line, at - line->start);
            // Index 0 is accepted even for a line without words, so it does not prove that a word
            // exists.
            check(w == 0 || (w > 0 && w < int(line->words.size())));
            lyric::compareLineTime(*line, at);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 1)
        return 0;
    const std::uint8_t mode = data[0];
    CLyricParser p;
    p.singMode = mode & 2;
    p.parseLyricBuffer(reinterpret_cast<const char *>(data + 1), std::int64_t(size - 1), mode & 1);
    checkParser(p);
    // Mode 0 gives -20000 and mode 255 gives 235000, so negative lengths are tried too.
    p.fixLyricDurations(std::int32_t(mode) * 1000 - 20000);
    checkParser(p);
    // An empty parse has no line to split, and the modulo would divide by zero.
    if (!p.lines.empty())
        p.splitLyricLine(int(mode) % int(p.lines.size()), {0, 1, int(mode) % 5, 3});
    checkParser(p);
    return 0;
}
