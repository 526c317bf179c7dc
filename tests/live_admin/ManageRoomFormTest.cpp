// The older room form against the local API server: what it loads into its boxes, the save
// rules and what reaches the server (read back after a restart), the show-mode switch and its
// question, create mode with its announcement, covers from the library (cropped) and the camera
// (not), and a load cut off by a covering screen. PNGs in build/test-artifacts/live.

#include "AdminFormSupport.h"
#include "AlertView.h"
#include "Button.h"
#include "Control.h"
#include "CropImageViewController.h"
#include "Dispatch.h"
#include "Files.h"
#include "ImageCropView.h"
#include "ImagePicker.h"
#include "KURL.h"
#include "Label.h"
#include "ManageRoomViewController.h"
#include "NewManageRoomViewController.h"
#include "NavigationController.h"
#include "NavigationWindow.h"
#include "ParseQueue.h"
#include "Room.h"
#include "SigPeer.h"
#include "SigServer.h"
#include "RoomAnnouncement.h"
#include "SNSCenter.h"
#include "SNSContent.h"
#include "SNSScript.h"
#include "ScreenFactory.h"
#include "Screenshot.h"
#include "Session.h"
#include "Account.h"
#include "StringCustom.h"
#include "Switch.h"
#include "TestSupport.h"
#include "TextField.h"
#include "TextView.h"
#include "Window.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

namespace {

using namespace admintest;

// Drives ManageRoomViewController on a navigation stack the way a user would and judges it by
// three things: the recorded edit requests, the last toast and the room the server holds after a
// restart. A test signs in, opens the form through the fixture, works its controls, then saves and
// waits for the answer. The edit count runs on through a whole test, so each save has to name the
// total it expects, not the number 1 again. Waits drain the main queue themselves, because the
// test occupies the thread that would otherwise run the callbacks. The last test applies the
// announcement checks to NewManageRoomViewController.
const QStringList kOlderFormKeys = {"content.live.getrid", "content.live.edit", "content.live.myroom", "content.live.roomcover"};

// The share texts as the server's third-platform reply stores them.
bool storeShareTexts() {
    // Gives three prefixes the same template, whose fields are split by "|", so the announcement
    // test can rebuild the composed text exactly. It has to be stored before a create form opens,
    // since that form announces while it loads.
    fnd::Value texts = fnd::Value::dictionary();
    for (const char *prefix : {"qqzone", "qqweibo", "sina"})
        texts.set(QLatin1String(prefix),
                  fnd::Value{{"room_new", fnd::Value{{"msg", QString("<roomname>|<roomid>|<playurl>")},
                                                     {"url", QString("http://127.0.0.1/play")},
                                                     {"imgurl", QString("http://127.0.0.1/img")}}}});
    return fnd::files::writeAtomically(SNSContent::storedPath(), texts.toPlist());
}

// The share requests the SNS clients received.
QList<fnd::Value> requests() {
    // Keeps just the "request" entries of the script's log, in the order they were made. The tests
    // index into the result, so this order is part of what they check.
    QList<fnd::Value> out;
    for (const fnd::Value &c : SNSScript::calls())
        if (c.QVMStringForKey("call") == "request")
            out << c;
    return out;
}

class ManageRoomFormTest : public FormTest {
protected:
    ManageRoomFormTest() : FormTest(kOlderFormKeys) {}

