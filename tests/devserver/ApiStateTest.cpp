// The stateful local server against the app's own client and models: every key of the URL table
// answers something the app accepts; what the app writes (an uploaded work and its post,
// comments, forwards, likes, favourites, follows, listens) stays written across a restart; bad
// requests get the API's own errors and never bring the server down.

#include "ApiConfig.h"
#include "ApiStateFixture.h"
#include "ContextError.h"
#include "DeviceIdentity.h"
#include "DevServer.h"
#include "Dispatch.h"
#include "Files.h"
#include "ModelFactory.h"
#include "ModelSession.h"
#include "ParseQueue.h"
#include "Paths.h"
#include "RequestObj.h"
#include "Scheduler.h"
#include "SecretStore.h"
#include "Session.h"
#include "Song.h"
#include "SongContext.h"
#include "SongQueue.h"
#include "TestHttp.h"
#include "TestSupport.h"
#include "UserRelation.h"
#include "Value.h"
#include "WeiBo.h"
#include "WeiBoList.h"

#include <httplib.h>

#include <QImage>
#include <QJsonArray>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <functional>

#include <memory>

using sv::dev::DevServer;

namespace {

using sv::dev::test::kMe;

class ApiStateTest : public sv::dev::test::ApiStateFixture {};

// Every API key of the URL table, sent the way the app's default row sends it. A static key
// answers its address: fetching it must give a file. Keys whose state needs a subject get one.
TEST_F(ApiStateTest, EveryKeyOfTheUrlTableAnswersWhatTheAppAccepts) {
    const fnd::Value subjects = fnd::Value::fromJson(R"({
        "content.weibo.show": {"id": "1001"}, "content.weibo.del": {"id": "1003"},
        "content.weibo.favorite": {"id": "1001"}, "content.weibo.unfavorite": {"id": "1001"},
        "content.weibo.like": {"fcid": "501"}, "content.weibo.new": {"content": "hi"},
        "content.url.song": {"fcid": "502"}, "content.url.fanchang": {"fcid": "502"},
        "content.url.lyric": {"bzid": "123"}, "content.url.netlyric": {"bzid": "123"},
        "content.weibo.new_comment": {"totid": "1001", "content": "hi"},
        "content.weibo.new_forward": {"totid": "1001", "content": "hi"},
        "content.weibo.new_comment_forward": {"totid": "1001", "content": "hi"},
        "content.weibo.topic_comments": {"id": "1001"}, "content.weibo.topic_forwards": {"id": "1001"},
        "content.user.follownew": {"uid": "7"}, "content.user.followdel": {"uid": "7"},
        "content.user.relationship": {"target_id": "7"}, "content.user.search": {"nickname": "歌"},
        "content.user.login": {"__API__[username]": "singer", "__API__[password]": "c4ce472aed7f4eccf8cb0d9ecd8a70b4"},
        "content.user.checkusername": {"username": "free"}, "content.user.checknickname": {"nickname": "free"},
        "content.common.register": {"username": "newcomer", "password": "pw"},
        "content.common.validate": {"__API__[username]": "singer", "code": "wrong"},
        "content.pm.add": {"touser": "7", "text": "hi"}, "content.pm.getmessage": {"touser": "7"},
        "content.pm.delete": {"mids": "999999"},
        "content.user.blacklistadd": {"uid": "7"}, "content.user.blacklistdel": {"uid": "7"},
        "content.user.blacklistcheck": {"uid": "7"},
        "content.feedback.report": {"toUid": "7", "ReportReason": "spam"},
        "content.album.user_delimage": {"pids": "999999"}, "content.album.user_delimages": {"pids": "999999"},
        "content.user.bind": {"type": "sina", "qvm_uid": "k1", "auth": "t"}, "content.user.unbind": {"type": "sina"},
        "content.live.buygift": {"touid": "7", "gid": "1"}, "content.gift.recharge": {"amount": "10"},
        "content.family.list_member": {"fid": "301"}
    })");
    const fnd::Value table = fnd::Value::fromPlist(fnd::files::readAll(fnd::paths::bundleFile("url_config.plist")));
    // The configuration keys go last: their reply rewrites the URL table the other keys use.
    // A group may hold groups of its own ("content.weibo.collect.chorus"): their leaves are keys.
    QStringList keys, configKeys;
    std::function<void(const QString &, const fnd::Value &)> collect = [&](const QString &prefix, const fnd::Value &group) {
        for (const auto &entry : group.entries()) {
            const QString key = prefix + u'.' + entry.first;
            if (entry.second.isDictionary())
                collect(key, entry.second);
            else
                (key.startsWith(QLatin1String("content.common.config")) ? configKeys : keys) << key;
        }
    };
    collect(QStringLiteral("content"), table.dictionaryForKey("content"));
    keys << configKeys;
    QNetworkAccessManager nam;
    int statics = 0;
    for (const QString &key : keys) {
        SCOPED_TRACE(key.toStdString());
        if (key == QLatin1String("content.upload.upload2"))
            continue;   // only a recording builds its block list: the upload test covers it
        if (key == QLatin1String("content.album.user_addimage") || key == QLatin1String("content.album.fc_addcover") ||
            key == QLatin1String("content.user.homeimage"))
            continue;   // only an account or a song sends a picture: the album and profile tests cover them
        if (key == QLatin1String("content.live.iap_send") || key == QLatin1String("content.live.iap_check") ||
            key == QLatin1String("content.live.trade_pay") || key == QLatin1String("content.live.trade_get_order_status"))
            continue;   // a signed store receipt or an offered amount and its order first: the payment test covers them
        if (key == QLatin1String("content.live.edit") || key == QLatin1String("content.live.addtowhitelist") ||
            key == QLatin1String("content.live.delfromwhitelist") || key.startsWith(QLatin1String("content.family.add_family")) ||
            key == QLatin1String("content.family.edit_family") || key == QLatin1String("content.family.del_family") ||
            key == QLatin1String("content.family.get_family"))
            continue;   // an owned room or family and its values first: the room administration test covers them
        if (key == QLatin1String("content.family.add_apply") || key == QLatin1String("content.family.apply_list") ||
            key == QLatin1String("content.family.del_apply") || key == QLatin1String("content.family.add_member") ||
            key == QLatin1String("content.family.del_member") || key == QLatin1String("content.family.quit_family"))
            continue;   // another user's family, or an application to one's own: the family list tests cover them
        if (key == QLatin1String("content.user.unbind")) {
            // Something to unbind for whichever account the device is by now (the registration
            // in the loop changes it).
            const std::string duid = DeviceIdentity::uniqueDeviceIdentifier().toStdString();
            ASSERT_FALSE(call("/api/content/user/bind?duid=" + duid, "type=sina&qvm_uid=k0&auth=t").contains("error"));
        }
        // An outside platform's friends need a binding there, and an unfollow someone followed.
        const std::string duid = DeviceIdentity::uniqueDeviceIdentifier().toStdString();
        for (const auto &[friendsKey, platform] : {std::pair{"content.user.sina_friends", "sina"},
                                                   std::pair{"content.user.tencent_friends", "qq"},
                                                   std::pair{"content.user.renren_friends", "renren"}}) {
            if (key == QLatin1String(friendsKey)) {
                ASSERT_FALSE(call("/api/content/user/bind?duid=" + duid, std::string("auth=t&qvm_uid=f-") + platform + "&type=" + platform)
                                 .contains("error"));
            }
        }
        if (key == QLatin1String("content.user.followdel"))
            call("/api/content/user/follownew?duid=" + duid + "&uid=7");
        RequestObj obj;
        obj.allocContext(Session::sharedSession());
        const fnd::Value addition = subjects.dictionaryForKey(key);
        const QString address = obj.doAPI(key, addition.isDictionary() ? addition : fnd::Value::dictionary());
        if (!address.isEmpty()) {
            ++statics;
            const auto reply = sv::dev::test::qtSend(nam, "GET", QNetworkRequest(QUrl(address)));
            EXPECT_EQ(reply.status, 200);
            EXPECT_FALSE(reply.body.isEmpty());
            continue;
        }
        EXPECT_EQ(waitDone(obj), 3) << obj.error().description().toStdString();
        const fnd::Value reply = fnd::Value::fromJson(obj.requestResultString().toUtf8());
        if (reply.isDictionary()) {
            EXPECT_FALSE(reply.contains("error")) << obj.requestResultString().toStdString();
        } else {
            EXPECT_EQ(obj.requestResultString().trimmed().toLower(), "ok");   // the day-log upload's own reply
        }
    }
    EXPECT_GT(keys.size(), 170);
    EXPECT_EQ(statics, 24);
}

