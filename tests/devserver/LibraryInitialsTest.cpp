// The search box promises "首字母": a song of the local server's library is found by the first
// letters of its name's or its singer's pinyin (every reading of a character), and such a search
// finds nothing else; a text no song holds finds an empty page.
#include "ApiStateFixture.h"
#include "LibraryArea.h"

#include <QJsonArray>

namespace sv::dev::test {
namespace {

class LibraryInitialsTest : public ApiStateFixture {
protected:
    QStringList found(const std::string &path) {
        QStringList names;
        const QJsonObject reply = call(path);
        const QJsonObject result = reply.contains("result") ? reply.value("result").toObject() : reply;
        const QJsonObject songs = result.contains("song") ? result.value("song").toObject() : result;
        for (const QJsonValue &s : songs.value("songs").toArray())
            names << s.toObject().value("name").toString();
        return names;
    }
};

TEST_F(LibraryInitialsTest, ASongIsFoundByTheFirstLettersOfItsNameOrSinger) {
    const QString seed = LibraryArea::defaultSeedDir();
    if (seed.isEmpty())
        GTEST_SKIP() << "no seeded library in this build";
    QString error;
    ASSERT_TRUE(server->setLibraryDir(seed + QStringLiteral("/library"), &error)) << error.toStdString();
    const struct { const char *typed; QStringList names; } cases[] = {
        {"xydf", {QStringLiteral("夏夜的风")}},
        {"XYDF", {QStringLiteral("夏夜的风")}},
        {"mlhk", {QStringLiteral("茉莉花开")}},
        {"lxz", {QStringLiteral("十字路口"), QStringLiteral("夏夜的风")}},   // 林晓舟's two songs
        // 乐 reads yuè and lè: 远方乐队 by either.
        {"yfyd", {QStringLiteral("山那边"), QStringLiteral("路过你的城")}},
        {"yfld", {QStringLiteral("山那边"), QStringLiteral("路过你的城")}},
        // A text no song holds finds nothing, not some other song.
        {"qqzzxx", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        QStringList bySong = found(std::string("/api/content/search/song?song=") + c.typed);
        bySong.sort();
        QStringList expected = c.names;
        expected.sort();
        EXPECT_EQ(bySong, expected);
        QStringList byAll = found(std::string("/api/content/search/search_all?query=") + c.typed);
        byAll.sort();
        EXPECT_EQ(byAll, expected);
    }
    QJsonObject none = call("/api/content/search/search_all?query=qqzzxx");
    if (none.contains("result"))
        none = none.value("result").toObject();
    ASSERT_TRUE(none.contains("singer"));
    EXPECT_TRUE(none.value("singer").toObject().value("singer").toArray().isEmpty()) << "no singer strip either";
}

}  // namespace
}  // namespace sv::dev::test
