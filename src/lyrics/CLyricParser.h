#pragma once
// Parser of lyric files: ".lrc" (one time per line) and ".lrcx" (a start and a duration for every
// word as well). Works on plain bytes: splits the file into lines, reads time and header tags and
// keeps the result in memory. No user interface and no threads; the owner reads the fields.
//
// Calling order: construct, set singMode, loadLyricFile (or parseLyricBuffer), later
// fixLyricDurations with the song's length. Malformed lines, tags and word items are skipped;
// nothing is reported beyond the 0 / 1 results.

#include "CLyricInfo.h"
#include "CLyricLine.h"
#include "CLyricParagraph.h"

#include <cstdint>
#include <memory>
#include <vector>

class CLyricParser {
public:
    // Files larger than this are refused by loadLyricFile (a lyric file is a few kilobytes).
    static constexpr std::int64_t kMaxFileSize = 64 * 1024 * 1024;
    // A pause of this many ms or more before a line opens a new paragraph in sing mode; the
    // paragraph's window opens as long before its first line.
    static constexpr std::int32_t kParagraphPause = 6000;

    CLyricParser();
    ~CLyricParser();
    CLyricParser(const CLyricParser &) = delete;
    CLyricParser &operator=(const CLyricParser &) = delete;

    CLyricInfo info;
    bool isLrcx = false;    // the lines carry word timing
    bool singMode = false;  // set before parsing: paragraphs and the split of non-Latin lines
    std::vector<std::unique_ptr<CLyricLine>> lines;  // file order, not sorted by time
    std::vector<CLyricParagraph> paragraphs;          // sing mode only

    // Parses the file at `path`; its kind comes from the extension ("lrc" or "lrcx", any case).
    // 1 on success; 0 for another extension, an unreadable, empty or oversized file.
    int loadLyricFile(const char *path);
    // Parses `length` bytes (no terminating NUL needed). 1 when length is positive, else 0.
    int parseLyricBuffer(const char *bytes, std::int64_t length, bool lrcx);
    // Drops lines and paragraphs and clears isLrcx; info stays.
    void clearLyric();
    // Appends a word to a line: its text goes to the end of the line text and the line's duration
    // becomes start + duration. 0 (nothing added) for missing text, len <= 0 or start < 0.
    static int addLyricWord(CLyricLine *line, const char *text, int len, int start, int duration);
    // Replaces line `lineIndex` by sub-lines starting at the given word indices (the first
    // normally 0). 0 for a bad index or no points; 1 otherwise (nothing done for one point).
    // Points outside the line's words or not increasing are ignored; words before the first
    // point go to the first sub-line.
    int splitLyricLine(int lineIndex, const std::vector<int> &splitPoints);
    // Gives every line without a length the gap to the next line (the last one: up to totalMs),
    // 500 ms when that gap is not positive; a single untimed word gets the same. Then, in sing
    // mode, paragraph ends are recomputed from the lengths now known. Returns 1.
    int fixLyricDurations(std::int32_t totalMs);

private:
    void parseLyricLine(const char *begin, const char *end);
    bool parseLyricTimeTag(const char *begin, const char *end);
    bool parseLyricInfoTag(const char *begin, const char *end);
    std::unique_ptr<CLyricLine> parseLyricWords(const char *body, int length, bool lrcx) const;
    int addLyricLine(std::int32_t start, const char *body, int length, bool lrcx);
    void splitNonLatinLine(int index);
    void fixParagraphEnds();
};