// The seeded rows carry the fixtures' addresses; a server on another port (as every test's and
// a second run's) must name itself there too, or the pictures a post names lead nowhere.
TEST_F(ApiStateTest, PostsFromTheStateNameThePortTheServerRunsOn) {
    ASSERT_NE(server->port(), sv::dev::DevServer::kFixturePort);
    const QJsonObject reply = call("/api/content/hot/today_topics", "page=1");
    const QJsonArray topics = reply.value("result").toObject().value("topics").toArray();
    ASSERT_FALSE(topics.isEmpty());
    const QString own = server->baseUrl() + QStringLiteral("/");
    const QJsonObject post = topics.first().toObject();
    for (const char *key : {"face", "face_small", "face_original"})
        EXPECT_TRUE(post.value(QLatin1String(key)).toString().startsWith(own)) << key;
    // A seeded work has no album picture: its cover is its singer's face, on this server.
    httplib::Client c("127.0.0.1", server->port());
    const auto cover = c.Get("/api/content/album/fc_cover?uid=" + post.value("uid").toString().toStdString() +
                             "&fcid=501");
    ASSERT_TRUE(cover);
    EXPECT_EQ(cover->status, 302);
    EXPECT_EQ(QString::fromStdString(cover->get_header_value("Location")), post.value("face").toString());
    c.set_follow_location(true);
    const auto followed = c.Get("/api/content/album/fc_cover?uid=" + post.value("uid").toString().toStdString());
    ASSERT_TRUE(followed);
    EXPECT_EQ(followed->status, 200);
    EXPECT_TRUE(QImage::fromData(QByteArray::fromStdString(followed->body)).width() > 1);
}

