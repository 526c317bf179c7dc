/*
 * Draws a laid-out lyric line sub-line by sub-line, in one colour or with a highlight that moves
 * through the word being sung. The layout supplies the geometry and the highlight point, the lyric
 * helpers supply the timing and fades, and the delegate is asked for colours during each draw.
 * Both whole-line draw calls place their sub-lines through subLineBase and paint them through
 * drawSubLine, and the highlighting one hands over to the plain one whenever no word highlight
 * applies.
 */
#include "LyricSplitedLine.h"

#include "CLyricLine.h"
#include "LyricLineLayout.h"
#include "LyricSplitedLineDelegate.h"
#include "LyricTiming.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// A blur of about one point, as four copies half a point around the shadow's place, each with
// the alpha that makes their overlap the shadow colour's own alpha.
constexpr qreal kBlurSteps[4][2] = {{-0.5, 0}, {0.5, 0}, {0, -0.5}, {0, 0.5}};

}  // namespace

std::unique_ptr<LyricSplitedLine> LyricSplitedLine::lineWithLyricLine(const CLyricLine *line, const QFont &font,
                                                                       int width, bool verbatim,
                                                                       LyricSplitedLineDelegate *delegate) {
    auto layout = std::make_unique<LyricLineLayout>(line, font, width, verbatim);
    // The constructor is private, which std::make_unique cannot reach, hence the plain new.
    return std::unique_ptr<LyricSplitedLine>(new LyricSplitedLine(std::move(layout), delegate));
}

LyricSplitedLine::LyricSplitedLine(std::unique_ptr<LyricLineLayout> layout, LyricSplitedLineDelegate *delegate)
    : layout_(std::move(layout)), delegate_(delegate) {}

// Defined here because the header only forward-declares LyricLineLayout, and unique_ptr needs the
// complete type to delete it.
LyricSplitedLine::~LyricSplitedLine() = default;

const CLyricLine *LyricSplitedLine::lyricLine() const { return layout_->lyricLine(); }
int LyricSplitedLine::subLineCount() const { return layout_->subLineCount(); }
int LyricSplitedLine::subLineWordCount(int index) const { return layout_->subLineWordCount(index); }

QColor LyricSplitedLine::textColor() const { return delegate_ ? delegate_->textColor() : QColor(Qt::gray); }
QColor LyricSplitedLine::textColorHighlighted() const {
    return delegate_ ? delegate_->textColorHighlighted() : QColor(Qt::white);
}
// Without a delegate this is an invalid colour, which drawSubLine takes as no shadow.
QColor LyricSplitedLine::shadowColor() const { return delegate_ ? delegate_->shadowColor() : QColor(); }
QColor LyricSplitedLine::strokeColor() const { return delegate_ ? delegate_->strokeColor() : QColor(); }

std::int32_t LyricSplitedLine::calcScheduleByOffsetScale(double fraction) const {
    return layout_->calcScheduleByOffsetScale(fraction);
}

QRectF LyricSplitedLine::lyricLineDrawingRect(int index, const QRectF &base, int align) const {
    return layout_->drawingRect(index, base, align);
}

void LyricSplitedLine::drawSubLine(int index, QPainter &painter, const QRectF &base, const QColor &color,
                                   int align) const {
    if (index < 0 || index >= subLineCount())
        return;
    const QRectF rect = lyricLineDrawingRect(index, base, align);
    const QColor shadow = shadowColor();
    if (shadow.isValid() && shadow.alpha() > 0) {
        QColor pass = shadow;
        // Four overlapping passes of alpha p let (1 - p)^4 of the background through, so p = 1 -
        // (1 - a)^(1/4) gives the wanted total a. For a = 0.5, p is about 0.16 and 0.84^4 is about
        // 0.5.
        pass.setAlphaF(float(1.0 - std::pow(1.0 - shadow.alphaF(), 0.25)));
        painter.setPen(pass);
        for (const auto &step : kBlurSteps)
            layout_->drawSubLine(painter, index, rect.translated(kShadowOffset + step[0], kShadowOffset + step[1]));
    }
    // The text goes on after the shadow passes so that it covers them; the pen must be set again
    // because they changed it.
    painter.setPen(color);
    layout_->drawSubLine(painter, index, rect);
}

