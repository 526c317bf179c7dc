/*
 * Captures standard error around the log calls and compares the messages found there. appLog
 * writes its message as Base64 after XORing it with a key taken from the UTF-8 length, while the
 * masked traces appear as plain text when their bit is set. The mask is shared by the whole
 * process, so tests that change it put it back to 0.
 */
#include "AppLog.h"
#include "Crypto.h"
#include "ShellTestUtil.h"

#include <gtest/gtest.h>

using shelltest::captureStderr;
using shelltest::logMessages;

using shelltest::unscramble;

TEST(AppLog, ScramblesWithTheByteCountAndDecodesBack) {
    struct Case {
        QString message;
        int key;   // expected XOR key
    };
    // The key is the byte count modulo 256: 257 bytes give 1, and 256 give 0, which changes
    // nothing.
    const Case cases[] = {
        {QStringLiteral("这是九个汉字的日志"), 27},     // 9 characters, 27 UTF-8 bytes
        {QString(256, u'a'), 0},                        // 256 bytes: left unchanged
        {QString(257, u'a'), 1},
        {QStringLiteral("status=3 uid=42"), 15},
    };
    for (const Case &c : cases) {
        const QByteArray out = captureStderr([&] { appLog(c.message); });
        const auto lines = logMessages(out);
        ASSERT_EQ(lines.size(), 1) << out.toStdString();
        QByteArray raw;
        ASSERT_TRUE(fnd::base64Decode(lines[0], &raw)) << lines[0].toStdString();
        const QByteArray utf8 = c.message.toUtf8();
        ASSERT_EQ(raw.size(), utf8.size());
        for (qsizetype i = 0; i < raw.size(); ++i)
            ASSERT_EQ(char(raw[i] ^ c.key), utf8[i]) << "byte " << i;
        EXPECT_EQ(unscramble(lines[0]), c.message);
    }
}

TEST(AppLog, EmptyMessageWritesAnEmptyLine) {
    const QByteArray out = captureStderr([] { appLog(QString()); });
    // The prefix still appears, ending in "] " with nothing after it.
    ASSERT_TRUE(out.endsWith("] \n")) << out.toStdString();
    EXPECT_EQ(logMessages(out), QList<QByteArray>{QByteArray()});
}

TEST(AppLog, MaskGatesTheTraces) {
    struct Case {
        std::int32_t mask;
        QList<QByteArray> expected;
    };
    // Mask 6 is 2 + 4 and lets both traces through; bits 1, 8 and 16 open neither.
    const Case cases[] = {
        {0, {}},
        {2, {"two 7 x"}},
        {4, {"four 汉"}},
        {6, {"two 7 x", "four 汉"}},
        {1 | 8 | 16, {}},
    };
    for (const Case &c : cases) {
        setLogMask(c.mask);
        const QByteArray out = captureStderr([] {
            logIfMask2("two %d %s", 7, "x");
            logIfMask4("four %s", "汉");
        });
        EXPECT_EQ(logMessages(out), c.expected) << "mask " << c.mask;
    }
    setLogMask(0);
}

TEST(AppLog, LongTracesAreNotCut) {
    setLogMask(2);
    // The formatted text is 5001 characters long and must arrive whole.
    const std::string big(5000, 'z');
    const QByteArray out = captureStderr([&] { logIfMask2("%s!", big.c_str()); });
    setLogMask(0);
    EXPECT_EQ(logMessages(out), QList<QByteArray>{QByteArray::fromStdString(big + "!")});
}