// The road of a new work: upload in blocks with the post text, then find it in the timelines and
// the user's works, play it (the listen count moves), restart, and find it all again; a fresh
// data folder knows nothing of it.
TEST_F(ApiStateTest, UploadedWorkBecomesAPostThatOutlivesARestart) {
    const QString file = ModelSession::path(4, QStringLiteral("work.m4a"));
    QByteArray bytes;
    for (int i = 0; i < 150000; ++i)
        bytes.append(char((i * 7) & 0xff));
    ASSERT_TRUE(fnd::files::writeAtomically(file, bytes));

    auto song = ModelFactory::make<Song>();
    song->setUid(QStringLiteral("123"));   // the accompaniment 123 of the fixtures
    song->setName(QStringLiteral("月亮代表我的心"));
    song->setFileURL(QUrl::fromLocalFile(file));
    song->allocContext(Session::sharedSession());
    song->upload(Session::sharedSession(), QStringLiteral("第一次上传 & 分享"));
    ASSERT_EQ(waitDone(*song), 3) << song->error().description().toStdString();
    ASSERT_TRUE(song->weibo());
    const QString tid = song->weibo()->tid();
    const QString fcid = song->weibo()->fcid();
    ASSERT_FALSE(fcid.isEmpty());
    EXPECT_EQ(song->weibo()->song_name(), "月亮代表我的心");
    EXPECT_EQ(song->weibo()->song_singer(), "邓丽君");
    EXPECT_EQ(song->weibo()->real_content(), "第一次上传   分享");

    auto checkPresent = [&] {
        EXPECT_EQ(tids(*timeline(4)).value(0), tid) << "newest in the public timeline";
        EXPECT_EQ(tids(*timeline(2)).value(0), tid) << "newest in the friends timeline";
        EXPECT_TRUE(tids(*timeline(1, kMe)).contains(tid)) << "in the user's works";
    };
    checkPresent();

    // Its play information names the file served: its size, type and address.
    auto post = show(tid);
    const QJsonObject info = call("/api/content/url/fanchang?fcid=" + fcid.toStdString());
    EXPECT_EQ(info.value("size").toString(), QString::number(bytes.size()));
    EXPECT_EQ(info.value("type").toString(), "m4a");
    EXPECT_EQ(QUrlQuery(QUrl(info.value("fullpath").toString())).queryItemValue("fcid"), fcid);
    // Downloading it (the whole file, no range) is no listen; playing it (a player asks from the
    // start with a range) is one.
    EXPECT_EQ(post->listenedCount(), "0");
    QNetworkAccessManager nam;
    const auto downloaded = sv::dev::test::qtSend(nam, "GET", QNetworkRequest(QUrl(post->getSongUrl())));
    EXPECT_EQ(downloaded.status, 200);
    EXPECT_EQ(downloaded.body, bytes);
    EXPECT_EQ(show(tid)->listenedCount(), "0");
    QNetworkRequest play{QUrl(post->getSongUrl())};
    play.setRawHeader("Range", "bytes=0-");
    const auto played = sv::dev::test::qtSend(nam, "GET", play);
    EXPECT_EQ(played.body, bytes);
    EXPECT_EQ(show(tid)->listenedCount(), "1");
    play.setRawHeader("Range", "bytes=1000-");   // the player seeking on
    EXPECT_EQ(sv::dev::test::qtSend(nam, "GET", play).body, bytes.mid(1000));
    EXPECT_EQ(show(tid)->listenedCount(), "1");

    restartServer();
    checkPresent();
    EXPECT_EQ(show(tid)->listenedCount(), "1");
    EXPECT_EQ(sv::dev::test::qtSend(nam, "GET", QNetworkRequest(QUrl(post->getSongUrl()))).body, bytes);

    // The last block sent again answers the same post, not a second one.
    const int before = int(timeline(4)->weiboList().size());
    song->upload(Session::sharedSession(), QStringLiteral("第一次上传 & 分享"));
    waitDone(*song);
    EXPECT_EQ(int(timeline(4)->weiboList().size()), before);

    server->stop();
    dataDir = sv::test::tempDir() + QStringLiteral("/other-state");
    startServer();
    EXPECT_FALSE(tids(*timeline(4)).contains(tid));
}

