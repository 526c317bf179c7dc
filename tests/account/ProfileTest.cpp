// The profile editor against the devserver: what a save sends (always gender, signature, lat,
// lon and single; the nickname only when changed, the picked picture as a JPEG file part), the
// nickname tests and the server's check, the signature budget, the saved notification, a failed
// save, and the new-user confirmation.
#include "AccountTestEnv.h"

#include "Account.h"
#include "ActionSheet.h"
#include "Button.h"
#include "Files.h"
#include "ImagePicker.h"
#include "KUISegmentControlView.h"
#include "Label.h"
#include "NotificationCenter.h"
#include "ScreenFactory.h"
#include "Session.h"
#include "TextField.h"
#include "TextView.h"
#include "UserDefaults.h"
#include "UiTestSupport.h"
#include "UserModifyViewController.h"

#include <QImage>
#include <QPainter>

// Every test opens the editor on an account, changes the form through its fields, handlers or real
// taps, and then reads the effect from outside: the requests the local server recorded, the toasts
// and the two counters of the fixture. `actions` grows when the screen's action runs and
// `modified` collects the notification of a changed profile. The tests that expect a save to
// succeed wait for `actions` to reach 1 before they look at what was sent, since the answer comes
// later than the click. SetUp fills `me` with known values, and the expected texts and form values
// are derived from them.
class ProfileTest : public AccountTest {
protected:
    void SetUp() override {
        AccountTest::SetUp();
        // The panel's direction outlives a screen, so without this reset the first confirmTap of a
        // test would depend on how many taps earlier tests made.
        UserModifyViewController::resetConfirmPanel();
        me.fromDict(fnd::Value{{"uid", "42"}, {"username", "singer"}, {"nickname", "歌手"}, {"gender", 1},
                               {"single", 1}, {"face", "http://127.0.0.1:1/face42.jpg"}});
        me.setVerification(QStringLiteral("tok"));
        me.setSignature(QStringLiteral("hi"));
        me.setCity(QStringLiteral("上海"));
        me.setBirthday(QStringLiteral("1990-05-01"));
        Session::sharedSession()->setAccount(&me);   // the stored form: no signature, city or birthday
        // A save reads its position from here and sends it with six decimals: 31.2304 goes out as
        // "31.230400" and 121.47372 as "121.473720".
        fnd::UserDefaults::standard().setObject(
            fnd::Value{{"SVplaceMarkLatitude", 31.2304}, {"SVplaceMarkLongitude", 121.47372}}, QStringLiteral("SVplaceMark"));
        fnd::NotificationCenter::defaultCenter().addObserver(&tap_, QStringLiteral("notif_profile_modified"),
                                                             [this](const fnd::Notification &n) { modified << n.userInfo; });
    }
    void TearDown() override {
        // The centre is shared by the whole process and the handler writes into this fixture's
        // `modified`, so it must come off before the fixture is destroyed.
        fnd::NotificationCenter::defaultCenter().removeObserver(&tap_);
        AccountTest::TearDown();
    }
    UserModifyViewController *openEditor() {
        auto *screen = new UserModifyViewController;
        screen->setAccountAPI(me);   // the own zone hands over its fully loaded account
        screen->setAction([this] { ++actions; });
        show(screen);
        return screen;
    }
    // Calls the click handler with the finish button as its sender, so a save here does not depend
    // on layout or on where a tap lands.
    void save(UserModifyViewController *screen) { screen->onButtonClick(screen->finishButton()); }
    Account me;
    QObject tap_;
    QList<fnd::Value> modified;
    int actions = 0;
};

