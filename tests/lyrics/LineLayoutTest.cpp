/*
 * Checks how a parsed lyric line is cut into sub-lines of a given width, which point is
 * highlighted at a playing position, where sub-lines are drawn, and how long lines are split for
 * singing. The text comes from wordItems or is written out, the parser turns it into a CLyricLine,
 * and a LyricLineLayout is built from that line with a font, a width and a word-by-word flag.
 * Expected highlight positions are computed from the layout's own offsetForIndex, so they do not
 * hang on exact glyph widths.
 */
#include "CLyricParser.h"
#include "LyricLineLayout.h"
#include "LyricTestSupport.h"
#include "LyricTiming.h"
#include "TestSupport.h"

#include <QFont>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The size is set in pixels because the tests compare text with widths in pixels; a point size
// would make the breaks depend on the screen's resolution.
QFont lyricFont(int pixels = 16) {
    QFont f(QStringLiteral("WenQuanYi Micro Hei"));
    f.setPixelSize(pixels);
    return f;
}

// Words follow each other without gaps, with times counted from the line's start at 10 s: "我", "爱"
// with a step of 300 give "[00:10.00]<0,300>我<300,300>爱".
std::string wordItems(const std::vector<std::string> &words, int step = 300) {
    std::string s = "[00:10.00]";
    int t = 0;
    for (const std::string &w : words) {
        s += '<';
        s += std::to_string(t);
        s += ',';
        s += std::to_string(step);
        s += '>';
        s += w;
        t += step;
    }
    return s;
}

// The sub-lines tile the text; every sub-line holds whole, consecutive words; every sub-line
// fits the width unless it is a single word (or, without words, a single character).
void expectWellBroken(const LyricLineLayout &layout, const CLyricLine &line, bool verbatim) {
    // The ranges of the whole line serve as the reference: locations count from the start of the
    // line, not of the sub-line, so each sub-line's ranges can be compared with them directly.
    const auto all = LyricLineLayout::calcSubLineWordsRanges(line, 0, int(line.words.size()));
    int used = 0;
    int word = 0;
    for (int i = 0; i < layout.subLineCount(); ++i) {
        SCOPED_TRACE(i);
        // A failed ASSERT leaves only this helper; the test that called it goes on.
        ASSERT_EQ(layout.subLineStart(i), used);
        ASSERT_GT(layout.subLineLength(i), 0);
        const auto &ranges = layout.subLineRanges(i);
        if (verbatim) {
            ASSERT_FALSE(ranges.empty());
            ASSERT_EQ(layout.subLineFirstWord(i), word);
            int at = used;
            for (const auto &r : ranges) {
                EXPECT_EQ(r.location, all[std::size_t(word)].location);
                // Starting at the sub-line's first character, each range must begin where the
                // previous one ended, so neither a gap nor an overlap passes.
                EXPECT_EQ(r.location, at);
                at += r.length;
                ++word;
            }
            EXPECT_EQ(at, used + layout.subLineLength(i));  // no word crosses the break
            // A single word may be wider than the layout since it cannot be broken. For several
            // words the bound leaves one pixel for rounding, as widths are whole numbers.
            if (ranges.size() > 1) {
                EXPECT_LE(layout.subLineWidth(i), layout.width() + 1);
            }
        } else {
            EXPECT_TRUE(ranges.empty());
        }
        used += layout.subLineLength(i);
    }
    // Lengths are counted in QString's UTF-16 units, not in bytes: "我爱你" is 3 long here but 9
    // bytes in the UTF-8 text.
    EXPECT_EQ(used, QString::fromUtf8(line.text.c_str()).size());
    if (verbatim) {
        EXPECT_EQ(word, int(line.words.size()));
    }
}

}  // namespace

TEST(LyricLineLayout, ShortLineIsOneSubLine) {
    auto p = lyrictest::parse(wordItems({"我", "爱", "你"}), true);
    // The line belongs to p, so p has to outlive every use of this reference.
    const CLyricLine &line = *p->lines[0];
    LyricLineLayout verbatim(&line, lyricFont(), 300, true);
    ASSERT_EQ(verbatim.subLineCount(), 1);
    EXPECT_EQ(verbatim.subLineWordCount(0), 3);
    EXPECT_EQ(verbatim.subLineLength(0), 3);
    EXPECT_GT(verbatim.subLineWidth(0), 20);
    EXPECT_EQ(verbatim.subLineWidth(0), std::trunc(verbatim.subLineWidth(0)));
    LyricLineLayout plain(&line, lyricFont(), 300, false);
    ASSERT_EQ(plain.subLineCount(), 1);
    EXPECT_EQ(plain.subLineWordCount(0), 0);
    // Indexes past the end or below zero must give 0 rather than read outside the sub-lines.
    EXPECT_EQ(plain.subLineWordCount(5), 0);
    EXPECT_EQ(plain.subLineLength(-1), 0);
}