// A deleted work is gone: no file and no play information, and a fetch is no listen. The seeded
// works' play information names the file this server serves for them.
TEST_F(ApiStateTest, PlayInformationNamesTheServedFileAndADeletedWorkIsGone) {
    httplib::Client c("127.0.0.1", server->port());
    const auto seeded = c.Get("/api/content/url/song?type=bzurl&fcid=501");
    ASSERT_TRUE(seeded);
    ASSERT_EQ(seeded->status, 200);
    const QJsonObject seededInfo = call("/api/content/url/fanchang?fcid=501");
    EXPECT_EQ(seededInfo.value("size").toString(), QString::number(seeded->body.size()));
    EXPECT_EQ(seededInfo.value("type").toString(), "mp3");
    const auto byAddress = c.Get(QUrl(seededInfo.value("fullpath").toString()).toString(QUrl::RemoveScheme | QUrl::RemoveAuthority).toStdString());
    ASSERT_TRUE(byAddress);
    EXPECT_EQ(byAddress->body, seeded->body);
    EXPECT_EQ(call("/api/content/url/fanchang?fcid=99999").value("code").toInt(), 41) << "no work of that id";

    // The own seeded work 501 (post 1001 of the fixtures), deleted by its signed-in author.
    ASSERT_FALSE(signIn().isEmpty());
    auto work = show(QStringLiteral("1001"));
    ASSERT_EQ(work->fcid(), "501");
    work->doAPI(QStringLiteral("content.weibo.del"));
    ASSERT_EQ(waitDone(*work), 3);
    const auto gone = c.Get("/api/content/url/song?type=bzurl&fcid=501", {{"Range", "bytes=0-"}});
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->status, 404);
    EXPECT_EQ(call("/api/content/url/fanchang?fcid=501").value("code").toInt(), 41);
    EXPECT_EQ(c.Get("/api/content/url/song?type=bzurl&fcid=502")->status, 200) << "the other work stays";
}

