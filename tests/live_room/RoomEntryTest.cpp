// Opening a room: the road to the join answer, the password prompt and store, refusals, leaving.

#include "RoomTestEnv.h"

#include "AlertView.h"
#include "Button.h"
#include "ChatTableView.h"
#include "FlexCellData.h"
#include "FlexTableView.h"
#include "HomeViewControllerV4.h"
#include "RoomList.h"
#include "UiTestSupport.h"
#include "Dispatch.h"
#include "KBaseViewController.h"
#include "KPlayer.h"
#include "MoviePlayer.h"
#include "LiveRoomPasswords.h"
#include "NavigationController.h"
#include "Room.h"
#include "ScreenFactory.h"
#include "Screenshot.h"
#include "Window.h"
#include "SocketClient.h"
#include "Session.h"
#include "SocketUser.h"
#include "TextField.h"
#include "UserDefaults.h"
#include "TestSupport.h"
#include "VideoLivingViewController.h"
#include "WavFile.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QUrl>

#include <cmath>
#include <cstdint>
#include <vector>

using namespace roomtest;

namespace {

class RoomEntryTest : public RoomTest {
protected:
    // Types `text` into the password prompt and dismisses it with `button` (0 "确定", 1 "取消").
    void answerPrompt(const QString &text, int button) {
        ui::AlertView *prompt = alertWith(QStringLiteral("请输入房间密码"));
        ASSERT_NE(prompt, nullptr);
        prompt->textFieldAtIndex(0)->setText(text);
        prompt->dismissWithClickedButtonIndex(button, false);
    }
    bool waitPrompt() { return waitFor([] { return alertWith(QStringLiteral("请输入房间密码")) != nullptr; }); }
    // Types `text` into the open password prompt and taps its button (0 "确定", 1 "取消"), as a
    // person does.
    void typeIntoPrompt(const QString &text, int button) {
        ui::AlertView *prompt = alertWith(QStringLiteral("请输入房间密码"));
        ASSERT_NE(prompt, nullptr);
        uitest::tapView(prompt->textFieldAtIndex(0));
        QTest::keyClicks(nav_.window->hostView(), text);
        uitest::tapView(prompt->buttonAtIndex(button));
    }
};

TEST_F(RoomEntryTest, ListenerJoinsOnceAndLeavesCleanly) {
    loginAs(QStringLiteral("12"), 2);
    VideoLivingViewController *room = open(QStringLiteral("1001"));
    ASSERT_NE(room, nullptr);
    ASSERT_TRUE(waitJoined(room));
    EXPECT_TRUE(VideoLivingViewController::isRunning());
    EXPECT_TRUE(ScreenFactory::isLiveRoomRunning());
    EXPECT_TRUE(Session::sharedSession()->cacheMemValue(QStringLiteral("disableloopapi")).toBool());
    EXPECT_EQ(fnd::UserDefaults::standard().objectForKey(QStringLiteral("isLivingVC")).toInt64(), 1);

    // Login with my uid and the signature the API server handed out, then the join as a woman.
    EXPECT_EQ(lastArg("login", QStringLiteral("uid")), "12");
    EXPECT_EQ(lastArg("join", QStringLiteral("uid")), "12");
    EXPECT_EQ(lastArg("join", QStringLiteral("gender")), "2");
    EXPECT_EQ(lastArg("join", QStringLiteral("room")), "1001");
    EXPECT_EQ(room->videoRoom()->name, QStringLiteral("晚风歌房"));
    EXPECT_EQ(room->heartBeatInterval(), 10);
    ASSERT_NE(room->roomOwnerUser(), nullptr);
    EXPECT_EQ(room->roomOwnerUser()->uid, "10");
    EXPECT_EQ(room->onMicUser(), nullptr);   // nobody sings: no timer
    EXPECT_FALSE(room->isTimerRunning());
    // The engine's first start listens (the tone panel's settings may reach the media before it).
    EXPECT_EQ(media_->calls.filter(QStringLiteral("Engine")).value(0), "startEngine -2 1");

    // A second room while this one runs opens nothing.
    nav_.root->pushVideoLivingRoom(fnd::Value{{"rid", QString("1002")}});
    EXPECT_EQ(KBaseViewController::lastPushed.data(), room);

    room->backToPreview();
    EXPECT_TRUE(waitFor([&] { return linesOf("leave").size() == 1; }));
    EXPECT_FALSE(VideoLivingViewController::isRunning());
    EXPECT_TRUE(waitFor([] { return !Session::sharedSession()->cacheMemValue(QStringLiteral("disableloopapi")).toBool(); }));
    EXPECT_TRUE(media_->calls.contains("shutDown 3"));
}

TEST_F(RoomEntryTest, TheBackButtonAsksThenLeaves) {
    loginAs(QStringLiteral("12"));
    VideoLivingViewController *room = open(QStringLiteral("1001"));
    ASSERT_TRUE(waitJoined(room));
    ASSERT_NE(room->backButton(), nullptr);
    for (const int button : {1, 0}) {   // "取消" stays, "确定" leaves
        room->backButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
        ui::AlertView *ask = alertWith(QStringLiteral("确认离开房间吗"));
        ASSERT_NE(ask, nullptr);
        ask->dismissWithClickedButtonIndex(button, false);
        fnd::drainMainQueue();
        EXPECT_EQ(VideoLivingViewController::isRunning(), button == 1);
    }
    EXPECT_TRUE(waitFor([&] { return linesOf("leave").size() == 1; }));
}

// The home tab counted me in the room; I leave through the room's own button and the tab, back
// on screen, counts the room without me, even when my leave still waits its turn on the
// signalling server as the tab asks.
TEST_F(RoomEntryTest, TheHomeTileCountsTheRoomWithoutMeOnceILeave) {
    apiKeys_ << QStringLiteral("content.live.hotroom") << QStringLiteral("content.common.banner");
    startServers();
    // A server with state counts the rooms' people on the signalling server.
    QTemporaryDir data;
    ASSERT_TRUE(api_->setDataDir(data.path()));
    loginAs(QStringLiteral("12"));
    auto *home = new HomeViewControllerV4;
    nav_.nav->pushViewController(home, false);
    auto tileCount = [&]() -> int {
        if (!home->roomListHot() || home->roomListHot()->isStarted())
            return -1;
        for (const auto &item : home->hotRoomTV()->items())
            if (const auto r = item->as<Room>(); r && r->rid == QLatin1String("1001"))
                return r->userCount;
        return -1;
    };
    ASSERT_TRUE(waitFor([&] { return tileCount() == 0; }));

    KBaseViewController::lastPushed = nullptr;
    home->pushVideoLivingRoom(fnd::Value{{"rid", QStringLiteral("1001")}});
    room_ = qobject_cast<VideoLivingViewController *>(KBaseViewController::lastPushed.data());
    ASSERT_TRUE(waitJoined(room_));
    // The tab asked while I was in: its tile says 1人.
    home->APIGetHotRooms(true);
    ASSERT_TRUE(waitFor([&] { return tileCount() == 1; }));

    // A busy connection: my leave waits behind more than a round of my lines when the tab, back
    // on screen, asks again (on the API server's own connection).
    sig_->setStalled(true);
    const int asked = requestsTo(QStringLiteral("/api/content/live/hotroom"));
    for (int i = 0; i < 100; ++i)
        SocketClient::sendHeartBeatMessage(QStringLiteral("12"), QStringLiteral("1001"));
    uitest::tapView(room_->backButton());
    ui::AlertView *ask = alertWith(QStringLiteral("确认离开房间吗"));
    ASSERT_NE(ask, nullptr);
    ask->dismissWithClickedButtonIndex(0, false);
    ASSERT_TRUE(waitFor([&] { return requestsTo(QStringLiteral("/api/content/live/hotroom")) > asked; }));
    sig_->setStalled(false);
    ASSERT_TRUE(waitFor([&] { return nav_.nav->topViewController() == home && tileCount() >= 0; }));
    EXPECT_EQ(tileCount(), 0);
    ui::Screenshot::save(nav_.window, artifact(QStringLiteral("home_after_leaving.png")));
}

TEST_F(RoomEntryTest, AnonymousVisitorJoinsWithoutIdentity) {
    VideoLivingViewController *room = open(QStringLiteral("1001"));
    ASSERT_TRUE(waitJoined(room));
    // The signalling client writes a visitor as uid 0 with neither name nor gender.
    EXPECT_EQ(lastArg("login", QStringLiteral("uid")), QStringLiteral("0"));
    EXPECT_EQ(lastArg("join", QStringLiteral("uid")), QStringLiteral("0"));
    EXPECT_EQ(lastArg("join", QStringLiteral("gender")), QString());
    EXPECT_EQ(lastArg("join", QStringLiteral("name")), QString());
}

TEST_F(RoomEntryTest, PasswordRoomAsksThenRemembersTheRightPassword) {
    loginAs(QStringLiteral("12"));
    VideoLivingViewController *room = open(QStringLiteral("1002"));
    ASSERT_TRUE(waitPrompt());
    EXPECT_TRUE(tips_.isEmpty()) << tips_.join(u',').toStdString();   // the first refusal is silent

    answerPrompt(QStringLiteral("wrong"), 0);
    ASSERT_TRUE(waitFor([&] { return tips_.contains(QStringLiteral("密码错误")); }));
    ASSERT_TRUE(waitPrompt());
    // The error stays readable: over the prompt that came back, clear of its box.
    ui::View *said = toastBox(QStringLiteral("密码错误"));
    ASSERT_NE(said, nullptr);
    ui::AlertView *prompt = alertWith(QStringLiteral("请输入房间密码"));
    const QRectF toast = said->convertRectToView(said->bounds(), nullptr);
    for (const ui::View *part : prompt->subviews())
        EXPECT_FALSE(toast.intersects(part->convertRectToView(part->bounds(), nullptr)));
    const QList<ui::View *> layers = nav_.window->subviews();
    EXPECT_GT(layers.indexOf(said), layers.indexOf(prompt)) << "not under the prompt's shade";
    ui::Screenshot::save(nav_.window, artifact(QStringLiteral("room_wrong_password.png")));

    answerPrompt(QStringLiteral("s3cret & more"), 0);
    ASSERT_TRUE(waitJoined(room));
    EXPECT_EQ(fnd::UserDefaults::standard().objectForKey(QStringLiteral("isLivingVC")).toInt64(), 2);   // a show room
    EXPECT_EQ(LiveRoomPasswords::passwordFor(QStringLiteral("12"), QStringLiteral("1002")), QStringLiteral("s3cret & more"));
    room->backToPreview();
    ASSERT_TRUE(waitFor([] { return !VideoLivingViewController::isRunning(); }));
    fnd::drainMainQueue();

    // Coming back joins with the stored password, without a prompt.
    const int joins = linesOf("join").size();
    tips_.clear();
    VideoLivingViewController *again = open(QStringLiteral("1002"));
    ASSERT_NE(again, nullptr);
    ASSERT_TRUE(waitJoined(again));
    EXPECT_EQ(linesOf("join").size(), joins + 1);
    EXPECT_EQ(alertWith(QStringLiteral("请输入房间密码")), nullptr);
}

// A person at the password prompt for a quarter of an hour (on the server's clock and the room's)
// enters with the right password: the server keeps his connection while he reads, asks and types.
TEST_F(RoomEntryTest, APersonAtThePasswordPromptEntersHoweverLongItTook) {
    startServers();
    sig_->freezeClock();
    loginAs(QStringLiteral("12"));
    VideoLivingViewController *room = open(QStringLiteral("1002"));
    ASSERT_TRUE(waitPrompt());
    for (int minute = 0; minute < 15; ++minute) {
        sig_->advanceClock(60);
        steps(60);
    }
    typeIntoPrompt(QStringLiteral("s3cret & more"), 0);
    ASSERT_TRUE(waitJoined(room));
    EXPECT_EQ(alertWith(QStringLiteral("断开连接了, 是否要重连")), nullptr);
    EXPECT_TRUE(tips_.isEmpty()) << tips_.join(u',').toStdString();
}

// The connection goes while the password prompt is open. After 重连 the rejoin, which carried no
// password, is refused without a word of a wrong one and asks nothing twice: the prompt the
// person is typing in stays the one, and its password joins on the new connection.
TEST_F(RoomEntryTest, AReconnectUnderThePasswordPromptKeepsItsOnePrompt) {
    loginAs(QStringLiteral("12"));
    VideoLivingViewController *room = open(QStringLiteral("1002"));
    ASSERT_TRUE(waitPrompt());
    const int joins = int(linesOf("join").size());
    ASSERT_TRUE(loseSignalling(QStringLiteral("12")));
    ui::Screenshot::save(nav_.window, artifact(QStringLiteral("room_password_prompt_connection_lost.png")));
    uitest::tapView(alertWith(QStringLiteral("断开连接了, 是否要重连"))->buttonAtIndex(0));
    ASSERT_TRUE(waitFor([&] { return linesOf("join").size() == joins + 1; }));
    typeIntoPrompt(QStringLiteral("s3cret & more"), 0);
    ASSERT_TRUE(waitJoined(room));
    fnd::drainMainQueue();
    EXPECT_FALSE(tips_.contains(QStringLiteral("密码错误"))) << tips_.join(u',').toStdString();
    EXPECT_EQ(alertWith(QStringLiteral("请输入房间密码")), nullptr) << "no second prompt is left over the room";
    ui::Screenshot::save(nav_.window, artifact(QStringLiteral("room_password_after_reconnect.png")));
}

TEST_F(RoomEntryTest, CancellingThePasswordLeaves) {
    loginAs(QStringLiteral("12"));
    VideoLivingViewController *room = open(QStringLiteral("1002"));
    ASSERT_TRUE(waitPrompt());
    answerPrompt(QString(), 1);
    EXPECT_TRUE(room->isLeaveRoom());
    EXPECT_FALSE(VideoLivingViewController::isRunning());
}

TEST_F(RoomEntryTest, RefusedJoinsLeaveOrStayByCode) {
    struct Case {
        const char *rid;
        const char *tip;
        bool leaves;
    };
    // 1003 is full (its one place taken), 1004 closed, 1999 unknown to the server (501): a toast,
    // and the room stays open, not joined.
    makeRoomFull(QStringLiteral("1003"));
    loginAs(QStringLiteral("12"));
    for (const Case &c : {Case{"1003", "房间已满", true}, Case{"1004", "房间被封", true}, Case{"1999", nullptr, false}}) {
        SCOPED_TRACE(c.rid);
        tips_.clear();
        QPointer<VideoLivingViewController> room = open(QLatin1String(c.rid));
        ASSERT_NE(room, nullptr);
        ASSERT_TRUE(waitFor([&] { return !tips_.isEmpty(); }));
        if (c.tip) {
            EXPECT_EQ(tips_.value(0), QString::fromUtf8(c.tip));
        }
        // A room that leaves is popped and goes.
        EXPECT_TRUE(waitFor([&] { return VideoLivingViewController::isRunning() != c.leaves; }));
        if (!c.leaves) {
            EXPECT_FALSE(room->isSocketConnect());
            room->backToPreview();
        }
        fnd::drainMainQueue();
    }
}

TEST_F(RoomEntryTest, TheBottomButtonsWaitForTheJoinAndGoOffWithTheConnection) {
    loginAs(QStringLiteral("12"));
    VideoLivingViewController *room = open(QStringLiteral("1001"));
    ASSERT_NE(room, nullptr);
    auto enabled = [room] {
        QList<bool> out;
        for (int tag = 1; tag <= 6; ++tag)
            out << room->bottomButton(tag)->isEnabled();
        return out;
    };
    // Only the invitations work before the join.
    EXPECT_EQ(enabled(), QList<bool>({false, false, false, false, false, true}));
    ASSERT_TRUE(waitJoined(room));
    EXPECT_EQ(enabled(), QList<bool>({true, true, true, true, true, true}));
    ASSERT_TRUE(loseSignalling(QStringLiteral("12")));
    EXPECT_EQ(enabled(), QList<bool>({false, false, false, false, false, true}));
}

TEST_F(RoomEntryTest, ARefusalUnderAPanelLeavesTheRoomNotOnlyThePanel) {
    makeRoomFull(QStringLiteral("1003"));
    loginAs(QStringLiteral("12"));
    QPointer<VideoLivingViewController> room = open(QStringLiteral("1003"));
    ASSERT_NE(room, nullptr);
    // A screen opened over the room before its join is answered.
    room->navigationController()->pushViewController(new KBaseViewController, false);
    ASSERT_TRUE(waitFor([&] { return !tips_.isEmpty(); }));
    EXPECT_TRUE(waitFor([&] { return !VideoLivingViewController::isRunning(); }));
    EXPECT_TRUE(waitFor([&] { return nav_.nav->topViewController() == nav_.root; }));
    EXPECT_EQ(nav_.nav->viewControllers().size(), 1);
}

TEST_F(RoomEntryTest, OpeningTheRoomStopsTheSharedPlayer) {
    const QString wav = sv::test::tempDir() + QStringLiteral("/room-tone.wav");
    std::vector<std::int16_t> samples(44100 * 4);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = std::int16_t(8000 * std::sin(double(i) * 0.05));
    ASSERT_TRUE(media::WavFile::write(wav.toStdString(), samples.data(), samples.size(), 1, 44100));
    KPlayer *shared = KPlayer::defaultPlayer();
    shared->play(QUrl::fromLocalFile(wav));
    ASSERT_TRUE(sv::test::waitUntil([&] { return shared->player()->playbackState() == 1; }, 30));
    loginAs(QStringLiteral("12"));
    ASSERT_NE(open(QStringLiteral("1001")), nullptr);
    EXPECT_TRUE(sv::test::waitUntil([&] { return shared->player()->playbackState() == 0; }, 30));
    KPlayer::resetForTests();
}

TEST_F(RoomEntryTest, LoggingInFromTheRoomsAlertRejoinsAsTheUser) {
    VideoLivingViewController *room = open(QStringLiteral("1001"));
    ASSERT_NE(room, nullptr);
    ASSERT_TRUE(waitJoined(room));
    EXPECT_NE(lastArg("join", QStringLiteral("uid")), "12");   // an anonymous visitor
    room->buttomButtonPressed(1);
    ui::AlertView *ask = alertWith(QStringLiteral("您还没有登录，不能进行任何操作，去登录"));
    ASSERT_NE(ask, nullptr);
    ask->dismissWithClickedButtonIndex(0, false);
    ASSERT_TRUE(waitFor([&] { return nav_.nav->topViewController() != room; }));
    auto *login = qobject_cast<KBaseViewController *>(nav_.nav->topViewController());
    ASSERT_NE(login, nullptr);
    const int joins = linesOf("join").size();
    auto familyAsks = [&] { return requestsTo(QStringLiteral("/api/content/family/relation_family")); };
    const int asked = familyAsks();
    loginAs(QStringLiteral("12"));
    login->runAction();
    // Waits on the room alone: the server's line list is read once it has the join.
    ASSERT_TRUE(waitFor([&] { return room->isSocketConnect() && !room->isDisconnect(); }));
    EXPECT_EQ(linesOf("join").size(), joins + 1);
    EXPECT_EQ(nav_.nav->topViewController(), room);
    EXPECT_EQ(lastArg("join", QStringLiteral("uid")), "12");
    EXPECT_TRUE(room->bottomButton(1)->isEnabled());
    // The family relation of the new user is asked too.
    EXPECT_TRUE(waitFor([&] { return familyAsks() > asked; }));
}

}  // namespace