TEST(LyricLineLayout, LongWordTimedLinesBreakBetweenWordsOnly) {
    struct Case {
        const char *name;
        std::vector<std::string> words;
        int width;
    };
    std::vector<std::string> latin, cjk, mixed;
    for (int i = 0; i < 24; ++i) {
        latin.push_back(i % 3 ? "sing " : "karaoke ");
        cjk.push_back(i % 2 ? "歌" : "唱歌");
        mixed.push_back(i % 4 ? "词" : "love ");
    }
    // At width 1 the helper accepts at most 2 pixels for a sub-line of several words, so in the
    // "narrow" case each of the 24 words has to stand alone.
    const Case cases[] = {{"latin", latin, 100}, {"cjk", cjk, 90}, {"mixed", mixed, 75}, {"narrow", cjk, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto p = lyrictest::parse(wordItems(c.words), true);
        const CLyricLine &line = *p->lines[0];
        LyricLineLayout layout(&line, lyricFont(), c.width, true);
        EXPECT_GT(layout.subLineCount(), 2);
        expectWellBroken(layout, line, true);
        LyricLineLayout plain(&line, lyricFont(), c.width, false);
        expectWellBroken(plain, line, false);
    }
}

TEST(LyricLineLayout, FirstWordWiderThanTheWidthStandsAlone) {
    auto p = lyrictest::parse(wordItems({"Supercalifragilistic", "a ", "b"}), true);
    const CLyricLine &line = *p->lines[0];
    LyricLineLayout layout(&line, lyricFont(), 40, true);
    ASSERT_GE(layout.subLineCount(), 2);
    EXPECT_EQ(layout.subLineWordCount(0), 1);
    // 20 is the letter count of the first word: it stays whole although it is wider than 40
    // pixels.
    EXPECT_EQ(layout.subLineLength(0), 20);
    EXPECT_GT(layout.subLineWidth(0), 40);
    expectWellBroken(layout, line, true);
    // Without word timing a word that long is cut where the width ends.
    LyricLineLayout plain(&line, lyricFont(), 40, false);
    EXPECT_LT(plain.subLineLength(0), 20);
    EXPECT_LE(plain.subLineWidth(0), 41);
}

// The parser keeps the line although its bytes do not decode, so the layout has to cope with it.
// With no sub-lines even index 0 is out of range, and measuring and drawing must accept that.
TEST(LyricLineLayout, TextThatIsNotUtf8HasNoSubLines) {
    auto gbk = lyrictest::parse("[00:01.00]\xC4\xE3\xBA\xC3", false);  // "你好" in GBK
    ASSERT_EQ(gbk->lines.size(), 1u);
    LyricLineLayout layout(gbk->lines[0].get(), lyricFont(), 200, false);
    EXPECT_EQ(layout.subLineCount(), 0);
    EXPECT_EQ(layout.highlightAt(1500).subLine, -1);
    EXPECT_EQ(layout.subLineWidth(0), 0);
    QImage image(50, 50, QImage::Format_ARGB32);
    QPainter painter(&image);
    layout.drawSubLine(painter, 0, QRectF(0, 0, 50, 20));  // draws nothing, does not crash
}

TEST(LyricLineLayout, HighlightMovesThroughTheSungWord) {
    // Words (0, 300), (500, 200), (700, 300) of a line at 10000; the line lasts 1000.
    auto p = lyrictest::parse("[00:10.00]<0,300>我<500,200>爱<700,300>你", true);
    const CLyricLine &line = *p->lines[0];
    LyricLineLayout layout(&line, lyricFont(), 300, true);
    ASSERT_EQ(layout.subLineCount(), 1);
    const auto &r = layout.subLineRanges(0);
    // Both give x offsets in the only sub-line: start is the left edge of word w, end the edge
    // just after its last character.
    auto start = [&](int w) { return layout.offsetForIndex(0, r[std::size_t(w)].location); };
    auto end = [&](int w) { return layout.offsetForIndex(0, r[std::size_t(w)].location + r[std::size_t(w)].length); };
    EXPECT_EQ(start(0), 0);
    EXPECT_GT(end(0), 0);

    struct Case {
        int position;
        int subLine;
        double x;
    };
    // Progress is linear within a word's own duration. At 10600 the second word, begun at 10500,
    // has run 100 of its 200 ms, hence the middle; at 10999 the third, begun at 10700, has run 299
    // of 300. The line's end is exclusive, so 11000 already misses.
    const Case cases[] = {
        {9999, -1, 0},                                // before the line
        {10000, 0, start(0)},                         // the first moment of a word
        {10150, 0, (start(0) + end(0)) / 2},          // half-way through it
        {10400, 0, start(1)},                         // in the gap: the next word's start
        {10600, 0, (start(1) + end(1)) / 2},
        {10999, 0, start(2) + (end(2) - start(2)) * 299 / 300},
        {11000, -1, 0},                               // the line is over
    };
    for (const Case &c : cases) {
        const LyricLineLayout::Highlight h = layout.highlightAt(c.position);
        EXPECT_EQ(h.subLine, c.subLine) << c.position;
        // Checked for the misses too: x must be 0 when there is no highlighted sub-line.
        EXPECT_NEAR(h.x, c.x, 1e-6) << c.position;
    }
    // Not word by word: no word highlight.
    EXPECT_EQ(LyricLineLayout(&line, lyricFont(), 300, false).highlightAt(10150).subLine, -1);

    // When every word is over while the line is still current, the highlight stops at the last
    // word's start.
    CLyricLine longer = line;
    // The copy now lasts until 15000 while its last word still ends at 11000, so 14000 lies inside
    // the line but after all of its words.
    longer.duration = 5000;
    LyricLineLayout l2(&longer, lyricFont(), 300, true);
    EXPECT_NEAR(l2.highlightAt(14000).x, start(2), 1e-6);
}

TEST(LyricLineLayout, HighlightInALaterSubLineAndItsPixels) {
    std::vector<std::string> words;
    for (int i = 0; i < 12; ++i)
        words.push_back("歌词");
    auto p = lyrictest::parse(wordItems(words, 1000), true);
    const CLyricLine &line = *p->lines[0];
    LyricLineLayout layout(&line, lyricFont(24), 110, true);
    ASSERT_GE(layout.subLineCount(), 3);
    // Half-way through the first word of the third sub-line.
    const int word = layout.subLineFirstWord(2);
    // Word starts are relative to the line, and 500 is half of each word's 1000 ms. If two words
    // of 48 pixels fit into 110, the third sub-line begins with word 4 and the position is 10000 +
    // 4000 + 500 = 14500.
    const int position = line.start + line.words[std::size_t(word)].start + 500;
    const LyricLineLayout::Highlight h = layout.highlightAt(position);
    ASSERT_EQ(h.subLine, 2);
    const auto &r = layout.subLineRanges(2)[0];
    // The index counts from the start of the line, but the offset counts from the left edge of the
    // sub-line. That is why half of the word's end offset is its middle below.
    EXPECT_EQ(layout.offsetForIndex(2, r.location), 0);
    EXPECT_NEAR(h.x, layout.offsetForIndex(2, r.location + r.length) / 2, 1e-6);

    // Draw it as the singing view does: the sub-line in the normal colour, then again in the
    // highlight colour clipped at the highlight. Red pixels lie left of the clip only.
    const int lineHeight = 48;
    QImage image(160, lineHeight * layout.subLineCount(), QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    // Each sub-line gets its own band of 48 rows. Those before the highlighted one are sung
    // already and drawn wholly red.
    for (int i = 0; i < layout.subLineCount(); ++i) {
        const QRectF rect = layout.drawingRect(i, QRectF(0, i * lineHeight, 160, lineHeight), lyric::AlignLeft);
        painter.setPen(i < h.subLine ? Qt::red : Qt::white);
        layout.drawSubLine(painter, i, rect);
        if (i == h.subLine) {
            painter.save();
            // The clip reaches one line height above and below the rectangle, so only its right
            // edge can cut the glyphs. The highlight's x is relative to the sub-line, hence the
            // width starts at rect.x().
            painter.setClipRect(QRectF(rect.x(), rect.y() - lineHeight, h.x, rect.height() + 2 * lineHeight));
            painter.setPen(Qt::red);
            layout.drawSubLine(painter, i, rect);
            painter.restore();
        }
    }
    painter.end();
    image.save(sv::test::artifactDir() + "/lyrics_layout_highlight.png");
    int redLeft = 0, redRight = 0, white = 0;
    // Only the third sub-line's band, rows 96 to 143, holds both colours; the bands above are all
    // red and would spoil the count on the right.
    for (int y = 2 * lineHeight; y < 3 * lineHeight; ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Low green tells red from white, and dim edge pixels count as neither. The split
            // leaves a column of tolerance at the clip: with x at 24, columns 0 to 24 count as
            // left.
            if (c.red() > 128 && c.green() < 64)
                (x < int(std::ceil(h.x)) + 1 ? redLeft : redRight)++;
            else if (c.red() > 128 && c.green() > 128)
                ++white;
        }
    }
    EXPECT_GT(redLeft, 10);
    EXPECT_EQ(redRight, 0);
    EXPECT_GT(white, 10);
}

TEST(LyricLineLayout, DrawingRectangles) {
    auto p = lyrictest::parse(wordItems({"我", "爱"}), true);
    LyricLineLayout layout(p->lines[0].get(), lyricFont(), 300, true);
    const QRectF base(10, 100, 300, 48);
    const qreal w = layout.subLineWidth(0);
    // Left and right rectangles start below the leading and stop above the descent: the top is 100
    // + leading, the height 48 less both, so the bottom is 148 - descent. The centred one takes
    // its height from the ascent instead of the base.
    const qreal inset = layout.leading() + layout.descent();
    const QRectF left = layout.drawingRect(0, base, lyric::AlignLeft);
    EXPECT_EQ(left, QRectF(10, 100 + layout.leading(), w, 48 - inset));
    const QRectF right = layout.drawingRect(0, base, lyric::AlignRight);
    EXPECT_EQ(right.right(), base.right());
    EXPECT_EQ(right.bottom(), base.bottom() - layout.descent());
    const QRectF centre = layout.drawingRect(0, base, lyric::AlignCenter);
    EXPECT_NEAR(centre.center().x(), base.center().x(), 1e-9);
    EXPECT_NEAR(centre.height(), layout.ascent() - inset, 1e-9);
}

TEST(LyricLineLayout, ScheduleByOffsetScale) {
    auto p = lyrictest::parse("[00:10.00]<0,300>a<300,700>b", true);
    LyricLineLayout layout(p->lines[0].get(), lyricFont(), 300, true);
    // The scale is a fraction of the line's 1000 ms, added to its start at 10000 and cut to whole
    // milliseconds: 0.9999 gives 10999. Values outside 0 to 1 are held at the line's ends, and a
    // NaN, which fails every ordinary comparison, must give the start.
    const std::pair<double, int> cases[] = {{0, 10000}, {0.5, 10500}, {0.9999, 10999}, {-1, 10000}, {7, 11000},
                                            {std::nan(""), 10000}};
    for (auto [f, ms] : cases)
        EXPECT_EQ(layout.calcScheduleByOffsetScale(f), ms) << f;
}

TEST(LyricLineLayout, SplitLongLinesForSinging) {
    std::vector<std::string> words;
    for (int i = 0; i < 30; ++i)
        words.push_back(i % 5 == 4 ? "爱 " : "歌");
    // The second line is short enough to need no split; it shows that lines after a split one are
    // kept.
    const std::string file = wordItems(words) + "\n[00:30.00]<0,100>短";
    auto p = lyrictest::parse(file, true);
    // A copy, because the split replaces the entries of p->lines in place.
    const std::string text = p->lines[0]->text;
    const QFont font = lyricFont(20);
    // The result counts all lines after the split, the short one included, so more than 3 means at
    // least three pieces of the long line.
    const int count = LyricLineLayout::splitLongLines(*p, font, 120);
    ASSERT_GT(count, 3);
    EXPECT_EQ(count, int(p->lines.size()));
    std::string joined;
    // Stops before the last line, which is the short one and not a piece of the long line.
    for (int i = 0; i + 1 < count; ++i) {
        const CLyricLine &piece = *p->lines[std::size_t(i)];
        joined += piece.text;
        // Each later piece fits one text line unless it is too short to split further.
        if (i > 0) {
            LyricLineLayout layout(&piece, font, 120, true);
            EXPECT_TRUE(layout.subLineCount() == 1 || piece.words.size() < 2) << i;
        }
    }
    // Joined in order, the pieces must give back the whole text, spaces included, so nothing is
    // trimmed, lost or repeated at a break.
    EXPECT_EQ(joined, text);
    EXPECT_EQ(p->lines.back()->text, "短");
    lyrictest::expectConsistent(*p);
}