TEST_F(ApiStateTest, CommentsForwardsLikesFavouritesAndFollowsStick) {
    auto target = show(QStringLiteral("1001"));
    const int replys = target->replys().toInt();
    const int likes = target->likedCount().toInt();

    auto write = [&](int type, const QString &text) {
        auto w = ModelFactory::make<WeiBo>();
        w->setTid(QStringLiteral("1001"));
        w->allocContext(Session::sharedSession());
        w->plzfWeiBo(Session::sharedSession(), text, type, nullptr);
        EXPECT_EQ(waitDone(*w), 3) << "type " << type;
        return w;
    };
    write(2, QStringLiteral("好听 @歌手"));
    write(1, QStringLiteral("转发"));
    write(4, QString());   // favourite
    auto liker = show(QStringLiteral("1001"));
    liker->like();
    ASSERT_EQ(waitDone(*liker), 3);
    EXPECT_EQ(liker->likedCount(), QString::number(likes + 1));
    liker->like();   // a second like by the same user counts once
    ASSERT_EQ(waitDone(*liker), 3);
    EXPECT_EQ(liker->likedCount(), QString::number(likes + 1));

    // On the heap, as the app keeps its models: the parse thread writes them.
    auto relationModel = ModelFactory::make<UserRelation>();
    UserRelation &relation = *relationModel;
    relation.allocContext(Session::sharedSession());
    relation.followSomeOne(Session::sharedSession(), QStringLiteral("7"));
    ASSERT_EQ(waitDone(relation), 3);
    EXPECT_TRUE(relation.follow);

    restartServer();
    auto again = show(QStringLiteral("1001"));
    EXPECT_EQ(again->replys(), QString::number(replys + 1));
    EXPECT_EQ(again->forwards(), QStringLiteral("1"));
    EXPECT_EQ(again->likedCount(), QString::number(likes + 1));
    const auto comments = timeline(6, QString(), QStringLiteral("1001"));
    ASSERT_FALSE(comments->weiboList().empty());
    EXPECT_EQ(comments->weiboList().front()->real_content(), "好听 @歌手");
    // The comments of one post all answer it: they name it by id and do not repeat it.
    EXPECT_EQ(comments->weiboList().front()->totid(), "1001");
    EXPECT_FALSE(comments->weiboList().front()->replyTo());
    EXPECT_EQ(timeline(7, QString(), QStringLiteral("1001"))->weiboList().size(), 1u);
    EXPECT_EQ(tids(*timeline(5, kMe)), QStringList{"1001"});
    EXPECT_EQ(tids(*timeline(8)).value(0), comments->weiboList().front()->tid()) << "the mention reaches me";

    // On the heap, as the app keeps its models: the parse thread writes them.
    auto checkModel = ModelFactory::make<UserRelation>();
    UserRelation &check = *checkModel;
    check.allocContext(Session::sharedSession());
    check.getRelationShipWithOther(Session::sharedSession(), kMe, QStringLiteral("7"));
    ASSERT_EQ(waitDone(check), 3);
    EXPECT_TRUE(check.follow);

    // And they can be taken back.
    write(5, QString());   // unfavourite
    EXPECT_TRUE(timeline(5, kMe)->weiboList().empty());
    relation.unfollowSomeOne(Session::sharedSession(), QStringLiteral("7"));
    ASSERT_EQ(waitDone(relation), 3);
    EXPECT_FALSE(relation.follow);
}

