/*
 * Checks how a server URL becomes the name of a local lyrics file: a plain name taken from the
 * path or the bzid parameter, or else an MD5 digest with a lyrics extension.
 */
#include "Crypto.h"
#include "LyricFileName.h"

#include <gtest/gtest.h>

using lyric::lyricFileName;

TEST(LyricFileName, NamesFromServerURLs) {
    const std::pair<const char *, const char *> plain[] = {
        {"http://h.example/x/123.lrcx", "123.lrcx"},
        {"http://h.example/x/123.lrcx?bzid=9", "123.lrcx"},
        {"http://h.example/get?bzid=123", "123.lrcx"},
        {"http://h.example/get.php?a=1&bzid=123&c", "123.lrcx"},
        {"http://h.example/get.php?bzid=1=2&bzid=77", "77.lrcx"},  // a piece with two "=" is skipped
        {"http://h.example/x/Song_1-a.lrc", "Song_1-a.lrc"},
    };
    for (auto [url, name] : plain)
        EXPECT_EQ(lyricFileName(url).toStdString(), name) << url;

    // Names that could leave the lyrics folder or are not plain become the URL's digest.
    const std::pair<const char *, const char *> hashed[] = {
        {"http://h.example/x/..%2F..%2Fetc%2Fpasswd.lrc", ".lrc"},
        {"http://h.example/x/a%20b.lrcx", ".lrcx"},
        {"http://h.example/x/%E6%AD%8C.lrcx", ".lrcx"},
        {"http://h.example/x/..lrcx.lrcx", ".lrcx"},
        {"http://h.example/get?bzid=../../x", ".lrcx"},
        {"http://h.example/get?bzid=a%2Fb", ".lrcx"},
        {"http://h.example/get?bzid=", ".lrcx"},
        {"http://h.example/get", ".lrcx"},
        {"http://h.example/x/.lrcx", ".lrcx"},
        {"", ".lrcx"},
    };
    // The digest covers the whole URL, not just the rejected name; only the extension is carried
    // over, .lrc in the first case.
    for (auto [url, ext] : hashed)
        EXPECT_EQ(lyricFileName(url), fnd::md5Hex(QString::fromUtf8(url)) + ext) << url;

    // The letters and the five characters of ".lrcx" add up to exactly the limit, which is still
    // accepted. One more "a" exceeds it, leaving 32 hex digits plus the extension.
    const QString longName = QString(lyric::kMaxFileNameLength - 5, QLatin1Char('a')) + ".lrcx";
    EXPECT_EQ(lyricFileName("http://h/x/" + longName), longName);
    EXPECT_EQ(lyricFileName("http://h/x/a" + longName).size(), 32 + 5);
}
