// Posts, timelines and the photo album against the local server.

#include "ModelTest.h"

#include "Files.h"
#include "ModelFactory.h"
#include "ModelSession.h"
#include "PhotoList.h"
#include "Session.h"
#include "StringMD5.h"
#include "TestSupport.h"
#include "WeiBo.h"
#include "WeiBoList.h"

#include <QFile>

namespace {

class PostTest : public ModelTest {
protected:
    // Fills the post through fillFromPost, the same entry for every JSON sample here, so no
    // request or context is needed.
    std::shared_ptr<WeiBo> post(const char *json) {
        auto w = ModelFactory::make<WeiBo>();
        w->fillFromPost(fnd::Value::fromJson(json));
        return w;
    }
};

TEST_F(PostTest, ContentParametersFillTheRecordingFields) {
    // The content field is itself a list of name=value pairs. In the raw literal the \n reaches
    // the JSON parser as an escape and becomes a line feed, which real_content gives back as a
    // space.
    auto w = post(R"({"tid":"1","content":"name=Song&artist=Singer&bzid=12&fcid=34&media=v&real=hello\nworld","type":"first","totid":"0"})");
    EXPECT_EQ(w->song_name(), "Song");
    EXPECT_EQ(w->song_singer(), "Singer");
    EXPECT_EQ(w->bzid(), "12");
    EXPECT_EQ(w->fcid(), "34");
    EXPECT_TRUE(w->isVideo());
    EXPECT_EQ(w->real_content(), "hello world");
    EXPECT_TRUE(w->hasSong());
    EXPECT_EQ(QUrl(w->singer_pic_big()).path(), "/api/content/url/songpic");

    // A name and an artist alone do not make a recording: without the other fields the whole text
    // stays readable as it was written, including the part without an equals sign.
    auto plain = post(R"({"tid":"2","content":"name=Song&artist=Singer&odd&x=a=b"})");
    EXPECT_EQ(plain->real_content(), "name=Song&artist=Singer&odd&x=a=b");
    EXPECT_FALSE(plain->hasSong());
    // A value ends at a second equals sign, so "x=a=b" yields "a", and the bare "odd" does not
    // upset the pairs after it.
    EXPECT_EQ(WeiBo::contentParameters(QStringLiteral("odd&x=a=b")).QVMStringForKey("x"), "a");

    // The yqid beside the content takes precedence over the fcid inside it, so 99 replaces 34.
    auto invite = post(R"({"tid":"3","content":"fcid=34&real=r","yqid":"99"})");
    EXPECT_EQ(invite->fcid(), "99");
}

TEST_F(PostTest, ForwardCarriesItsCountsToTheAnsweredWork) {
    // The counts arrive on the outer post but belong to the work it answers: 7 and 9 move to
    // replyTo, and the forward itself reads 0. The song's name, singer and playUid also come from
    // the nested post, so playUid is 4 and not 5. For the nickname, "full" wins over "nickname",
    // which stays available as realNickname.
    auto w = post(R"({"tid":"5","type":"forward","totid":"4","liked_count":"7","listened_count":"9","nickname":"a","full":"A",
        "to_topics":{"tid":"4","content":"fcid=1&name=N&artist=S","nickname":"b","combined_topics":{"tid":"3","nickname":"c"}}})");
    EXPECT_EQ(w->type(), 1);
    EXPECT_EQ(w->nickname(), "A");
    EXPECT_EQ(w->realNickname(), "a");
    EXPECT_EQ(w->likedCount(), "0");
    EXPECT_EQ(w->listenedCount(), "0");
    ASSERT_TRUE(w->replyTo());
    EXPECT_EQ(w->replyTo()->likedCount(), "7");
    EXPECT_EQ(w->replyTo()->listenedCount(), "9");
    EXPECT_EQ(w->singerName(), "S");
    EXPECT_EQ(w->singerName2(), "b");
    EXPECT_EQ(w->songName(), "N");
    EXPECT_EQ(w->playUid(), "4");
    EXPECT_FALSE(w->isDeleted());

    // A totid of 0 means the post answers nothing, so the nested post is ignored even though it is
    // present.
    auto orphan = post(R"({"tid":"6","type":"reply","totid":"0","to_topics":{"tid":"4"}})");
    EXPECT_FALSE(orphan->replyTo());
    // The reverse case: a totid that names a post, with no nested post delivered, is how a deleted
    // original is recognised.
    auto gone = post(R"({"tid":"7","type":"reply","totid":"4"})");
    EXPECT_TRUE(gone->isDeleted());
    // With no content at all the getters still answer, with the placeholder singer and empty
    // addresses.
    auto empty = post(R"({"tid":"8"})");
    EXPECT_EQ(empty->singerName(), "Unknown");
    EXPECT_TRUE(empty->songURL().isEmpty());
    EXPECT_TRUE(empty->pictureURL().isEmpty());
}

