// The drawable lyric line: colours from its delegate, the word highlight over several sub-lines,
// the upward growth of "extend", and the text shadow.
#include "CLyricParser.h"
#include "LyricLineLayout.h"
#include "LyricSplitedLine.h"
#include "LyricSplitedLineDelegate.h"
#include "LyricTestSupport.h"
#include "LyricTiming.h"
#include "TestSupport.h"

#include <QFont>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The line under test gets a pointer to this object, so a test can change a field between two
// draws. It must outlive the line's last use. The default shadow is an invalid QColor, which means
// no shadow.
struct Colours : LyricSplitedLineDelegate {
    // Pure blue and pure red share no channel, which lets census tell them apart by simple
    // thresholds.
    QColor normal = Qt::blue, sung = Qt::red, shadow;
    QColor textColor() const override { return normal; }
    QColor textColorHighlighted() const override { return sung; }
    QColor shadowColor() const override { return shadow; }
    QColor strokeColor() const override { return QColor(); }
};

QFont font(int pixels) {
    QFont f(QStringLiteral("WenQuanYi Micro Hei"));
    // Pixels rather than points, so that text widths do not depend on the screen's resolution.
    f.setPixelSize(pixels);
    return f;
}

// Twelve two-character words of one second each, back to back from 10000 ms; word 3 is <3000,1000>
// and runs from 13000 to 14000. At 24 pixels the 24 characters need roughly 576 pixels, so a width
// of 110 forces several sub-lines.
std::string twelveWords() {
    std::string s = "[00:10.00]";
    for (int i = 0; i < 12; ++i)
        s += "<" + std::to_string(i * 1000) + ",1000>歌词";
    return s;
}

// Counts pixels per colour class in a band of rows; x split at `splitX`.
struct Census {
    int redLeft = 0, redRight = 0, blue = 0, grey = 0;
};
// Looks at rows from top up to but not including bottom, clipped to the image. Only red is divided
// by splitX: 1e9 puts all of it on the left and still fits an int after rounding, while callers
// that pass 0 ignore the split or add both sides.
Census census(const QImage &image, int top, int bottom, double splitX) {
    Census c;
    for (int y = std::max(0, top); y < std::min(image.height(), bottom); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor p = image.pixelColor(x, y);
            // Pixels that fit no class, such as the black background and dark smoothed edges, are
            // not counted. Red still counts as left a little past the split, to allow for
            // smoothing: a split of 40.3 accepts columns up to 42. Qt::gray, at 160, 160, 164,
            // fails the red and blue tests and lands in grey.
            if (p.red() > 140 && p.blue() < 90 && p.green() < 90)
                (x <= int(std::ceil(splitX)) + 1 ? c.redLeft : c.redRight)++;
            else if (p.blue() > 140 && p.red() < 90)
                ++c.blue;
            else if (p.red() > 60 && std::abs(p.red() - p.green()) < 20 && std::abs(p.red() - p.blue()) < 20)
                ++c.grey;
        }
    }
    return c;
}

}  // namespace

