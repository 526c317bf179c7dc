#include "CLyricParser.h"
#include "LyricTestSupport.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using lyrictest::parse;

namespace {

struct TimeCase {
    const char *file;
    std::vector<std::pair<int, std::string>> lines;  // start, text
};

}  // namespace

TEST(LyricParser, TimeTagsOffsetsAndBodies) {
    const TimeCase cases[] = {
        {"[00:12.34]Hello", {{12340, "Hello"}}},
        {"[offset:500]\n[00:12.34]Hello", {{11840, "Hello"}}},
        {"[offset:20000]\n[00:12.34]Hello", {{0, "Hello"}}},
        {"[offset:-500]\n[00:12.34]Hello", {{12840, "Hello"}}},
        // The offset only moves the lines after it.
        {"[00:10.00]a\n[offset:1000]\n[00:10.00]b", {{10000, "a"}, {9000, "b"}}},
        {"[00:12]Hello", {}},
        {"Hello", {}},
        {"[00:12.34]", {}},
        {"[00:12.34]   ", {}},
        // Only the first tag counts; the second stays in the text.
        {"[00:01.00][00:05.00]Hi", {{1000, "[00:05.00]Hi"}}},
        // Fractions of fewer than three digits count tens of ms.
        {"[00:12.5]x", {{12050, "x"}}},
        {"[00:12.50]x", {{12500, "x"}}},
        {"[00:12.500]x", {{12500, "x"}}},
        {"[0001:02.003]x", {{62003, "x"}}},
        // The line is trimmed; the body keeps what follows the "]".
        {"  \t[00:01.00]  padded text \t\r", {{1000, "  padded text"}}},
        {"[00:01.00]a\r\n[00:02.00]b\r\n", {{1000, "a"}, {2000, "b"}}},
        // File order is kept, not time order.
        {"[00:05.00]late\n[00:01.00]early", {{5000, "late"}, {1000, "early"}}},
        {"[00:-1.00]x\n[ 00:01.00]x\n[00:01.00x\n[+0:01.00]x\n[12345:00.00]x\n[00:123.0]x", {}},
        // A byte-order mark does not hide the first line.
        {"\xEF\xBB\xBF[00:01.00]a", {{1000, "a"}}},
    };
    for (const TimeCase &c : cases) {
        SCOPED_TRACE(c.file);
        auto p = parse(c.file, false);
        ASSERT_EQ(p->lines.size(), c.lines.size());
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            EXPECT_EQ(p->lines[i]->start, c.lines[i].first);
            EXPECT_EQ(p->lines[i]->text, c.lines[i].second);
            EXPECT_EQ(p->lines[i]->duration, 0);
            EXPECT_TRUE(p->lines[i]->words.empty());
        }
        EXPECT_FALSE(p->isLrcx);
    }
}

TEST(LyricParser, InfoTags) {
    auto p = parse("[TI:Song title]\n[ar:Singer]\n[al:Album]\n[by:Maker]\n[ver:V1.2]\n"
                   "[ti2:ignored]\n[offset:abc]\n[ar:" + std::string(40, 'x') + "]",
                   false);
    EXPECT_EQ(p->info.title, "Song title");
    EXPECT_EQ(p->info.album, "Album");
    EXPECT_EQ(p->info.author, "Maker");
    EXPECT_EQ(p->info.artist, std::string(31, 'x'));  // at most 31 bytes are kept
    EXPECT_EQ(p->info.ver, (1 << 8) | 2);
    EXPECT_EQ(p->info.offset, 0);
    EXPECT_TRUE(p->lines.empty());

    auto q = parse("[ver:1.2]\n[offset: -250]\n[zodu:17]", false);
    EXPECT_EQ(q->info.ver, 0);  // the "v" is required
    EXPECT_EQ(q->info.offset, -250);
    EXPECT_EQ(q->info.key, 15);  // octal
}