    // Returns straight after the push, with the load still under way, which the covering-screen
    // test depends on. Null means that the factory gave no form of this type.
    ManageRoomViewController *push(bool create, std::function<void()> action = {}) {
        auto *screen = qobject_cast<ManageRoomViewController *>(ScreenFactory::create(
            QStringLiteral("ManageRoomViewController"), fnd::Value{{"nib", QString("ManageRoomViewController")}, {"isCreateNewRoom", create}}));
        if (!screen)
            return nullptr;
        // The block is set before the push, so nothing the push starts can run ahead of it.
        if (action)
            screen->setAction(std::move(action));
        nav_.nav->pushViewController(screen, false);
        screen_ = screen;
        return screen;
    }
    // Pushes the form and pumps until it is idle or gone. The result of the wait is ignored on
    // purpose: isLoaded() decides, so a load that timed out or ended without a room gives null and
    // the caller's ASSERT stops the test.
    ManageRoomViewController *open(bool create, std::function<void()> action = {}) {
        if (!push(create, std::move(action)))
            return nullptr;
        sv::test::waitUntil([this] { fnd::drainMainQueue(); return !screen_ || !screen_->isBusy(); }, 20);
        fnd::drainMainQueue();
        return screen_ && screen_->isLoaded() ? screen_.data() : nullptr;
    }
    // Saves and waits for the answer at the n-th edit (the form may close and go).
    bool save(int n) {
        // `n` is the total number of edits expected since the test began. A save that stops at a
        // question or a refused field sends nothing, and this would then wait in vain.
        screen_->SettingSave();
        return waitEdit(n);
    }
    bool waitEdit(int n) {
        // Two stages: first the n-th request is recorded and the form is idle or deleted, then one
        // pass drains the queue and lets the parser finish. The second predicate returns true at
        // once, so it runs a single time and is there for its side effects.
        return sv::test::waitUntil([&] {
            fnd::drainMainQueue();
            return countAt(kEdit) >= n && (!screen_ || !screen_->isBusy());
        }, 20) && sv::test::waitUntil([] { fnd::drainMainQueue(); ParseQueue::waitUntilIdle(); return true; }, 1);
    }
    static void flip(ui::Switch *sw, bool on) {
        // The value is set before the event goes out, so a handler that reads the switch sees the
        // new state.
        sw->setOn(on);
        sw->sendActionsForControlEvents(ui::ControlEventValueChanged);
    }
    static void tap(ui::Control *c) { c->sendActionsForControlEvents(ui::ControlEventTouchUpInside); }
    void closeAll() {
        // Pops the form so that the next open() has to load from the server. The recorded edits
        // are not reset, and later counts build on them.
        nav_.nav->popToRootViewControllerAnimated(false);
        fnd::drainMainQueue();
    }

    // A successful save can close and delete the form. The guarded pointer then turns null, which
    // the waits test before they ask whether it is busy.
    QPointer<ManageRoomViewController> screen_;
};

TEST_F(ManageRoomFormTest, SaveRulesAndWhatReachesTheServer) {
    lobbytest::loginAs(QStringLiteral("42"));
    ManageRoomViewController *screen = open(false);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->title(), QString::fromUtf8("管理"));
    EXPECT_EQ(screen->confirmButton()->titleForState(ui::ControlStateNormal), QString::fromUtf8("保存设置"));
    EXPECT_EQ(screen->roomID()->text(), screen->room()->rid);
    EXPECT_FALSE(screen->roomName()->text().isEmpty());
    EXPECT_TRUE(screen->allowMicUserlistView()->isEnabled());
    ui::View::flushLayouts();
    // The flush above brings the frames up to date, so the picture shows the finished layout.
    ui::Screenshot::save(nav_.window, artifact(QStringLiteral("manage_room_older.png")));

    // The password field takes digits and "." only.
    EXPECT_FALSE(screen->shouldChangeCharactersInRange(screen->roomPassword(), 0, 0, QStringLiteral("a")));
    // One bad character refuses the whole inserted text, so a pasted "1a" does not leave its "1"
    // behind.
    EXPECT_FALSE(screen->shouldChangeCharactersInRange(screen->roomPassword(), 0, 0, QStringLiteral("1a")));
    EXPECT_TRUE(screen->shouldChangeCharactersInRange(screen->roomPassword(), 0, 0, QStringLiteral("12.3")));
    // The same delegate method serves the name field, where letters, spaces and punctuation must
    // pass.
    EXPECT_TRUE(screen->shouldChangeCharactersInRange(screen->roomName(), 0, 0, QString::fromUtf8("歌 a!")));

