// What the message centre and the timelines ask of the stateful devserver: deleting a whole
// conversation by its party, the owner of a post deleting a comment on it, comment lists without
// the answered post repeated, answers carrying their work's counts, and the chorus hall behind its own URL-table entry.

#include "ApiStateFixture.h"

#include "PrivateMessageList.h"
#include "QVMAPI.h"

#include <QJsonArray>

using sv::dev::test::ApiStateFixture;
using sv::dev::test::kMe;

namespace {

class MessageCentreStateTest : public ApiStateFixture {
protected:
    QString registerUser(const std::string &name) {
        const QJsonObject r = call("/api/content/common/register?duid=" + name,
                                   "username=" + name + "&password=pw&nickname=" + name);
        EXPECT_FALSE(r.contains("error")) << name;
        return r.value("result").toString();
    }
    QStringList parties() {
        auto list = ModelFactory::make<PrivateMessageList>();
        list->allocContext(Session::sharedSession());
        list->refresh();
        EXPECT_EQ(waitDone(*list), 3);
        QStringList out;
        for (const PrivateMessage &m : list->messages)
            out << (m.fromUid == kMe ? m.toUid : m.fromUid);
        return out;
    }
};

}  // namespace

TEST_F(MessageCentreStateTest, AConversationDeletedByItsPartyGoesFromTheCallersSideOnly) {
    const QString bella = registerUser("bella"), carl = registerUser("carl");
    ASSERT_FALSE(call("/api/content/pm/add?duid=bella&touser=42&text=hi").contains("error"));
    ASSERT_FALSE(call("/api/content/pm/add?duid=carl&touser=42&text=yo").contains("error"));
    ASSERT_FALSE(call("/api/content/pm/add?touser=" + bella.toStdString() + "&text=back").contains("error"));
    EXPECT_EQ(parties(), QStringList({bella, carl}));

    auto list = ModelFactory::make<PrivateMessageList>();
    list->allocContext(Session::sharedSession());
    list->toUid = bella;
    list->remove({});   // no message ids: the whole conversation
    ASSERT_EQ(waitDone(*list), 3) << list->error().description().toStdString();
    EXPECT_EQ(parties(), QStringList({carl}));
    restartServer();
    EXPECT_EQ(parties(), QStringList({carl})) << "after a restart";
    EXPECT_EQ(call("/api/content/pm/getmessagelist?duid=bella").value("msgs").toArray().size(), 1) << "Bella keeps hers";
    // A conversation with oneself or a bad party is refused.
    for (const std::string &bad : {std::string("touser=42"), std::string("touser=abc"), std::string("touser=-3")}) {
        SCOPED_TRACE(bad);
        EXPECT_TRUE(call("/api/content/pm/delete?" + bad).contains("error"));
    }
}

TEST_F(MessageCentreStateTest, ThePostsOwnerDeletesACommentOnItAndNoOneElseDoes) {
    registerUser("bella");
    registerUser("carl");
    // Bella comments on my post 1001; Carl may not delete her comment, I may.
    const QJsonObject made = call("/api/content/weibo/new_comment?duid=bella", "totid=1001&content=nice");
    ASSERT_FALSE(made.contains("error"));
    const auto comments = timeline(6, QString(), QStringLiteral("1001"));
    ASSERT_FALSE(comments->weiboList().empty());
    const std::string tid = comments->weiboList().front()->tid().toStdString();
    EXPECT_FALSE(comments->weiboList().front()->replyTo()) << "the answered post is not repeated";
    EXPECT_EQ(call("/api/content/weibo/del?duid=carl&id=" + tid).value("code").toInt(), 42);
    EXPECT_FALSE(call("/api/content/weibo/del?id=" + tid).contains("error"));
    EXPECT_FALSE(tids(*timeline(6, QString(), QStringLiteral("1001"))).contains(QString::fromStdString(tid)));
    // The owner of a post may not delete another user's post that merely forwards it.
    ASSERT_FALSE(call("/api/content/weibo/new_forward?duid=carl", "totid=1001&content=fw").contains("error"));
    const auto forwards = timeline(7, QString(), QStringLiteral("1001"));
    ASSERT_FALSE(forwards->weiboList().empty());
    EXPECT_EQ(call("/api/content/weibo/del?id=" + forwards->weiboList().front()->tid().toStdString()).value("code").toInt(), 42);
}

// A forward or comment row shows its work's listens and likes: the lists send them on the outer
// post, where the app reads them for the work it answers.
TEST_F(MessageCentreStateTest, AnAnswersRowCarriesItsWorksCounts) {
    const QString carl = registerUser("carl");
    ASSERT_FALSE(call("/api/content/weibo/new_forward?duid=carl", "totid=1001&content=fw").contains("error"));
    ASSERT_FALSE(call("/api/content/weibo/new_comment?duid=carl", "totid=1001&content=nice").contains("error"));
    const auto work = show(QStringLiteral("1001"));
    ASSERT_NE(work->likedCount().toInt(), 0);
    ASSERT_NE(work->listenedCount().toInt(), 0);
    // His forward among his posts, his comment among the comments on mine.
    const auto forwards = timeline(0, carl), comments = timeline(10);
    ASSERT_EQ(forwards->weiboList().size(), 1u);
    ASSERT_FALSE(comments->weiboList().empty());
    for (const auto &row : {forwards->weiboList().front(), comments->weiboList().front()}) {
        SCOPED_TRACE(row->tid().toStdString());
        ASSERT_TRUE(row->replyTo());
        EXPECT_EQ(row->replyTo()->likedCount(), work->likedCount());
        EXPECT_EQ(row->replyTo()->listenedCount(), work->listenedCount());
    }
}

TEST_F(MessageCentreStateTest, TheChorusHallHasAnAddressAndAnswersWorks) {
    const QString url = Session::sharedSession()->qvmAPI()->urlForApiKey(QStringLiteral("api_weibolist_hechang"));
    EXPECT_EQ(url, server->baseUrl() + "/api/content/weibo/hechang_topics");
    const auto hall = timeline(14);
    ASSERT_FALSE(hall->weiboList().empty());
    for (const auto &w : hall->weiboList())
        EXPECT_TRUE(w->hasSong()) << w->tid().toStdString();
}