TEST(LyricParser, WordTimedLines) {
    auto p = parse("[00:10.00]<0,300>A<300,200>B", true);
    ASSERT_TRUE(p->isLrcx);
    ASSERT_EQ(p->lines.size(), 1u);
    const CLyricLine &l = *p->lines[0];
    EXPECT_EQ(l.start, 10000);
    EXPECT_EQ(l.text, "AB");
    EXPECT_EQ(l.duration, 500);
    ASSERT_EQ(l.words.size(), 2u);
    EXPECT_EQ(l.words[0].pos, 0);
    EXPECT_EQ(l.words[0].len, 1);
    EXPECT_EQ(l.words[0].start, 0);
    EXPECT_EQ(l.words[0].duration, 300);
    EXPECT_EQ(l.words[1].pos, 1);
    EXPECT_EQ(l.words[1].start, 300);
    EXPECT_EQ(l.words[1].duration, 200);

    struct Case {
        const char *body;
        const char *text;
        int words;
    };
    const Case cases[] = {
        {"<0,300><300,200>B", "B", 1},          // an item without text is skipped
        {"junk<0,300>A <x,1>C<5,5>D", "A D", 2},  // junk and a bad number are skipped
        {"<-5,100>A<0,100>B", "B", 1},          // a negative start drops the word
        {"  <0,100>A \t<100,100>B", "A \tB", 2},  // blanks before an item are skipped once
        {"<a>b", "", 0},                         // the line exists without words
        {"< 1, 2>x", "x", 1},
        {"<1 ,2>x", "", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body);
        auto q = parse(std::string("[00:01.00]") + c.body, true);
        ASSERT_EQ(q->lines.size(), 1u);
        EXPECT_EQ(q->lines[0]->text, c.text);
        EXPECT_EQ(int(q->lines[0]->words.size()), c.words);
        lyrictest::expectConsistent(*q);
    }

    // A word's text is at most 511 bytes; the rest up to the next item is dropped.
    auto r = parse("[00:01.00]<0,100>" + std::string(600, 'w') + "<100,100>B", true);
    ASSERT_EQ(r->lines[0]->words.size(), 2u);
    EXPECT_EQ(r->lines[0]->words[0].len, 511);
    EXPECT_EQ(r->lines[0]->text.size(), 512u);
}

TEST(LyricParser, WordTimingKey) {
    struct Case {
        const char *key;
        const char *item;
        int start, duration;
    };
    const Case cases[] = {
        // 025 octal = 21: tens 2, units 1: start = (x + y) / 4, duration = (x - y) / 2.
        {"25", "<2300,1700>A", 1000, 300},
        {"25", "<5,0>A", 1, 2},             // divisions truncate
        {"-25", "<-2300,-1700>A", 1000, 300},  // -21: both parts negative
        {"12", "<2300,1700>A", 2300, 1700},  // 10: a multiple of ten leaves the numbers
        {"7", "<2300,1700>A", 2300, 1700},   // between -9 and 9 as well
        {"-11", "<2300,1700>A", 2300, 1700},
        {"9", "<2300,1700>A", 2300, 1700},   // not octal: no key read
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.item);
        auto p = parse(std::string("[zodu:") + c.key + "]\n[00:01.00]" + c.item, true);
        ASSERT_EQ(p->lines.size(), 1u);
        ASSERT_EQ(p->lines[0]->words.size(), 1u);
        EXPECT_EQ(p->lines[0]->words[0].start, c.start);
        EXPECT_EQ(p->lines[0]->words[0].duration, c.duration);
    }
    // The key only applies to the lines after it.
    auto q = parse("[00:01.00]<2300,1700>A\n[zodu:25]\n[00:02.00]<2300,1700>A", true);
    EXPECT_EQ(q->lines[0]->words[0].start, 2300);
    EXPECT_EQ(q->lines[1]->words[0].start, 1000);
}