    struct Refused {
        // Each row breaks one rule: 21 characters against a limit of 20, then no name, then a good
        // 20-character name with the password switched on and its box empty.
        QString name;
        bool password;
        const char *toast;
    } refused[] = {{QString(21, u'歌'), false, "房间名字不能大于20个文字"},
                   {QString(), false, "房间名字不能为空"},
                   {QString(20, u'歌'), true, "房间密码不能为空"}};
    // The last round leaves a 20-character name and the password switch on. The first accepted
    // save below relies on both, so the order of the rows matters.
    for (const Refused &r : refused) {
        screen->roomName()->setText(r.name);
        flip(screen->SetPassword(), r.password);
        clearToasts();
        screen->SettingSave();
        EXPECT_EQ(lastToast(), QString::fromUtf8(r.toast));
        EXPECT_EQ(countAt(kEdit), 0);
    }

    // Followed-only mode, a password and a 20-character name.
    screen->roomPassword()->setText(QStringLiteral("12.3"));
    // The followed-only box goes out as allowmic "2"; the AllowMic box would give "1" and neither
    // box "0".
    tap(screen->noticeButton());
    EXPECT_TRUE(screen->noticeButton()->isSelected());
    EXPECT_FALSE(screen->AllowMic()->isSelected());
    screen->noticeTextView()->setText(QString::fromUtf8("欢迎 🎤"));
    clearToasts();
    ASSERT_TRUE(save(1));
    const auto sent = lastAt(kEdit);
    EXPECT_EQ(param(sent, "roomname"), QString(20, u'歌'));
    EXPECT_EQ(param(sent, "allowmic"), "2");
    EXPECT_EQ(param(sent, "needpwd"), "1");
    EXPECT_EQ(param(sent, "password"), "12.3");
    EXPECT_EQ(lastToast(), QString::fromUtf8("更新现场秀成功"));
    closeAll();

    // Loaded back: only the followed-only box; the other box clears it and saves 1; none saves 0.
    struct Mode {
        // Both rows tap the same box. In the first round the room loads as followed-only, so the
        // tap selects AllowMic and sends "1"; in the second it loads with AllowMic selected, so
        // the tap clears it and sends "0".
        ui::Button *(ManageRoomViewController::*box)() const;
        const char *sent;
    } modes[] = {{&ManageRoomViewController::AllowMic, "1"}, {&ManageRoomViewController::AllowMic, "0"}};
    // Starts at 1 for the save already made and grows with each later one: the two rounds wait for
    // edits 2 and 3, the password step for 4. The value 1 also marks the first round, the one that
    // still sees the followed-only room.
    int edits = 1;
    for (const Mode &m : modes) {
        screen = open(false);
        ASSERT_NE(screen, nullptr);
        if (edits == 1) {
            EXPECT_TRUE(screen->noticeButton()->isSelected());
            EXPECT_FALSE(screen->AllowMic()->isSelected());
            EXPECT_TRUE(screen->SetPassword()->isOn());
            EXPECT_EQ(screen->roomPassword()->text(), "12.3");
        }
        tap((screen->*m.box)());
        EXPECT_FALSE(screen->noticeButton()->isSelected());
        ASSERT_TRUE(save(++edits));
        EXPECT_EQ(param(lastAt(kEdit), "allowmic"), m.sent);
        closeAll();
    }

    // Password off: sent off, with the password as loaded.
    screen = open(false);
    ASSERT_NE(screen, nullptr);
    // Switching off empties the box, yet "12.3" must still be sent. The save therefore cannot take
    // the password from the box in this case; it has to come from the loaded room.
    flip(screen->SetPassword(), false);
    EXPECT_TRUE(screen->roomPassword()->text().isEmpty());
    ASSERT_TRUE(save(++edits));
    EXPECT_EQ(param(lastAt(kEdit), "needpwd"), "0");
    EXPECT_EQ(param(lastAt(kEdit), "password"), "12.3");
    closeAll();

    // The result of all four saves together: allowmic 0 comes from the second round and must
    // survive the password save, while name and welcome text date from the first.
    const fnd::Value stored = roomAfterRestart();
    EXPECT_EQ(stored.QVMStringForKey("name"), QString(20, u'歌'));
    EXPECT_EQ(stored.QVMStringForKey("welcome"), QString::fromUtf8("欢迎 🎤"));
    EXPECT_EQ(stored.value("allowmic").toInt64(), 0);
    EXPECT_EQ(stored.value("needpwd").toInt64(), 0);
    EXPECT_EQ(stored.QVMStringForKey("password"), "12.3");
}

