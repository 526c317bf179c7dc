// 歌榜 (today's hot works) of the seeded local server lists different works: no seeded work
// shows twice under different posts.
#include "ApiStateFixture.h"

#include <QJsonArray>

namespace sv::dev::test {
namespace {

class HotListTest : public ApiStateFixture {};

TEST_F(HotListTest, TheSeededHotWorksAreDistinct) {
    const QJsonArray topics = call("/api/content/hot/today_topics?count=50").value("result").toObject().value("topics").toArray();
    ASSERT_GE(topics.size(), 3);
    QStringList seen;
    for (const QJsonValue &t : topics) {
        const QJsonObject post = t.toObject();
        // What a row of the list shows: the song, its singer, the author and his words.
        QString content = post.value("content").toString();
        content.remove(QRegularExpression(QStringLiteral("&?fcid=[0-9]+")));
        const QString shown = post.value("uid").toString() + u'|' + content;
        EXPECT_FALSE(seen.contains(shown)) << shown.toStdString();
        seen << shown;
    }
}

}  // namespace
}  // namespace sv::dev::test
