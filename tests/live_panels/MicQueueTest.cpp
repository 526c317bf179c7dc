// The mic queue against the signalling server (the queue list comes from it through the API
// server): refreshes asked for during a request become one more request, the title counts the
// waiting people, the acknowledgements' toasts, the row sheets by role with the commands they
// send, the show room's song button and queue button (media sheet, cores, network, permissions,
// the 5 s wait), and the refusal with the server's reason. PNG in build/test-artifacts/live.

#include "PanelTestEnv.h"
#include "SigPeer.h"

#include "ActionSheet.h"
#include "AlertView.h"
#include "Button.h"
#include "DeviceAccess.h"
#include "DeviceInformation.h"
#include "Dispatch.h"
#include "KBaseViewController.h"
#include "Label.h"
#include "LiveUser.h"
#include "LiverUserList.h"
#include "NavigationController.h"
#include "Room.h"
#include "Scheduler.h"
#include "ScreenCommon.h"
#include "ScreenFactory.h"
#include "Screenshot.h"
#include "Session.h"
#include "SocketClient.h"
#include "ToastOnScreen.h"
#include "UserHeadViewController.h"
#include "View.h"
#include "WaitMicCell.h"
#include "WaitMicTableView.h"
#include "WaitMicViewController.h"
#include "Window.h"

#include <QJsonArray>

namespace {

using paneltest::sheetTitles;
using paneltest::toast;

const QString kGetMics = QStringLiteral("/api/content/live/getmics");

class MicQueueTest : public paneltest::PanelTest {
protected:
    MicQueueTest()
        : PanelTest({"content.user.simple_user_info", "content.user.relationship", "content.user.blacklistcheck",
                     "content.live.checkinwhitelist"}) {}

    void TearDown() override {
        DeviceInformation::setCoreCountOverride(0);
        DeviceAccess::setGranted(true);
        Session::sharedSession()->setCacheMemValue(QStringLiteral("netWork"), fnd::Value());
        Session::sharedSession()->setCacheMemValue(QStringLiteral("showVideo3G"), fnd::Value());
        PanelTest::TearDown();
    }

    // Queues each uid in order from its own connection (an ordinary room's song requests).
    void queue(const QString &rid, const QStringList &uids) {
        for (const QString &uid : uids) {
            auto peer = std::make_unique<SigPeer>();
            ASSERT_TRUE(peer->enter(sig_->port(), sig_->livesig(), uid, rid, rid == "1002" ? QStringLiteral("s3cret & more") : QString()));
            ASSERT_FALSE(peer->command("cmd=reqmic&uid=" + uid.toUtf8() + "&room=" + rid.toUtf8() + "&bzid=7&name=song" + uid.toUtf8() +
                                       "&singer=singer&media=audio")
                             .isEmpty());
            peers_.push_back(std::move(peer));
        }
    }
    WaitMicViewController *openQueue(const QString &rid) {
        auto *screen = new WaitMicViewController;
        screen->setCurrentRoom(room(rid));
        push(screen);
        screen_ = screen;
        return screen;
    }
    bool settled() {
        return waitFor([this] { return screen_ && screen_->lUserList() && !screen_->lUserList()->isStarted() && screen_->count() == 0; });
    }
    // What the song request panel sends for a downloaded song.
    static void sendOwnRequest(const QString &rid, const QString &uid) {
        SocketClient::sendReqmicMessage(uid, rid, QStringLiteral("7"), QString(), QStringLiteral("song") + uid, QStringLiteral("singer"),
                                        QStringLiteral("200"), QStringLiteral("audio"));
    }
    int rows() const { return screen_ ? int(screen_->micTableView()->waitMicArray.size()) : -1; }
    UserHeadViewController *card() const {
        auto *c = screen_ ? screen_->findChild<UserHeadViewController *>() : nullptr;
        return c && c->isViewLoaded() && c->view()->superview() ? c : nullptr;
    }

