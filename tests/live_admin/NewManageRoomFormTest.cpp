// The room and family settings form against the local API server: the rows each task builds
// from the server's room and restriction lists, the save rules and what reaches the server,
// every save read back after a restart, family creation and dissolution, and covers picked
// from files. PNGs in build/test-artifacts/live.

#include "AlertView.h"
#include "ApiTestSupport.h"
#include "Button.h"
#include "CoverPicture.h"
#include "DeviceIdentity.h"
#include "Dispatch.h"
#include "ImagePicker.h"
#include "KBaseViewController.h"
#include "AdminFormSupport.h"
#include "LiveLobbyTestEnv.h"
#include "NewManageRoomViewController.h"
#include "ManageTableView.h"
#include "NavigationBarFake.h"
#include "NavigationController.h"
#include "NavigationWindow.h"
#include "ParseQueue.h"
#include "Room.h"
#include "ScreenCommon.h"
#include "ScreenFactory.h"
#include "Screenshot.h"
#include "TFActionItem.h"
#include "TFBoolItem.h"
#include "TFImageItem.h"
#include "TFLongTextItem.h"
#include "TFNumberItem.h"
#include "TFRadioItem.h"
#include "TFTextItem.h"
#include "TestSupport.h"
#include "Window.h"
#include "iVelum.h"
#include "TestPicture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

// Runs NewManageRoomViewController through its four tasks, numbered 0 to 3: a room just made, room
// settings, family creation and family settings. The tests write straight into the form's row
// items, trigger a save or the button row, then compare toasts, recorded request parameters and
// what a fresh form or a restarted server reads back. open() returns a form only once both the
// restriction lists and the room have loaded, so null itself is a result, used to show that no
// family exists. Request counts add up over a test and include edits made while setting it up. A
// save that changes the show mode stops at a question first, which is why several tests set the
// show switch to the loaded mode before saving.
const QStringList kKeys = {"content.live.getrid", "content.live.edit", "content.live.myroom", "content.common.property",
                           "content.family.get_family", "content.family.add_family", "content.family.edit_family",
                           "content.family.del_family"};

using namespace admintest;

class NewManageRoomFormTest : public FormTest {
protected:
    NewManageRoomFormTest() : FormTest(kKeys) {}

    // The form of that task pushed on the window; `fromRoom` opens it the way the room's menu does
    // (from the top, through the root screen's opener).
    NewManageRoomViewController *open(int type, bool fromRoom = false) {
        // Both routes end with the form on top of the stack. The direct one builds it through the
        // factory; the other calls the root screen's opener and then picks up whatever it pushed,
        // so a different screen on top gives null.
        NewManageRoomViewController *screen = nullptr;
        if (fromRoom) {
            auto *root = qobject_cast<KBaseViewController *>(nav_.root);
            if (!root)
                return nullptr;
            root->pushManageRoomViewController(type);
            screen = qobject_cast<NewManageRoomViewController *>(nav_.nav->topViewController());
        } else {
            screen = qobject_cast<NewManageRoomViewController *>(
                ScreenFactory::create(QStringLiteral("NewManageRoomViewController"), fnd::Value{{"managerType", type}}));
            if (screen)
                nav_.nav->pushViewController(screen, false);
        }
        if (!screen)
            return nullptr;
        // Remembered before the wait, whose predicate watches the guarded pointer in case the form
        // goes away during the load.
        screen_ = screen;
        // Built, or the load ended without a record.
        sv::test::waitUntil([this] {
            fnd::drainMainQueue();
            // The second half covers a refused load: the lists are there, the room info never
            // arrives, but its request is no longer running. Without it, a missing family would
            // use up the whole timeout.
            return !screen_ || (screen_->hasLoadConfig() &&
                                (screen_->hasLoadRoomInfo() || (screen_->room() && !screen_->room()->isStarted())));
        }, 20);
        fnd::drainMainQueue();
        // A form that ended its load without a room is reported as null although it is still on
        // the stack, so callers pop to the root afterwards.
        return screen_ && screen_->hasLoadRoomInfo() && screen_->hasLoadConfig() ? screen : nullptr;
    }
    // Waits for the request count at `path` to reach `n` and its answer to land.
    bool waitRequests(const QString &path, int n) {
        // `n` is the total at that path since the test began. A request is recorded before its
        // answer has been handled, hence the extra condition that the room's request is no longer
        // running.
        return sv::test::waitUntil([&] {
            fnd::drainMainQueue();
            // A successful save closes (and frees) the form.
            return countAt(path) >= n && (!screen_ || !screen_->room() || !screen_->room()->isStarted());
        }, 20) && sv::test::waitUntil([] { fnd::drainMainQueue(); ParseQueue::waitUntilIdle(); return true; }, 1);
    }
    // For use after a pop: lets a request that is still running come to its end, so that its
    // answer does not fall into the next round.
    bool waitIdle() {
        return sv::test::waitUntil([this] {
            fnd::drainMainQueue();
            return !screen_ || !screen_->room() || !screen_->room()->isStarted();
        }, 20);
    }
    // Turns null when a successful save deletes the form; the waits take that as finished.
    QPointer<NewManageRoomViewController> screen_;
};

