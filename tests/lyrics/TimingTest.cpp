/*
 * Checks the lyric timing functions against hand-built lines and short parsed lyrics: which line,
 * word and line range belong to a playing position, and how times, colours and rectangles come
 * out. Single-line checks get their line from makeLine; checks on indexes and paragraphs run lyric
 * text through the parser first. Positions, starts and durations are in milliseconds, and most
 * cases sit on or just beside a boundary, where an off-by-one would show.
 */
#include "CLyricParser.h"
#include "LyricTestSupport.h"
#include "LyricTiming.h"

#include <gtest/gtest.h>

using namespace lyric;

namespace {

// Builds a line directly, without lyric text; each pair in `words` is a word's start and duration.
CLyricLine makeLine(int start, int duration, std::vector<std::pair<int, int>> words = {}) {
    CLyricLine l;
    l.start = start;
    for (auto [s, d] : words)
        CLyricParser::addLyricWord(&l, "w", 1, s, d);
    // Set after the words are added, so the line ends up with the caller's duration whatever
    // addLyricWord leaves there.
    l.duration = duration;
    return l;
}

}  // namespace

TEST(LyricTiming, LineAndWordQueries) {
    const CLyricLine line = makeLine(1000, 2000);
    // A line covers its start but not its end: 1000 + 2000 makes 2999 the last current position.
    // The second value is -1 before the line, 0 during it and 1 from its end on.
    const std::pair<int, std::pair<bool, int>> at[] = {
        {999, {false, -1}}, {1000, {true, 0}}, {2999, {true, 0}}, {3000, {false, 1}}};
    for (auto [pos, expected] : at) {
        EXPECT_EQ(isLineCurrentAt(line, pos), expected.first) << pos;
        EXPECT_EQ(compareLineTime(line, pos), expected.second) << pos;
    }
    // Without a stored duration a line is current, and "over", from its start on.
    const CLyricLine open = makeLine(1000, 0);
    EXPECT_FALSE(isLineCurrentAt(open, 999));
    EXPECT_TRUE(isLineCurrentAt(open, 1000000));
    EXPECT_EQ(compareLineTime(open, 999), -1);
    EXPECT_EQ(compareLineTime(open, 1000), 1);

    const CLyricLine words = makeLine(0, 700, {{0, 300}, {500, 200}});
    // The index moves on as soon as a word ends, so 300, in the pause before the word at 500,
    // already gives 1. Outside the words it stays at the first or last one.
    const std::pair<int, int> wordAtPos[] = {{0, 0}, {299, 0}, {300, 1}, {699, 1}, {700, 1}, {5000, 1}, {-10, 0}};
    for (auto [pos, index] : wordAtPos)
        EXPECT_EQ(wordIndexAt(words, pos), index) << pos;
    // A line without words also gives 0, so an index of 0 does not prove that there is a word.
    EXPECT_EQ(wordIndexAt(makeLine(0, 100), 50), 0);
    EXPECT_NE(wordAt(&words, 1), nullptr);
    EXPECT_EQ(wordAt(&words, 2), nullptr);
    EXPECT_EQ(wordAt(&words, -1), nullptr);
    EXPECT_EQ(wordAt(nullptr, 0), nullptr);
}

TEST(LyricTiming, LineIndexAndVisibleRange) {
    // The 18 seconds between the end of b at 12000 and the start of c at 30000 split the lyric
    // into two paragraphs. Each one begins 6000 before its first line.
    auto p = lyrictest::parse("[00:10.00]<0,1000>a\n[00:11.00]<0,1000>b\n[00:30.00]<0,1000>c\n[00:31.00]<0,1000>d",
                              true, true);
    ASSERT_EQ(p->paragraphs.size(), 2u);  // [4000, 12000] and [24000, 32000]
    EXPECT_EQ(lineAt(p.get(), 3), p->lines[3].get());
    EXPECT_EQ(lineAt(p.get(), 4), nullptr);
    EXPECT_EQ(lineAt(nullptr, 0), nullptr);

    // Once a line is over the index names the next one, even in a gap: 12000 gives 2 although c
    // starts at 30000. After the last line it equals the line count, for which lineAt returns
    // null.
    const std::pair<int, int> index[] = {{0, 0}, {10000, 0}, {10999, 0}, {11000, 1}, {12000, 2}, {31999, 3}, {32000, 4}};
    for (auto [pos, i] : index)
        EXPECT_EQ(lineIndexAt(*p, pos), i) << pos;
    CLyricParser empty;
    EXPECT_EQ(lineIndexAt(empty, 0), 0);

    struct Case {
        int pos, first, last;
        bool countdown;
    };
    const Case cases[] = {
        {3999, -1, 3, false},  // before any paragraph
        {4000, 0, 2, true},    // at a paragraph's start: the count-down runs until its first line
        {9999, 0, 2, true},
        {10000, 0, 2, false},  // at its first line
        {11500, 0, 2, false},
        {12000, -1, 3, false},  // between paragraphs
        {24000, 2, 4, true},
        {31000, 2, 4, false},
    };
    for (const Case &c : cases) {
        const LyricVisibleRange r = visibleLineRange(*p, c.pos);
        EXPECT_EQ(r.first, c.first) << c.pos;
        EXPECT_EQ(r.last, c.last) << c.pos;
        EXPECT_EQ(r.hasCountdown, c.countdown) << c.pos;
        if (c.countdown) {
            EXPECT_EQ(r.countdownEnd - r.countdownStart, 6000);
            // Indexing with `first` is valid here because the count-down cases all expect a
            // paragraph, never -1.
            EXPECT_EQ(r.countdownEnd, p->lines[std::size_t(r.first)]->start);
        }
    }
    auto plain = lyrictest::parse("[00:10.00]a\n[00:30.00]b", false);
    const LyricVisibleRange r = visibleLineRange(*plain, 20000);
    EXPECT_EQ(r.first, 0);
    EXPECT_EQ(r.last, 1);
    EXPECT_FALSE(r.hasCountdown);
}

