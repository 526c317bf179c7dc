// A gift bought in the room as a person buys it: the purchase goes to the API server, which tells
// the signalling server, which tells the room; the listener's screen lists and shows it and the
// singer (another client in the room) hears of it too.

#include "RoomTestEnv.h"
#include "SigPeer.h"

#include "ChatTableView.h"
#include "Gift.h"
#include "GiftBannerQueue.h"
#include "ModelSupport.h"
#include "RoomGiftStage.h"
#include "SVSocketMessage.h"
#include "Screenshot.h"
#include "Session.h"
#include "SocketUser.h"
#include "TestSupport.h"
#include "VideoLivingViewController.h"
#include "Window.h"

#include <QJsonDocument>
#include <QUrl>

#include <algorithm>

using namespace roomtest;

namespace {

class RoomGiftSeenTest : public RoomTest {
protected:
    static bool lists(const ChatTableView *list, const QString &text) {
        const auto &lines = list->chatArray();
        return std::any_of(lines.begin(), lines.end(), [&](const auto &l) { return l->text == text; });
    }
    QString dataDir_ = sv::test::tempDir() + QStringLiteral("/giftstate");
};

}  // namespace

TEST_F(RoomGiftSeenTest, AGiftBoughtForTheSingerShowsOnTheListenersScreenAndReachesTheSinger) {
    startServers();
    // The API server with its accounts, coins and gift records.
    ASSERT_TRUE(api_->setDataDir(dataDir_));
    VideoLivingViewController *room = joined(QStringLiteral("13"));
    ASSERT_NE(room, nullptr);
    RoomGiftStage *stage = room->giftStage();
    ASSERT_TRUE(waitFor([&] { return stage->queue()->isQueueMode(); }));

    SigPeer singer;
    ASSERT_TRUE(singer.enter(sig_->port(), sig_->livesig(), QStringLiteral("12"), QStringLiteral("1001")));
    ASSERT_FALSE(singer.takeMic(QStringLiteral("1001"), "bzid=20001&cdata=1&media=audio").isEmpty());
    ASSERT_TRUE(waitFor([&] { return room->onMicUser() && room->onMicUser()->uid == QLatin1String("12"); }));
    const QString singerName = room->onMicUser()->name;

    auto gift = ModelSupport::makeModel<Gift>();
    gift->allocContext(Session::sharedSession());
    gift->SendGiftToUid(QStringLiteral("12"), QStringLiteral("2"), QString(), 1, QStringLiteral("1001"), QStringLiteral("20001"));

    // The listener: a 礼物 line, a public line and the banner of the room's rule.
    ASSERT_TRUE(waitFor([&] { return room->giftTableView()->chatArray().size() == 1u; }));
    const auto line = room->giftTableView()->chatArray().front();
    EXPECT_EQ(line->gid, "2");
    EXPECT_EQ(line->text, QStringLiteral("送给 %1 一件礼物, 转换为10经验").arg(singerName));
    ASSERT_TRUE(waitFor([&] { return lists(room->publicChatTableView(), QStringLiteral("送给 %1 一个掌声").arg(singerName)); }));
    ASSERT_TRUE(waitFor([&] { return stage->queue()->bannersShown() == 1; }));
    steps(1.1);   // the public list's redraw
    ui::Screenshot::save(nav_.window, artifact(QStringLiteral("room_gift_bought.png")));

    // The singer's client got the same message.
    const QJsonObject pushed = QJsonDocument::fromJson(singer.waitForPush(QStringLiteral("gift"))).object();
    EXPECT_EQ(pushed.value("gid").toString(), "2");
    EXPECT_EQ(pushed.value("to").toObject().value("uid").toString(), "12");
    EXPECT_EQ(pushed.value("from").toObject().value("uid").toString(), line->uid);
}