TEST_F(ProfileTest, AnUnchangedSaveStillSendsTheAlwaysFieldsAndTellsTheOldAndNewFaces) {
    UserModifyViewController *screen = openEditor();
    EXPECT_EQ(screen->nickName()->text(), "歌手");
    EXPECT_EQ(screen->signTextView()->text(), "hi");
    EXPECT_EQ(screen->locationTextField()->text(), "上海");
    EXPECT_EQ(screen->genderSegment()->selectedSegmentIndex(), 1) << "male is the second segment";
    EXPECT_TRUE(screen->singleButton()->isSelected());
    EXPECT_EQ(screen->birthdayLabel()->text(), "1990年05月01日      金牛座");
    // The budget is 30 Chinese characters, and the two letters of "hi" use up one of them: 30 - 1
    // = 29.
    EXPECT_EQ(screen->wordCountLabel()->text(), "29");
    savePng(QStringLiteral("profile_settings"));

    screen->textFieldDidEndEditing(screen->nickName());   // unchanged: no server check
    save(screen);
    ASSERT_TRUE(waitFor([&] { return actions == 1; }));
    // Looked at only after the save has come back: straight after the edit ended, an empty list
    // could merely mean that the request had not arrived yet.
    EXPECT_TRUE(requests("content.user.checknickname").isEmpty());
    const auto sent = requests("content.user.modify");
    ASSERT_EQ(sent.size(), 1);
    const auto r = sent[0];
    EXPECT_EQ(r.queryValue("mod"), "user");
    EXPECT_EQ(r.queryValue("code"), "modify");
    EXPECT_EQ(r.formValue("gender"), "1");
    EXPECT_EQ(r.formValue("signature"), "hi");
    EXPECT_EQ(r.formValue("lat"), "31.230400");
    EXPECT_EQ(r.formValue("lon"), "121.473720");
    EXPECT_EQ(r.formValue("single"), "1");
    // isNull tells a field that is missing from the form from one sent with an empty value; an
    // isEmpty check would accept both.
    for (const char *absent : {"nickname", "city", "birthday"})
        EXPECT_TRUE(r.formValue(absent).isNull()) << absent;
    EXPECT_FALSE(r.file("img_path"));
    ASSERT_EQ(modified.size(), 1);
    // Both lists have three entries, and entry 1 of the old one is the face address the account
    // held before the save.
    EXPECT_EQ(modified[0].value("old").count(), 3);
    EXPECT_EQ(modified[0].value("new").count(), 3);
    EXPECT_EQ(modified[0].value("old").at(1).toString(), "http://127.0.0.1:1/face42.jpg");
    EXPECT_TRUE(toasts.contains("资料修改成功"));
}

TEST_F(ProfileTest, ChangedFieldsAndAPickedPictureAreSent) {
    UserModifyViewController *screen = openEditor();
    screen->nickName()->setText(QStringLiteral("新歌手"));
    // Setting the text from code is not an edit, so the test ends the edit itself to start the
    // server's nickname check.
    screen->textFieldDidEndEditing(screen->nickName());
    ASSERT_TRUE(waitFor([&] { return screen->nickNameErrorLabel()->text() == "此昵称可用"; }));
    EXPECT_EQ(requests("content.user.checknickname")[0].queryValue("nickname"), "新歌手");
    screen->locationTextField()->setText(QStringLiteral("北京"));
    screen->isSingleSelect(screen->notSingleButton());
    // The segment's position is not the value sent: index 0 goes out as gender "2", index 1 as
    // "1".
    screen->genderSegment()->setSelectedSegmentIndex(0);
    screen->changeBirthDayLabel(QDate(2001, 12, 24));

    // Hands the picture straight to the picker's callback, so no chooser is involved and the
    // picker argument can be null.
    screen->didFinishPickingMediaWithInfo(nullptr, pickedPicture(Qt::magenta));
    EXPECT_FALSE(screen->chosenImage().isNull());

    save(screen);
    ASSERT_TRUE(waitFor([&] { return actions == 1; }));
    const auto r = requests("content.user.modify").value(0);
    EXPECT_EQ(r.formValue("nickname"), "新歌手");
    EXPECT_EQ(r.formValue("city"), "北京");
    EXPECT_EQ(r.formValue("single"), "2");
    EXPECT_EQ(r.formValue("gender"), "2");
    EXPECT_EQ(r.formValue("birthday"), "2001-12-24");
    const auto *file = r.file("img_path");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->fileName, "file.png");
    const QByteArray bytes = file->readBytes();
    // A JPEG stream starts with the bytes FF D8. The decode below is still needed, because two
    // right bytes do not prove a whole picture.
    EXPECT_TRUE(bytes.startsWith("\xFF\xD8")) << "the picture travels as JPEG";
    EXPECT_FALSE(QImage::fromData(bytes).isNull());
}