TEST(LyricParser, SingModeParagraphs) {
    auto p = parse("[00:10.00]a\n[00:12.00]b\n[00:30.00]c", false, true);
    ASSERT_EQ(p->paragraphs.size(), 2u);
    EXPECT_EQ(p->paragraphs[0].start, 4000);
    EXPECT_EQ(p->paragraphs[0].end, 12000);
    EXPECT_EQ(p->paragraphs[1].start, 24000);
    EXPECT_EQ(p->paragraphs[1].end, 30000);

    // Once the lengths are known, a paragraph covers its last line, up to the next paragraph's
    // count-down.
    p->fixLyricDurations(60000);
    EXPECT_EQ(p->lines[1]->duration, 18000);
    EXPECT_EQ(p->paragraphs[0].start, 4000);
    EXPECT_EQ(p->paragraphs[0].end, 24000);
    EXPECT_EQ(p->paragraphs[1].end, 60000);

    // Word-timed lines measure the pause from the previous line's end.
    auto q = parse("[00:10.00]<0,1000>a\n[00:11.50]<0,1000>b\n[00:18.00]<0,500>c\n[00:24.50]<0,500>d", true, true);
    ASSERT_EQ(q->paragraphs.size(), 2u);
    EXPECT_EQ(q->paragraphs[0].start, 4000);
    EXPECT_EQ(q->paragraphs[0].end, 18500);  // 18000 - 12500 < 6000: same paragraph
    EXPECT_EQ(q->paragraphs[1].start, 18500);
    EXPECT_EQ(q->paragraphs[1].end, 25000);
    q->fixLyricDurations(60000);
    EXPECT_EQ(q->paragraphs[0].end, 18500);
    EXPECT_EQ(q->paragraphs[1].end, 25000);

    auto off = parse("[00:10.00]a\n[00:30.00]c", false, false);
    EXPECT_TRUE(off->paragraphs.empty());
}

TEST(LyricParser, SingModeSplitsNonLatinLinesAtSpaces) {
    const std::string cjk = "[00:10.00]<0,300>字 <300,300>词 <600,300>歌";
    auto p = parse(cjk, true, true);
    ASSERT_EQ(p->lines.size(), 3u);
    const int starts[] = {10000, 10300, 10600};
    const char *texts[] = {"字 ", "词 ", "歌"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(p->lines[i]->start, starts[i]);
        EXPECT_EQ(p->lines[i]->text, texts[i]);
        ASSERT_EQ(p->lines[i]->words.size(), 1u);
        EXPECT_EQ(p->lines[i]->words[0].start, 0);
        EXPECT_EQ(p->lines[i]->duration, 300);
    }
    EXPECT_EQ(p->paragraphs.size(), 1u);
    lyrictest::expectConsistent(*p);

    EXPECT_EQ(parse(cjk, true, false)->lines.size(), 1u);                       // not in sing mode
    EXPECT_EQ(parse("[00:10.00]<0,300>a <300,300>b", true, true)->lines.size(), 1u);  // Latin
    // A word starting with a space opens a sub-line as well.
    auto q = parse("[00:10.00]<0,300>字<300,300> 词<600,300>歌 ", true, true);
    ASSERT_EQ(q->lines.size(), 2u);
    EXPECT_EQ(q->lines[1]->text, " 词歌");
}

TEST(LyricParser, SplitLyricLine) {
    auto p = parse("[00:10.00]<0,100>a<100,100>b<200,100>c<300,100>d", true);
    EXPECT_EQ(p->splitLyricLine(1, {0, 2}), 0);
    EXPECT_EQ(p->splitLyricLine(-1, {0, 2}), 0);
    EXPECT_EQ(p->splitLyricLine(0, {}), 0);
    EXPECT_EQ(p->splitLyricLine(0, {0}), 1);
    EXPECT_EQ(p->lines.size(), 1u);
    EXPECT_EQ(p->splitLyricLine(0, {0, 9, -1}), 1);  // nothing valid beyond the first point
    EXPECT_EQ(p->lines.size(), 1u);

    // Points that do not start at 0 keep the words before them in the first piece.
    ASSERT_EQ(p->splitLyricLine(0, {1, 3, 3}), 1);
    ASSERT_EQ(p->lines.size(), 3u);
    EXPECT_EQ(p->lines[0]->text, "a");
    EXPECT_EQ(p->lines[1]->text, "bc");
    EXPECT_EQ(p->lines[1]->start, 10100);
    EXPECT_EQ(p->lines[1]->words[1].start, 100);
    EXPECT_EQ(p->lines[1]->duration, 200);
    EXPECT_EQ(p->lines[2]->text, "d");
    EXPECT_EQ(p->lines[2]->start, 10300);
    lyrictest::expectConsistent(*p);
}