TEST(LyricTiming, LrcParagraphCoversItsLastLineOnceTimed) {
    // Sing mode with line-timed lyrics: the last line of a paragraph is shown while it is due.
    auto p = lyrictest::parse("[00:10.00]a\n[00:12.00]b\n[00:30.00]c", false, true);
    EXPECT_EQ(visibleLineRange(*p, 15000).first, -1);  // as parsed, lengths still unknown
    p->fixLyricDurations(60000);
    // The same position gave -1 before the durations were filled in; now b, due since 12000, keeps
    // its paragraph on screen.
    LyricVisibleRange during = visibleLineRange(*p, 15000);
    EXPECT_EQ(during.first, 0);
    EXPECT_EQ(lineIndexAt(*p, 15000), 1);
    // The next paragraph's count-down still shows in full.
    LyricVisibleRange countdown = visibleLineRange(*p, 24000);
    // 24000 is 6000 before c starts, so b's longer duration has not eaten into that lead.
    EXPECT_EQ(countdown.first, 2);
    EXPECT_TRUE(countdown.hasCountdown);
}

TEST(LyricTiming, TimeTexts) {
    // Without rounding up, part seconds are dropped: 61500 gives 61 seconds. With it the size
    // grows away from zero, so -1 gives "-00:01". Minutes do not roll over into hours: 6000000 is
    // 100 minutes.
    const std::tuple<long long, bool, const char *> cases[] = {
        {61500, false, "01:01"}, {61500, true, "01:02"}, {-5000, false, "-00:05"}, {0, true, "00:00"},
        {0, false, "00:00"},     {999, false, "00:00"},  {1, true, "00:01"},       {6000000, false, "100:00"},
        {-1, true, "-00:01"},
    };
    for (auto [ms, up, text] : cases)
        EXPECT_EQ(lyricTimeText(ms, up).toStdString(), text) << ms << " " << up;
}

TEST(LyricTiming, Colours) {
    const QColor white = colorFromRGB(0xFFFFFF, 80);
    EXPECT_EQ(white.red(), 255);
    EXPECT_EQ(white.green(), 255);
    EXPECT_EQ(white.blue(), 255);
    EXPECT_NEAR(white.alphaF(), 0.8, 1e-6);
    const QColor c = colorFromRGB(0x123456, 100 + 256);  // only the low 8 bits of the percent count
    EXPECT_EQ(c.red(), 0x12);
    EXPECT_EQ(c.green(), 0x34);
    EXPECT_EQ(c.blue(), 0x56);
    EXPECT_NEAR(c.alphaF(), 1.0, 1e-6);

    const QColor grey(Qt::gray);
    const QColor mid = blendColor(QColor(Qt::black), QColor(Qt::white), 1, 2);
    EXPECT_NEAR(mid.redF(), 0.5, 0.01);
    // A denominator of 0 gives the second colour in full.
    EXPECT_EQ(blendColor(QColor(Qt::black), QColor(Qt::white), 1, 0), QColor(Qt::white));
    // A colour kept in another model blends through its RGB form.
    EXPECT_NEAR(blendColor(QColor::fromHsv(0, 255, 255), QColor(Qt::black), 1, 2).redF(), 0.5, 0.01);

    // A line fades into the highlight during its first 700 ms and back out after its end.
    const CLyricLine line = makeLine(1000, 2000);
    const QColor hi(Qt::white);
    EXPECT_EQ(textColorOfSchedule(line, 999, grey, hi, true), grey);
    // 350 of the 700 ms have passed, so black to white stands at one half. The tolerance leaves
    // room for rounding of colour channels.
    EXPECT_NEAR(textColorOfSchedule(line, 1350, QColor(Qt::black), hi, true).redF(), 0.5, 0.01);
    EXPECT_EQ(textColorOfSchedule(line, 1350, grey, hi, false), hi);
    EXPECT_EQ(textColorOfSchedule(line, 1700, grey, hi, true), hi);
    // The line ends at 3000, so 3350 is halfway through the fade back, which is complete at 3700.
    EXPECT_NEAR(textColorOfSchedule(line, 3350, QColor(Qt::black), hi, true).redF(), 0.5, 0.01);
    EXPECT_EQ(textColorOfSchedule(line, 3700, grey, hi, true), grey);
}

TEST(LyricTiming, Rectangles) {
    const QRectF base(10, 20, 100, 40);
    // The spare space is halved on both axes: 10 + (100 - 50) / 2 and 20 + (40 - 10) / 2 both give
    // 35.
    EXPECT_EQ(rectCentered(base, 50, 10), QRectF(35, 35, 50, 10));
    EXPECT_EQ(rectLeft(base, 30), QRectF(10, 20, 30, 40));
    EXPECT_EQ(rectRight(base, 30), QRectF(80, 20, 30, 40));
    EXPECT_EQ(rectTopStrip(base, 30, 5), QRectF(10, 20, 30, 5));
    // Four different insets reveal swapped sides: left 1 and top 2 move the corner, the width
    // loses 1 + 3 and the height 2 + 4.
    EXPECT_EQ(rectInset(base, 1, 2, 3, 4), QRectF(11, 22, 96, 34));
    EXPECT_EQ(rectShift(base, -8), QRectF(10, 12, 100, 40));
    EXPECT_EQ(rectInsetBoth(base, 5, 6), QRectF(15, 26, 90, 28));
}