TEST_F(PostTest, LocalPathAndSizeCheck) {
    auto w = post(R"({"tid":"42","content":"fcid=1"})");
    // The local file name is the MD5 of the tid plus an extension. With no file on disk the .mp4
    // name is the answer; once an .mp3 of the same stem exists, that one is found instead.
    const QString stem = md5::MD5StringLowercase(QStringLiteral("42"));
    EXPECT_EQ(w->localPath(), ModelSession::path(5, stem + QStringLiteral(".mp4")));
    const QString mp3 = makeFile(ModelSession::path(5, stem + QStringLiteral(".mp3")), 10);
    EXPECT_EQ(w->localPath(), mp3);
    EXPECT_TRUE(w->hasLocalSong());

    // The verify code is the expected size in bytes as text. A code of 0 fails the check, yet
    // leaves the file alone, as the later checks on the same file depend on it.
    w->setVerifyCode(QStringLiteral("0"));
    EXPECT_FALSE(w->verify(mp3));
    w->setVerifyCode(QStringLiteral("10"));
    // A missing file passes, since there is nothing of the wrong size to reject.
    EXPECT_TRUE(w->verify(QStringLiteral("/nonexistent")));
    EXPECT_TRUE(w->verify(mp3));
    // 11 expected against 10 on disk: the mismatch deletes the file and also drops the code, so a
    // stale size is not used for the next copy.
    w->setVerifyCode(QStringLiteral("11"));
    EXPECT_FALSE(w->verify(mp3));
    EXPECT_FALSE(fnd::files::exists(mp3));
    EXPECT_TRUE(w->verifyCode().isNull());
}

TEST_F(PostTest, ActionsSendTheirParametersAndCompletionClearsTheFlag) {
    server->setJson(QStringLiteral("/api/content/weibo/new_comment"), R"({"result":"ok"})");
    auto w = post(R"({"tid":"300"})");
    // The context must exist before the action, since waitDone reads the end status from it.
    w->allocContext(Session::sharedSession());
    w->plzfWeiBo(Session::sharedSession(), QStringLiteral("nice"), 2, nullptr);
    // The started flag is set within the call itself and cleared on completion, so it can be
    // checked here without waiting.
    EXPECT_TRUE(w->isStarted());
    ASSERT_EQ(waitDone(*w), 3);
    EXPECT_FALSE(w->isStarted());
    const auto req = onlyRequest(QStringLiteral("/api/content/weibo/new_comment"));
    // The routing values travel in the address, while the user's text goes in the form body.
    EXPECT_EQ(req.queryValue("type"), "reply");
    EXPECT_EQ(req.queryValue("totid"), "300");
    EXPECT_EQ(req.formValue("content"), "nice");

    // A missing tid ends the parameter list there.
    server->clearRequests();
    server->setJson(QStringLiteral("/api/content/weibo/new"), R"({"result":"ok"})");
    auto fresh = ModelFactory::make<WeiBo>();
    fresh->allocContext(Session::sharedSession());
    fresh->plzfWeiBo(Session::sharedSession(), QStringLiteral("x"), 0, nullptr);
    waitDone(*fresh);
    const auto first = onlyRequest(QStringLiteral("/api/content/weibo/new"));
    EXPECT_EQ(first.queryValue("type"), "first");
    // Null rather than empty: the parameter is absent from the address, not sent without a value.
    EXPECT_TRUE(first.queryValue("totid").isNull());
}

TEST_F(PostTest, CacheFormRoundTrips) {
    // Covers the fields whose cached form differs from the server's: "both" is stored as the
    // number 3, and media=v inside the content becomes the boolean is_video. The nested post must
    // survive the copy as well.
    auto w = post(R"({"tid":"5","uid":"2","type":"both","totid":"4","gender":"2","is_invite":"1","content":"fcid=1&media=v",
        "to_topics":{"tid":"4","content":"fcid=2"}})");
    const fnd::Value d = w->toDict();
    EXPECT_EQ(d.value("type"), fnd::Value(3));
    EXPECT_EQ(d.value("is_video"), fnd::Value(true));
    auto back = w->copy();
    EXPECT_EQ(back->tid(), "5");
    EXPECT_EQ(back->type(), 3);
    EXPECT_TRUE(back->isFemale());
    EXPECT_TRUE(back->isInvited());
    ASSERT_TRUE(back->replyTo());
    EXPECT_EQ(back->replyTo()->fcid(), "2");
}

