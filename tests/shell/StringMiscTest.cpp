/*
 * Compares digests, base names, star signs and escaped query strings with fixed expected texts.
 * The path and star sign tests walk a table of cases and print the input when a row fails.
 */
#include "DateConstellation.h"
#include "DictionaryArgument.h"
#include "PathHelpers.h"
#include "ShellTestUtil.h"
#include "StringMD5.h"
#include "Value.h"

#include <QDate>
#include <QUrl>

#include <gtest/gtest.h>

TEST(StringMD5, DigestsAndTheEmptyText) {
    EXPECT_TRUE(md5::stringFromMD5(QString()).isNull());
    // A non-null empty text gives a null result as well, whereas MD5StringLowercase returns the
    // digest of zero bytes.
    EXPECT_TRUE(md5::stringFromMD5(QStringLiteral("")).isNull());
    EXPECT_EQ(md5::MD5StringLowercase(QString()), QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
    EXPECT_EQ(md5::MD5StringLowercase("abc"), QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
    EXPECT_EQ(md5::stringFromMD5(QStringLiteral("中文")), QStringLiteral("a7bac2239fcdcb3a067903d8077c4a07"));
    EXPECT_EQ(md5::MD5StringUppercase("abc"), QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
    // The digest stops at a zero byte.
    EXPECT_EQ(md5::MD5StringLowercase(QString("abc") + QChar(0) + "def"), md5::MD5StringLowercase("abc"));
}

TEST(PathHelpers, FileBaseName) {
    // The name is cut at its first dot, so a.b.mp3 gives a and .hidden gives nothing; a trailing
    // slash is ignored.
    const std::pair<const char *, const char *> cases[] = {
        {"/x/y/song.lrcx", "song"}, {"a.b.mp3", "a"}, {"/x/y/", "y"},
        {"noext", "noext"},         {".hidden", ""},  {"", ""},
    };
    for (const auto &[path, base] : cases)
        EXPECT_EQ(fileBaseName(path), QString::fromLatin1(base)) << path;
    EXPECT_TRUE(cachesDirectory().endsWith("/Library/Caches"));
    EXPECT_TRUE(documentsDirectory().endsWith("/Documents"));
}

TEST(DateConstellation, SignsAndDateErrors) {
    // The error texts differ in their exclamation marks: one for a month or day out of range, two
    // for 30 February, three for day 31 in a 30-day month. 29 February passes, as no year is
    // given.
    const struct {
        int month, day;
        const char *sign;
    } cases[] = {
        {1, 19, "魔羯"},  {1, 20, "水瓶"},  {2, 18, "水瓶"},  {2, 19, "双鱼"},
        {2, 29, "双鱼"},  {3, 21, "白羊"},  {6, 21, "双子"},  {6, 22, "巨蟹"},
        {10, 24, "天蝎"}, {12, 21, "射手"}, {12, 22, "魔羯"}, {12, 31, "魔羯"},
        {4, 31, "错误日期格式!!!"},  {11, 31, "错误日期格式!!!"}, {2, 30, "错误日期格式!!"},
        {13, 1, "错误日期格式!"},    {0, 5, "错误日期格式!"},     {3, 32, "错误日期格式!"},
        {3, 0, "错误日期格式!"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(constellation::getAstroWithMonth(c.month, c.day), QString::fromUtf8(c.sign))
            << c.month << "/" << c.day;
    EXPECT_EQ(constellation::getAstroWithMonth(QDate(2012, 2, 29)), QStringLiteral("双鱼"));
    EXPECT_EQ(constellation::getAstroWithMonth(QDate(1990, 8, 23)), QStringLiteral("处女"));
    // An invalid QDate reports month 0 and day 0, which lands in the out-of-range case.
    EXPECT_EQ(constellation::getAstroWithMonth(QDate()), QStringLiteral("错误日期格式!"));
}

TEST(DictionaryArgument, ParamStringEscapesKeysAndValues) {
    EXPECT_EQ(argument::paramString(fnd::Value::dictionary()), QString());
    EXPECT_EQ(argument::paramString(fnd::Value()), QString());
    EXPECT_EQ(argument::paramString(fnd::Value{{"k", "a b&c"}}), QStringLiteral("k=a%20b%26c"));
    // Pairs come out sorted by key, not in the order written here. The array becomes multi-line
    // text whose brackets, line breaks and blanks are escaped too.
    const fnd::Value d{{"uid", 42}, {"msg", "中=/?"}, {"a key", fnd::Value::array({1})}};
    EXPECT_EQ(argument::paramString(d),
              QStringLiteral("a%20key=%28%0A%20%20%20%201%0A%29&msg=%E4%B8%AD%3D%2F%3F&uid=42"));
    EXPECT_EQ(argument::urlWithDomain(fnd::Value{{"a", "1"}}, "http://h.example/p/"),
              QUrl("http://h.example/p/a=1"));
}
