/*
 * Pins down text helpers by exact results: stripping, emoji codes, XOR with Base64, query parsing
 * and number grouping. Where a logged message is checked, the call runs inside captureStderr and
 * logMessages cuts the line down to its message. The emoji table and the share key outlive a
 * single call, so the tests that touch them depend on the order of their steps.
 */
#include "Crypto.h"
#include "ShellTestUtil.h"
#include "StringCustom.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <limits>

using shelltest::captureStderr;
using shelltest::logMessages;

TEST(StringCustom, StripEditSpaceRemovesTheComposingSeparatorAndLogs) {
    QString result;
    const QByteArray out = captureStderr([&] { result = custom::stripEditSpace(QStringLiteral("ni\u2006hao \u2006世界")); });
    EXPECT_EQ(result, QStringLiteral("nihao 世界"));
    // The log carries the stripped result, not the input, and is compared without unscramble
    // because this message is written in plain text.
    EXPECT_EQ(logMessages(out), QList<QByteArray>{QStringLiteral("stripSpace nihao 世界").toUtf8()});
}

TEST(StringCustom, StripSpaceRemovesAllWhiteSpace) {
    EXPECT_EQ(custom::stripSpace(QStringLiteral(" a\tb\r\nc\u3000d \u00a0e\n")), QStringLiteral("abcde"));
    EXPECT_EQ(custom::stripSpace(QStringLiteral(" \n\t ")), QString());
}

TEST(StringCustom, EmojiTableLines) {
    const QByteArray text = "R1 A\n"            // replacement first, code second
                            "too many fields\n"
                            "single\n"
                            "\n"
                            "R2  B\n"          // two blanks: three fields, skipped
                            "R3 C\r\n"         // a Windows line end does not stick to the code
                            "R4 A\n";          // a later line wins
    // Entries are keyed by the second field: R1 is stored under A first and then replaced by R4,
    // and lines without exactly two fields leave no entry.
    const custom::EmojiTable table = custom::parseEmojiTable(text);
    EXPECT_EQ(table, (custom::EmojiTable{{"A", "R4"}, {"C", "R3"}}));
}

TEST(StringCustom, BundleEmojiTableIsBuiltOnceAndUsed) {
    // Has to run before anything else in the process calls createEmoji, since the first check
    // needs the table to be still unbuilt.
    const QString code = QString(QChar(0xE415));
    // Before the table is built nothing is replaced.
    EXPECT_EQ(custom::replaceEmojiBin(code), code);

    const custom::EmojiTable &table = custom::createEmoji("emoji.bin");
    ASSERT_GE(table.size(), 20);
    for (auto it = table.begin(); it != table.end(); ++it) {
        EXPECT_EQ(it.key().size(), 1) << it.key().toStdString();
        EXPECT_FALSE(it.value().isEmpty());
    }
    // Same address for another name: the first call fixes the table, and a later name does not
    // change it.
    EXPECT_EQ(&custom::createEmoji("another.bin"), &table);

    EXPECT_EQ(custom::replaceEmojiBin(QStringLiteral("好") + code + code + "!"), QStringLiteral("好😄😄!"));
    QString replaced;
    const QByteArray out = captureStderr([&] { replaced = custom::replaceEmoji("x" + code); });
    EXPECT_EQ(replaced, QStringLiteral("x😄"));
    EXPECT_EQ(logMessages(out), QList<QByteArray>{"replaceEmoji x" + code.toUtf8()});
}

TEST(StringCustom, ReplaceEmojiBinResumesAfterTheInsertedValue) {
    // A replacement that holds its own code must not be expanded again (that never ended).
    const custom::EmojiTable table{{"x", "<x>"}, {"y", ""}, {"z", "x"}};
    EXPECT_EQ(custom::replaceEmojiBin("x", table), QStringLiteral("<x>"));
    EXPECT_EQ(custom::replaceEmojiBin("axbx", table), QStringLiteral("a<x>b<x>"));
    EXPECT_EQ(custom::replaceEmojiBin("yyxy", table), QStringLiteral("<x>"));
    // The x put in for z is not expanded through the x entry in turn.
    EXPECT_EQ(custom::replaceEmojiBin("zz", table), QStringLiteral("xx"));
    EXPECT_EQ(custom::replaceEmojiBin(QString(), table), QString());
    EXPECT_EQ(custom::replaceEmojiBin("abc", custom::EmojiTable{}), QStringLiteral("abc"));
}