TEST(LyricParser, FixLyricDurations) {
    auto p = parse("[00:10.00]a\n[00:20.00]b\n[00:15.00]c\n[00:58.00]d", false);
    auto last61 = parse("[01:01.00]e", false);
    auto word = parse("[00:10.00]<0,0>w\n[00:12.00]<0,0>x<0,0>y\n[00:13.00]<0,700>z", true);
    EXPECT_EQ(p->fixLyricDurations(60000), 1);
    EXPECT_EQ(p->lines[0]->duration, 10000);
    EXPECT_EQ(p->lines[1]->duration, 500);   // the next line starts earlier
    EXPECT_EQ(p->lines[2]->duration, 43000);
    EXPECT_EQ(p->lines[3]->duration, 2000);  // the last line runs to the end of the song
    last61->fixLyricDurations(60000);
    EXPECT_EQ(last61->lines[0]->duration, 500);

    word->fixLyricDurations(60000);
    EXPECT_EQ(word->lines[0]->duration, 2000);
    EXPECT_EQ(word->lines[0]->words[0].duration, 2000);  // a single untimed word gets it too
    EXPECT_EQ(word->lines[1]->duration, 1000);
    EXPECT_EQ(word->lines[1]->words[1].duration, 0);
    EXPECT_EQ(word->lines[2]->duration, 700);  // already timed
    EXPECT_EQ(word->fixLyricDurations(60000), 1);
    EXPECT_EQ(word->lines[0]->duration, 2000);
}

TEST(LyricParser, LoadLyricFile) {
    const QString dir = sv::test::tempDir();
    auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile f(dir + "/" + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return (dir + "/" + name).toStdString();
    };
    const QByteArray lrcx = "[00:01.00]<0,100>A<100,100>B\n";
    struct Case {
        std::string path;
        int result;
        bool lrcx;
    };
    const Case cases[] = {
        {write("a.lrcx", lrcx), 1, true},
        {write("b.LRCX", lrcx), 1, true},
        {write("c.lrc", lrcx), 1, false},
        {write("d.txt", lrcx), 0, false},
        {write("e.", lrcx), 0, false},
        {write(".lrc", lrcx), 0, false},  // a name that is only an extension
        {write("empty.lrc", ""), 0, false},
        {(dir + "/missing.lrc").toStdString(), 0, false},
        {dir.toStdString(), 0, false},
        {"a.lrc", 0, false},  // no folder in the path
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        CLyricParser p;
        EXPECT_EQ(p.loadLyricFile(c.path.c_str()), c.result);
        EXPECT_EQ(p.isLrcx, c.lrcx);
        if (c.result) {
            ASSERT_EQ(p.lines.size(), 1u);
            EXPECT_EQ(p.lines[0]->text, c.lrcx ? "AB" : "<0,100>A<100,100>B");
        }
    }
    // A line-timed file under the word-timed name keeps its texts.
    {
        CLyricParser plain;
        EXPECT_EQ(plain.loadLyricFile(write("plain.lrcx", "[00:01.00]AB\n[00:02.00]CD\n").c_str()), 1);
        EXPECT_FALSE(plain.isLrcx);
        ASSERT_EQ(plain.lines.size(), 2u);
        EXPECT_EQ(plain.lines[1]->text, "CD");
    }
    QDir().mkpath(dir + "/folder.lrc");
    CLyricParser p;
    EXPECT_EQ(p.loadLyricFile((dir + "/folder.lrc").toStdString().c_str()), 0);
    EXPECT_EQ(p.loadLyricFile(nullptr), 0);
}