// ---- timelines ----

QByteArray page(int firstId, int count, int total) {
    // Ids count down from firstId as in a newest-first timeline: page(1019, 20, 40) gives 1019 to
    // 1000 with a total of 40. The total is independent of count, so a test can announce more
    // posts than it sends.
    QString topics;
    for (int i = 0; i < count; ++i)
        topics += QStringLiteral("%1{\"tid\":\"%2\",\"content\":\"fcid=%2\"}").arg(i ? "," : "").arg(firstId - i);
    return QStringLiteral(R"({"result":{"total":"%1","topics":[%2]}})").arg(total).arg(topics).toUtf8();
}

TEST_F(PostTest, CursorListPagesBackAndRefreshesForward) {
    const QString path = QStringLiteral("/api/content/weibo/recent_topics");
    WeiBoList list;
    list.setType(4);
    list.allocContext(Session::sharedSession());

    server->setJson(path, page(1019, 20, 40));
    list.refresh();
    ASSERT_EQ(waitDone(list), 3);
    EXPECT_EQ(list.weiboList().size(), 20u);
    // The names follow the request parameters, not the ids held: id_max is the upper bound for the
    // next older page, the oldest id less one (1000 - 1 = 999), and id_min is the newest id held,
    // the lower bound for a refresh.
    EXPECT_EQ(list.id_max(), "999");
    EXPECT_EQ(list.id_min(), "1019");
    EXPECT_TRUE(list.hasMoreData());
    EXPECT_EQ(onlyRequest(path).queryValue("count"), "20");

    server->clearRequests();
    // This page holds 999 to 980, so the cursor moves to 979; id_min stays 1019, as the refresh
    // below shows.
    server->setJson(path, page(999, 20, 20));
    list.gotoNextPage();
    ASSERT_EQ(waitDone(list), 3);
    EXPECT_EQ(onlyRequest(path).queryValue("id_max"), "999");
    EXPECT_EQ(list.id_max(), "979");

    // A refresh asks for newer posts; more than a page of them restarts the older-page cursor.
    server->clearRequests();
    // 25 new posts exist but just 20 arrive, 1500 to 1481, which leaves a gap above 1019. The
    // older-page cursor therefore jumps from 979 up to 1480, so that paging back passes through
    // the gap.
    server->setJson(path, page(1500, 20, 25));
    list.refresh();
    ASSERT_EQ(waitDone(list), 3);
    EXPECT_EQ(onlyRequest(path).queryValue("id_min"), "1019");
    EXPECT_EQ(list.total_new(), 25);
    EXPECT_EQ(list.id_min(), "1500");
    EXPECT_EQ(list.id_max(), "1480");

    // A reply without posts keeps the cursors and counts nothing new.
    server->setJson(path, R"({"result":{}})");
    list.refresh();
    ASSERT_EQ(waitDone(list), 3);
    EXPECT_EQ(list.total_new(), 0);
    EXPECT_EQ(list.id_min(), "1500");
}

TEST_F(PostTest, PageListsAndCommentsAndTheHotTodayFile) {
    // This list pages by number instead of by id. The extension array runs parallel to topics and
    // supplies the counts, so the like count of 3 lands on the post with tid 9.
    server->setJson(QStringLiteral("/api/content/hot/today_topics"),
                    R"({"result":{"page":"1","page_next":"2","topics":[{"tid":"9"}],"extension":[{"liked_count":"3"}]}})");
    WeiBoList hot;
    hot.setType(12);
    hot.allocContext(Session::sharedSession());
    hot.refresh();
    ASSERT_EQ(waitDone(hot), 3);
    const auto req = onlyRequest(QStringLiteral("/api/content/hot/today_topics"));
    EXPECT_EQ(req.queryValue("page"), "1");
    EXPECT_EQ(req.queryValue("type"), "todayfanchang");
    EXPECT_TRUE(hot.hasMoreData());
    ASSERT_EQ(hot.weiboList().size(), 1u);
    EXPECT_EQ(hot.weiboList()[0]->likedCount(), "3");
    // The reply is also kept on disk as received, byte for byte, not as a re-serialised form of
    // the posts.
    const QString file = ModelSession::path(-1, QStringLiteral("mainPage_WeiboList_HotToday.json"));
    EXPECT_EQ(fnd::files::readAll(file), hot.requestResultString().toUtf8());

    server->setJson(QStringLiteral("/api/content/weibo/topic_comments"),
                    R"({"result":{"comments":[{"tid":"11"},{"tid":"10"}]}})");
    WeiBoList comments;
    comments.setType(6);
    comments.setWeibo_id(QStringLiteral("77"));
    comments.allocContext(Session::sharedSession());
    comments.refresh();
    ASSERT_EQ(waitDone(comments), 3);
    EXPECT_EQ(comments.weiboList().size(), 2u);
    EXPECT_EQ(onlyRequest(QStringLiteral("/api/content/weibo/topic_comments")).queryValue("id"), "77");

    // An error reply fails with an empty page.
    server->setJson(QStringLiteral("/api/content/weibo/topic_comments"), R"({"error":"x","code":41,"errmsg":"该帖已不存在"})");
    // The two comments loaded before must not remain after the failure.
    comments.refresh();
    EXPECT_EQ(waitDone(comments), 4);
    EXPECT_TRUE(comments.weiboList().empty());
}