TEST_F(ProfileTest, NicknameTestsAndTheSignatureBudgetStopTheSave) {
    UserModifyViewController *screen = openEditor();
    // `line` is the exact message expected, or null where only the wrong message is excluded.
    // Length counts UTF-8 bytes, which is why 20 Chinese characters and 60 letters are the same
    // limit: 20 x 3 = 60. So 61 letters are one too many, and "ab" with 2 bytes falls short of
    // what a single Chinese character brings.
    const struct { QString text; const char *line; } cases[] = {
        {"", "输入不能为空"},
        {"a b", "只能含汉字,英文,数字和下划线"},
        {QString(61, 'a'), "不能超过20个汉字/60个字母"},
        {"ab", nullptr},   // too short: a length message, not "taken"
    };
    for (const auto &c : cases) {
        // Emptied in each round, because the comparison below is with the whole list and would
        // also see the toasts of the round before.
        toasts.clear();
        screen->nickName()->setText(c.text);
        screen->textFieldDidEndEditing(screen->nickName());
        EXPECT_FALSE(screen->nickNameErrorLabel()->isHidden());
        if (c.line)
            EXPECT_EQ(screen->nickNameErrorLabel()->text(), QString::fromUtf8(c.line));
        else
            EXPECT_NE(screen->nickNameErrorLabel()->text(), "该昵称已经被使用");
        save(screen);
        EXPECT_EQ(toasts, QStringList{"昵称不符合规定"}) << qPrintable(c.text);
    }
    screen->nickName()->setText(QStringLiteral("歌"));   // one CJK character is 3 bytes: fine
    screen->textFieldDidEndEditing(screen->nickName());
    // The nickname becomes legal only with the server's answer. Without this wait the save below
    // could stop at the nickname and never reach the signature test.
    ASSERT_TRUE(waitFor([&] { return screen->isLegal(); }));

    // One character over the budget: 30 - 31 = -1, so the label counts on below zero instead of
    // stopping there.
    screen->signTextView()->setText(QString(31, QChar(0x6B4C)));
    screen->textViewDidChange(screen->signTextView());
    EXPECT_EQ(screen->wordCountLabel()->text(), "-1");
    toasts.clear();
    save(screen);
    EXPECT_EQ(toasts, QStringList{"签名长度超过限制"});
    // Covers all the refused saves so far, the four nicknames as well as the long signature: none
    // of them reached the server.
    EXPECT_TRUE(requests("content.user.modify").isEmpty());

    // The exact limit: 30 - 30 = 0 turns the count red but is still allowed.
    screen->signTextView()->setText(QString(30, QChar(0x6B4C)));
    screen->textViewDidChange(screen->signTextView());
    EXPECT_EQ(screen->wordCountLabel()->text(), "0");
    EXPECT_EQ(screen->wordCountLabel()->textColor(), QColor(Qt::red));
    save(screen);
    ASSERT_TRUE(waitFor([&] { return actions == 1; })) << "a full budget still saves";
}

TEST_F(ProfileTest, AFailedSaveIsToastedAndEditingGoesOn) {
    reply("content.user.modify", R"({"error":"bad","code":12,"errmsg":"refused"})");
    UserModifyViewController *screen = openEditor();
    save(screen);
    // `actions` has to stay 0 here, so it cannot mark the end of the save. The request together
    // with a toast shows that the refusal has come back, and only then do the checks for nothing
    // having happened mean something.
    ASSERT_TRUE(waitFor([&] { return !requests("content.user.modify").isEmpty() && !toasts.isEmpty(); }));
    EXPECT_EQ(actions, 0);
    EXPECT_TRUE(modified.isEmpty());
    EXPECT_EQ(topClass(), "UserModifyViewController");
}

TEST_F(ProfileTest, TheNewUserConfirmationGreetsAndAsksThePlatformNotices) {
    fnd::Value account{{"uid", "44"}, {"username", "qq_44"}, {"nickname", "QQ用户"}, {"gender", 2},
                       {"signature", "from qq"}};
    // The factory gets the account as a dictionary in place of the setAccountAPI call in
    // openEditor, and `nib` picks the confirmation form instead of the editor's.
    KBaseViewController *made = ScreenFactory::create(QStringLiteral("UserModifyViewController"),
                                                      fnd::Value{{"nib", "UserConfirmView"}, {"account", account}, {"isNew", true}});
    auto *screen = qobject_cast<UserModifyViewController *>(made);
    ASSERT_TRUE(screen);
    screen->setAction([this] { ++actions; });
    show(screen);
    EXPECT_TRUE(screen->isNew());
    EXPECT_TRUE(toasts.contains("昵称已占，遂分新名，如不满意，请自修改"));
    EXPECT_EQ(screen->signTextView()->text(), "from qq");
    EXPECT_EQ(screen->genderSegment()->selectedSegmentIndex(), 0);

    screen->confirmTap();
    EXPECT_FALSE(screen->confirmView()->isHidden());
    EXPECT_GT(screen->confirmView()->height(), 0);
    savePng(QStringLiteral("profile_confirmation"));

    save(screen);
    ASSERT_TRUE(waitFor([&] { return actions == 1; }));
    // A wait of its own, since the action having run does not show that this request has already
    // reached the server.
    ASSERT_TRUE(waitFor([&] { return requests("content.user.snsnotification").size() == 1; }));
    EXPECT_TRUE(modified.isEmpty()) << "a new user's save asks the platform notices instead";
    EXPECT_EQ(requests("content.user.modify")[0].formValue("signature"), "from qq");

    // The panel's direction is shared by every instance: the next visit's first tap closes it.
    auto *next = new UserModifyViewController;
    // Set before the screen is shown, as the factory does for the first one.
    next->setIsNew(true);
    show(next);
    next->confirmTap();
    EXPECT_EQ(next->confirmView()->height(), 0);
}

