/*
 * Lays out a lyric line as one unwrapped QTextLine and cuts it into sub-lines by arithmetic on the
 * stored x positions. The constructor runs layOut once; it fills xs, byteMap and subs, and the
 * query and drawing methods only read the result. Words carry byte offsets while Qt counts UTF-16
 * units, so utf16IndexOfBytes and rangesFromMap translate between the two. highlightAt turns a
 * song position into a sub-line and an x offset inside it. splitLongLines works apart from this
 * state and splits lines in the parser itself.
 */
#include "LyricLineLayout.h"

#include "CLyricLine.h"
#include "CLyricParser.h"
#include "LyricTiming.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QStringDecoder>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

// UTF-16 index for every byte offset 0..size of a valid UTF-8 text: the units of the characters
// that start before that offset. Word boundaries are byte offsets; ranges are UTF-16 indices.
std::vector<int> utf16IndexOfBytes(const std::string &bytes) {
    // Every byte inside a character maps to the index just after it. An ASCII letter followed by a
    // two-byte character gives 0, 1, 2, 2.
    std::vector<int> map(bytes.size() + 1, 0);
    int units = 0;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        // A four-byte character takes a surrogate pair, so two units.
        const int u = len == 4 ? 2 : 1;
        len = std::min(len, bytes.size() - i);
        for (std::size_t j = 1; j <= len; ++j)
            map[i + j] = units + u;
        units += u;
        i += len;
    }
    return map;
}

std::vector<LyricLineLayout::Range> rangesFromMap(const std::vector<int> &map, const CLyricLine &line,
                                                  int first, int count) {
    std::vector<LyricLineLayout::Range> ranges;
    if (count <= 0 || first < 0 || std::size_t(first) >= line.words.size())
        return ranges;
    count = std::min<int>(count, int(line.words.size()) - first);
    const int bytes = int(map.size()) - 1;
    // The offset is taken in 64 bits and clamped, so one beyond the text reads the last entry
    // instead of running off the map.
    auto at = [&](std::int64_t b) { return map[std::size_t(std::clamp<std::int64_t>(b, 0, bytes))]; };
    int location = at(line.words[std::size_t(first)].pos);
    ranges.reserve(std::size_t(count));
    for (int i = first; i < first + count; ++i) {
        const CLyricWord &w = line.words[std::size_t(i)];
        const int length = at(std::int64_t(w.pos) + w.len) - at(w.pos);
        ranges.push_back({location, std::max(0, length)});
        // Only the first word's position is used as a location; the others follow by adding
        // lengths, so the ranges always touch and cannot overlap.
        location += std::max(0, length);
    }
    return ranges;
}

bool decodeUtf8(const std::string &bytes, QString *out) {
    // ConvertInitialBom keeps a leading byte order mark as a character, as byteMap counts it too;
    // without it the indices after the mark would be off by one. Stateless makes a sequence cut
    // off at the end an error.
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    *out = decoder.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    return !decoder.hasError();
}

}  // namespace

struct LyricLineLayout::Impl {
    struct SubLine {
        int start = 0;
        int length = 0;
        int firstWord = 0;
        std::vector<Range> ranges;
    };

    // Not owned: the line must outlive this layout, since highlightAt and
    // calcScheduleByOffsetScale read it later.
    const CLyricLine *line = nullptr;
    bool verbatim = false;
    int width = 1;
    QString text;
    QTextLayout layout;
    QTextLine textLine;
    std::vector<qreal> xs;        // x of every UTF-16 index 0..N on the unwrapped line
    std::vector<int> byteMap;     // byte offset -> UTF-16 index
    std::vector<SubLine> subs;
    qreal ascent = 0, descent = 0, leading = 0;

    int suggestBreak(int used, const std::vector<int> &breaks, const std::vector<int> &clusters) const;
    void layOut(const QFont &font);
};