TEST(StringCustom, Base64EncodeXORPadsRepeatsTheKeyAndRoundTrips) {
    const QString key = QStringLiteral("abcdefghijk2013");
    // Padding follows the byte count.
    EXPECT_EQ(custom::base64EncodeXOR("A", "a"), QStringLiteral("IA=="));   // 'A' ^ 'a' = 0x20
    const QString one = custom::base64EncodeXOR("1", key);
    const QString two = custom::base64EncodeXOR("12", key);
    const QString three = custom::base64EncodeXOR("123", key);
    EXPECT_TRUE(one.size() == 4 && one.endsWith("==")) << one.toStdString();
    EXPECT_TRUE(two.size() == 4 && two.endsWith("=") && !two.endsWith("==")) << two.toStdString();
    EXPECT_TRUE(three.size() == 4 && !three.contains(u'=')) << three.toStdString();

    // A text longer than the key: the key repeats from its first byte.
    const QString text = QStringLiteral("fcid=1234567890123&type=weixin 分享");
    QByteArray scrambled;
    ASSERT_TRUE(fnd::base64Decode(custom::base64EncodeXOR(text, key).toLatin1(), &scrambled));
    // Both sides are compared as UTF-8 bytes: the text has 37 and the key 15, so byte 15 meets the
    // key's first byte again and byte 30 starts a third pass.
    const QByteArray plain = text.toUtf8(), k = key.toUtf8();
    ASSERT_EQ(scrambled.size(), plain.size());
    ASSERT_GT(plain.size(), 2 * k.size());
    for (qsizetype i = 0; i < plain.size(); ++i)
        ASSERT_EQ(char(scrambled[i] ^ k[i % k.size()]), plain[i]) << "byte " << i;

    // Bytes after a zero are not sent; empty text or key give an empty result.
    EXPECT_EQ(custom::base64EncodeXOR(QString("ab") + QChar(0) + "cd", key),
              custom::base64EncodeXOR("ab", key));
    EXPECT_EQ(custom::base64EncodeXOR("", key), QString());
    EXPECT_EQ(custom::base64EncodeXOR("abc", ""), QString());
}

TEST(StringCustom, ShareKeyIsASetting) {
    // Taken before this test sets a key, so it can serve as the reference for the default and for
    // the reset below.
    const QString fallback = custom::shareKey();
    EXPECT_TRUE(QRegularExpression("^[a-z]{11}[0-9]{4}$").match(fallback).hasMatch()) << fallback.toStdString();
    EXPECT_EQ(custom::base64EncodeXOR("fcid=1&type=qq"), custom::base64EncodeXOR("fcid=1&type=qq", fallback));

    custom::setShareKey("deploymentkey0001");
    EXPECT_EQ(custom::base64EncodeXOR("fcid=1&type=qq"),
              custom::base64EncodeXOR("fcid=1&type=qq", "deploymentkey0001"));
    // An empty key clears the setting instead of becoming the key.
    custom::setShareKey(QString());
    EXPECT_EQ(custom::shareKey(), fallback);

    // With no key set, the variable takes effect on the next shareKey call. It is removed
    // afterwards so that later tests in this process do not inherit it.
    qputenv("SONVELA_SHARE_KEY", "fromenvironment9");
    EXPECT_EQ(custom::shareKey(), QStringLiteral("fromenvironment9"));
    qunsetenv("SONVELA_SHARE_KEY");
}

TEST(StringCustom, QueryDictKeepsPairsWithOneEquals) {
    const fnd::Value d = custom::queryDict("a=1&b=x%20y&c&d=1=2&a=3&e=&=v");
    ASSERT_TRUE(d.isDictionary());
    // c has no equals sign and d has two, so both are dropped; the later a wins, an empty key or
    // value is kept, and %20 stays undecoded.
    EXPECT_EQ(d, (fnd::Value{{"", "v"}, {"a", "3"}, {"b", "x%20y"}, {"e", ""}}));
    const fnd::Value empty = custom::queryDict("");
    EXPECT_TRUE(empty.isDictionary());
    EXPECT_EQ(empty.count(), 0);
}

TEST(StringCustom, MoneyFormatGroupsByThree) {
    // The smallest value has a magnitude one above the int64 maximum, so negating it in that type
    // before grouping would overflow.
    const std::pair<std::int64_t, const char *> cases[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1,000"},
        {1234567, "1,234,567"},
        {-1234, "-1,234"},
        {std::numeric_limits<std::int64_t>::min(), "-9,223,372,036,854,775,808"},
    };
    for (const auto &[value, text] : cases)
        EXPECT_EQ(custom::moneyFormat(value), QString::fromLatin1(text));
    EXPECT_EQ(custom::toString(fnd::Value(5)), QStringLiteral("5"));
}