TEST_F(ManageRoomFormTest, ShowModeMovesRowsAsksBeforeSavingAndUnchangedSaveCloses) {
    lobbytest::loginAs(QStringLiteral("42"));
    ManageRoomViewController *screen = open(false);
    ASSERT_NE(screen, nullptr);
    // The test does not fix the mode the room starts in, so later expectations are phrased against
    // this value.
    const bool loadedShow = screen->liveshowButton()->isOn();
    // Set by hand on the loaded room, so the switch is not refused whatever the account's own
    // privilege is.
    screen->room()->canShow = true;
    if (loadedShow)
        flip(screen->liveshowButton(), false);
    ASSERT_FALSE(screen->isShowLayout());
    EXPECT_FALSE(screen->viewAllowMic()->isHidden());
    EXPECT_TRUE(screen->allowMicUserlistView()->isHidden());
    // Positions with the show off are the baseline, taken after the switch was put off if the room
    // loaded with it on.
    const double offY = screen->viewSetPassword()->frame().y();
    const double offHeight = screen->liveshowView()->frame().height();

    // Without the privilege: its text, the switch back off, nothing moved.
    screen->room()->canShow = false;
    screen->room()->showMsg = QString::fromUtf8("等级不够");
    clearToasts();
    flip(screen->liveshowButton(), true);
    EXPECT_FALSE(screen->liveshowButton()->isOn());
    EXPECT_EQ(lastToast(), QString::fromUtf8("等级不够"));
    EXPECT_EQ(screen->viewSetPassword()->frame().y(), offY);

    screen->room()->canShow = true;
    flip(screen->liveshowButton(), true);
    // Show mode hides one row, and what lies below moves up by 45 while the container shrinks by
    // as much. With a baseline of 200, the password row would sit at 155.
    EXPECT_EQ(screen->viewSetPassword()->frame().y(), offY - 45);
    EXPECT_EQ(screen->liveshowView()->frame().height(), offHeight - 45);
    EXPECT_TRUE(screen->viewAllowMic()->isHidden());
    EXPECT_FALSE(screen->allowMicUserlistView()->isHidden());

    // A switch unlike the loaded mode asks first; "取消" sends nothing, "确定" saves.
    flip(screen->liveshowButton(), !loadedShow);
    screen->SettingSave();
    ASSERT_NE(screen->modeAlert(), nullptr);
    EXPECT_EQ(screen->modeAlert()->message(), QString::fromUtf8("切换房间模式后, 所有排麦将被清空"));
    tapAlert(1);
    EXPECT_EQ(countAt(kEdit), 0);
    // The cancelled question must not count as consent, so the second save has to raise it again.
    // SettingSave() is called directly because save() would wait for a request before the alert is
    // answered.
    screen->SettingSave();
    tapAlert(0);
    ASSERT_TRUE(waitEdit(1));
    EXPECT_EQ(param(lastAt(kEdit), "type"), loadedShow ? "user" : "show");
    closeAll();

    // Saved as it was loaded: the server changes nothing (622) and the form closes with its text.
    screen = open(false);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->liveshowButton()->isOn(), !loadedShow);
    clearToasts();
    ASSERT_TRUE(save(2));
    // The guarded pointer may already be null here; that differs from the root screen too, so the
    // check holds whether the form was popped or also deleted.
    EXPECT_TRUE(sv::test::waitUntil([this] { fnd::drainMainQueue(); return nav_.nav->topViewController() != screen_.data(); }, 5));
    EXPECT_EQ(lastToast(), QString::fromUtf8("房间信息没有修改"));
}

