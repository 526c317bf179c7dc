#include "CLyricParser.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <system_error>

namespace {

constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();

std::int32_t clamp32(std::int64_t v) {
    return std::int32_t(std::clamp(v, kInt32Min, kInt32Max));
}

bool isScanSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// Reads an integer the way a "%<width>d" (or "%<width>o") conversion does: leading white space
// skipped, then at most `width` characters of an optional sign and digits (width 0: no limit),
// at least one digit. The value saturates instead of overflowing. Returns the position after
// the number, or nullptr when no digit was read.
const char *scanInt(const char *p, const char *end, int width, int base, std::int64_t *value) {
    while (p < end && isScanSpace(*p))
        ++p;
    const char *limit = (width > 0 && end - p > width) ? p + width : end;
    bool negative = false;
    if (p < limit && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    std::int64_t v = 0;
    const char *digits = p;
    while (p < limit) {
        int d;
        if (*p >= '0' && *p <= '9')
            d = *p - '0';
        else
            break;
        if (d >= base)
            break;
        if (v < (std::int64_t(1) << 40))
            v = v * base + d;
        ++p;
    }
    if (p == digits)
        return nullptr;
    *value = clamp32(negative ? -v : v);
    return p;
}

// Copies at most `max` bytes of [begin, end).
std::string copyText(const char *begin, const char *end, std::size_t max) {
    return std::string(begin, std::min<std::size_t>(std::size_t(end - begin), max));
}

}  // namespace

CLyricParser::CLyricParser() {
    lines.reserve(32);
    paragraphs.reserve(2);
}

CLyricParser::~CLyricParser() = default;

int CLyricParser::loadLyricFile(const char *path) {
    if (!path)
        return 0;
    // The extension: after the last "." that follows the first character of the last path
    // component; the path must hold a "/".
    const char *slash = std::strrchr(path, '/');
    if (!slash || slash[1] == '\0')
        return 0;
    const char *dot = std::strrchr(slash + 2, '.');
    if (!dot || dot[1] == '\0')
        return 0;
    std::string ext(dot + 1, std::min<std::size_t>(std::strlen(dot + 1), 255));
    for (char &c : ext)
        c = asciiLower(c);
    bool lrcx;
    if (ext == "lrcx")
        lrcx = true;
    else if (ext == "lrc")
        lrcx = false;
    else
        return 0;

    // Only regular files: a pipe or a device named like a lyric would block or never end.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(std::filesystem::path(path), ec))
        return 0;
    std::FILE *f = std::fopen(path, "rb");
    if (!f)
        return 0;
    long size = -1;
    if (std::fseek(f, 0, SEEK_END) == 0)
        size = std::ftell(f);
    if (size <= 0 || size > kMaxFileSize || std::fseek(f, 0, SEEK_SET) != 0) {
        std::fclose(f);
        return 0;
    }
    std::string buffer(std::size_t(size) + 1, '\0');
    std::size_t got = std::fread(buffer.data(), 1, std::size_t(size), f);
    std::fclose(f);
    // A lyric fetched by song id is stored as ".lrcx" whatever the server sent: a file without a
    // single word item is line-timed, and read as word-timed every line would lose its text.
    if (lrcx && !std::memchr(buffer.data(), '<', got))
        lrcx = false;
    return parseLyricBuffer(buffer.data(), std::int64_t(got), lrcx);
}

int CLyricParser::parseLyricBuffer(const char *bytes, std::int64_t length, bool lrcx) {
    if (!bytes || length <= 0)
        return 0;
    clearLyric();
    isLrcx = lrcx;
    const char *p = bytes;
    const char *end = bytes + length;
    // Editors on other systems often save UTF-8 with a byte-order mark, which would otherwise
    // hide the first line's tag.
    if (length >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0)
        p += 3;
    while (p <= end) {
        const char *nl = static_cast<const char *>(std::memchr(p, '\n', std::size_t(end - p)));
        const char *lineEnd = nl ? nl : end;
        parseLyricLine(p, lineEnd);
        if (!nl)
            break;
        p = nl + 1;
    }
    return 1;
}

void CLyricParser::clearLyric() {
    lines.clear();
    paragraphs.clear();
    isLrcx = false;
}

void CLyricParser::parseLyricLine(const char *begin, const char *end) {
    // A NUL ends the line's text, as it would for any C string reader.
    if (const void *nul = std::memchr(begin, '\0', std::size_t(end - begin)))
        end = static_cast<const char *>(nul);
    while (begin < end && (*begin == ' ' || *begin == '\t'))
        ++begin;
    while (end > begin && (end[-1] == ' ' || end[-1] == '\t' || end[-1] == '\r'))
        --end;
    if (begin == end)
        return;
    if (!parseLyricTimeTag(begin, end))
        parseLyricInfoTag(begin, end);
}

bool CLyricParser::parseLyricTimeTag(const char *begin, const char *end) {
    // "[mm:ss.fff]": minutes up to 4 digits, seconds up to 2, a fraction of 1 to 3 digits that
    // must be present; [01:02] is no time tag.
    if (begin == end || *begin != '[')
        return false;
    std::int64_t minutes = 0, seconds = 0, fraction = 0;
    const char *p = scanInt(begin + 1, end, 4, 10, &minutes);
    if (!p || p == end || *p != ':')
        return false;
    p = scanInt(p + 1, end, 2, 10, &seconds);
    if (!p || p == end || *p != '.')
        return false;
    if (!scanInt(p + 1, end, 3, 10, &fraction))
        return false;
    // The same tag read as text: only digits and colons before the ".", then the fraction's
    // digits, whose count scales the fraction.
    const char *q = begin + 1;
    while (q < end && ((*q >= '0' && *q <= '9') || *q == ':'))
        ++q;
    if (q == begin + 1 || q == end || *q != '.')
        return false;
    ++q;
    int fractionDigits = 0;
    while (q < end && fractionDigits < 3 && *q >= '0' && *q <= '9') {
        ++q;
        ++fractionDigits;
    }
    if (fractionDigits == 0)
        return false;
    if (fractionDigits < 3)
        fraction *= 10;
    std::int64_t time = minutes * 60000 + seconds * 1000 + fraction;
    if (time < 0)
        return false;
    const char *close = static_cast<const char *>(std::memchr(begin, ']', std::size_t(end - begin)));
    if (!close)
        return false;
    std::int64_t start = std::max<std::int64_t>(time - info.offset, 0);
    // Only the first tag counts: a second one stays in the body text.
    const char *body = close + 1;
    addLyricLine(clamp32(start), body, int(std::min<std::int64_t>(end - body, kInt32Max)), isLrcx);
    return true;
}

bool CLyricParser::parseLyricInfoTag(const char *begin, const char *end) {
    // "[name:value]": name up to 63 bytes without ":", value 1 to 63 bytes before "]" or ":".
    if (begin == end || *begin != '[')
        return false;
    const char *nameBegin = begin + 1;
    const char *p = nameBegin;
    while (p < end && *p != ':')
        ++p;
    if (p == nameBegin || p == end || p - nameBegin > 63)
        return false;
    std::string name(nameBegin, p);
    for (char &c : name)
        c = asciiLower(c);
    const char *valueBegin = p + 1;
    const char *q = valueBegin;
    while (q < end && *q != ']' && *q != ':' && *q != '\n')
        ++q;
    if (q == valueBegin)
        return false;
    std::string value = copyText(valueBegin, q, 63);
    const char *vb = value.data();
    const char *ve = vb + value.size();

    if (name == "ver") {
        std::string lower = value;
        for (char &c : lower)
            c = asciiLower(c);
        const char *lb = lower.data();
        const char *le = lb + lower.size();
        if (lb == le || *lb != 'v')
            return true;
        std::int64_t major = 0, minor = 0;
        const char *r = scanInt(lb + 1, le, 4, 10, &major);
        if (!r || r == le || *r != '.' || !scanInt(r + 1, le, 4, 10, &minor))
            return true;
        info.ver = std::int32_t((std::uint32_t(std::int32_t(major)) << 8) | std::uint32_t(std::int32_t(minor)));
    } else if (name == "ti") {
        info.title = copyText(vb, ve, 31);
    } else if (name == "ar") {
        info.artist = copyText(vb, ve, 31);
    } else if (name == "al") {
        info.album = copyText(vb, ve, 31);
    } else if (name == "by") {
        info.author = copyText(vb, ve, 31);
    } else if (name == "zodu") {
        std::int64_t key = 0;
        if (scanInt(vb, ve, 4, 8, &key)) {
            info.key = std::int32_t(key);
            std::printf("LRCXKEY=%s,%d\n", value.c_str(), info.key);
        }
    } else if (name == "offset") {
        std::int64_t offset = 0;
        if (scanInt(vb, ve, 0, 10, &offset)) {
            info.offset = std::int32_t(offset);
            std::printf("offset=%s,%d\n", value.c_str(), info.offset);
        }
    }
    return true;
}

std::unique_ptr<CLyricLine> CLyricParser::parseLyricWords(const char *body, int length, bool lrcx) const {
    auto line = std::make_unique<CLyricLine>();
    const char *end = body + length;
    if (!lrcx) {
        line->text.assign(body, end);
        return line;
    }
    line->words.reserve(std::size_t(std::count(body, end, '<')));
    line->text.reserve(std::size_t(length));
    const std::int32_t k = info.key;
    const bool decode = (k >= 10 || k <= -10) && k % 10 != 0;
    const char *pos = body;
    while (pos < end) {
        while (pos < end && (*pos == ' ' || *pos == '\t'))
            ++pos;
        if (pos == end)
            break;
        // "<x,y>text": two integers and 1 to 511 bytes of text up to the next "<".
        if (*pos == '<') {
            std::int64_t x = 0, y = 0;
            const char *p = scanInt(pos + 1, end, 0, 10, &x);
            if (p && p < end && *p == ',')
                p = scanInt(p + 1, end, 0, 10, &y);
            else
                p = nullptr;
            if (p && p < end && *p == '>') {
                const char *textBegin = p + 1;
                const char *textEnd = textBegin;
                while (textEnd < end && *textEnd != '<' && *textEnd != '\n')
                    ++textEnd;
                if (textEnd > textBegin) {
                    int len = int(std::min<std::ptrdiff_t>(textEnd - textBegin, 511));
                    std::int64_t start = x, duration = y;
                    if (decode) {
                        // Both numbers are stored scrambled with the file's own key: its tens
                        // and its units part (truncated division, the units keep k's sign).
                        const std::int64_t q = k / 10, r = k % 10;
                        start = (x + y) / (2 * q);
                        duration = (x - y) / (2 * r);
                    }
                    addLyricWord(line.get(), textBegin, len, clamp32(start), clamp32(duration));
                }
            }
        }
        const char *next = static_cast<const char *>(std::memchr(pos + 1, '<', std::size_t(end - pos - 1)));
        if (!next)
            break;
        pos = next;
    }
    return line;
}

int CLyricParser::addLyricWord(CLyricLine *line, const char *text, int len, int start, int duration) {
    if (!line || !text || len <= 0 || start < 0)
        return 0;
    if (line->text.size() + std::size_t(len) > std::size_t(kInt32Max))
        return 0;
    CLyricWord word;
    word.pos = std::int32_t(line->text.size());
    word.len = len;
    word.start = start;
    word.duration = duration;
    line->text.append(text, std::size_t(len));
    line->words.push_back(word);
    line->duration = clamp32(std::int64_t(start) + duration);
    return 1;
}

int CLyricParser::addLyricLine(std::int32_t start, const char *body, int length, bool lrcx) {
    if (!body || length <= 0)
        return 1;
    bool opensParagraph = false;
    if (singMode) {
        if (lines.empty()) {
            opensParagraph = true;
        } else {
            // For ".lrc" lines the previous length is still unknown (0): the pause is then
            // measured from its start.
            const CLyricLine &previous = *lines.back();
            opensParagraph = std::int64_t(start) - previous.end() >= kParagraphPause;
        }
    }
    std::unique_ptr<CLyricLine> line = parseLyricWords(body, length, lrcx);
    if (!line)
        return 0;
    line->start = start;
    if (singMode) {
        if (opensParagraph) {
            CLyricParagraph paragraph;
            paragraph.start = clamp32(std::int64_t(start) - kParagraphPause);
            paragraph.end = line->end();
            paragraphs.push_back(paragraph);
        } else if (!paragraphs.empty()) {
            paragraphs.back().end = line->end();
        }
        line->paragraph = int(paragraphs.size()) - 1;
    }
    lines.push_back(std::move(line));
    if (singMode)
        splitNonLatinLine(int(lines.size()) - 1);
    return 1;
}

void CLyricParser::splitNonLatinLine(int index) {
    // A non-Latin word-timed line is broken at its spaces: a word starting with a space opens a
    // sub-line, a word ending with one closes it.
    const CLyricLine &line = *lines[std::size_t(index)];
    auto highBit = [](const char *b, const char *e) {
        return std::any_of(b, e, [](char c) { return (static_cast<unsigned char>(c) & 0x80) != 0; });
    };
    if (!highBit(line.text.data(), line.text.data() + line.text.size()))
        return;
    std::vector<int> points{0};
    auto addPoint = [&points](int p) {
        if (points.back() != p)
            points.push_back(p);
    };
    const int count = int(line.words.size());
    for (int i = 0; i < count; ++i) {
        const CLyricWord &w = line.words[std::size_t(i)];
        const char *wb = line.text.data() + w.pos;
        if (!highBit(wb, wb + w.len))
            continue;
        if (wb[0] == ' ')
            addPoint(i);
        if (wb[w.len - 1] == ' ' && i + 1 < count)
            addPoint(i + 1);
    }
    if (points.size() > 1)
        splitLyricLine(index, points);
}

int CLyricParser::splitLyricLine(int lineIndex, const std::vector<int> &splitPoints) {
    if (lineIndex < 0 || std::size_t(lineIndex) >= lines.size() || splitPoints.empty())
        return 0;
    if (splitPoints.size() == 1)
        return 1;
    const CLyricLine &old = *lines[std::size_t(lineIndex)];
    const int count = int(old.words.size());
    // Keep points that lie inside the words and increase; the first sub-line starts at word 0.
    std::vector<int> points;
    for (int p : splitPoints) {
        if (p < 0 || p >= count)
            continue;
        if (points.empty() && p != 0)
            points.push_back(0);
        if (points.empty() || p > points.back())
            points.push_back(p);
    }
    if (points.size() < 2)
        return 1;

    std::unique_ptr<CLyricLine> taken = std::move(lines[std::size_t(lineIndex)]);
    lines.erase(lines.begin() + lineIndex);
    std::vector<std::unique_ptr<CLyricLine>> pieces;
    pieces.reserve(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        const int from = points[i];
        const int to = i + 1 < points.size() ? points[i + 1] : count;
        const CLyricWord &first = taken->words[std::size_t(from)];
        auto piece = std::make_unique<CLyricLine>();
        piece->start = clamp32(std::int64_t(taken->start) + first.start);
        piece->paragraph = taken->paragraph;
        piece->words.reserve(std::size_t(to - from));
        for (int w = from; w < to; ++w) {
            const CLyricWord &word = taken->words[std::size_t(w)];
            addLyricWord(piece.get(), taken->text.data() + word.pos, word.len,
                         clamp32(std::int64_t(word.start) - first.start), word.duration);
        }
        pieces.push_back(std::move(piece));
    }
    lines.insert(lines.begin() + lineIndex, std::make_move_iterator(pieces.begin()),
                 std::make_move_iterator(pieces.end()));
    return 1;
}

int CLyricParser::fixLyricDurations(std::int32_t totalMs) {
    const std::size_t n = lines.size();
    for (std::size_t i = 0; i < n; ++i) {
        CLyricLine &line = *lines[i];
        if (line.effectiveDuration() > 0)
            continue;
        std::int64_t next = i + 1 < n ? lines[i + 1]->start : totalMs;
        std::int64_t gap = next - line.start;
        if (gap <= 0)
            gap = 500;
        line.duration = clamp32(gap);
        if (line.words.size() == 1 && line.words[0].duration == 0)
            line.words[0].duration = line.duration;
    }
    fixParagraphEnds();
    return 1;
}

void CLyricParser::fixParagraphEnds() {
    // ".lrc" lines get their lengths only now, so their paragraphs ended at the last line's
    // start and sing mode showed nothing while that line was due. Replay the ends with the
    // lengths now known, but never past the next paragraph's start: its count-down wins.
    if (paragraphs.empty())
        return;
    std::vector<std::int32_t> ends(paragraphs.size());
    std::vector<bool> seen(paragraphs.size(), false);
    for (const auto &line : lines) {
        if (line->paragraph < 0 || std::size_t(line->paragraph) >= paragraphs.size())
            continue;
        ends[std::size_t(line->paragraph)] = line->end();
        seen[std::size_t(line->paragraph)] = true;
    }
    for (std::size_t p = 0; p < paragraphs.size(); ++p) {
        if (!seen[p])
            continue;
        std::int32_t end = ends[p];
        if (p + 1 < paragraphs.size() && end > paragraphs[p + 1].start)
            end = std::max(paragraphs[p + 1].start, paragraphs[p].end);
        if (end > paragraphs[p].end)
            paragraphs[p].end = end;
    }
}