TEST(LyricSplitedLine, HighlightColoursSungSubLinesAndClipsTheCurrentOne) {
    auto p = lyrictest::parse(twelveWords(), true);
    Colours colours;
    auto line = LyricSplitedLine::lineWithLyricLine(p->lines[0].get(), font(24), 110, true, &colours);
    ASSERT_GE(line->subLineCount(), 3);
    const CLyricLine &l = *line->lyricLine();
    const int word = line->layout().subLineFirstWord(1);
    const int position = l.start + l.words[std::size_t(word)].start + 500;   // half-way through it
    const LyricLineLayout::Highlight h = line->layout().highlightAt(position);
    ASSERT_EQ(h.subLine, 1);

    const int lineHeight = 40;
    // One band of 40 rows for each sub-line: sub-line k covers rows 40 * k to 40 * k + 39, which
    // is how the checks below find it.
    QImage image(120, lineHeight * line->subLineCount(), QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    const int drawn = line->drawHighlightedInContext(painter, QRectF(0, 0, 120, lineHeight), lineHeight, false,
                                                     position, true, lyric::AlignLeft, false);
    // The painter has to end before the image is saved or read.
    painter.end();
    image.save(sv::test::artifactDir() + "/lyrics_splited_highlight.png");
    EXPECT_EQ(drawn, line->subLineCount());

    const Census first = census(image, 0, lineHeight, 1e9);      // sung: highlight colour only
    EXPECT_GT(first.redLeft, 20);
    EXPECT_EQ(first.blue, 0);
    // h.x counts from the left edge of the sub-line's text, so the rectangle's x is added to get
    // the image column where the highlight must stop.
    const QRectF rect = line->lyricLineDrawingRect(1, QRectF(0, lineHeight, 120, lineHeight), lyric::AlignLeft);
    const Census current = census(image, lineHeight, 2 * lineHeight, rect.x() + h.x);
    EXPECT_GT(current.redLeft, 10);
    EXPECT_EQ(current.redRight, 0);
    // The part not yet sung keeps the normal colour within the same sub-line.
    EXPECT_GT(current.blue, 10);
    const Census later = census(image, 2 * lineHeight, 3 * lineHeight, 0);
    EXPECT_EQ(later.redLeft + later.redRight, 0);
    EXPECT_GT(later.blue, 20);

    // A colour change on the delegate shows at the next draw, without new layout.
    colours.normal = Qt::gray;
    // Clears the first drawing, whose blue pixels would otherwise still be counted.
    image.fill(Qt::black);
    QPainter again(&image);
    line->drawHighlightedInContext(again, QRectF(0, 0, 120, lineHeight), lineHeight, false, position, true,
                                   lyric::AlignLeft, false);
    again.end();
    EXPECT_EQ(census(image, 2 * lineHeight, 3 * lineHeight, 0).blue, 0);
    EXPECT_GT(census(image, 2 * lineHeight, 3 * lineHeight, 0).grey, 20);
}

TEST(LyricSplitedLine, OneColourDrawingExtendAndShadow) {
    auto p = lyrictest::parse(twelveWords(), true);
    Colours colours;
    auto line = LyricSplitedLine::lineWithLyricLine(p->lines[0].get(), font(24), 110, true, &colours);
    const int n = line->subLineCount();
    ASSERT_GE(n, 2);
    const int lineHeight = 40;
    // Returns the first and last rows that are not pure black. A blank image gives its height and
    // -1, so the first is then larger than the second.
    auto inkRows = [](const QImage &image) {
        int top = image.height(), bottom = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) != QColor(Qt::black)) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        return std::make_pair(top, bottom);
    };
    // Leaves n bands above the base band and n below it, so the text fits whichever way it grows.
    // With n = 3 the image has 7 bands, 280 rows, and the base starts at row 120.
    const int height = lineHeight * (2 * n + 1);
    const QRectF base(0, lineHeight * n, 120, lineHeight);   // the middle band
    for (bool extend : {false, true}) {
        SCOPED_TRACE(extend);
        QImage image(120, height, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        // Before the line: the normal colour; not current, so no word highlight either.
        EXPECT_EQ(line->drawHighlightedInContext(painter, base, lineHeight, extend, 0, true, lyric::AlignCenter, true), n);
        painter.end();
        const auto rows = inkRows(image);
        if (extend) {   // grows upward: ends in the base band
            // The bound works out to two line heights for any n. Growing upward, the sub-lines
            // fill bands 1 to n, so ink must begin above row 80, where band 1 ends.
            EXPECT_LT(rows.first, lineHeight * n - lineHeight * (n - 2));
            EXPECT_LT(rows.second, lineHeight * (n + 1));
        } else {        // grows downward from the base band
            EXPECT_GE(rows.first, lineHeight * n);
            // Ink below the base band shows that the further sub-lines were stacked downward and
            // not drawn over the first.
            EXPECT_GT(rows.second, lineHeight * (n + 1));
        }
        const Census c = census(image, 0, height, 0);
        EXPECT_GT(c.blue, 40);
        EXPECT_EQ(c.redLeft + c.redRight, 0);
    }

    // The shadow lies about two points right of and below the text, only when set.
    auto drawOne = [&](const QColor &shadow) {
        // Changes the delegate shared with `line`, which picks up the shadow at draw time. The
        // text is white, so a green pixel with little red can only come from the shadow.
        colours.shadow = shadow;
        colours.normal = Qt::white;
        QImage image(120, lineHeight, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        line->drawSubLine(0, painter, QRectF(0, 0, 120, lineHeight), Qt::white, lyric::AlignLeft);
        painter.end();
        return image;
    };
    // The two pictures differ only in the shadow colour; an invalid QColor turns the shadow off.
    const QImage plain = drawOne(QColor());
    const QImage shadowed = drawOne(QColor(Qt::green));
    int green = 0, greenPlain = 0;
    for (int y = 0; y < lineHeight; ++y)
        for (int x = 0; x < 120; ++x) {
            // Adds 1 for each match. White text has high red and fails the second condition, so
            // only uncovered shadow counts.
            green += shadowed.pixelColor(x, y).green() > 100 && shadowed.pixelColor(x, y).red() < 60;
            greenPlain += plain.pixelColor(x, y).green() > 100 && plain.pixelColor(x, y).red() < 60;
        }
    EXPECT_GT(green, 20);
    EXPECT_EQ(greenPlain, 0);
}

TEST(LyricSplitedLine, NotCurrentOrNotWordTimedDrawsOneColourAndBadTextNothing) {
    Colours colours;
    // A line-timed lyric has no words: while current it is drawn whole in the highlight colour.
    auto lrc = lyrictest::parse("[00:01.00]歌词歌词\n[00:03.00]下一行\n", false);
    // Line-timed text carries no durations of its own, so they are filled in before drawing. The
    // first line starts at 1000 and the next at 3000, which makes 2000 a time inside it.
    lrc->fixLyricDurations(10000);
    auto line = LyricSplitedLine::lineWithLyricLine(lrc->lines[0].get(), font(20), 200, false, &colours);
    QImage image(200, 40, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    // Four 20-pixel characters take about 80 of the 200 points, hence a single sub-line.
    EXPECT_EQ(line->drawHighlightedInContext(painter, QRectF(0, 0, 200, 40), 40, false, 2000, false, lyric::AlignCenter,
                                             false),
              1);
    painter.end();
    const Census c = census(image, 0, 40, 1e9);
    EXPECT_GT(c.redLeft, 20);
    EXPECT_EQ(c.blue, 0);
    // 3500 is past the start of the next line, so the first line is no longer current and has its
    // normal colour again.
    EXPECT_EQ(line->textColorOfSchedule(3500, false), colours.normal);
    // Half-way through the fade-in the colour lies half-way between the two.
    const QColor half = line->textColorOfSchedule(1350, true);
    // Going from blue to red, one channel falls from 1 to 0 while the other rises from 0 to 1, so
    // both are 0.5 at the midpoint.
    EXPECT_NEAR(half.redF(), 0.5, 0.01);
    EXPECT_NEAR(half.blueF(), 0.5, 0.01);

    // Text that is not UTF-8 has no sub-lines and draws nothing.
    auto bad = lyrictest::parse("[00:01.00]<0,500>\xff\xfe<500,500>\xc3\x28\n", true);
    // The parser keeps a line whose bytes are not valid UTF-8; it is the layout that yields no
    // sub-lines. Code that uses a line must therefore accept a sub-line count of 0.
    ASSERT_EQ(bad->lines.size(), 1u);
    auto none = LyricSplitedLine::lineWithLyricLine(bad->lines[0].get(), font(20), 200, true, &colours);
    EXPECT_EQ(none->subLineCount(), 0);
    QImage blank(200, 40, QImage::Format_RGB32);
    blank.fill(Qt::black);
    QPainter p2(&blank);
    // The position 1200 lies inside the line, so the 0 comes from the missing sub-lines and not
    // from the time.
    EXPECT_EQ(none->drawHighlightedInContext(p2, QRectF(0, 0, 200, 40), 40, false, 1200, true, lyric::AlignCenter, true), 0);
    p2.end();
    EXPECT_EQ(census(blank, 0, 40, 1e9).redLeft + census(blank, 0, 40, 1e9).blue, 0);
}
