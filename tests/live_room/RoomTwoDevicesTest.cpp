// One account on two devices in one room: this app, and another device of the same account (a
// test peer on the real signalling server). Each hears what the other says as anybody in the room
// does, and only the device that asked for the mic sings: the other listens to its twin's turn
// throughout, in every kind of room, for a queued request and a direct one.

#include "RoomTestEnv.h"
#include "SigPeer.h"

#include "ChatTableView.h"
#include "NotificationCenter.h"
#include "SVSocketMessage.h"
#include "SocketBanzou.h"
#include "SocketUser.h"
#include "VideoLivingViewController.h"

#include <QJsonDocument>
#include <QUrl>

using namespace roomtest;

namespace {

class RoomTwoDevicesTest : public RoomTest {
protected:
    static QJsonObject json(const QByteArray &line) { return QJsonDocument::fromJson(line).object(); }
    static QStringList column(ChatTableView *list, QString SVSocketMessage::*field) {
        QStringList out;
        for (const auto &l : list->chatArray())
            out << (*l).*field;
        return out;
    }
    // What my account's connections said with this command, the app's and the other device's.
    int linesOfMine(const QByteArray &cmd) const {
        int n = 0;
        for (const auto &l : sig_->lines())
            n += l.uid == QLatin1String("12") && l.text.startsWith("cmd=" + cmd + "&") ? 1 : 0;
        return n;
    }
};

// What my account says on the other device is listed here as mine, as every listener lists it;
// my own line here is listed once. A gift my account gives there is in the gift list too.
TEST_F(RoomTwoDevicesTest, MyOtherDevicesWordsAreListedAsMine) {
    VideoLivingViewController *room = joined(QStringLiteral("12"));
    ASSERT_NE(room, nullptr);
    SigPeer tablet;
    ASSERT_TRUE(tablet.enter(sig_->port(), sig_->livesig(), QStringLiteral("12"), QStringLiteral("1001")));
    ASSERT_EQ(json(tablet.command("cmd=talk&room=1001&msg=" + QUrl::toPercentEncoding(QStringLiteral("平板上说的")))).value("error").toInt(-1), 0);
    ChatTableView *chat = room->publicChatTableView();
    ASSERT_TRUE(waitFor([&] { return column(chat, &SVSocketMessage::text).contains(QStringLiteral("平板上说的")); }))
        << column(chat, &SVSocketMessage::text).join(u'|').toStdString();
    EXPECT_EQ(column(chat, &SVSocketMessage::nickName).last(), QStringLiteral("我"));
    EXPECT_EQ(chat->chatArray().back()->uid, QStringLiteral("12"));

    // The gift is the API server's news: it reaches every connection in the room.
    SigPeer api;
    ASSERT_TRUE(api.open(sig_->port()));
    ASSERT_EQ(json(api.apiCommand(sig_->livesig(), "cmd=roomgift&room=1001&uid=12&touid=13&gid=1&count=1&content=10")).value("error").toInt(-1), 0);
    ASSERT_TRUE(waitFor([&] { return !room->giftTableView()->chatArray().empty(); }));
    EXPECT_EQ(room->giftTableView()->chatArray().back()->uid, QStringLiteral("12"));
}

// My other device asks for the mic (with nobody singing, or behind another singer): the turn is
// its own. This device shows the wait for the singer and never a count-down; its count-down time
// passing, and going to the background, give nothing back; when the other device announces its
// media this one plays it as a listener, and a show room's change of song reaches it. Every kind
// of room: a user's (1001), a family's show (2001), a match (1005), a family's (1006).
TEST_F(RoomTwoDevicesTest, OnlyTheDeviceThatAskedSingsItsTurn) {
    loginAs(QStringLiteral("12"));
    for (const QString rid : {"1001", "2001", "1005", "1006"}) {
        for (const bool queued : {false, true}) {
            SCOPED_TRACE(QStringLiteral("room %1, %2").arg(rid, queued ? "queued" : "direct").toStdString());
            const QByteArray r = rid.toUtf8();
            QPointer<VideoLivingViewController> room = open(rid);
            ASSERT_TRUE(room && waitJoined(room));
            SigPeer tablet, other;
            ASSERT_TRUE(tablet.enter(sig_->port(), sig_->livesig(), QStringLiteral("12"), rid));
            QByteArray first;
            if (queued) {
                ASSERT_TRUE(other.enter(sig_->port(), sig_->livesig(), QStringLiteral("13"), rid));
                first = json(other.command("cmd=reqmic&room=" + r + "&bzid=7&name=a&bztime=60000")).value("mid").toString().toUtf8();
                ASSERT_FALSE(first.isEmpty());
            }
            const int cancelsBefore = linesOfMine("cancelmic"), mediaBefore = linesOfMine("media");
            const QString mid = json(tablet.command("cmd=reqmic&room=" + r + "&bzid=7&name=b&bztime=60000")).value("mid").toString();
            ASSERT_FALSE(mid.isEmpty());
            if (queued) {
                ASSERT_EQ(json(other.command("cmd=cancelmic&room=" + r + "&mid=" + first + "&action=1&touid=13")).value("error").toInt(-1), 0);
            }
            ASSERT_FALSE(tablet.waitForPush(QStringLiteral("openmic")).isEmpty());

            ASSERT_TRUE(waitFor([&] { return room->onMicUser() && room->onMicUser()->mid == mid; }));
            EXPECT_EQ(room->loadingText(), QStringLiteral("等待表演者"));
            for (int second = 0; second < 20; ++second) {
                steps(1.0);
                EXPECT_EQ(room->countDownView(), nullptr);
            }
            fnd::NotificationCenter::defaultCenter().post(QStringLiteral("UIApplicationDidEnterBackgroundNotification"));
            fnd::NotificationCenter::defaultCenter().post(QStringLiteral("UIApplicationWillEnterForegroundNotification"));

            media_->plans.clear();
            ASSERT_EQ(json(tablet.command("cmd=media&room=" + r + "&media=audio&network=wifi")).value("error").toInt(-1), 0);
            ASSERT_TRUE(waitFor([&] { return !media_->plans.empty(); }));
            EXPECT_EQ(media_->plans.back().mode, 1);
            EXPECT_EQ(media_->plans.back().audioName, QStringLiteral("a") + mid);
            EXPECT_EQ(room->mode(), 1);
            if (room->videoRoom()->isShowRoom()) {
                ASSERT_EQ(json(tablet.command("cmd=banzou&room=" + r + "&bzid=8&mid=" + mid.toUtf8())).value("error").toInt(-1), 0);
                EXPECT_TRUE(waitFor([&] { return room->onMicUser() && room->onMicUser()->banzou->bzid == QLatin1String("8"); }));
            }
            ASSERT_EQ(json(tablet.command("cmd=cancelmic&room=" + r + "&mid=" + mid.toUtf8() + "&action=7&touid=12")).value("error").toInt(-1), 0);
            ASSERT_TRUE(waitFor([&] { return !room->onMicUser(); }));
            // The one cancel of my account was the other device's; this one announced nothing.
            EXPECT_EQ(linesOfMine("cancelmic"), cancelsBefore + 1);
            EXPECT_EQ(linesOfMine("media"), mediaBefore + 1);
            room->backToPreview();
            ASSERT_TRUE(waitFor([] { return !VideoLivingViewController::isRunning(); }));
            fnd::drainMainQueue();
        }
    }
}

}  // namespace