TEST_F(PostTest, FillWithArrayKeepsOnePage) {
    std::vector<std::shared_ptr<WeiBo>> posts;
    // Ids run from 2000 to 1971, and the first twenty, down to 1981, are kept. The oldest kept id
    // less one gives 1980 for id_max.
    for (int i = 0; i < 30; ++i)
        posts.push_back(post(QStringLiteral(R"({"tid":"%1"})").arg(2000 - i).toUtf8().constData()));
    WeiBoList list;
    list.fillWithArray(posts);
    EXPECT_EQ(list.weiboList().size(), 20u);
    // The total becomes one page plus one, not the 30 posts passed in.
    EXPECT_EQ(list.total(), 21);
    EXPECT_EQ(list.id_min(), "2000");
    EXPECT_EQ(list.id_max(), "1980");
    auto copy = list.copy();
    EXPECT_EQ(copy->weiboList().size(), 20u);
    EXPECT_EQ(copy->id_max(), "1980");
}

TEST_F(PostTest, FavouriteIdsLoadOnce) {
    server->setJson(QStringLiteral("/api/content/user/myfavorite_topics_short"),
                    R"({"result":{"topics":["5","6"]}})");
    // The first call starts the load and returns no value; calls made while it is under way must
    // not start another. The polling below asks many times as well, and still one request is
    // counted.
    EXPECT_FALSE(WeiBoList::favoritedIds().has_value());
    EXPECT_FALSE(WeiBoList::favoritedIds().has_value());
    ASSERT_TRUE(sv::test::waitUntil([] { return WeiBoList::favoritedIds().has_value(); }));
    EXPECT_EQ(*WeiBoList::favoritedIds(), (QStringList{"5", "6"}));
    EXPECT_EQ(requestsTo(QStringLiteral("/api/content/user/myfavorite_topics_short")).size(), 1);
}

// ---- album ----

TEST_F(PostTest, AlbumListsAndDeletes) {
    server->setJson(QStringLiteral("/api/content/album/user_album"),
                    R"({"result":{"images":[{"url":"http://i/b1.jpg","pid":"1"}],"simages":[]}})");
    PhotoList album;
    album.allocContext(Session::sharedSession());
    album.refresh();
    ASSERT_EQ(waitDone(album), 3);
    // Nobody is logged in for this test, and the uid then goes out as 0.
    EXPECT_EQ(onlyRequest(QStringLiteral("/api/content/album/user_album")).queryValue("uid"), "0");
    ASSERT_TRUE(album.bimages().has_value());
    EXPECT_EQ(album.bimages()->front().url(), "http://i/b1.jpg");
    // An empty array is reported as no value at all, so callers need not tell an empty list from a
    // missing one.
    EXPECT_FALSE(album.simages().has_value());

    server->setJson(QStringLiteral("/api/content/album/user_delimage"), R"({"result":"ok"})");
    // The delete runs on the context allocated for the refresh; the photo is named by its pid, not
    // by its address.
    album.removePhoto(QStringLiteral("1"));
    ASSERT_EQ(waitDone(album), 3);
    const auto del = onlyRequest(QStringLiteral("/api/content/album/user_delimage"));
    EXPECT_EQ(del.queryValue("type"), "delete_image");
    EXPECT_EQ(del.queryValue("pids"), "1");
}

}  // namespace