// From one field straight to the next, as a person edits: the tap that leaves the nickname puts
// the keyboard in the signature, whose keys then write there.
TEST_F(ProfileTest, ATapOnTheSignatureWhileTheNicknameEditsMovesTheTyping) {
    UserModifyViewController *screen = openEditor();
    ui::Window *window = screen->view()->window();
    uitest::tapView(screen->nickName());
    ASSERT_TRUE(screen->nickName()->isFirstResponder());
    QTest::keyClicks(window->hostView(), "x");
    uitest::tapView(screen->signTextView());
    EXPECT_TRUE(screen->signTextView()->isFirstResponder());
    QTest::keyClicks(window->hostView(), "abc");
    // The keys land behind the "hi" that SetUp put there, and the "x" typed before the tap is not
    // among them.
    EXPECT_EQ(screen->signTextView()->text(), QStringLiteral("hiabc"));
}

// A face picked through the face chooser from a 400 x 300 picture is the picture's centre square,
// not the whole picture squeezed into the round face; the chooser offers pictures only.
TEST_F(ProfileTest, AFacePickedFromAWidePictureIsItsCentreSquare) {
    UserModifyViewController *screen = openEditor();
    QImage wide(400, 300, QImage::Format_RGB32);
    wide.fill(Qt::green);
    {
        // The inner block ends the painter before the image is saved; a QImage should not be used
        // elsewhere while a painter is active on it.
        QPainter p(&wide);
        // The square is 300 wide, so (400 - 300) / 2 = 50 columns fall away on each side, exactly
        // the width of the two stripes.
        p.fillRect(0, 0, 50, 300, Qt::red);     // the edges a centre square leaves out
        p.fillRect(350, 0, 50, 300, Qt::blue);
    }
    const QString file = sv::test::tempDir() + QStringLiteral("/wide.png");
    ASSERT_TRUE(wide.save(file));
    QStringList offered;
    ImagePicker::resetForTests();
    // Takes the place of the file dialog and answers at once. It holds references to locals of
    // this test, so the reset further down has to run before they go out of scope.
    ImagePicker::setChooser([&](ImagePicker *picker, std::function<void(const QString &)> done) {
        offered = picker->mediaTypes();
        done(file);
    });
    uitest::tapView(screen->headImageView());
    const QList<ui::ActionSheet *> sheets = ui::ActionSheet::visibleSheets();
    ASSERT_EQ(sheets.size(), 1);
    uitest::tapView(sheets.first()->buttonAtIndex(0));   // 从相册选择
    ASSERT_TRUE(waitFor([&] { return !screen->chosenImage().isNull(); }));
    ImagePicker::resetForTests();
    EXPECT_EQ(offered, QStringList{QStringLiteral("public.image")});
    const QImage face = screen->chosenImage();
    EXPECT_EQ(face.size(), QSize(300, 300));
    // Two points close to the sides and one in the middle. Had the whole picture been squeezed to
    // 300 wide, red would reach to about x = 37 (50 x 300 / 400) and the point at x = 2 would be
    // red. The colour limits leave room for small changes by scaling or compression.
    for (const QPoint at : {QPoint(2, 150), QPoint(150, 150), QPoint(297, 150)}) {
        const QColor c = face.pixelColor(at);   // the green middle, nothing of the red or blue edges
        EXPECT_TRUE(c.green() > 220 && c.red() < 40 && c.blue() < 40) << at.x() << " " << c.name().toStdString();
    }
    const QImage shown = screen->headImageView()->image().qimage();
    EXPECT_EQ(shown.width(), shown.height());
}

// Without an on-screen keyboard a click on 所在地 leaves the form where it was: the field under
// the pointer, the face, name and birthday in sight.
TEST_F(ProfileTest, AClickOnTheLocationLeavesTheFormUnderThePointer) {
    UserModifyViewController *screen = openEditor();
    // Pending layout has to be done before the positions are taken, or a late first layout would
    // look like a move caused by the click.
    ui::View::flushLayouts();
    // Window coordinates are compared because a scrolled or shifted parent moves a field on the
    // screen while its own frame stays the same.
    auto inWindow = [](ui::View *v) { return v->convertRectToView(v->bounds(), nullptr); };
    const QRectF location = inWindow(screen->locationTextField());
    const QRectF face = inWindow(screen->headImageView());
    uitest::tap(screen->view()->window(), location.center());
    ASSERT_TRUE(screen->locationTextField()->isFirstResponder());
    // Runs any layout the focus change has asked for, so that a move still pending would be caught
    // below.
    ui::View::flushLayouts();
    EXPECT_EQ(inWindow(screen->locationTextField()), location);
    EXPECT_EQ(inWindow(screen->headImageView()), face);
}
