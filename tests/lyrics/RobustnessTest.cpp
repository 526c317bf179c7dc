// Bad input never crashes or hangs the parser: it parses what it can.
#include "CLyricParser.h"
#include "LyricLineLayout.h"
#include "LyricTestSupport.h"
#include "LyricTiming.h"
#include "TestSupport.h"

#include <QFile>
#include <QFont>

#include <gtest/gtest.h>

#include <limits>

#include <cstdio>
#include <random>

namespace {

// Starting texts for mutate. RandomAndMutatedInputs picks one by round % 3 on even rounds: rounds
// 0, 2 and 4 give seeds 0, 2 and 1, so all three are used.
const char *const kSeeds[] = {
    "[ti:Title]\n[ar:Singer]\n[offset:300]\n[00:01.00]first line\n[00:05.50]second\n[00:09.999]third\n",
    "[zodu:25]\n[00:10.00]<2300,1700>A<4600,3400>B\n[00:12.00]<0,300>字 <300,300>词 <600,300>歌\n",
    "[ver:v1.2]\n[00:01.00][00:02.00]<0,100>x<100,100>y\r\n[00:03.00]<0,100>z\n\n[01:00.00]<0,0>end",
};

// Random bytes drawn mostly from the characters the grammar cares about.
std::string randomLyric(std::mt19937 &rng, std::size_t size) {
    // The newline stands three times so that the text breaks into many short lines. The high bytes
    // at the end are drawn singly, which mostly gives broken UTF-8.
    static const std::string alphabet = "[]<>:.,-+0123456789 \t\r\n\n\nabcxyzofsetvrzdu\xE5\xAD\x97\x80\xFF";
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::uniform_int_distribution<int> byte(0, 255);
    std::string s(size, '\0');
    // About seven characters in eight come from the alphabet; the rest can be any byte value, zero
    // included.
    for (char &c : s)
        c = (rng() % 8) ? alphabet[pick(rng)] : char(byte(rng));
    return s;
}

// Applies one to eight edits to its own copy. The loop stops once an erase has emptied the string,
// since the modulo by s.size() would then divide by zero.
std::string mutate(std::mt19937 &rng, std::string s) {
    const int edits = 1 + int(rng() % 8);
    for (int e = 0; e < edits && !s.empty(); ++e) {
        const std::size_t at = rng() % s.size();
        switch (rng() % 4) {
        case 0: s[at] = char(rng()); break;
        // The count may run past the end, because std::string::erase clamps it; only the start has
        // to lie inside the string.
        case 1: s.erase(at, 1 + rng() % 4); break;
        case 2: s.insert(at, s.substr(rng() % s.size(), 1 + rng() % 12)); break;
        // The number can be anywhere in the signed 32-bit range, so minus signs and long digit
        // runs land inside tags.
        default: s.insert(at, std::to_string(int(rng())));
        }
    }
    return s;
}

// Takes one input through parsing, duration fixing, layout and splitting, and checks the parser
// again after each step that is given all of it. A failed ASSERT leaves only the function it
// stands in, so a caller that wants to stop must ask HasFatalFailure.
void exercise(const std::string &input, bool lrcx, bool sing, std::int32_t total, bool layOut) {
    auto p = lyrictest::parse(input, lrcx, sing);
    lyrictest::expectConsistent(*p);
    p->fixLyricDurations(total);
    lyrictest::expectConsistent(*p);
    if (layOut) {
        QFont font(QStringLiteral("WenQuanYi Micro Hei"));
        font.setPixelSize(16);
        for (const auto &line : p->lines) {
            LyricLineLayout layout(line.get(), font, 80, lrcx);
            int used = 0;
            for (int i = 0; i < layout.subLineCount(); ++i)
                used += layout.subLineLength(i);
            // Text that is too long or not UTF-8 has no sub-lines and is exempt. Otherwise the
            // sub-line lengths must add up to the UTF-16 length of the text, so that no character
            // is lost or counted twice.
            if (layout.subLineCount() > 0) {
                ASSERT_EQ(used, QString::fromUtf8(line->text.data(), qsizetype(line->text.size())).size());
            }
            // A malformed line may start at the largest time: no overflow past it.
            layout.highlightAt(line->start > std::numeric_limits<int>::max() - 150 ? line->start : line->start + 150);
        }
        LyricLineLayout::splitLongLines(*p, font, 80);
        lyrictest::expectConsistent(*p);
    }
}

}  // namespace