TEST_F(ManageRoomFormTest, CreateModeAnnouncesOnValidPlatformsAndEntersTheRoom) {
    lobbytest::loginAs(QStringLiteral("42"));
    sv::sig::SigServer *sig = linkSignals();
    ASSERT_NE(sig, nullptr);
    ASSERT_TRUE(storeShareTexts());
    SNSScript::reset();

    // No valid sign-in: nothing announced.
    {
        // This hub is gone before the form opens, so the form has to find the signed-out state by
        // itself.
        SNSCenter hub;
        hub.logOut();
    }
    ManageRoomViewController *screen = open(true);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->title(), QString::fromUtf8("现场秀创建成功"));
    EXPECT_EQ(screen->confirmButton()->titleForState(ui::ControlStateNormal), QString::fromUtf8("立即进入"));
    // Runs whatever the load left queued, so an announcement made late would still show up in the
    // check below.
    fnd::drainMainQueue();
    EXPECT_TRUE(requests().isEmpty());
    closeAll();

    // QQ zone and Sina valid: two announcements, QQ zone first.
    SNSCenter hub;
    // The platform numbers 1 and 3 come back in the requests. Texts are stored for three prefixes,
    // but with two sign-ins exactly two announcements may follow.
    hub.setOAuth(1, R"({"token":"qqtok","openId":"OPENQQ","expire_in":4000000000})");
    hub.setOAuth(3, R"({"uid":"5001","token":"sinatok","expire_in":4000000000})");
    int entered = 0;
    screen = open(true, [&entered] { ++entered; });
    ASSERT_NE(screen, nullptr);
    // Copied now, because the form may be deleted by the save. The announcement carries this
    // loaded name, not the one typed further down.
    const QString rid = screen->room()->rid, name = screen->room()->name;
    ASSERT_TRUE(sv::test::waitUntil([&] { fnd::drainMainQueue(); return requests().size() >= 2; }, 10));
    const QList<fnd::Value> sent = requests();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].value("platform").toInt64(), 1);
    EXPECT_EQ(sent[1].value("platform").toInt64(), 3);
    const QString parameter = QStringLiteral("rid=%1&type=%2").arg(rid, SNSCenter::typeToString(1));
    EXPECT_EQ(RoomAnnouncement::shareParameter(rid, 1), parameter);
    // Rebuilds the expected link step by step: the rid and type text is encoded, set as a query
    // parameter of the stored play address and URL-encoded. Name, rid and link are then joined
    // with "|" as the template says.
    KURL play(QStringLiteral("http://127.0.0.1/play"));
    play.getParameter.set(QStringLiteral("sonvela"), custom::base64EncodeXOR(parameter));
    const QString expected = name + u'|' + rid + u'|' + play.urlEncode();
    const QString params = QString::fromUtf8(sent[0].value("params").toJson());
    EXPECT_TRUE(params.contains(expected)) << params.toStdString();

    // Made: the account holds the room, the form closes, the opener's block runs once.
    screen->roomName()->setText(QString::fromUtf8("新房间"));
    clearToasts();
    ASSERT_TRUE(save(1));
    EXPECT_EQ(lastToast(), QString::fromUtf8("创建现场秀成功"));
    EXPECT_EQ(Session::sharedSession()->account()->room()->rid, rid);
    EXPECT_EQ(entered, 1);
    EXPECT_TRUE(sv::test::waitUntil([this] { fnd::drainMainQueue(); return nav_.nav->topViewController() != screen_.data(); }, 5));
    // The room made is one the signalling server lets people into, and the lobby lists it.
    SigPeer guest;
    // A second user enters through the signalling server, which shows that the room exists there
    // and not merely in the owner's account.
    EXPECT_TRUE(guest.enter(sig->port(), sig->livesig(), QStringLiteral("77"), rid));
    EXPECT_TRUE(hotRooms().contains(rid));
    hub.logOut();
}

