#pragma once
// Questions the lyric views ask the parsed lyric on every redraw, and the small colour,
// time-text and rectangle helpers they share. Positions are play positions in ms from the start
// of the song. All are pure functions on main-thread data and allocate nothing (but the text).

#include "LyricVisibleRange.h"

#include <QColor>
#include <QRectF>
#include <QString>

#include <cstdint>

class CLyricLine;
class CLyricParser;
struct CLyricWord;

namespace lyric {

// Alignment codes of the line drawing calls.
enum Align { AlignCenter = 0, AlignLeft = 1, AlignRight = 2 };

const CLyricLine *lineAt(const CLyricParser *parser, int index);   // nullptr when out of range
const CLyricWord *wordAt(const CLyricLine *line, int index);       // nullptr when out of range

// True while the line is sung: from its start, for its stored duration (for ever when that is
// 0 or negative).
bool isLineCurrentAt(const CLyricLine &line, std::int64_t position);
// -1 before the line, 0 inside it, 1 after it (a line without a stored duration is "after"
// from its start on).
int compareLineTime(const CLyricLine &line, std::int64_t position);
// Index of the word sung at `relative` ms after the line's start: between two words the next
// one, after all of them the last one, 0 without words.
int wordIndexAt(const CLyricLine &line, std::int64_t relative);
// Index of the first line (list order) being sung or still due; the line count when all are over.
int lineIndexAt(const CLyricParser &parser, std::int64_t position);
// The lines a singing view shows: all of them without paragraphs; else those of the paragraph
// holding the position, with the count-down window during its first 6000 ms.
LyricVisibleRange visibleLineRange(const CLyricParser &parser, std::int64_t position);

// "mm:ss" ("-mm:ss" for negative values); roundUp counts a started second as whole; 0 gives
// "00:00" either way.
QString lyricTimeText(std::int64_t ms, bool roundUp);

// 0xRRGGBB with alpha in percent (its low 8 bits).
QColor colorFromRGB(std::uint32_t rgb, int alphaPercent);
// a * (1 - f) + b * f per red, green, blue and alpha, f = numerator / denominator; b when the
// denominator is 0.
QColor blendColor(const QColor &a, const QColor &b, double numerator, double denominator);
// The colour of a whole line at a position: `highlight` while it is sung, else `normal`. With
// fade, a line fades from normal to highlight during its first 700 ms and back during the
// 700 ms after its end.
QColor textColorOfSchedule(const CLyricLine &line, std::int64_t position, const QColor &normal,
                           const QColor &highlight, bool fade);

// Rectangle helpers (y grows downward).
QRectF rectCentered(const QRectF &base, qreal width, qreal height);   // centred in the base
QRectF rectLeft(const QRectF &base, qreal width);                     // (x, y, W, h)
QRectF rectRight(const QRectF &base, qreal width);                    // (x + w - W, y, W, h)
QRectF rectTopStrip(const QRectF &base, qreal width, qreal height);   // (x, y, W, H)
QRectF rectInset(const QRectF &base, qreal left, qreal top, qreal right, qreal bottom);
QRectF rectShift(const QRectF &base, qreal dy);                       // moved down by dy
QRectF rectInsetBoth(const QRectF &base, qreal dx, qreal dy);

}  // namespace lyric