TEST(LyricRobustness, MalformedFiles) {
    struct Case {
        const char *name;
        std::string bytes;
        int lines;  // as ".lrc" outside sing mode; -1: any
    };
    std::string binary;
    std::mt19937 rng(7);
    for (int i = 0; i < 65536; ++i)
        binary.push_back(char(rng()));
    // An array rather than a pointer, so that sizeof counts past the embedded zeros; the table
    // entry subtracts one for the literal's own terminator.
    static const char nul[] = "[00:01.00]a\0b\n[00:02.00]\0\n";
    const Case cases[] = {
        {"gbk", "[ti:\xB8\xE8]\n[00:01.00]\xC4\xE3\xBA\xC3\n[00:02.00]<0,100>\xC4\xE3<100,100>\xBA\xC3", 2},
        {"huge times", "[9999:99.999]x\n[00:01.00]<2147483647,2147483647>A<99999999999999,-99999999999>B", 2},
        {"huge offset", "[offset:2147483647]\n[00:01.00]a\n[offset:-99999999999]\n[00:01.00]b", 2},
        {"unbalanced", "[[[[\n]]]]\n[00:01.00]<0,1>a<<<>>>[[[\n<<<<0,1>\n[00:02.00]<<0,1>>x<\n[:]\n[a:\n[:b]", 2},
        {"nul bytes", std::string(nul, sizeof(nul) - 1), 1},
        {"no newline", std::string(100000, '<'), 0},
        {"binary", binary, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.lines >= 0) {
            EXPECT_EQ(int(lyrictest::parse(c.bytes, false)->lines.size()), c.lines);
        }
        for (bool lrcx : {false, true})
            for (bool sing : {false, true})
                exercise(c.bytes, lrcx, sing, 60000, true);
    }
    // Over-long lines are not laid out (the layout cost grows with the square of the length);
    // lines just below the limit are.
    for (int length : {LyricLineLayout::kMaxLayoutLength, LyricLineLayout::kMaxLayoutLength + 1}) {
        // One-letter words make the text exactly `length` characters long, which puts the two
        // rounds right at the limit and one above it.
        std::string items = "[00:01.00]";
        for (int i = 0; i < length; ++i)
            items += "<0,1>a";
        auto p = lyrictest::parse(items, true);
        QFont font(QStringLiteral("WenQuanYi Micro Hei"));
        LyricLineLayout layout(p->lines[0].get(), font, 100, true);
        EXPECT_EQ(layout.subLineCount() > 0, length <= LyricLineLayout::kMaxLayoutLength) << length;
    }
    // The index depends on the order of the table: entry 2 is "huge offset". The offset is
    // subtracted from the times that follow it, so 1000 - 2147483647 stops at 0 and the huge
    // negative offset stops at the 32-bit maximum.
    auto offsets = lyrictest::parse(cases[2].bytes, false);
    EXPECT_EQ(offsets->lines[0]->start, 0);
    EXPECT_EQ(offsets->lines[1]->start, 2147483647);
    // Start and duration can both be the 32-bit maximum, so code that adds them needs a wider
    // type.
    auto huge = lyrictest::parse("[offset:-99999999999]\n[9999:99.999]<2147483647,2147483647>A", true);
    ASSERT_EQ(huge->lines.size(), 1u);
    EXPECT_EQ(huge->lines[0]->start, 2147483647);
    EXPECT_EQ(huge->lines[0]->duration, 2147483647);

    CLyricParser empty;
    // Empty, null and negative-length buffers all return 0 and leave the parser without lines.
    EXPECT_EQ(empty.parseLyricBuffer("", 0, true), 0);
    EXPECT_EQ(empty.parseLyricBuffer(nullptr, 10, true), 0);
    EXPECT_EQ(empty.parseLyricBuffer("[00:01.00]x", -1, true), 0);
    EXPECT_TRUE(empty.lines.empty());
}

TEST(LyricRobustness, TenMegabyteFile) {
    std::string big;
    big.reserve(10 * 1024 * 1024 + 64);
    int i = 0;
    while (big.size() < 10 * 1024 * 1024) {
        char tag[32];
        // i is the start in seconds. Minutes outgrow two digits in a file of this size; %02d is
        // only a minimum width.
        std::snprintf(tag, sizeof tag, "[%02d:%02d.%03d]", i / 60, i % 60, 0);
        big += tag;
        big += "<0,100>歌 <100,100>词<x>\n";
        // The junk is a run of opening brackets and a time tag that is never closed. Neither may
        // add a lyric line, or the count of 2 * i below fails.
        if (i % 97 == 0)
            big += std::string(300, '<') + "\n[00:00.00" + std::string(200, '>') + "\n";
        ++i;
    }
    const QString path = sv::test::tempDir() + "/big.lrcx";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(big.data(), qint64(big.size()));
    // Closing flushes the data to disk before the parser opens the same path.
    f.close();
    CLyricParser p;
    p.singMode = true;
    ASSERT_EQ(p.loadLyricFile(path.toStdString().c_str()), 1);
    EXPECT_EQ(p.lines.size(), std::size_t(2 * i));  // every line splits at its space
    // The last source line starts at (i - 1) * 1000 ms, so this total lies two seconds after that
    // start.
    p.fixLyricDurations(i * 1000 + 1000);
    // Line i starts at i seconds and splits in two.
    EXPECT_EQ(lyric::lineIndexAt(p, 5000), 10);
    EXPECT_EQ(p.lines[11]->start, 5100);
    EXPECT_EQ(lyric::visibleLineRange(p, 5000).first, 0);
}

// A few thousand random and mutated inputs from a fixed seed; the libFuzzer target in
// tests/fuzz/lyrics explores further where clang is available.
TEST(LyricRobustness, RandomAndMutatedInputs) {
    std::mt19937 rng(20261214);
    for (int round = 0; round < 3000; ++round) {
        std::string input = (round % 2) ? randomLyric(rng, 1 + rng() % 400)
                                        : mutate(rng, kSeeds[std::size_t(round) % std::size(kSeeds)]);
        const bool lrcx = rng() % 2;
        const bool sing = rng() % 2;
        // Ranges from -1000 to 198999, so totals that are negative or earlier than the lyric's own
        // times occur too.
        const std::int32_t total = std::int32_t(rng() % 200000) - 1000;
        // Layout runs in one round out of ten. Those rounds are even, so the texts laid out here
        // are mutated seeds.
        exercise(input, lrcx, sing, total, round % 10 == 0);
        // Stops at the first fatal failure and prints the input, escaped, so that it can be
        // replayed alone.
        if (::testing::Test::HasFatalFailure()) {
            ADD_FAILURE() << "round " << round << " input: " << ::testing::PrintToString(input);
            return;
        }
    }
}