TEST_F(ManageRoomFormTest, CoversAndALoadCutOffByACoveringScreen) {
    lobbytest::loginAs(QStringLiteral("42"));
    // Covered before the room arrived: nothing to save; shown again, it loads.
    ManageRoomViewController *screen = push(false);
    ASSERT_NE(screen, nullptr);
    auto *cover = new KBaseViewController;
    nav_.nav->pushViewController(cover, false);
    sv::test::waitUntil([] { fnd::drainMainQueue(); ParseQueue::waitUntilIdle(); return true; }, 1);
    EXPECT_FALSE(screen->isLoaded());
    // A save before the load has finished must send nothing; otherwise empty boxes would overwrite
    // the room's settings.
    screen->SettingSave();
    EXPECT_EQ(countAt(kEdit), 0);
    nav_.nav->popViewControllerAnimated(false);
    ASSERT_TRUE(sv::test::waitUntil([&] { fnd::drainMainQueue(); return screen->isLoaded(); }, 20));
    EXPECT_FALSE(screen->roomName()->text().isEmpty());

    QTemporaryDir files;
    const QString bad = files.filePath("bad.jpg"), good = files.filePath("good.jpg");
    {
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The name ends in .jpg but the content is text, so the refusal has to come from the
        // bytes.
        f.write("not a picture");
    }
    {
        QFile f(good);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(jpegOf(2000, 1500));
    }
    QString next = bad;
    // The chooser holds `next` by reference: assigning another path changes what the next pick
    // hands over.
    ImagePicker::setChooser([&](ImagePicker *, std::function<void(const QString &)> done) { done(next); });
    ImagePicker::setCameraAvailable(1);
    auto pick = [&](int index) { pickFromSheet(screen, index); };
    // Not a picture: its toast, no cover.
    clearToasts();
    pick(0);
    EXPECT_FALSE(lastToast().isEmpty());
    EXPECT_TRUE(screen->tempImage().isEmpty());

    // Library: through the crop screen, which hands back the cut.
    next = good;
    pick(0);
    auto *crop = qobject_cast<CropImageViewController *>(nav_.nav->topViewController());
    ASSERT_NE(crop, nullptr);
    // The source is 2000 pixels wide, so it has to be scaled down before the crop screen shows it.
    EXPECT_LE(crop->cropImage().pixelSize().width(), 1024);
    ImageCropInfo info;
    QImage cut(300, 300, QImage::Format_RGB32);
    cut.fill(Qt::darkGreen);
    info.cropImage = ui::Image(cut);
    // Calls the crop delegate by hand, as if the user had confirmed. The 300 x 300 cut matches no
    // size the picture itself could give, so finding it in tempImage() proves that the cut was
    // used.
    crop->cropView(crop->cropView(), info);
    fnd::drainMainQueue();
    EXPECT_EQ(nav_.nav->topViewController(), screen);
    EXPECT_EQ(QImage::fromData(screen->tempImage()).size(), QSize(300, 300));

    // Camera: no crop screen; the picker's edited picture, the centre square of the picture as
    // taken (capped).
    pick(1);
    EXPECT_EQ(nav_.nav->topViewController(), screen);
    // From 2000 x 1500 the centre square is 1500 x 1500, capped to 1024 x 1024. It also replaces
    // the 300 x 300 library cover.
    EXPECT_EQ(QImage::fromData(screen->tempImage()).size(), QSize(1024, 1024));
    // The chooser refers to locals of this test, so it must be dropped before they go out of
    // scope.
    ImagePicker::resetForTests();

    ASSERT_TRUE(save(1));
    const auto sent = lastAt(kEdit);
    ASSERT_NE(sent.file(QStringLiteral("img_path")), nullptr);
    EXPECT_TRUE(roomAfterRestart().QVMStringForKey("img_normal").contains("roomcover"));
}

// The newer form announces a room just made (its task 0) the same way.
TEST_F(ManageRoomFormTest, TheNewerFormAnnouncesARoomJustMade) {
    lobbytest::loginAs(QStringLiteral("42"));
    ASSERT_TRUE(storeShareTexts());
    SNSScript::reset();
    SNSCenter hub;
    // Clears earlier sign-ins first, so that the single platform set below accounts for exactly
    // one request.
    hub.logOut();
    hub.setOAuth(3, R"({"uid":"5001","token":"sinatok","expire_in":4000000000})");
    auto *screen = qobject_cast<NewManageRoomViewController *>(
        ScreenFactory::create(QStringLiteral("NewManageRoomViewController"), fnd::Value{{"managerType", 0}}));
    ASSERT_NE(screen, nullptr);
    nav_.nav->pushViewController(screen, false);
    ASSERT_TRUE(sv::test::waitUntil([&] { fnd::drainMainQueue(); return !requests().isEmpty(); }, 20));
    EXPECT_NE(screen->snsCenter(), nullptr);
    const QList<fnd::Value> sent = requests();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].value("platform").toInt64(), 3);
    EXPECT_TRUE(QString::fromUtf8(sent[0].value("params").toJson()).contains(screen->room()->rid));
    hub.logOut();
}

}  // namespace