TEST_F(NewManageRoomFormTest, EachTaskBuildsItsTitleAndSections) {
    lobbytest::loginAs(QStringLiteral("42"));
    struct Case {
        // Section counts differ by task, from 4 for a room just made to 10 for family settings.
        // Adding or removing a section in the form means changing the matching row here.
        int type;
        const char *title;
        int sections;
    } cases[] = {{0, "现场秀创建成功", 4}, {1, "房间设置", 7}, {2, "创建家族", 5}, {3, "家族房间设置", 10}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        NewManageRoomViewController *screen = open(c.type);
        if (c.type == 3) {
            // Without a family the load fails with the server's word and no rows.
            ASSERT_EQ(screen, nullptr);
            EXPECT_EQ(lastToast(), QString::fromUtf8("家族不存在"));
            // The failed form was pushed before its load failed, so it still has to be popped
            // before the next case.
            nav_.nav->popToRootViewControllerAnimated(false);
            continue;
        }
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->title(), QString::fromUtf8(c.title));
        EXPECT_EQ(screen->manager()->sectionCount(), c.sections);
        // Family creation is submitted from the button row, so the save button is hidden for that
        // task and shown for the others that get this far.
        EXPECT_EQ(screen->saveButton()->isHidden(), c.type == 2);
        if (c.type == 1) {
            // The three lists share one conversion: a zero becomes "无限制" and other values get
            // their unit, seconds for chat and gifts, levels for the entry limit.
            EXPECT_EQ(screen->chatRestrictItem()->options, QStringList({"无限制", "3秒", "5秒"}));
            EXPECT_EQ(screen->giftRestrictItem()->options, QStringList({"无限制", "10秒"}));
            EXPECT_EQ(screen->levelRestrictItem()->options, QStringList({"无限制", "1级", "5级"}));
            EXPECT_EQ(screen->chatRestrictItem()->value(), QString::fromUtf8("无限制"));
            EXPECT_EQ(screen->manager()->sectionItems(screen->secondSection()).size(), 3);   // name, id, cover
            // Row 2 of this section is the cover, which needs more height than a line of text. The
            // section number is asked of the form, since it depends on the task.
            EXPECT_EQ(screen->manager()->heightForRowAtIndexPath(nullptr, ui::IndexPath::make(2, screen->secondSection())), 86);
            // Lays the rows out at once, so that the screenshot does not catch an empty table.
            screen->manageTableView()->layoutIfNeeded();
            ui::Screenshot::save(nav_.window, artifact(QStringLiteral("manage_room.png")));
        }
        if (c.type == 2) {
            EXPECT_EQ(screen->imageItem()->value(), QString());
            screen->manageTableView()->layoutIfNeeded();
            ui::Screenshot::save(nav_.window, artifact(QStringLiteral("manage_family_create.png")));
        }
        nav_.nav->popToRootViewControllerAnimated(false);
        waitIdle();
    }
}