QColor LyricSplitedLine::textColorOfSchedule(std::int64_t schedule, bool needGradient) const {
    const CLyricLine *line = lyricLine();
    if (!line)
        return textColor();
    return lyric::textColorOfSchedule(*line, schedule, textColor(), textColorHighlighted(), needGradient);
}

QRectF LyricSplitedLine::subLineBase(int index, const QRectF &base, int lineHeight, bool extend) const {
    // With three sub-lines and a line height of 48, extend shifts them by -96, -48 and 0, so the
    // last one sits in base; otherwise the shifts are 0, 48 and 96.
    const int first = extend ? -(subLineCount() - 1) : 0;
    return lyric::rectShift(base, qreal(first + index) * lineHeight);
}

int LyricSplitedLine::drawInContext(QPainter &painter, const QRectF &base, int lineHeight, bool extend,
                                    std::int64_t schedule, int align, bool needGradient) const {
    const int count = subLineCount();
    if (count == 0)
        return 0;
    // Taken once for the whole line, so all its sub-lines fade together.
    const QColor color = textColorOfSchedule(schedule, needGradient);
    for (int i = 0; i < count; ++i)
        drawSubLine(i, painter, subLineBase(i, base, lineHeight, extend), color, align);
    return count;
}

int LyricSplitedLine::drawHighlightedInContext(QPainter &painter, const QRectF &base, int lineHeight, bool extend,
                                               std::int64_t schedule, bool verbatim, int align,
                                               bool needGradient) const {
    const CLyricLine *line = lyricLine();
    // Before and after its time a line has no current word, so the plain call draws it, including
    // the fade-out after its end.
    if (!verbatim || !line || !lyric::isLineCurrentAt(*line, schedule))
        return drawInContext(painter, base, lineHeight, extend, schedule, align, needGradient);
    const int count = subLineCount();
    if (line->words.empty())
        return count;
    const LyricLineLayout::Highlight h = layout_->highlightAt(schedule);
    const QColor normal = textColor();
    const QColor sung = textColorHighlighted();
    for (int i = 0; i < count; ++i) {
        const QRectF sub = subLineBase(i, base, lineHeight, extend);
        // A negative h.subLine means no sub-line has been reached, so all of them take the normal
        // colour. Otherwise those above it are fully sung and need no clipping.
        if (h.subLine < 0 || i < h.subLine) {
            drawSubLine(i, painter, sub, h.subLine < 0 ? normal : sung, align);
            continue;
        }
        // The current sub-line is first drawn whole in the normal colour; the clipped pass below
        // then paints the sung part over it.
        drawSubLine(i, painter, sub, normal, align);
        if (i > h.subLine)
            continue;
        const QRectF rect = lyricLineDrawingRect(i, sub, align);
        // Without a clip on the painter a very large box stands in, so the clip below limits only
        // the right-hand side.
        const QRectF box = painter.hasClipping() ? painter.clipBoundingRect() : QRectF(-1.0e6, -1.0e6, 2.0e6, 2.0e6);
        painter.save();
        // The clip ends at the highlight point, h.x to the right of the text's left edge: with
        // box.left() 0, rect.x() 40 and h.x 25 it is 65 wide. Its full box height keeps glyphs and
        // shadow from being cut above or below. The max avoids a negative width when the point
        // lies left of the box, and IntersectClip keeps the caller's own clip in force.
        painter.setClipRect(QRectF(box.left(), box.top(), std::max<qreal>(0, rect.x() + h.x - box.left()), box.height()),
                            Qt::IntersectClip);
        drawSubLine(i, painter, sub, sung, align);
        // Drops the narrowed clip, which would otherwise cut off the sub-lines still to be drawn.
        painter.restore();
    }
    return count;
}