int LyricLineLayout::Impl::suggestBreak(int used, const std::vector<int> &breaks,
                                        const std::vector<int> &clusters) const {
    // The longest run from `used` that ends at a break opportunity and whose visible part
    // (without trailing white space, which may hang past the edge) fits the width; when even
    // the first opportunity is too far, as many whole characters as fit, at least one.
    const qreal limit = width + 0.01;
    const int n = int(text.size());
    int best = -1;
    for (auto it = std::upper_bound(breaks.begin(), breaks.end(), used); it != breaks.end(); ++it) {
        int visibleEnd = *it;
        while (visibleEnd > used && text.at(visibleEnd - 1).isSpace())
            --visibleEnd;
        // In right-to-left text x falls as the index grows, hence the absolute value.
        if (std::abs(xs[std::size_t(visibleEnd)] - xs[std::size_t(used)]) <= limit)
            best = *it;
        else
            break;
    }
    if (best < 0) {
        for (auto it = std::upper_bound(clusters.begin(), clusters.end(), used); it != clusters.end(); ++it) {
            if (best < 0 || std::abs(xs[std::size_t(*it)] - xs[std::size_t(used)]) <= limit)
                best = *it;
            else
                break;
        }
    }
    // At least one unit is taken while text remains, so the loop in layOut ends; empty text gives
    // 0.
    if (best <= used)
        best = std::min(n, used + 1);
    return best - used;
}

void LyricLineLayout::Impl::layOut(const QFont &font) {
    // Leaving early keeps subs empty, so subLineCount is 0, no highlight is found and nothing is
    // drawn.
    if (!line || !decodeUtf8(line->text, &text) || text.size() > kMaxLayoutLength)
        return;
    const int n = int(text.size());
    layout.setText(text);
    layout.setFont(font);
    QTextOption option;
    // The line is not wrapped here, so that xs measures all the text from one origin and sub-lines
    // are plain index spans of it.
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    textLine = layout.createLine();
    if (textLine.isValid())
        textLine.setLineWidth(1.0e7);
    layout.endLayout();
    if (!textLine.isValid())
        return;
    ascent = textLine.ascent();
    descent = textLine.descent();
    leading = textLine.leading();
    xs.resize(std::size_t(n) + 1);
    for (int i = 0; i <= n; ++i)
        xs[std::size_t(i)] = textLine.cursorToX(i);
    byteMap = utf16IndexOfBytes(line->text);

    std::vector<int> breaks, clusters;
    auto collect = [this, n](QTextBoundaryFinder::BoundaryType type, std::vector<int> *out) {
        QTextBoundaryFinder finder(type, text);
        // The finder starts at 0, so 0 is not listed, and -1 ends the loop. n is added if missing,
        // so a search always has an end to reach.
        for (qsizetype p = finder.toNextBoundary(); p > 0 && p <= n; p = finder.toNextBoundary())
            out->push_back(int(p));
        if (out->empty() || out->back() != n)
            out->push_back(n);
    };
    collect(QTextBoundaryFinder::Line, &breaks);
    collect(QTextBoundaryFinder::Grapheme, &clusters);

    const int wordCount = int(line->words.size());
    int c = suggestBreak(0, breaks, clusters);
    if (c >= n) {
        SubLine sub;
        sub.length = n;
        if (verbatim)
            sub.ranges = rangesFromMap(byteMap, *line, 0, wordCount);
        subs.push_back(std::move(sub));
        return;
    }
    // Word lengths in UTF-16 units, for cutting a word-timed line between words only.
    std::vector<int> wordLengths;
    if (verbatim) {
        std::vector<Range> all = rangesFromMap(byteMap, *line, 0, wordCount);
        for (const Range &r : all)
            wordLengths.push_back(r.length);
    }
    int used = 0;
    int w = 0;
    while (used < n) {
        SubLine sub;
        sub.start = used;
        sub.firstWord = w;
        // Text after the last word is cut at the suggested length and gets no ranges.
        if (verbatim && w < wordCount) {
            int sum = 0;
            int k = w;
            // Takes whole words while they fit in c units. With lengths 4, 5, 3 and c = 10 it
            // stops after two words, and c drops to 9.
            while (k < wordCount) {
                const int len = wordLengths[std::size_t(k)];
                if (sum + len <= c) {
                    sum += len;
                    ++k;
                    if (sum == c)
                        break;
                } else {
                    if (k == w) {  // a word wider than the width stands alone, never cut
                        sum = len;
                        ++k;
                    }
                    break;
                }
            }
            if (sum > 0)
                c = sum;
            sub.ranges = rangesFromMap(byteMap, *line, w, k - w);
            w = k;
        }
        // Keeps every step between one unit and the rest of the text, so the loop ends and xs is
        // never read past its end.
        c = std::clamp(c, 1, n - used);
        sub.length = c;
        subs.push_back(std::move(sub));
        used += c;
        if (used >= n)
            break;
        c = suggestBreak(used, breaks, clusters);
    }
}