TEST_F(NewManageRoomFormTest, RestrictionListsBecomeOptions) {
    struct Case {
        // In the third row "-4", "abc", the object and the array leave no option beyond a single
        // "无限制", and the repeated "7" gives one "7秒". The last row is a bare string and not a
        // list, so it yields no options at all.
        const char *json;
        QStringList options;
    } cases[] = {
        {R"(["0","3","5"])", {"无限制", "3秒", "5秒"}},
        {R"([])", {}},
        {R"(["-4","abc",{"x":1},[2],"7","7"])", {"无限制", "7秒"}},
        {R"("5")", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        const fnd::Value list = fnd::Value::fromJson(QByteArray(c.json));
        EXPECT_EQ(NewManageRoomViewController::restrictOptions(list, QString::fromUtf8("秒")), c.options);
    }
}

TEST_F(NewManageRoomFormTest, SaveRulesAndWhatReachesTheServer) {
    lobbytest::loginAs(QStringLiteral("42"));
    // A show room: turning the show off below is a mode change, which must be confirmed.
    const QString rid = call("/api/content/live/getrid").value("result").toObject().value("rid").toString();
    ASSERT_FALSE(rid.isEmpty());
    // Puts the room in show mode directly at the server, before the form loads it. The form then
    // starts from a known mode.
    call("/api/content/live/edit?rid=" + rid.toStdString() + "&type=show");
    // The edit made just above may be in the record already, so later checks count from this value
    // and not from zero.
    const int setUp = countAt(kEdit);
    NewManageRoomViewController *screen = open(1);
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(screen->room()->isShowRoom());
    ASSERT_TRUE(screen->showItem()->value);
    // Name rules: nothing is sent for a refused name.
    struct NameCase {
        // One character above the limit of 20, and no name at all. Both must be refused before a
        // request is made.
        QString name;
        const char *toast;
    } names[] = {{QString(21, u'歌'), "房间名字不能大于20个文字"}, {QString(), "房间名字不能为空"}};
    for (const NameCase &n : names) {
        screen->nameItem()->value = n.name;
        clearToasts();
        screen->saveSetting();
        EXPECT_EQ(lastToast(), QString::fromUtf8(n.toast));
        EXPECT_EQ(countAt(kEdit), setUp);
    }
    // Password on and empty: its placeholder, nothing sent.
    screen->nameItem()->value = QString(20, u'歌');
    screen->passwordSwitchItem()->flip(true);
    screen->passwordItem()->value.clear();
    clearToasts();
    screen->saveSetting();
    EXPECT_EQ(lastToast(), QString::fromUtf8("请输入房间密码"));
    EXPECT_EQ(countAt(kEdit), setUp);

    // 20 characters, password, followed-only mode with the show off, 5 s, level 5.
    screen->passwordItem()->value = QStringLiteral("1234");
    // Comes before the mode is chosen, because the mode row takes its place in the section when
    // the show is off.
    screen->showItem()->flip(false);
    // The rows hold display texts and the save turns them back into numbers: this one becomes
    // allowmic 2, "5秒" talk_freq 5, "无限制" freegift_freq 0 and "5级" level_restrict 5.
    screen->modeItem()->setValue(QString::fromUtf8("仅允许我关注的人点歌"));
    screen->chatRestrictItem()->setValue(QString::fromUtf8("5秒"));
    screen->giftRestrictItem()->setValue(QString::fromUtf8("无限制"));
    screen->levelRestrictItem()->setValue(QString::fromUtf8("5级"));
    screen->longfieldItem()->value = QString::fromUtf8("欢迎来唱歌 🎤");
    // A flipped show switch asks first, every time until the server took the new mode: "取消"
    // sends nothing, and a save the server refused leaves the mode as it was.
    const QString warning = QString::fromUtf8("切换房间模式后, 所有排麦将被清空");
    // Tries a save and reports whether exactly one new alert with the warning came up. Comparing
    // counts keeps an older alert from passing as the new one, and the count test comes first so
    // that last() is not called on an empty list.
    auto asks = [&] {
        const int alerts = int(ui::AlertView::visibleAlerts().size());
        screen->saveSetting();
        return int(ui::AlertView::visibleAlerts().size()) == alerts + 1 &&
               ui::AlertView::visibleAlerts().last()->message() == warning;
    };
    ASSERT_TRUE(asks());
    tapAlert(1);
    EXPECT_EQ(countAt(kEdit), setUp);
    ASSERT_TRUE(asks());
    // Replaces the server's answer at this path with an error, so the confirmed save arrives but
    // changes nothing. The request is still recorded, hence setUp + 1 here and setUp + 2 for the
    // save that succeeds.
    server_->setJson(kEdit, R"({"error":"1","code":"500","errmsg":"busy"})");
    tapAlert(0);
    ASSERT_TRUE(waitRequests(kEdit, setUp + 1));
    ASSERT_TRUE(sv::test::waitUntil([this] { fnd::drainMainQueue(); return !lastToast().isEmpty(); }, 5));
    // Takes the canned error away again, so the next save reaches the server's own handler.
    server_->removeRoute(QStringLiteral("*"), kEdit);
    const QJsonObject held = call("/api/content/live/getrid").value("result").toObject();
    // The reply may carry the mode as "type" or as "roomtype"; whichever is present must still say
    // "show".
    EXPECT_EQ(held.value(held.contains("type") ? "type" : "roomtype").toString(), "show");
    clearToasts();
    // Asking again proves that the form compares with the mode the server accepted, not with the
    // one it last tried to send.
    ASSERT_TRUE(asks());
    tapAlert(0);
    ASSERT_TRUE(waitRequests(kEdit, setUp + 2));
    const auto sent = lastAt(kEdit);
    EXPECT_EQ(param(sent, "roomname"), QString(20, u'歌'));
    EXPECT_EQ(param(sent, "allowmic"), "2");
    EXPECT_EQ(param(sent, "type"), "user");
    EXPECT_EQ(param(sent, "needpwd"), "1");
    EXPECT_EQ(param(sent, "password"), "1234");
    EXPECT_EQ(param(sent, "talk_freq"), "5");
    EXPECT_EQ(param(sent, "freegift_freq"), "0");
    EXPECT_EQ(param(sent, "level_restrict"), "5");
    EXPECT_EQ(lastToast(), QString::fromUtf8("更新现场秀成功"));
    // Closed means either deleted or no longer in a window; both are accepted, since deletion may
    // come later than the pop.
    EXPECT_TRUE(sv::test::waitUntil([this] { fnd::drainMainQueue(); return !screen_ || !screen_->view()->window(); }, 5));

    const fnd::Value stored = roomAfterRestart();
    EXPECT_EQ(stored.QVMStringForKey("name"), QString(20, u'歌'));
    EXPECT_EQ(stored.QVMStringForKey("roomtype"), "user");
    EXPECT_EQ(stored.QVMStringForKey("welcome"), QString::fromUtf8("欢迎来唱歌 🎤"));
}

TEST_F(NewManageRoomFormTest, PasswordOffKeepsTheLoadedOneAndAnUnchangedSaveCloses) {
    lobbytest::loginAs(QStringLiteral("42"));
    NewManageRoomViewController *screen = open(1);
    ASSERT_NE(screen, nullptr);
    screen->passwordSwitchItem()->flip(true);
    screen->passwordItem()->value = QStringLiteral("777");
    // Sets the switch to the mode the room was loaded with. The save then is no mode change and
    // goes out without the question, which would otherwise hold back the request awaited below.
    screen->showItem()->flip(screen->room()->isShowRoom());
    screen->saveSetting();
    ASSERT_TRUE(waitRequests(kEdit, 1));
    nav_.nav->popToRootViewControllerAnimated(false);

    screen = open(1);
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->passwordSwitchItem()->value);
    EXPECT_EQ(screen->passwordItem()->value, "777");
    // With the switch off, needpwd goes out as 0 while the loaded "777" is sent along, so turning
    // the protection off does not erase the password.
    screen->passwordSwitchItem()->flip(false);
    screen->saveSetting();
    ASSERT_TRUE(waitRequests(kEdit, 2));
    EXPECT_EQ(param(lastAt(kEdit), "needpwd"), "0");
    EXPECT_EQ(param(lastAt(kEdit), "password"), "777");
    nav_.nav->popToRootViewControllerAnimated(false);

    // The same again changes nothing: the server answers 622 and the form closes with its text.
    screen = open(1);
    ASSERT_NE(screen, nullptr);
    // Kept for comparing addresses only. The form may be deleted by the time the wait looks, so
    // this pointer must not be followed after the save.
    auto *before = nav_.nav->topViewController();
    EXPECT_EQ(before, screen);
    clearToasts();
    screen->saveSetting();
    // The unchanged save still reaches the server and is counted as the third edit; it is the
    // answer that closes the form.
    ASSERT_TRUE(waitRequests(kEdit, 3));
    EXPECT_TRUE(sv::test::waitUntil([&] { fnd::drainMainQueue(); return nav_.nav->topViewController() != before; }, 5));
    EXPECT_EQ(lastToast(), QString::fromUtf8("房间信息没有修改"));
}

