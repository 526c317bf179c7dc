// 歌榜 (today's hot works) of the seeded local server lists different works: no song shows twice
// by the same singer, whatever words the posts carry.
#include "ApiStateFixture.h"

#include <QJsonArray>
#include <QUrlQuery>

namespace sv::dev::test {
namespace {

class HotListTest : public ApiStateFixture {};

TEST_F(HotListTest, TheSeededHotWorksAreDistinct) {
    for (const char *path : {"/api/content/hot/today_topics?count=50", "/api/content/hot/history_topics?count=50"}) {
        SCOPED_TRACE(path);
        const QJsonArray topics = call(path).value("result").toObject().value("topics").toArray();
        ASSERT_GE(topics.size(), 3);
        QStringList seen;
        for (const QJsonValue &t : topics) {
            const QJsonObject post = t.toObject();
            // The work a row shows: its song (name and singer of the song) and who sang it.
            const QUrlQuery content(post.value("content").toString());
            const QString work = content.queryItemValue("name") + u'|' + content.queryItemValue("artist") + u'|' +
                                 post.value("uid").toString();
            EXPECT_FALSE(seen.contains(work)) << "tid " << post.value("tid").toString().toStdString() << ": " << work.toStdString();
            seen << work;
        }
    }
}

// 人气歌手: the singers the fixtures feature, in their order, each with the counts this server has
// for him (works, listens, likes); a like of one of his works counts at once.
TEST_F(HotListTest, ThePopularSingersCarryTheCountsTheyHaveNow) {
    auto singers = [&] { return call("/api/content/hot/people").value("result").toObject().value("users").toArray(); };
    auto singer = [&](const QJsonArray &all) {
        for (const QJsonValue &u : all)
            if (u.toObject().value("uid").toString() == QLatin1String(kMe))
                return u.toObject();
        return QJsonObject();
    };
    const QJsonArray before = singers();
    ASSERT_GE(before.size(), 3);
    EXPECT_EQ(before.at(0).toObject().value("nickname").toString(), "房主小林");
    for (const QJsonValue &u : before)
        for (const char *key : {"topic_count", "listened_count", "liked_count"})
            EXPECT_TRUE(u.toObject().contains(key)) << u.toObject().value("nickname").toString().toStdString() << " " << key;
    const QJsonObject me = singer(before);
    EXPECT_EQ(me.value("topic_count").toString(), "3");
    EXPECT_NE(me.value("listened_count").toString(), "0");

    ASSERT_FALSE(call("/api/content/weibo/like?type=like&fcid=503", "fcid=503").contains("error"));
    EXPECT_EQ(singer(singers()).value("liked_count").toString().toInt(), me.value("liked_count").toString().toInt() + 1);
}

}  // namespace
}  // namespace sv::dev::test