LyricLineLayout::LyricLineLayout(const CLyricLine *line, const QFont &font, int width, bool verbatim)
    : d(std::make_unique<Impl>()) {
    d->line = line;
    d->verbatim = verbatim;
    d->width = std::max(1, width);
    d->layOut(font);
}

LyricLineLayout::~LyricLineLayout() = default;

const CLyricLine *LyricLineLayout::lyricLine() const { return d->line; }
bool LyricLineLayout::verbatim() const { return d->verbatim; }
int LyricLineLayout::width() const { return d->width; }
int LyricLineLayout::subLineCount() const { return int(d->subs.size()); }

int LyricLineLayout::subLineStart(int index) const {
    return index >= 0 && index < subLineCount() ? d->subs[std::size_t(index)].start : 0;
}

int LyricLineLayout::subLineLength(int index) const {
    return index >= 0 && index < subLineCount() ? d->subs[std::size_t(index)].length : 0;
}

int LyricLineLayout::subLineWordCount(int index) const { return int(subLineRanges(index).size()); }

const std::vector<LyricLineLayout::Range> &LyricLineLayout::subLineRanges(int index) const {
    static const std::vector<Range> none;
    return index >= 0 && index < subLineCount() ? d->subs[std::size_t(index)].ranges : none;
}

int LyricLineLayout::subLineFirstWord(int index) const {
    return index >= 0 && index < subLineCount() ? d->subs[std::size_t(index)].firstWord : 0;
}

qreal LyricLineLayout::subLineWidth(int index) const {
    if (index < 0 || index >= subLineCount())
        return 0;
    const Impl::SubLine &s = d->subs[std::size_t(index)];
    return std::trunc(std::abs(d->xs[std::size_t(s.start + s.length)] - d->xs[std::size_t(s.start)]));
}

qreal LyricLineLayout::ascent() const { return d->ascent; }
qreal LyricLineLayout::descent() const { return d->descent; }
qreal LyricLineLayout::leading() const { return d->leading; }

qreal LyricLineLayout::offsetForIndex(int index, int textIndex) const {
    if (index < 0 || index >= subLineCount())
        return 0;
    const int n = int(d->xs.size()) - 1;
    textIndex = std::clamp(textIndex, 0, n);
    // textIndex counts in the whole line, not in the sub-line, as Range locations do.
    return d->xs[std::size_t(textIndex)] - d->xs[std::size_t(d->subs[std::size_t(index)].start)];
}

QRectF LyricLineLayout::drawingRect(int index, const QRectF &base, int align) const {
    const qreal w = subLineWidth(index);
    QRectF r;
    if (align == lyric::AlignLeft)
        r = lyric::rectLeft(base, w);
    else if (align == lyric::AlignRight)
        r = lyric::rectRight(base, w);
    else
        r = lyric::rectCentered(base, w, d->ascent);
    // The bottom edge becomes the baseline that drawSubLine expects. A rectangle from 0 to 30 with
    // leading 2 and descent 6 ends up from 2 to 24.
    return QRectF(r.x(), r.y() + d->leading, r.width(), r.height() - (d->leading + d->descent));
}

void LyricLineLayout::drawSubLine(QPainter &painter, int index, const QRectF &rect) const {
    if (index < 0 || index >= subLineCount() || !d->textLine.isValid())
        return;
    const Impl::SubLine &s = d->subs[std::size_t(index)];
    if (s.length <= 0)
        return;
    // Glyph positions are relative to the unwrapped line, whose baseline lies at its ascent.
    const QPointF origin(rect.x() - d->xs[std::size_t(s.start)], rect.bottom() - d->textLine.ascent());
    const QList<QGlyphRun> runs = d->textLine.glyphRuns(s.start, s.length);
    for (const QGlyphRun &run : runs)
        painter.drawGlyphRun(origin, run);
}

