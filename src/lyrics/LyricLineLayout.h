#pragma once
// The laid-out form of one lyric line: its text set in a font and wrapped to a width into one
// or more sub-lines. A word-timed ("verbatim") line is only broken between words, and remembers
// which words each sub-line holds, so the highlight of the word being sung can be placed.
// Offsets are measured on the whole line text; word ranges are in UTF-16 units of that text.
// The line itself belongs to its parser and must outlive the layout.
//
// Layout happens once, in the constructor; the queries and drawSubLine do no text layout.
// Fonts need the application's font database: make layouts after the QGuiApplication exists.

#include <QRectF>

#include <cstdint>
#include <memory>
#include <vector>

class CLyricLine;
class CLyricParser;
class QFont;
class QPainter;

class LyricLineLayout {
public:
    struct Range {
        int location = 0;  // UTF-16 index in the line text
        int length = 0;
    };
    // Where the highlight of a word-timed line ends: sub-lines before `subLine` are sung, those
    // after it are not, and in `subLine` the sung part ends `x` points from its left edge.
    struct Highlight {
        int subLine = -1;  // -1: no word highlight (not verbatim, not current, no words)
        qreal x = 0;
    };
    // Longer lines (in UTF-16 units) are not laid out: no lyric line is that long, and the
    // layout cost grows with the square of a line's length.
    static constexpr int kMaxLayoutLength = 4096;

    // `width` in points (at least 1 is used). A line whose text is not valid UTF-8 gets no
    // sub-lines.
    LyricLineLayout(const CLyricLine *line, const QFont &font, int width, bool verbatim);
    ~LyricLineLayout();
    LyricLineLayout(const LyricLineLayout &) = delete;
    LyricLineLayout &operator=(const LyricLineLayout &) = delete;

    const CLyricLine *lyricLine() const;
    bool verbatim() const;
    int width() const;

    int subLineCount() const;
    int subLineStart(int index) const;   // UTF-16 index in the line text; 0 for a bad index
    int subLineLength(int index) const;
    int subLineWordCount(int index) const;                   // 0 without ranges
    const std::vector<Range> &subLineRanges(int index) const;  // empty without ranges
    int subLineFirstWord(int index) const;                   // index of its first word

    // Typographic width of a sub-line, truncated to whole points; the font's line metrics.
    qreal subLineWidth(int index) const;
    qreal ascent() const;
    qreal descent() const;
    qreal leading() const;
    // x of a UTF-16 index of the line text, from the left edge of sub-line `index`.
    qreal offsetForIndex(int index, int textIndex) const;

    // The rectangle a sub-line is drawn in for a base rectangle and an alignment code
    // (lyric::AlignCenter / AlignLeft / AlignRight): the text's width, inset by the leading at
    // the top and the descent at the bottom; the baseline is the rectangle's bottom edge.
    QRectF drawingRect(int index, const QRectF &base, int align) const;
    // Draws sub-line `index` with the painter's pen, its left edge at rect.x and its baseline at
    // rect.bottom (rect as given by drawingRect).
    void drawSubLine(QPainter &painter, int index, const QRectF &rect) const;

    // The play position at a fraction (clamped to 0..1) of the line's length.
    std::int32_t calcScheduleByOffsetScale(double fraction) const;
    // Where the highlight ends at a play position. Inside the word being sung it moves from the
    // word's start to its end in proportion to the time spent in it; before the word sounds it
    // stays at the word's start, in a gap after it at the next word's start.
    Highlight highlightAt(std::int64_t position) const;

    // Ranges of `count` consecutive words from `first`, counted from the start of the line text.
    static std::vector<Range> calcSubLineWordsRanges(const CLyricLine &line, int first, int count);

    // Singing views break word-timed lines that need more than one text line at `width` into
    // pieces with equal numbers of words (later pieces are measured again). Returns the number
    // of lines afterwards.
    static int splitLongLines(CLyricParser &parser, const QFont &font, int width);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
