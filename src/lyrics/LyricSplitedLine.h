#pragma once
// The drawable form of one lyric line: the line laid out in the view's font and wrapped to the
// view's width (LyricLineLayout), drawn in one colour (not yet sung, or sung, with the optional
// fade at the line's start and end) or, while a word-timed line is sung, with the sung part in
// the highlight colour up to a point that moves through the current word.
//
// Colours come from the delegate (the lyric view) at every draw. Drawing does no text layout.
// The line belongs to its parser, the delegate to the caller: both must outlive this object.

#include <QColor>
#include <QRectF>

#include <cstdint>
#include <memory>

class CLyricLine;
class LyricLineLayout;
class LyricSplitedLineDelegate;
class QFont;
class QPainter;

class LyricSplitedLine {
public:
    // The text's shadow: offset in points and blur radius.
    static constexpr qreal kShadowOffset = 2;
    static constexpr qreal kShadowBlur = 1;

    // Lays the line out at `width` points; `verbatim` keeps words whole and tracks them.
    static std::unique_ptr<LyricSplitedLine> lineWithLyricLine(const CLyricLine *line, const QFont &font, int width,
                                                               bool verbatim, LyricSplitedLineDelegate *delegate);
    ~LyricSplitedLine();
    LyricSplitedLine(const LyricSplitedLine &) = delete;
    LyricSplitedLine &operator=(const LyricSplitedLine &) = delete;

    const CLyricLine *lyricLine() const;
    const LyricLineLayout &layout() const { return *layout_; }
    int subLineCount() const;
    int subLineWordCount(int index) const;

    QColor textColor() const;
    QColor textColorHighlighted() const;
    QColor shadowColor() const;
    QColor strokeColor() const;

    // The play position at a fraction (clamped to 0..1) of the line's length.
    std::int32_t calcScheduleByOffsetScale(double fraction) const;
    // Where sub-line `index` is drawn in `base` for an alignment code (lyric::Align): the text's
    // width, its baseline at the bottom edge.
    QRectF lyricLineDrawingRect(int index, const QRectF &base, int align) const;
    // Draws one sub-line in `color` in `base` with the alignment, over its shadow when the
    // delegate has a shadow colour.
    void drawSubLine(int index, QPainter &painter, const QRectF &base, const QColor &color, int align) const;
    // The whole line's colour at a position (see lyric::textColorOfSchedule).
    QColor textColorOfSchedule(std::int64_t schedule, bool needGradient) const;

    // Draws every sub-line in one colour, sub-line i in `base` moved down i line heights; with
    // `extend` the line grows upward instead (its last sub-line sits in `base`). Returns the
    // sub-line count.
    int drawInContext(QPainter &painter, const QRectF &base, int lineHeight, bool extend, std::int64_t schedule,
                      int align, bool needGradient) const;
    // Draws with the word highlight while a word-timed line is sung (else as drawInContext):
    // sung sub-lines in the highlight colour, later ones in the normal colour, and the current
    // one in the normal colour with the highlight over it up to the point reached in the word.
    int drawHighlightedInContext(QPainter &painter, const QRectF &base, int lineHeight, bool extend,
                                 std::int64_t schedule, bool verbatim, int align, bool needGradient) const;

private:
    LyricSplitedLine(std::unique_ptr<LyricLineLayout> layout, LyricSplitedLineDelegate *delegate);
    QRectF subLineBase(int index, const QRectF &base, int lineHeight, bool extend) const;

    std::unique_ptr<LyricLineLayout> layout_;
    LyricSplitedLineDelegate *delegate_;
};