TEST_F(NewManageRoomFormTest, ShowSwitchRefusedWithoutThePrivilege) {
    lobbytest::loginAs(QStringLiteral("42"));
    NewManageRoomViewController *screen = open(1);
    ASSERT_NE(screen, nullptr);
    screen->showItem()->flip(false);
    // Row 1 of the show section depends on the switch: the mode row when it is off, the white list
    // when it is on. value(1) gives null when the row is missing, so the check fails instead of
    // reading past the end.
    EXPECT_EQ(screen->manager()->sectionItems(screen->showSection()).value(1), screen->modeItem());
    // Changes the loaded room in memory, so the refusal is decided in the form without asking the
    // server.
    screen->room()->canShow = false;
    screen->room()->showMsg = QString::fromUtf8("等级不够");
    clearToasts();
    screen->showItem()->flip(true);
    // A refused flip must put the value back, or a later save would send a mode the user may not
    // have.
    EXPECT_FALSE(screen->showItem()->value);
    EXPECT_EQ(lastToast(), QString::fromUtf8("等级不够"));
    screen->room()->canShow = true;
    screen->showItem()->flip(true);
    EXPECT_EQ(screen->manager()->sectionItems(screen->showSection()).value(1), screen->whiteListItem());
}

TEST_F(NewManageRoomFormTest, FamilyCreatedEditedAndDissolved) {
    lobbytest::loginAs(QStringLiteral("42"));
    struct NameCase {
        // A space and an exclamation mark stand for the forbidden characters; the empty name has a
        // text of its own.
        QString name;
        const char *toast;
    } names[] = {{QString::fromUtf8("歌 友"), "家族名只能使用汉字，英文字母，数字和下划线"},
                 {QString::fromUtf8("歌友!"), "家族名只能使用汉字，英文字母，数字和下划线"},
                 {QString(), "家族名称不能为空"}};
    // textLegal() returns 2 for a forbidden character and 0 for an empty name. Emptiness is
    // therefore not its concern: the submit step has to catch it, as the loop below shows.
    for (const NameCase &n : names)
        EXPECT_EQ(NewManageRoomViewController::textLegal(n.name), n.name.isEmpty() ? 0 : 2);
    EXPECT_EQ(NewManageRoomViewController::textLegal(QString::fromUtf8("歌友_01")), 0);

    NewManageRoomViewController *screen = open(2);
    ASSERT_NE(screen, nullptr);
    const QString add = QStringLiteral("/api/content/family/add_family");
    for (const NameCase &n : names) {
        screen->familyNameItem()->value = n.name;
        clearToasts();
        // Calls the row's handler as a tap would. Creation asks for confirmation first, and the
        // name rules speak up after button 0 has been pressed.
        screen->buttonItem()->selectionHandler(screen->buttonItem());
        tapAlert(0);
        EXPECT_EQ(lastToast(), QString::fromUtf8(n.toast));
    }
    screen->familyNameItem()->value = QString::fromUtf8("歌友_01");
    clearToasts();
    screen->buttonItem()->selectionHandler(screen->buttonItem());
    tapAlert(0);
    // The family name is good by now, so the check moves on to the room name, which is still
    // empty.
    EXPECT_EQ(lastToast(), QString::fromUtf8("房间名称不能为空"));
    // Four attempts so far, three bad family names and one missing room name, and none may have
    // reached the server.
    EXPECT_EQ(countAt(add), 0);
    screen->nameItem()->value = QString::fromUtf8("歌友的房间");
    screen->qqGroupItem()->value = QStringLiteral("123456");
    clearToasts();
    screen->buttonItem()->selectionHandler(screen->buttonItem());
    tapAlert(0);
    ASSERT_TRUE(waitRequests(add, 1));
    const auto sent = lastAt(add);
    EXPECT_EQ(param(sent, "family_name"), QString::fromUtf8("歌友_01"));
    EXPECT_EQ(param(sent, "roomname"), QString::fromUtf8("歌友的房间"));
    // Rows left alone go out with their defaults: allowmic 1 and no password. There is no fid
    // parameter, since the family gets its id from the server.
    EXPECT_EQ(param(sent, "allowmic"), "1");
    EXPECT_EQ(param(sent, "needpwd"), "0");
    EXPECT_TRUE(param(sent, "fid").isNull());
    EXPECT_EQ(lastToast(), QString::fromUtf8("创建家族成功"));
    nav_.nav->popToRootViewControllerAnimated(false);

    // The family's settings read what was made; a change is stored.
    screen = open(3);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->qqGroupItem()->value, "123456");
    EXPECT_EQ(screen->nameItem()->value, QString::fromUtf8("歌友的房间"));
    screen->qqGroupItem()->value = QStringLiteral("654321");
    clearToasts();
    // Keeps the loaded mode, so the save is sent at once and no question waits for an answer.
    screen->showItem()->flip(screen->room()->isShowRoom());
    screen->saveSetting();
    const QString edit = QStringLiteral("/api/content/family/edit_family");
    ASSERT_TRUE(waitRequests(edit, 1));
    EXPECT_EQ(lastToast(), QString::fromUtf8("更新家族信息成功"));
    nav_.nav->popToRootViewControllerAnimated(false);

    // Dissolving takes both alerts and sends the family's id.
    screen = open(3);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->qqGroupItem()->value, "654321");
    // Copied before the dissolution, which may close and delete the form along with its room.
    const QString fid = screen->room()->fid;
    EXPECT_FALSE(fid.isEmpty());
    screen->buttonItem()->selectionHandler(screen->buttonItem());
    tapAlert(0);
    tapAlert(0);
    const QString del = QStringLiteral("/api/content/family/del_family");
    ASSERT_TRUE(waitRequests(del, 1));
    EXPECT_EQ(param(lastAt(del), "fid"), fid);
    nav_.nav->popToRootViewControllerAnimated(false);
    // Null here means that the server no longer has a family for this account, so the load ended
    // without a record.
    EXPECT_EQ(open(3), nullptr);   // gone
}