    std::vector<std::unique_ptr<SigPeer>> peers_;
    QPointer<WaitMicViewController> screen_;
};

TEST_F(MicQueueTest, RefreshesAskedForDuringARequestBecomeExactlyOneMore) {
    ASSERT_TRUE(enterRoom("12", "1001"));
    openQueue("1001");
    // Three triggers while the appearance's request runs.
    screen_->sendGetMicReq();
    screen_->sendGetMicReq();
    screen_->sendGetMicReq();
    ASSERT_TRUE(waitFor([this] { return countAt(kGetMics) == 2; }));
    ASSERT_TRUE(settled());
    fnd::drainMainQueue();
    EXPECT_EQ(countAt(kGetMics), 2);

    // None leads to none; one trigger during the further request gives one more after it.
    screen_->sendGetMicReq();
    ASSERT_TRUE(waitFor([this] { return countAt(kGetMics) == 3; }));
    screen_->sendGetMicReq();
    ASSERT_TRUE(waitFor([this] { return countAt(kGetMics) == 4; }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(countAt(kGetMics), 4);

    // A server change of the queue is a trigger; a relayed request too.
    sig_->push(QStringLiteral("changemic"), QJsonObject{{"error", 0}});
    ASSERT_TRUE(waitFor([this] { return countAt(kGetMics) == 5; }));
    queue("1001", {"13"});
    ASSERT_TRUE(waitFor([this] { return countAt(kGetMics) == 6; }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(rows(), 1);
}

TEST_F(MicQueueTest, TitleCountsTheWaitingAndAcksSayWhatHappened) {
    ASSERT_TRUE(enterRoom("12", "1001"));
    openQueue("1001");
    ASSERT_TRUE(settled());
    EXPECT_EQ(screen_->titleLabel()->text(), "0位在排麦");
    EXPECT_FALSE(screen_->blankView()->isHidden());
    EXPECT_TRUE(screen_->micTableView()->isHidden());

    queue("1001", {"13"});
    ASSERT_TRUE(waitFor([this] { return rows() == 1; }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(screen_->titleLabel()->text(), "0位在排麦");   // the singer is not waiting
    EXPECT_TRUE(screen_->blankView()->isHidden());

    paneltest::clearToasts();
    // The user's own request: its ack says it worked, a second one is refused.
    sendOwnRequest("1001", "12");
    ASSERT_TRUE(waitFor([] { return paneltest::toastOnScreen(QStringLiteral("排麦成功")); }));
    screen_->sendGetMicReq();
    ASSERT_TRUE(waitFor([this] { return rows() == 2; }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(screen_->titleLabel()->text(), "1位在排麦");
    // The word leaves the count it answers readable.
    const ui::View *said = sv::test::toastBox(QStringLiteral("排麦成功"));
    ASSERT_NE(said, nullptr);
    EXPECT_FALSE(said->convertRectToView(said->bounds(), nullptr)
                     .intersects(screen_->titleLabel()->convertRectToView(screen_->titleLabel()->bounds(), nullptr)));
    auto *second = dynamic_cast<WaitMicCell *>(screen_->micTableView()->cellForRowAtIndexPath(ui::IndexPath{0, 1}));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->userNameLabel()->text(), "1.听众甲");
    EXPECT_TRUE(second->songNameLabel()->text().startsWith("song12-")) << second->songNameLabel()->text().toStdString();
    EXPECT_LE(second->userNameLabel()->frame().width(), WaitMicTableView::kMaxNameWidth);
    EXPECT_EQ(screen_->micTableView()->heightForRowAtIndexPath(screen_->micTableView(), ui::IndexPath{0, 1}), 58);
    ui::Screenshot::save(nav_.window, artifact(QStringLiteral("micqueue.png")));

    paneltest::clearToasts();
    sendOwnRequest("1001", "12");
    ASSERT_TRUE(waitFor([] { return toast() == QStringLiteral("唱完才能点歌"); }));
}


// The row sheets by the viewer's role, the row's owner and kind, and the command each sends.
struct SheetCase {
    const char *viewer;
    int row;
    QStringList titles;   // destructive first, "取消" last; empty: no sheet, the card opens
    int tap;
    const char *cmd;
    const char *expect;   // a part of the command line sent
};

class MicQueueSheetTest : public MicQueueTest, public ::testing::WithParamInterface<SheetCase> {};

TEST_P(MicQueueSheetTest, SheetByRole) {
    const SheetCase c = GetParam();
    // Room 1001: owner 10, deputy 12. Queue: 13 sings, 11 and 10 wait.
    queue("1001", {"13", "11", "10"});
    ASSERT_TRUE(enterRoom(c.viewer, "1001"));
    openQueue("1001");
    ASSERT_TRUE(waitFor([this] { return rows() == 3; }));
    ASSERT_TRUE(settled());
    screen_->micTableView()->didSelectRowAtIndexPath(screen_->micTableView(), ui::IndexPath{0, c.row});
    if (c.titles.isEmpty()) {
        EXPECT_TRUE(ui::ActionSheet::visibleSheets().isEmpty());
        ASSERT_NE(card(), nullptr);
        EXPECT_EQ(card()->uid(), screen_->micTableView()->waitMicArray[size_t(c.row)]->uid);
        return;
    }
    ASSERT_EQ(sheetTitles(), c.titles);
    const int before = linesOf(c.cmd);
    ui::ActionSheet::visibleSheets()[0]->dismissWithClickedButtonIndex(c.tap, false);
    ASSERT_TRUE(waitLines(before + 1, c.cmd));
    const QByteArray line = lastLine(c.cmd);
    EXPECT_TRUE(line.contains(c.expect)) << line.toStdString();
    EXPECT_TRUE(line.contains("&room=1001")) << line.toStdString();
}

const QString kCancel = QStringLiteral("取消");
void PrintTo(const SheetCase &c, std::ostream *os) { *os << "viewer " << c.viewer << " row " << c.row << " tap " << c.tap; }
INSTANTIATE_TEST_SUITE_P(Roles, MicQueueSheetTest, ::testing::Values(
    // owner: another's waiting row, own waiting row, another's singer row
    SheetCase{"10", 1, {"优先", "查看用户资料", "删除点歌", kCancel}, 0, "adjustmic", "touid=11&order=1&mid=2"},
    SheetCase{"10", 1, {"优先", "查看用户资料", "删除点歌", kCancel}, 2, "cancelmic", "mid=2&action=9&touid=11"},
    SheetCase{"10", 2, {"优先", "删除点歌", kCancel}, 1, "cancelmic", "mid=3&action=8&touid=10"},
    SheetCase{"10", 0, {"查看用户资料", "切歌", kCancel}, 1, "cancelmic", "mid=1&action=3&touid=13"},
    // deputy: the same rights
    SheetCase{"12", 1, {"优先", "查看用户资料", "删除点歌", kCancel}, 2, "cancelmic", "action=9&touid=11"},
    // nobody special: own rows only, another's row opens the card
    SheetCase{"11", 1, {"删除点歌", kCancel}, 0, "cancelmic", "mid=2&action=8&touid=11"},
    SheetCase{"13", 0, {"切歌", kCancel}, 0, "cancelmic", "mid=1&action=1&touid=13"},
    SheetCase{"11", 0, {}, 0, "", ""}));

TEST_F(MicQueueTest, ShowRoomSongButtonNeedsTheMic) {
    // Room 1002 is a show room of owner 11.
    ASSERT_TRUE(enterRoom("11", "1002"));
    openQueue("1002");
    paneltest::clearToasts();
    screen_->toDiangeVC(1);
    EXPECT_EQ(toast(), "");   // before the first answer the queue's rules are unknown: nothing
    ASSERT_TRUE(settled());
    EXPECT_FALSE(screen_->getMicsButton()->isHidden());
    screen_->toDiangeVC(1);
    EXPECT_EQ(toast(), "上麦才能点歌");   // empty

    queue("1002", {"13", "11"});
    ASSERT_TRUE(waitFor([this] { return rows() == 2; }));
    ASSERT_TRUE(settled());
    paneltest::clearToasts();
    screen_->toDiangeVC(1);
    EXPECT_EQ(toast(), "上麦才能点歌");   // another user holds the mic
    EXPECT_EQ(screen_->titleLabel()->text(), "1位在排麦");
    ui::Screenshot::save(nav_.window, artifact(QStringLiteral("micqueue_show.png")));

    // 13 gives up: the user is first, but while the queue reloads he still waits.
    ASSERT_FALSE(peers_[0]->command("cmd=cancelmic&uid=13&room=1002&mid=1&action=1&touid=13").isEmpty());
    ASSERT_TRUE(waitFor([this] { return rows() == 1; }));
    ASSERT_TRUE(settled());
    screen_->sendGetMicReq();
    paneltest::clearToasts();
    screen_->toDiangeVC(1);
    EXPECT_EQ(toast(), "上麦才能点歌");
    ASSERT_TRUE(settled());
    screen_->toDiangeVC(1);
    ASSERT_TRUE(waitFor([this] { return nav_.nav->topViewController() != screen_.data(); }));
    EXPECT_EQ(static_cast<KBaseViewController *>(nav_.nav->topViewController())->screenClassName(), "VideoDiangeViewController");
}

TEST_F(MicQueueTest, ShowRoomQueueingByCoresNetworkAndPermission) {
    ASSERT_TRUE(enterRoom("11", "1002"));
    auto showRoom = room("1002");
    showRoom->allowVideo = true;
    auto *screen = new WaitMicViewController;
    screen->setCurrentRoom(showRoom);
    push(screen);
    screen_ = screen;
    ASSERT_TRUE(settled());

    // Several cores: the media sheet; video on a cellular network without the setting sends nothing.
    DeviceInformation::setCoreCountOverride(4);
    Session::sharedSession()->setCacheMemValue(QStringLiteral("netWork"), fnd::Value(qint64(1)));
    paneltest::clearToasts();
    screen_->toDiangeVC(2);
    ASSERT_EQ(sheetTitles(), QStringList({"视频直播", "音频直播", "取消"}));
    ui::ActionSheet::visibleSheets()[0]->dismissWithClickedButtonIndex(0, false);
    ASSERT_TRUE(waitFor([] { return toast() == QStringLiteral("仅在Wifi环境下能排视频麦"); }));
    EXPECT_EQ(linesOf("reqmic"), 0);

    // Without the microphone: the alert names the microphone's setting, nothing is sent.
    DeviceAccess::setGranted(false);
    screen_->toDiangeVC(2);
    ui::ActionSheet::visibleSheets()[0]->dismissWithClickedButtonIndex(1, false);
    ASSERT_TRUE(waitFor([] { return ui::AlertView::visibleAlerts().size() == 1; }));
    const QString message = ui::AlertView::visibleAlerts()[0]->message();
    EXPECT_TRUE(message.contains("麦克风 里面")) << message.toStdString();
    EXPECT_FALSE(message.contains("相机")) << message.toStdString();
    EXPECT_EQ(ui::AlertView::visibleAlerts()[0]->buttonTitleAtIndex(0), "知道了");
    ui::AlertView::visibleAlerts()[0]->dismissWithClickedButtonIndex(0, false);
    EXPECT_EQ(linesOf("reqmic"), 0);

    // Wi-Fi and the camera: video; a second request is refused as a repeat.
    DeviceAccess::setGranted(true);
    Session::sharedSession()->setCacheMemValue(QStringLiteral("netWork"), fnd::Value(qint64(2)));
    screen_->toDiangeVC(2);
    ASSERT_EQ(sheetTitles(), QStringList({"视频直播", "音频直播", "取消"})) << toast().toStdString();
    ui::ActionSheet::visibleSheets()[0]->dismissWithClickedButtonIndex(0, false);
    ASSERT_TRUE(waitLines(1, "reqmic")) << toast().toStdString() << " " << [this] {
        std::string all;
        for (const auto &l : sig_->lines())
            all += l.text.toStdString() + "\n";
        return all;
    }();
    EXPECT_TRUE(lastLine("reqmic").contains("&media=video"));
    ASSERT_TRUE(waitFor([this] { return acks_.value("kSVSocketClientSendreqmic") == 1; }));
    paneltest::clearToasts();
    screen_->toDiangeVC(2);
    ui::ActionSheet::visibleSheets()[0]->dismissWithClickedButtonIndex(1, false);
    ASSERT_TRUE(waitFor([] { return toast() == QStringLiteral("不能重复排麦"); }));

    // One core: no media sheet, queued for audio at once; the button waits for the answer (last:
    // the connection gives up on a withheld answer).
    DeviceInformation::setCoreCountOverride(1);
    sig_->withholdAck(QStringLiteral("reqmic"));
    screen_->toDiangeVC(2);
    EXPECT_TRUE(ui::ActionSheet::visibleSheets().isEmpty());
    ASSERT_TRUE(waitLines(3, "reqmic"));
    EXPECT_TRUE(lastLine("reqmic").contains("&media=audio")) << lastLine("reqmic").toStdString();
    EXPECT_FALSE(screen_->getMicsButton()->isEnabled());
    // No answer for 5 s: the button works again.
    fnd::Scheduler::instance().advance(4.9);
    EXPECT_FALSE(screen_->getMicsButton()->isEnabled());
    fnd::Scheduler::instance().advance(0.2);
    EXPECT_TRUE(screen_->getMicsButton()->isEnabled());

}

// A room that refuses the mic gives its reason (however long) and nothing else.
class RefusingRoomTest : public MicQueueTest {
protected:
    QJsonObject fixture() const override {
        QJsonObject f = MicQueueTest::fixture();
        QJsonArray rooms = f.value("rooms").toArray();
        QJsonObject r = rooms[0].toObject();
        r["allowmic"] = "0";
        r["forbidreason"] = QString(10 * 1024, QChar(u'拒'));
        rooms[0] = r;
        f["rooms"] = rooms;
        return f;
    }
};

TEST_F(RefusingRoomTest, RefusalSaysTheServersReason) {
    ASSERT_TRUE(enterRoom("12", "1001"));
    openQueue("1001");
    ASSERT_TRUE(settled());
    paneltest::clearToasts();
    screen_->toDiangeVC(1);
    EXPECT_EQ(toast().size(), 10 * 1024);
    EXPECT_EQ(nav_.nav->topViewController(), screen_.data());
    EXPECT_EQ(linesOf("reqmic"), 0);
}

}  // namespace
