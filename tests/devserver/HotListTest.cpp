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

}  // namespace
}  // namespace sv::dev::test
