/*
 * Checks the file, folder, digest and URL text helpers against fixed results. The file tests work
 * on real files in a directory from sv::test::tempDir(), writing through one helper and reading
 * back through another, so a failure can lie on either side. ASSERT guards steps whose result
 * later lines build on, and EXPECT the rest.
 */
#include "Crypto.h"
#include "Files.h"
#include "Paths.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace fnd;

TEST(Files, AtomicWriteReplacesAndKeepsMode) {
    QString dir = sv::test::tempDir();
    QString p = dir + "/a.plist";
    ASSERT_TRUE(files::writeAtomically(p, "one"));
    ASSERT_TRUE(files::writeAtomically(p, "second", 0600));
    EXPECT_EQ(files::readAll(p), QByteArray("second"));
    struct stat st;
    ASSERT_EQ(::stat(p.toLocal8Bit().constData(), &st), 0);
    // st_mode also holds the file type, so the mask keeps just the permission bits. The file
    // already existed when 0600 was asked for, so the mode must apply on replacement too.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // No temporary file is left beside it.
    EXPECT_EQ(files::list(dir), QStringList{"a.plist"});
    EXPECT_FALSE(files::writeAtomically(dir + "/missing/x", "x"));
}

TEST(Files, RangesSizesAndTrees) {
    QString dir = sv::test::tempDir();
    QByteArray bytes(70000, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7);
    ASSERT_TRUE(files::writeAtomically(dir + "/blob", bytes));
    EXPECT_EQ(files::size(dir + "/blob"), 70000);
    QByteArray part;
    ASSERT_TRUE(files::readRange(dir + "/blob", 65536, 1, &part));
    EXPECT_EQ(part, bytes.mid(65536, 1));
    // 69990 + 100 runs past the end at 70000: the read still succeeds and gives the 10 bytes that
    // are left.
    ASSERT_TRUE(files::readRange(dir + "/blob", 69990, 100, &part));
    EXPECT_EQ(part.size(), 10);
    EXPECT_FALSE(files::readRange(dir + "/none", 0, 1, &part));
    // A missing file reports -1, which no real size can be.
    EXPECT_EQ(files::size(dir + "/none"), -1);
    // Read as seconds since 1970, 1.0e9 falls in 2001, so a file written just now must lie above
    // it.
    EXPECT_GT(files::modificationTime(dir + "/blob"), 1.0e9);

    ASSERT_TRUE(files::createDirectories(dir + "/x/y/z"));
    ASSERT_TRUE(files::append(dir + "/x/y/z/f", "a"));
    ASSERT_TRUE(files::append(dir + "/x/y/z/f", "b"));
    EXPECT_EQ(files::readAll(dir + "/x/y/z/f"), QByteArray("ab"));
    EXPECT_TRUE(files::removeRecursively(dir + "/x"));
    EXPECT_FALSE(files::exists(dir + "/x"));
    EXPECT_TRUE(files::removeRecursively(dir + "/x"));  // nothing there is success
}

TEST(Paths, HomeHoldsTheAppFolders) {
    for (const QString &d : {paths::documents(), paths::caches(), paths::preferences(), paths::tmp()}) {
        EXPECT_TRUE(d.startsWith(paths::home())) << d.toStdString();
        EXPECT_TRUE(files::isDirectory(d)) << d.toStdString();
    }
    EXPECT_TRUE(paths::caches().endsWith("/Library/Caches"));
}

TEST(Crypto, DigestsAndEscapes) {
    EXPECT_EQ(md5Hex(QByteArray()), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(md5Hex(QString("abc")), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(escapeURLArgument("a b&c"), "a%20b%26c");
    EXPECT_EQ(escapeURLArgument("!*'();:@&=+$,/?%#[]"), "%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D");
    EXPECT_EQ(escapeURLArgument(QString::fromUtf8("歌")), "%E6%AD%8C");
    // The piece without an equals sign still counts as a pair, so there are four, and percent
    // escapes are decoded in the values.
    auto q = parseQuery("a=1&b=x%20y&flag&c=%E6%AD%8C");
    ASSERT_EQ(q.size(), 4u);
    EXPECT_EQ(q[1].second, "x y");
    EXPECT_EQ(q[2].first, "flag");
    EXPECT_EQ(q[3].second, QString::fromUtf8("歌"));
    QByteArray out;
    EXPECT_TRUE(base64Decode(base64Encode("hello"), &out));
    EXPECT_EQ(out, QByteArray("hello"));
    EXPECT_FALSE(base64Decode("@@@", &out));
    EXPECT_EQ(uuidString().size(), 36);
}