TEST_F(ApiStateTest, BadRequestsGetTheApisErrorsAndTheServerCarriesOn) {
    const std::string big(10 * 1024 * 1024, 'a');
    // A device that logged in as someone else may not delete the default account's post.
    const QJsonObject registered =
        call("/api/content/common/register?duid=other", "username=other&password=pw&nickname=Other");
    ASSERT_FALSE(registered.contains("error")) << QJsonDocument(registered).toJson().toStdString();

    expectApiErrors({
        {"show without an id", "/api/content/weibo/show", "", 40},
        {"show of an id that is no number", "/api/content/weibo/show?id=abc", "", 41},
        {"show of a post that does not exist", "/api/content/weibo/show?id=999999", "", 41},
        {"comment on a missing post", "/api/content/weibo/new_comment?totid=999999", "content=x", 105},
        {"comment without a target", "/api/content/weibo/new_comment", "content=x", 40},
        {"empty new post", "/api/content/weibo/new", "content=", 104},
        {"a 10 MB post", "/api/content/weibo/new", "content=" + big, 513},
        {"like without a work", "/api/content/weibo/like", "type=like", 115},
        {"follow of a user id that is text", "/api/content/user/follownew", "uid=abc", 101},
        {"follow without a user", "/api/content/user/follownew", "mod=user", 100},
        {"delete of another user's post", "/api/content/weibo/del?duid=other&id=1001", "mod=topic", 42},
        {"login with a wrong password", "/api/content/user/login", "__API__[username]=other&__API__[password]=x", 15},
        {"register of a taken name", "/api/content/common/register", "username=other&password=pw", -3},
        {"check of a taken name", "/api/content/user/checkusername?username=singer", "", -3},
        {"check of a taken nickname", "/api/content/user/checknickname?nickname=Other", "", -9},
        {"block upload without numbers", "/api/content/upload/upload2", "blocks=x&block=y", 115},
        {"block upload by GET", "/api/content/upload/upload2?blocks=1", "", 115},
    });
    EXPECT_EQ(call("/health").value("result").toString(), "ok");
    EXPECT_FALSE(call("/api/content/weibo/show?id=1001").contains("error"));
}

// A user's posts, as the zone asks for them, hold what the user wrote and forwarded (a text
// post from the composer is a forward of the work it answers), not his comments on others' posts.
TEST_F(ApiStateTest, AUsersPostsHoldHisForwardsButNotHisComments) {
    ASSERT_FALSE(signIn().isEmpty());
    auto original = show(QStringLiteral("1002"));
    original->plzfWeiBo(Session::sharedSession(), QStringLiteral("转发一下"), 1, original.get());
    ASSERT_EQ(waitDone(*original), 3);
    auto commented = show(QStringLiteral("1002"));
    commented->plzfWeiBo(Session::sharedSession(), QStringLiteral("评论一下"), 2, commented.get());
    ASSERT_EQ(waitDone(*commented), 3);
    for (const int type : {0, 1}) {
        SCOPED_TRACE(type);
        auto list = timeline(type, kMe);
        ASSERT_FALSE(list->weiboList().empty());
        const auto &newest = list->weiboList().front();
        EXPECT_EQ(newest->real_content(), "转发一下");
        ASSERT_TRUE(newest->replyTo());
        EXPECT_EQ(newest->replyTo()->tid(), "1002");
        EXPECT_TRUE(newest->isValid()) << "it plays the forwarded work";
        for (const auto &w : list->weiboList())
            EXPECT_NE(w->real_content(), "评论一下");
    }
}

}  // namespace