TEST_F(NewManageRoomFormTest, CoversFromFilesAreCheckedAndSent) {
    lobbytest::loginAs(QStringLiteral("42"));
    // What the picker may hand over.
    QString error;
    // Every refusal gives back an empty array; the error text tells the user why.
    EXPECT_TRUE(CoverPicture::jpegFromPicked(QByteArray(), &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(CoverPicture::jpegFromPicked("not a picture", &error).isEmpty());
    QImage huge(20000, 20000, QImage::Format_Mono);   // header only matters: 50 MB of bits
    huge.fill(0);
    const QByteArray hugePng = sv::test::pngOf(huge);
    // The picture is a single colour and packs into a small file, so the limit has to look at the
    // dimensions and not at the byte count.
    EXPECT_TRUE(CoverPicture::jpegFromPicked(hugePng, &error).isEmpty());
    EXPECT_EQ(error, QString::fromUtf8("图片太大，请重新选择"));
    const QByteArray cover = CoverPicture::jpegFromPicked(jpegOf(2000, 1500), &error);
    ASSERT_FALSE(cover.isEmpty());
    // Scaled to fit, not cropped: 2000 x 1500 times 0.512 is 1024 x 768, so the 4:3 shape stays.
    EXPECT_EQ(QImage::fromData(cover).size(), QSize(1024, 768));

    NewManageRoomViewController *screen = open(1);
    ASSERT_NE(screen, nullptr);
    QTemporaryDir files;
    const QString bad = files.filePath("bad.jpg"), good = files.filePath("good.jpg");
    // Leaves a file that exists but holds no bytes, the bad case for the loop below.
    QFile(bad).open(QIODevice::WriteOnly);
    {
        QFile f(good);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(jpegOf(400, 300));
    }
    QString next;
    // `next` is held by reference, so each round of the loop hands over its own file.
    ImagePicker::setChooser([&](ImagePicker *, std::function<void(const QString &)> done) { done(next); });
    for (const QString &path : {bad, good}) {
        next = path;
        // Stands for choosing the sheet's first entry. The cast on the null pointer is needed to
        // select the overload for action sheets.
        screen->clickedButtonAtIndex(static_cast<ui::ActionSheet *>(nullptr), 0);
        // The picker counts as finished when none is listed, when the last entry has been deleted,
        // or when it is no longer on screen. The null test must come before isPresented().
        sv::test::waitUntil([] { fnd::drainMainQueue(); return ImagePicker::presentedPickers().isEmpty() ||
                                                            !ImagePicker::presentedPickers().last() ||
                                                            !ImagePicker::presentedPickers().last()->isPresented(); }, 5);
        fnd::drainMainQueue();
        // The bad file comes first and must leave the cover empty; the good one then has to fill
        // it.
        EXPECT_EQ(screen->imageItem()->imageData().isEmpty(), path == bad) << path.toStdString();
    }
    // Drops the chooser before the locals it refers to go away.
    ImagePicker::resetForTests();
    screen->showItem()->flip(screen->room()->isShowRoom());
    clearToasts();
    screen->saveSetting();
    ASSERT_TRUE(waitRequests(kEdit, 1));
    EXPECT_EQ(lastToast(), QString::fromUtf8("更新现场秀成功"));
    const auto sent = lastAt(kEdit);
    // The cover travels as a file part of the edit request, and the server later names its stored
    // place in img_normal.
    ASSERT_NE(sent.file(QStringLiteral("img_path")), nullptr);
    const fnd::Value stored = roomAfterRestart();
    EXPECT_TRUE(stored.QVMStringForKey("img_normal").contains("roomcover"));
}

}  // namespace

// The owner of a family of the rooms file opens its settings from his room's menu: the form reads
// the family (the server takes it over from the file), its save button sits in the bar and not
// over the first row, a change is stored over a restart, and the file's members stay members.
TEST_F(NewManageRoomFormTest, AFamilyOfTheRoomsFileIsSetUpByItsOwnerFromTheRoom) {
    lobbytest::loginAs(QStringLiteral("10"));
    // The server knows this device as his (a seeded account signs in with the development password).
    ASSERT_EQ(sv::test::loginFromDevice(server_->port(), QStringLiteral("user10"), DeviceIdentity::uniqueDeviceIdentifier()), "10");
    NewManageRoomViewController *screen = open(3, true);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->room()->fid, "501");
    EXPECT_EQ(screen->nameItem()->value, QString::fromUtf8("家族歌房"));
    auto *bar = qobject_cast<NavigationBarFake *>(common::navBarItem(screen));
    ASSERT_NE(bar, nullptr);
    // Checked twice because being the bar's item does not prove where the button is drawn; its
    // superview must be the bar as well.
    EXPECT_EQ(bar->rightBarButtonItem(), screen->saveButton());
    EXPECT_EQ(screen->saveButton()->superview(), bar);
    ui::Screenshot::save(nav_.window, artifact(QStringLiteral("manage_family_from_room.png")));
    screen->qqGroupItem()->value = QStringLiteral("778899");
    clearToasts();
    screen->saveSetting();
    const QString edit = QStringLiteral("/api/content/family/edit_family");
    ASSERT_TRUE(waitRequests(edit, 1));
    EXPECT_EQ(lastToast(), QString::fromUtf8("更新家族信息成功"));
    nav_.nav->popToRootViewControllerAnimated(false);

    // Called for the restart alone. A new form then has to read the QQ group from what the server
    // stored.
    roomAfterRestart(QStringLiteral("10"));
    screen = open(3, true);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->qqGroupItem()->value, "778899");
    nav_.nav->popToRootViewControllerAnimated(false);
    QStringList members;
    const QJsonObject listed = call("/api/content/family/list_member?fid=501").value("result").toObject();
    // The reply nests one "users" inside another. Going through a variant accepts a uid written as
    // a number or as a string.
    for (const QJsonValue &u : listed.value("users").toObject().value("users").toArray())
        members << u.toObject().value("uid").toVariant().toString();
    EXPECT_TRUE(members.contains("12")) << members.join(',').toStdString();
    // Listed once among the families, from the store.
    int shown = 0;
    // Searches by the family's id. A family taken over from the rooms file could turn up twice,
    // once from the file and once from the store, so the count must be exactly 1.
    const QJsonObject hot = call("/api/content/family/search_family?count=50&page=1&keywords=501");
    for (const QJsonValue &f : hot.value("result").toObject().value("family").toArray())
        shown += f.toObject().value("fid").toString() == "501" ? 1 : 0;
    EXPECT_EQ(shown, 1) << QJsonDocument(hot).toJson().toStdString();
}