std::int32_t LyricLineLayout::calcScheduleByOffsetScale(double fraction) const {
    if (!d->line)
        return 0;
    // Written as a negated test so that NaN becomes 0 too.
    if (!(fraction >= 0))
        fraction = 0;
    fraction = std::min(fraction, 1.0);
    const double at = double(d->line->start) + fraction * double(d->line->effectiveDuration());
    // A start of 10000 ms, a duration of 4000 and a fraction of 0.25 give 11000. The clamp comes
    // before the cast because converting a double that is out of range is undefined.
    return std::int32_t(std::clamp(at, double(INT32_MIN), double(INT32_MAX)));
}

LyricLineLayout::Highlight LyricLineLayout::highlightAt(std::int64_t position) const {
    const CLyricLine *line = d->line;
    if (!d->verbatim || !line || line->words.empty() || d->subs.empty() || !lyric::isLineCurrentAt(*line, position))
        return {};
    const std::int64_t relative = position - line->start;
    const int o = lyric::wordIndexAt(*line, relative);
    int t = 0;
    // o counts words of the whole line, t those before sub-line i. With 3 and 2 words, word 4 is
    // found at i = 1, t = 3, as its second range.
    for (int i = 0; i < subLineCount(); ++i) {
        const std::vector<Range> &ranges = d->subs[std::size_t(i)].ranges;
        const int u = t + int(ranges.size());
        if (o >= t && o < u) {
            const Range &r = ranges[std::size_t(o - t)];
            const CLyricWord &word = line->words[std::size_t(o)];
            qreal f = offsetForIndex(i, r.location);
            // Passing this test also means the duration is above 0, so the division cannot be by
            // zero. At 100 ms into a word of 400, f lies a quarter of the way across it.
            if (word.start <= relative && relative < std::int64_t(word.start) + word.duration) {
                const qreal e = offsetForIndex(i, r.location + r.length);
                f += qreal(relative - word.start) / qreal(word.duration) * (e - f);
            }
            return {i, f};
        }
        t = u;
    }
    return {};
}

std::vector<LyricLineLayout::Range> LyricLineLayout::calcSubLineWordsRanges(const CLyricLine &line, int first,
                                                                            int count) {
    return rangesFromMap(utf16IndexOfBytes(line.text), line, first, count);
}

int LyricLineLayout::splitLongLines(CLyricParser &parser, const QFont &font, int width) {
    const QFontMetricsF metrics(font);
    const QRectF box(0, 0, std::max(1, width), 2000);
    auto height = [&](const QString &s) { return metrics.boundingRect(box, Qt::TextWordWrap, s).height(); };
    const qreal h1 = height(QStringLiteral("T"));
    // A font without height would make the division below meaningless.
    if (h1 <= 0)
        return int(parser.lines.size());
    for (std::size_t i = 0; i < parser.lines.size(); ++i) {
        const CLyricLine &line = *parser.lines[i];
        const int words = int(line.words.size());
        if (words < 2 || line.text.size() > std::size_t(kMaxLayoutLength))
            continue;
        const int n = int(std::ceil(height(QString::fromUtf8(line.text.data(), qsizetype(line.text.size()))) / h1));
        // With fewer words than rows the step words / n would be 0 and the points would repeat.
        if (n < 2 || words < n)
            continue;
        std::vector<int> points{0};
        // The last piece takes the remainder: 7 words in 3 rows give points 0, 2, 4 and pieces of
        // 2, 2 and 3 words.
        for (int k = 1; k < n; ++k)
            points.push_back(k * (words / n));
        // Do not use line after this call, because the split replaces the object it refers to. The
        // loop goes on with the second piece, so later pieces are measured and split again if
        // still too tall.
        parser.splitLyricLine(int(i), points);
    }
    return int(parser.lines.size());
}
