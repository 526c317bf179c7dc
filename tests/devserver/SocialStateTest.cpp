// The stateful local server's private messages, photo albums, black lists, account bindings and
// unread counters: what one user writes reaches the other side through the app's own models,
// stays written across a restart, and bad or foreign requests get the API's errors.

#include "Account.h"
#include "ApiStateFixture.h"
#include "ModelFactory.h"
#include "BlackList.h"
#include "DevSignIn.h"
#include "Notification.h"
#include "PhotoList.h"
#include "PrivateMessageList.h"
#include "TestHttp.h"
#include "UserList.h"

#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QCryptographicHash>

namespace {

using sv::dev::test::kMe;

// A tiny but real PNG (1x1) and the start of a JPEG: the server only looks at the first bytes.
const QByteArray kPng = QByteArray::fromBase64(
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==");
const QByteArray kJpeg = QByteArray("\xff\xd8\xff\xe0", 4) + QByteArray(64, 'j');

class SocialStateTest : public sv::dev::test::ApiStateFixture {
protected:
    // A second account, acting through the device `duid`; its uid.
    QString registerUser(const std::string &name) {
        const QJsonObject r = call("/api/content/common/register?duid=" + name,
                                   "username=" + name + "&password=pw&nickname=" + name);
        EXPECT_FALSE(r.contains("error")) << name;
        return r.value("result").toString();
    }

    // A multipart POST with one file part (the way the app sends pictures).
    QJsonObject postFile(const std::string &path, const std::string &field, const QByteArray &bytes,
                         const std::string &textField = std::string(), const std::string &text = std::string()) {
        httplib::Client c("127.0.0.1", server->port());
        c.set_read_timeout(20, 0);
        httplib::MultipartFormDataItems items = {{field, bytes.toStdString(), "file.png", "image/png"}};
        if (!textField.empty())
            items.push_back({textField, text, "", ""});
        auto res = c.Post(path, items);
        EXPECT_TRUE(res) << path;
        return res ? QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object() : QJsonObject();
    }

    static QString str(const QJsonValue &v) { return v.toVariant().toString(); }

    std::shared_ptr<PrivateMessageList> messages(const QString &partner = QString()) {
        auto list = ModelFactory::make<PrivateMessageList>();
        list->toUid = partner;
        list->allocContext(Session::sharedSession());
        list->refresh();
        EXPECT_EQ(waitDone(*list), 3) << list->error().description().toStdString();
        return list;
    }

    Notification &poll(bool privateMessages) {
        Notification &n = *Notification::sharedNotification();
        n.allocContext(Session::sharedSession());
        privateMessages ? n.getPrivateMessageNotification() : n.refresh();
        EXPECT_EQ(waitDone(n), 3);
        return n;
    }
};

// One user writes, the other reads (the app's models on one side, a second device on the other):
// lists, unread counts and deletions move on both sides and survive a restart.
TEST_F(SocialStateTest, PrivateMessagesReachBothSidesAndOutliveARestart) {
    const QString b = registerUser("bella");
    ASSERT_FALSE(b.isEmpty());
    ASSERT_FALSE(call("/api/content/pm/add?duid=bella&touser=42&text=%E4%BD%A0%E5%A5%BD").contains("error"));
    EXPECT_EQ(poll(true).newPrivateMessage, 1);

    // My conversation list: one entry for Bella with one unread message.
    auto list = messages();
    ASSERT_EQ(list->messages.size(), 1u);
    EXPECT_EQ(list->messages[0].newCount, 1);
    EXPECT_EQ(list->messages[0].message, "你好");
    EXPECT_EQ(list->messages[0].fromUid, b);
    EXPECT_EQ(list->messages[0].fromNickname, "bella");

    // Opening the conversation reads it; my answer goes back through the same list.
    auto chat = messages(b);
    ASSERT_EQ(chat->messages.size(), 1u);
    EXPECT_EQ(poll(true).newPrivateMessage, 0);
    chat->send(PrivateMessage::messageWithText(QStringLiteral("收到 & 好的")));
    ASSERT_EQ(waitDone(*chat), 3) << chat->error().description().toStdString();
    ASSERT_EQ(chat->messages.size(), 1u) << "the reply brings what is newer than the cursor";
    EXPECT_EQ(chat->messages[0].message, "收到 & 好的");
    EXPECT_EQ(chat->messages[0].toUid, b);
    const QString mine = chat->messages[0].messageId;

    const QJsonObject bellasList = call("/api/content/pm/getmessagelist?duid=bella");
    const QJsonObject entry = bellasList.value("msgs").toArray().at(0).toObject();
    EXPECT_EQ(str(entry.value("newcount")), "1");
    EXPECT_EQ(str(entry.value("msg").toObject().value("message")), "收到 & 好的");
    EXPECT_EQ(call("/api/content/pm/unreadinfo?duid=bella").value("total").toInt(), 1);

    restartServer();
    const QJsonArray both = call("/api/content/pm/getmessage?duid=bella&touser=42").value("msgs").toArray();
    ASSERT_EQ(both.size(), 2);
    EXPECT_EQ(str(both[0].toObject().value("id")), mine) << "newest first";
    EXPECT_EQ(call("/api/content/pm/unreadinfo?duid=bella").value("total").toInt(), 0);

    // Older pages go below the cursor; deleting my message takes it from my side only.
    auto older = messages(b);
    older->limit = 1;
    older->maxId = mine;
    older->gotoNextPage();
    ASSERT_EQ(waitDone(*older), 3);
    ASSERT_EQ(older->messages.size(), 1u);
    EXPECT_EQ(older->messages[0].message, "你好");
    PrivateMessage gone;
    gone.messageId = mine;
    chat->remove({gone});
    ASSERT_EQ(waitDone(*chat), 3);
    ASSERT_EQ(messages(b)->messages.size(), 1u);
    EXPECT_EQ(messages()->messages.at(0).message, "你好") << "my list shows the newest message I still have";
    EXPECT_EQ(call("/api/content/pm/getmessage?duid=bella&touser=42").value("msgs").toArray().size(), 2);
}

// A picture added to the album is listed, served back byte for byte and kept over a restart; a
// work's cover replaces the placeholder; deletions stick.
TEST_F(SocialStateTest, AlbumPicturesAreStoredServedAndDeleted) {
    // On the heap, as the app keeps its models: the parse thread writes them.
    auto accountModel = ModelFactory::make<Account>();
    Account &account = *accountModel;
    account.allocContext(Session::sharedSession());
    account.uploadPhoto(Session::sharedSession(), kPng);
    ASSERT_EQ(waitDone(account), 3) << account.error().description().toStdString();
    ASSERT_TRUE(account.photoList()->bimages().has_value());
    ASSERT_EQ(account.photoList()->bimages()->size(), 1);
    const Photo added = account.photoList()->bimages()->front();
    ASSERT_FALSE(added.pid().isEmpty());

    QNetworkAccessManager nam;
    auto fetch = [&](const QString &url) { return sv::dev::test::qtSend(nam, "GET", QNetworkRequest(QUrl(url))); };
    const auto served = fetch(added.url());
    EXPECT_EQ(served.status, 200);
    EXPECT_EQ(served.contentType, "image/png");
    EXPECT_EQ(served.body, kPng);
    EXPECT_EQ(fetch(account.photoList()->simages()->front().url()).body, kPng);

    // A second picture, then the album as another user sees it after a restart.
    ASSERT_FALSE(postFile("/api/content/album/user_addimage", "file", kJpeg).contains("error"));
    restartServer();
    const QJsonArray images = call("/api/content/album/user_album?duid=x&uid=42").value("result")
                                  .toObject().value("images").toArray();
    ASSERT_EQ(images.size(), 2);
    EXPECT_EQ(fetch(images[0].toObject().value("url").toString()).body, kJpeg) << "newest first";

    // The cover of my work 501: the placeholder until one is added, then the added picture.
    const QString cover = server->baseUrl() + QStringLiteral("/api/content/album/fc_cover?fcid=501");
    EXPECT_NE(fetch(cover).body, kJpeg);
    ASSERT_FALSE(postFile("/api/content/album/fc_addcover", "upfile", kJpeg, "fcid", "501").contains("error"));
    EXPECT_EQ(fetch(cover).body, kJpeg);
    auto covers = ModelFactory::make<PhotoList>();
    covers->allocContext(Session::sharedSession());
    covers->refreshByFcid(QStringLiteral("501"));
    ASSERT_EQ(waitDone(*covers), 3);
    ASSERT_TRUE(covers->bimages().has_value());
    EXPECT_EQ(covers->bimages()->size(), 1);

    // Deleting through the app's list; the address is gone with it.
    auto album = ModelFactory::make<PhotoList>();
    album->allocContext(Session::sharedSession());
    album->removePhoto(added.pid());
    ASSERT_EQ(waitDone(*album), 3);
    album->refresh();
    ASSERT_EQ(waitDone(*album), 3);
    ASSERT_TRUE(album->bimages().has_value());
    ASSERT_EQ(album->bimages()->size(), 1);
    EXPECT_NE(album->bimages()->front().pid(), added.pid());
    QUrl addedNow(added.url());   // the server listens on a new port since the restart
    addedNow.setPort(server->port());
    EXPECT_EQ(fetch(addedNow.toString()).status, 404);
    const QString left = album->bimages()->front().pid();
    ASSERT_FALSE(call("/api/content/album/user_delimages?pids=" + left.toStdString()).contains("error"));
    EXPECT_TRUE(call("/api/content/album/user_album?uid=0").value("result").toObject().value("images")
                    .toArray().isEmpty());
}

TEST_F(SocialStateTest, BlackListKeepsAUserOutOfMyMessages) {
    const QString b = registerUser("brute");
    // On the heap, as the app keeps its models: the parse thread writes them.
    auto blackModel = ModelFactory::make<BlackList>();
    BlackList &black = *blackModel;
    black.allocContext(Session::sharedSession());
    auto step = [&](void (BlackList::*op)(const QString &)) {
        (black.*op)(b);
        EXPECT_EQ(waitDone(black), 3) << black.error().description().toStdString();
        return black.inMyBlackList.load();
    };
    const std::string send = "/api/content/pm/add?duid=brute&touser=42&text=hi";

    EXPECT_FALSE(step(&BlackList::checkUserRelationBlackLists));
    EXPECT_TRUE(step(&BlackList::addUserToBlackList));
    EXPECT_EQ(call(send).value("code").toInt(), 603);
    restartServer();
    EXPECT_TRUE(step(&BlackList::checkUserRelationBlackLists));
    // On the heap, as the app keeps its models: the parse thread writes them.
    auto blockedModel = ModelFactory::make<UserList>();
    UserList &blocked = *blockedModel;
    blocked.type = 11;
    blocked.allocContext(Session::sharedSession());
    blocked.refresh();
    ASSERT_EQ(waitDone(blocked), 3);
    ASSERT_EQ(blocked.userList.size(), 1u);
    EXPECT_EQ(blocked.userList[0]->uid(), b);
    EXPECT_EQ(call("/api/content/user/blacklistcheck?duid=brute&uid=42").value("result").toString(), "false")
        << "a list is its owner's";

    EXPECT_FALSE(step(&BlackList::delUserFromBlackList));
    EXPECT_FALSE(step(&BlackList::checkUserRelationBlackLists));
    EXPECT_FALSE(call(send).contains("error"));
}

// A bound outside account comes back with the account's own replies (after a login on any
// device), never with someone else's, and one outside account binds one account only.
TEST_F(SocialStateTest, BindingsComeBackToTheirOwnerOnly) {
    registerUser("binder");
    registerUser("rival");
    const std::string snsUid = "sina-778";
    const std::string digest =
        QCryptographicHash::hash(QByteArray::fromStdString(snsUid), QCryptographicHash::Md5).toHex().toStdString();
    const std::string bind = "type=sina&qvm_uid=" + snsUid + "&qvm_uid_encrpt=" + digest + "&auth=token-1";
    const QJsonObject bound = call("/api/content/user/bind?duid=binder", bind);
    EXPECT_EQ(bound.value("result").toObject().value("authStr").toObject().value("sina").toString(), "token-1");
    EXPECT_EQ(call("/api/content/user/bind?duid=rival", bind).value("code").toInt(), -10);

    restartServer();
    const std::string login = "__API__[username]=binder&__API__[password]=" + sv::test::loginDigest("binder", "pw").toStdString();
    const QJsonObject user = call("/api/content/user/login?duid=phone2", login).value("result").toObject();
    EXPECT_EQ(user.value("authStr").toObject().value("sina").toString(), "token-1");
    const QString uid = user.value("uid").toString();
    EXPECT_FALSE(call("/api/content/user/info?duid=rival&uid=" + uid.toStdString())
                     .value("result").toObject().contains("authStr"));

    const QJsonObject unbound = call("/api/content/user/unbind?duid=phone2", "type=sina");
    EXPECT_TRUE(unbound.value("result").toObject().value("authStr").toObject().isEmpty());
    EXPECT_EQ(call("/api/content/user/unbind?duid=phone2", "type=sina").value("code").toInt(), 120);
    EXPECT_FALSE(call("/api/content/user/bind?duid=rival", bind).contains("error")) << "free again";
}

// A platform's friends are the other accounts bound there (members, with their uid and app
// nickname) and then the platform's outsiders; they page like every people list. A follow that is
// there already and an unfollow of nobody followed say so.
TEST_F(SocialStateTest, PlatformFriendsAreItsMembersThenItsOutsiders) {
    const QString bella = registerUser("bella");
    registerUser("tom");
    ASSERT_FALSE(call("/api/content/user/bind?duid=bella", "type=sina&qvm_uid=s-bella&auth=t").contains("error"));
    ASSERT_FALSE(call("/api/content/user/bind?duid=tom", "type=qq&qvm_uid=q-tom&auth=t").contains("error"));
    ASSERT_FALSE(call("/api/content/user/bind", "type=sina&qvm_uid=s-me&auth=t").contains("error"));

    const QJsonObject r = call("/api/content/user/sina_friends?count=20&page=1").value("result").toObject();
    EXPECT_EQ(str(r.value("total")), "4");
    const QJsonArray users = r.value("users").toArray();
    ASSERT_EQ(users.size(), 4);
    EXPECT_EQ(str(users.at(0).toObject().value("uid")), bella);
    EXPECT_EQ(users.at(0).toObject().value("sv_nickname").toString(), "bella");
    for (int i = 1; i < 4; ++i) {
        EXPECT_FALSE(users.at(i).toObject().contains("uid")) << i;
        EXPECT_FALSE(users.at(i).toObject().contains("sv_nickname")) << i;
        EXPECT_FALSE(users.at(i).toObject().value("nickname").toString().isEmpty()) << i;
    }
    // Tom is bound to another platform: no friend of mine here; the second page of two.
    const QJsonArray second = call("/api/content/user/sina_friends?count=2&page=2").value("result").toObject().value("users").toArray();
    EXPECT_EQ(second.size(), 2);
    EXPECT_EQ(call("/api/content/user/tencent_friends").value("code").toInt(), 204);

    EXPECT_FALSE(call("/api/content/user/follownew?uid=" + bella.toStdString()).contains("error"));
    EXPECT_EQ(call("/api/content/user/follownew?uid=" + bella.toStdString()).value("code").toInt(), 121);
    EXPECT_FALSE(call("/api/content/user/followdel?uid=" + bella.toStdString()).contains("error"));
    EXPECT_EQ(call("/api/content/user/followdel?uid=" + bella.toStdString()).value("code").toInt(), 122);
}

// The people of the rooms start with a few album photos (what a room shows while they sing an
// audio turn), given once: a restart does not add them again.
TEST_F(SocialStateTest, RoomPeopleStartWithPhotosGivenOnce) {
    auto album = [&] {
        return call("/api/content/album/user_album?duid=x&uid=13").value("result").toObject().value("images").toArray();
    };
    QNetworkAccessManager nam;
    const QJsonArray first = album();
    ASSERT_EQ(first.size(), 3);
    for (const QJsonValue &photo : first) {
        const auto served = sv::dev::test::qtSend(nam, "GET", QNetworkRequest(QUrl(photo.toObject().value("url").toString())));
        EXPECT_EQ(served.status, 200);
        EXPECT_EQ(served.contentType, "image/jpeg");
        EXPECT_TRUE(served.body.startsWith("\xff\xd8\xff"));
    }
    auto pids = [](const QJsonArray &photos) {
        QStringList out;
        for (const QJsonValue &photo : photos)
            out << photo.toObject().value("pid").toString();
        return out;
    };
    restartServer();
    EXPECT_EQ(pids(album()), pids(first));
}

// The polled counters follow the state: a fan, a comment, a mention and a friend's work each
// count once, and reading the list that shows them takes the count back to 0.
TEST_F(SocialStateTest, UnreadCountersFollowTheStateAndClearWhenRead) {
    registerUser("fan");
    const std::string fan = "fan";
    const QString fanUid = call("/api/content/user/info?duid=fan").value("result").toObject().value("uid").toString();
    const char *lists[] = {"/api/content/user/commentme_topics", "/api/content/user/atme_topics",
                           "/api/content/user/fans", "/api/content/user/myfriend_topics"};
    for (const char *list : lists)
        call(list);   // what the fixtures seeded counts as seen
    Notification &n = poll(false);
    EXPECT_EQ(n.intNewCommentMe + n.intNewAtMeCount + n.intNewFansCount + n.intNewFriendWeiboCount, 0);

    call("/api/content/user/follownew?duid=" + fan, "uid=42");
    call("/api/content/weibo/new_comment?duid=" + fan + "&totid=1001", "content=nice");
    call("/api/content/weibo/new?duid=" + fan, "content=%40%E6%AD%8C%E6%89%8B%20listen");   // "@歌手 listen"
    call("/api/content/user/follownew", "uid=" + fanUid.toStdString());
    restartServer();
    poll(false);
    EXPECT_EQ(n.intNewFansCount, 1);
    EXPECT_EQ(n.intNewCommentMe, 1);
    EXPECT_EQ(n.intNewAtMeCount, 1);
    EXPECT_EQ(n.intNewFriendWeiboCount, 0) << "a post without a recording is no work";
    EXPECT_EQ(n.interval, 30);

    for (const char *list : lists)
        call(list);
    poll(false);
    EXPECT_EQ(n.intNewCommentMe + n.intNewAtMeCount + n.intNewFansCount, 0);
}

// Coins move with what is bought and sent; the receiver sees the gift, counted as new until he
// reads his gift list.
TEST_F(SocialStateTest, GiftsMoveTheBalanceAndReachTheReceiver) {
    const QString fan = registerUser("giver");
    auto balance = [&](const std::string &duid) {
        return call("/api/content/live/getbalance?duid=" + duid).value("result").toObject().value("balance").toString();
    };
    EXPECT_EQ(balance("giver"), "100");
    const QJsonObject bought = call("/api/content/live/buygift?duid=giver&touid=42&gid=2&giftcount=3&mesg=bravo");
    EXPECT_EQ(bought.value("result").toObject().value("balance").toString(), "70");
    EXPECT_EQ(bought.value("result").toObject().value("name").toString(), "掌声");
    EXPECT_EQ(call("/api/content/live/buygift?duid=giver&touid=42&gid=2&giftcount=8").value("code").toInt(), 621);
    EXPECT_EQ(call("/api/content/gift/recharge?duid=giver", "amount=50").value("result").toObject()
                  .value("balance").toString(), "120");
    restartServer();
    EXPECT_EQ(balance("giver"), "120");
    EXPECT_EQ(balance("x-device"), "100") << "my own balance is untouched";

    EXPECT_EQ(poll(false).intNewGiftCount, 1);
    const QJsonArray gifts = call("/api/content/live/recentgift").value("result").toObject().value("gifts").toArray();
    ASSERT_EQ(gifts.size(), 1);
    EXPECT_EQ(gifts[0].toObject().value("uid").toString(), fan);
    EXPECT_EQ(gifts[0].toObject().value("giftcount").toString(), "3");
    EXPECT_EQ(gifts[0].toObject().value("mesg").toString(), "bravo");
    EXPECT_EQ(poll(false).intNewGiftCount, 0);
    const QJsonArray sums = call("/api/content/live/getmygiftgroup?uid=42").value("result").toObject().value("gifts").toArray();
    ASSERT_EQ(sums.size(), 1);
    EXPECT_EQ(sums[0].toObject().value("giftcount").toString(), "3");
}

TEST_F(SocialStateTest, BadOrForeignRequestsGetTheApisErrors) {
    registerUser("other");
    const QString otherPicture = str(postFile("/api/content/album/user_addimage?duid=other", "file", kPng)
                                         .value("result").toObject().value("images").toArray().at(0)
                                         .toObject().value("pid"));
    ASSERT_FALSE(otherPicture.isEmpty());
    const QJsonObject sent = call("/api/content/pm/add?duid=other&touser=7&text=private");
    const QString othersMessage = str(sent.value("msgs").toArray().at(0).toObject().value("id"));
    ASSERT_FALSE(othersMessage.isEmpty());
    const std::string big(3000, 'a');

    expectApiErrors({
        {"message without a receiver", "/api/content/pm/add?text=hi", "", 112},
        {"message to a text id", "/api/content/pm/add?touser=abc&text=hi", "", 113},
        {"message to myself", "/api/content/pm/add?touser=42&text=hi", "", 113},
        {"message to nobody", "/api/content/pm/add?touser=999999&text=hi", "", 113},
        {"empty message", "/api/content/pm/add?touser=7", "text=%20", 111},
        {"3000-character message", "/api/content/pm/add?touser=7", "text=" + big, 513},
        {"message of an unknown kind", "/api/content/pm/add?touser=7&text=hi&type=%27%3B--", "", 115},
        {"conversation without a partner", "/api/content/pm/getmessage", "", 112},
        {"delete of nothing", "/api/content/pm/delete?code=delete", "", 115},
        {"delete of a garbled id", "/api/content/pm/delete?mids=1%20x", "", 115},
        {"delete of others' message", "/api/content/pm/delete?mids=" + othersMessage.toStdString(), "", 506},
        {"black list without a user", "/api/content/user/blacklistadd", "", 100},
        {"black list of nobody", "/api/content/user/blacklistadd?uid=999999", "", 101},
        {"black list of myself", "/api/content/user/blacklistadd?uid=42", "", 101},
        {"picture delete without ids", "/api/content/album/user_delimage?type=delete_image", "", 102},
        {"picture delete of a text id", "/api/content/album/user_delimage?pids=abc", "", 103},
        {"picture delete of others' picture", "/api/content/album/user_delimage?pids=" + otherPicture.toStdString(),
         "", 506},
        {"picture upload without a file", "/api/content/album/user_addimage", "type=add_image", 116},
        {"cover without a work", "/api/content/album/fc_addcover", "mod=x", 102},
        {"bind of an unknown platform", "/api/content/user/bind", "type=weibo&qvm_uid=1", 115},
        {"bind with a wrong digest", "/api/content/user/bind", "type=sina&qvm_uid=1&qvm_uid_encrpt=00", 115},
        {"unbind of nothing bound", "/api/content/user/unbind", "type=qq", 120},
        {"Sina Weibo friends without a binding", "/api/content/user/sina_friends", "", 203},
        {"Tencent Weibo friends without a binding", "/api/content/user/tencent_friends", "", 204},
        {"Renren friends without a binding", "/api/content/user/renren_friends", "", 120},
        {"unfollow of somebody not followed", "/api/content/user/followdel?uid=7", "", 122},
        {"gift to nobody", "/api/content/live/buygift?gid=1", "", 511},
        {"gift to myself", "/api/content/live/buygift?gid=1&touid=42", "", 505},
        {"gift that is not sold", "/api/content/live/buygift?gid=99&touid=7", "", 617},
        {"gift count of zero", "/api/content/live/buygift?gid=1&touid=7&giftcount=0", "", 527},
        {"negative recharge", "/api/content/gift/recharge", "amount=-5", 115},
    });

    struct FileCase {
        const char *name;
        std::string path;
        std::string field;
        QByteArray bytes;
        int code;
    };
    const FileCase files[] = {
        {"a text file as a picture", "/api/content/album/user_addimage", "file", "not a picture", 117},
        {"a 9 MB picture", "/api/content/album/user_addimage", "file", kPng + QByteArray(9 << 20, '\0'), 513},
        {"a cover for someone else's work", "/api/content/album/fc_addcover?duid=other&fcid=501", "upfile", kPng, 506},
        {"a cover for no work", "/api/content/album/fc_addcover?fcid=999999", "upfile", kPng, 103},
    };
    for (const FileCase &c : files) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(postFile(c.path, c.field, c.bytes).value("code").toInt(), c.code);
    }
    // The message and picture of the other user are still there, and the server still answers.
    EXPECT_EQ(call("/api/content/pm/getmessage?duid=other&touser=7").value("msgs").toArray().size(), 1);
    EXPECT_EQ(call("/api/content/album/user_album?duid=other").value("result").toObject().value("images")
                  .toArray().size(), 1);
    EXPECT_TRUE(call("/api/content/album/user_album").value("result").toObject().value("images").toArray().isEmpty());
}

}  // namespace
