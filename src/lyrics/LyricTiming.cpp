/*
 * Maps a play position to the line, word and paragraph it falls in, and provides the colour,
 * time-text and rectangle arithmetic used in drawing. The searches scan their lists from the front
 * and take the first match, so list order decides the answer. End times are exclusive and summed
 * in 64 bits, so a late start plus a long duration cannot overflow. Some functions use a line's
 * stored duration and others its effectiveDuration(), which matters for lines stored without a
 * length.
 */
#include "LyricTiming.h"

#include "CLyricLine.h"
#include "CLyricParser.h"

#include <algorithm>
#include <cstdint>

namespace lyric {

const CLyricLine *lineAt(const CLyricParser *parser, int index) {
    // The negative test must come before the cast, which would turn -1 into a huge index.
    if (!parser || index < 0 || std::size_t(index) >= parser->lines.size())
        return nullptr;
    return parser->lines[std::size_t(index)].get();
}

const CLyricWord *wordAt(const CLyricLine *line, int index) {
    if (!line || index < 0 || std::size_t(index) >= line->words.size())
        return nullptr;
    // Points into the line's own word vector, so it is valid only until that vector changes.
    return &line->words[std::size_t(index)];
}

bool isLineCurrentAt(const CLyricLine &line, std::int64_t position) {
    if (position < line.start)
        return false;
    // With start 1000 and duration 500 the line is current from 1000 to 1499 and over at 1500.
    if (line.duration > 0)
        return position < std::int64_t(line.start) + line.duration;
    return true;
}

int compareLineTime(const CLyricLine &line, std::int64_t position) {
    if (position < line.start)
        return -1;
    if (line.duration > 0)
        return position >= std::int64_t(line.start) + line.duration ? 1 : 0;
    // Differs from isLineCurrentAt, which stays true from the start of such a line.
    return 1;
}

int wordIndexAt(const CLyricLine &line, std::int64_t relative) {
    const int count = int(line.words.size());
    for (int i = 0; i < count; ++i) {
        const CLyricWord &w = line.words[std::size_t(i)];
        // The first test catches gaps and positions before the word. With words at 0 and 300, each
        // 200 long, 250 gives word 1, and so does 200, since the end of word 0 is exclusive.
        if (relative <= w.start || relative < std::int64_t(w.start) + w.duration)
            return i;
    }
    // The 0 for a line without words is not a valid index; wordAt answers it with nullptr.
    return count > 0 ? count - 1 : 0;
}

int lineIndexAt(const CLyricParser &parser, std::int64_t position) {
    const int count = int(parser.lines.size());
    for (int i = 0; i < count; ++i) {
        const CLyricLine &line = *parser.lines[std::size_t(i)];
        if (position <= line.start || position < std::int64_t(line.start) + line.effectiveDuration())
            return i;
    }
    // One past the last index, for which lineAt returns nullptr.
    return count;
}

LyricVisibleRange visibleLineRange(const CLyricParser &parser, std::int64_t position) {
    LyricVisibleRange range;
    range.first = 0;
    // An empty lyric gives first 0 and last -1, an empty range.
    range.last = std::int32_t(parser.lines.size()) - 1;
    if (parser.paragraphs.empty())
        return range;
    for (const CLyricParagraph &p : parser.paragraphs) {
        if (p.start <= position && position < p.end) {
            // For a paragraph from 10000 to 40000 and a pause of 6000, opening is 16000: position
            // 12000 has a count-down from 10000 to 16000, position 17000 has none. The first line
            // is looked up at opening rather than at the position, so it stays the same throughout
            // the paragraph.
            const std::int64_t opening = std::int64_t(p.start) + CLyricParser::kParagraphPause;
            range.first = lineIndexAt(parser, opening);
            if (position - p.start < CLyricParser::kParagraphPause) {
                range.hasCountdown = true;
                range.countdownStart = p.start;
                // opening is 64-bit and the field 32-bit, so a late paragraph is capped instead of
                // wrapping.
                range.countdownEnd = std::int32_t(std::min<std::int64_t>(opening, INT32_MAX));
            }
            range.last = lineIndexAt(parser, p.end);
            return range;
        }
    }
    // Between paragraphs only first is set to -1 while last keeps its whole-list value, so callers
    // must test first.
    range.first = -1;
    return range;
}

QString lyricTimeText(std::int64_t ms, bool roundUp) {
    if (ms == 0)
        return QStringLiteral("00:00");
    QString sign;
    if (ms < 0) {
        sign = QStringLiteral("-");
        ms = -ms;
    }
    // The sign is already off, so negative values round away from zero: -1500 gives "-00:02" with
    // roundUp and "-00:01" without. A whole second stays as it is, since 1000 + 999 still divides
    // to 1.
    if (roundUp)
        ms += 999;
    const std::int64_t minutes = ms / 60000;
    const std::int64_t seconds = ms / 1000 - minutes * 60;
    return sign + QStringLiteral("%1:%2").arg(minutes, 2, 10, QLatin1Char('0')).arg(seconds, 2, 10, QLatin1Char('0'));
}

QColor colorFromRGB(std::uint32_t rgb, int alphaPercent) {
    QColor c;
    // Percentages from 101 to 255 are capped at opaque.
    c.setRgbF(float(((rgb >> 16) & 0xFF) / 255.0), float(((rgb >> 8) & 0xFF) / 255.0),
              float((rgb & 0xFF) / 255.0), float(std::min(1.0, (alphaPercent & 0xFF) / 100.0)));
    return c;
}

QColor blendColor(const QColor &a, const QColor &b, double numerator, double denominator) {
    // Avoids the division by zero and counts the blend as finished.
    if (denominator == 0)
        return b.toRgb();
    const double f = numerator / denominator;
    const QColor x = a.toRgb();
    const QColor y = b.toRgb();
    // f itself is not limited, so the clamp keeps each channel valid when the numerator lies
    // outside 0 to denominator.
    auto mix = [f](float u, float v) { return float(std::clamp(u * (1 - f) + v * f, 0.0, 1.0)); };
    QColor c;
    c.setRgbF(mix(x.redF(), y.redF()), mix(x.greenF(), y.greenF()), mix(x.blueF(), y.blueF()),
              mix(x.alphaF(), y.alphaF()));
    return c;
}

QColor textColorOfSchedule(const CLyricLine &line, std::int64_t position, const QColor &normal,
                           const QColor &highlight, bool fade) {
    constexpr int kFade = 700;
    if (isLineCurrentAt(line, position)) {
        const std::int64_t in = position - line.start;
        // 350 ms into the line the blend is 350 / 700, halfway to the highlight.
        if (fade && in >= 0 && in < kFade)
            return blendColor(normal, highlight, double(in), kFade);
        return highlight;
    }
    // Negative before the line starts, so a line still to come falls through to normal. A line
    // without a positive stored duration does not get here once started, as it stays current.
    const std::int64_t after = position - (std::int64_t(line.start) + line.effectiveDuration());
    if (fade && after >= 0 && after < kFade)
        return blendColor(highlight, normal, double(after), kFade);
    return normal;
}

QRectF rectCentered(const QRectF &base, qreal width, qreal height) {
    // A size larger than the base sticks out equally on both sides: width 140 in a base 100 wide
    // starts 20 to its left.
    return QRectF(base.x() + base.width() / 2 - width / 2, base.y() + base.height() / 2 - height / 2,
                  width, height);
}

QRectF rectLeft(const QRectF &base, qreal width) {
    return QRectF(base.x(), base.y(), width, base.height());
}

QRectF rectRight(const QRectF &base, qreal width) {
    // Keeps the right edge: a base at x 10, 100 wide, with width 30 gives x 80.
    return QRectF(base.x() + base.width() - width, base.y(), width, base.height());
}

QRectF rectTopStrip(const QRectF &base, qreal width, qreal height) {
    return QRectF(base.x(), base.y(), width, height);
}

QRectF rectInset(const QRectF &base, qreal left, qreal top, qreal right, qreal bottom) {
    // Nothing is clamped, so margins larger than the base give a negative width or height.
    return QRectF(base.x() + left, base.y() + top, base.width() - (left + right),
                  base.height() - (top + bottom));
}

QRectF rectShift(const QRectF &base, qreal dy) {
    return QRectF(base.x(), base.y() + dy, base.width(), base.height());
}

QRectF rectInsetBoth(const QRectF &base, qreal dx, qreal dy) {
    return QRectF(base.x() + dx, base.y() + dy, base.width() - 2 * dx, base.height() - 2 * dy);
}

}  // namespace lyric
