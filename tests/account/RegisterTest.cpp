// The registration screen against the devserver: the field checks and the availability lines,
// the request, a server refusal on the nickname line, and a registration without a token going
// through the captcha to "notif_registered" and the second step.
#include "AccountTestEnv.h"

#include "Account.h"
#include "ActionSheet.h"
#include "Button.h"
#include "Label.h"
#include "LoginViewController.h"
#include "NotificationCenter.h"
#include "Register2ViewController.h"
#include "RegisterViewController.h"
#include "Session.h"
#include "Font.h"
#include "TextField.h"
#include "UiTestSupport.h"
#include "VerificationViewController.h"
#include "View.h"

#include <QFontMetricsF>

// A registration is driven here from the field checks to the second step, against a local server
// whose answers a test can replace with `reply`. `fill` puts texts into the four fields without
// ending an edit, so a test that wants a field's own check calls the editing handlers itself,
// while onItemButtonClick runs the checks of the finish. registerNewbie goes the whole way through
// the captcha and leaves the second step on top. The last tests look at navigation and layout and
// send no registration: which login screen reacts to "notif_registered", where skipping leads, and
// whether the hints fit.
class RegisterTest : public AccountTest {
protected:
    RegisterViewController *openRegister() {
        auto *screen = new RegisterViewController;
        show(screen);
        return screen;
    }
    static void fill(RegisterViewController *s, const QString &user, const QString &nick, const QString &pass,
                     const QString &again) {
        s->userNameField()->setText(user);
        s->nickNameField()->setText(nick);
        s->passwordField()->setText(pass);
        s->passwordVerifyField()->setText(again);
    }
    // A newcomer registers on `screen`; the server gives no token, so the captcha step comes
    // before the second step.
    void registerNewbie(RegisterViewController *screen) {
        // Set before anything is sent, so whichever step asks for the user's data gets uid 43, the
        // value later expected in the session.
        reply("content.user.info", R"({"result":{"uid":"43","username":"newbie","nickname":"歌手"}})");
        fill(screen, QStringLiteral("newbie"), QStringLiteral("歌手"), QStringLiteral("pw 1"), QStringLiteral("pw 1"));
        screen->onItemButtonClick();
        ASSERT_TRUE(waitFor([&] { return topClass() == "VerificationViewController"; }))
            << "the server gave no token: the captcha step gets one";
        auto *captcha = qobject_cast<VerificationViewController *>(top());
        // The code is entered only once the label offers a refresh, so the captcha screen is past
        // its loading state when the answer is sent.
        ASSERT_TRUE(waitFor([&] { return captcha->refreshLabel()->text() == "(点击刷新)"; }));
        captcha->inputField()->setText(QStringLiteral("ab12"));
        captcha->onSendButtonClicked();
        ASSERT_TRUE(waitFor([&] { return topClass() == "Register2ViewController"; }));
    }
};

TEST_F(RegisterTest, FieldChecksShowTheirLinesAndTheServerSaysWhatIsFree) {
    RegisterViewController *screen = openRegister();
    // The user name fails on its space and the nickname is one over the limit of five Chinese
    // characters. The repeated password stays empty to show when the comparison is made.
    fill(screen, QStringLiteral("bad name"), QStringLiteral("歌歌歌歌歌歌"), QStringLiteral("secret"), QString());
    screen->textFieldDidEndEditing(screen->userNameField());
    screen->textFieldDidEndEditing(screen->nickNameField());
    screen->textFieldDidEndEditing(screen->passwordField());
    EXPECT_EQ(screen->userNameError()->text(), "用户名只能包含英文大小写,数字和下划线。");
    EXPECT_EQ(screen->nickNameError()->text(), "昵称只能使用2－15个字母或者1－5个汉字。");
    EXPECT_TRUE(screen->passwordError()->text().isEmpty()) << "the first field is quiet about an empty second";
    // Leaving the second field is what compares the two: "secret" against an empty text gives the
    // mismatch line.
    screen->textFieldDidEndEditing(screen->passwordVerifyField());
    EXPECT_EQ(screen->passwordError()->text(), "两次输入的密码不一致。");
    screen->textFieldDidBeginEditing(screen->passwordVerifyField());
    EXPECT_TRUE(screen->passwordError()->text().isEmpty()) << "editing again empties the group's line";
    EXPECT_TRUE(requests("content.user.checkusername").isEmpty()) << "local checks send nothing";

    screen->userNameField()->setText(QStringLiteral("singer_2"));
    screen->textFieldDidEndEditing(screen->userNameField());
    // Checked without waiting, because the field is locked from the moment the request goes out
    // until its answer arrives.
    EXPECT_FALSE(screen->userNameField()->isEnabled()) << "the field waits for the answer";
    ASSERT_TRUE(waitFor([&] { return screen->userNameError()->text() == "此用户名可用"; }));
    EXPECT_TRUE(screen->userNameField()->isEnabled());
    EXPECT_EQ(requests("content.user.checkusername")[0].queryValue("username"), "singer_2");

    // From here on the nickname check gets a refusal, while the user name check above had the
    // server's own answer.
    reply("content.user.checknickname", R"({"error":"taken","code":-9,"errmsg":"taken"})");
    screen->nickNameField()->setText(QStringLiteral("歌手"));
    screen->textFieldDidEndEditing(screen->nickNameField());
    // The wording of the refusal is not fixed here, so the field being enabled again serves as the
    // sign that the answer has come.
    ASSERT_TRUE(waitFor([&] { return screen->nickNameField()->isEnabled(); }));
    EXPECT_FALSE(screen->nickNameError()->text().isEmpty());
    EXPECT_NE(screen->nickNameError()->text(), "此昵称可用");
    savePng(QStringLiteral("register_screen"));
}

TEST_F(RegisterTest, TheFinishRefusesLocallyBeforeAnyRequest) {
    RegisterViewController *screen = openRegister();
    // Only the user name is wrong here, by its space: two letters are just enough for a nickname
    // and the passwords agree. The second round turns it round, with a good user name and a
    // nickname one letter short.
    fill(screen, QStringLiteral("my name"), QStringLiteral("ab"), QStringLiteral("p"), QStringLiteral("p"));
    screen->onItemButtonClick();
    EXPECT_EQ(screen->userNameError()->text(), "用户名只能包含英文大小写,数字和下划线。");
    fill(screen, QStringLiteral("me"), QStringLiteral("a"), QStringLiteral("p"), QStringLiteral("p"));
    screen->onItemButtonClick();
    EXPECT_EQ(screen->nickNameError()->text(), "昵称只能使用2－15个字母或者1－5个汉字。");
    // One look after both attempts is enough, as the list holds the requests of the whole test.
    EXPECT_TRUE(requests("content.common.register").isEmpty());
}

TEST_F(RegisterTest, ARefusedNicknameIsShownOnItsLine) {
    RegisterViewController *screen = openRegister();
    // The refusal arrives as the text "-9" in `result`, not as an `error` with a code like the
    // answer of the nickname check.
    reply("content.common.register", R"({"result":"-9"})");
    fill(screen, QStringLiteral("newbie"), QStringLiteral("歌手"), QStringLiteral("pw 1"), QStringLiteral("pw 1"));
    screen->onItemButtonClick();
    ASSERT_TRUE(waitFor([&] { return !screen->nickNameError()->text().isEmpty(); }));
    // A refused registration must leave no trace of a login: no notification, the same screen on
    // top and a session that is still anonymous.
    EXPECT_TRUE(notifications.isEmpty());
    EXPECT_EQ(topClass(), "RegisterViewController");
    EXPECT_TRUE(Session::sharedSession()->isAnonymous());
    // The password has an unusual form with a space in it, so finding it in a toast could not be
    // chance.
    for (const QString &t : toasts)
        EXPECT_FALSE(t.contains("pw 1"));
}

TEST_F(RegisterTest, ARegistrationWithoutATokenGoesThroughTheCaptchaToTheSecondStep) {
    QStringList registered;
    QObject tap;
    fnd::NotificationCenter::defaultCenter().addObserver(&tap, QStringLiteral("notif_registered"),
                                                         [&](const fnd::Notification &) { registered << "r"; });
    RegisterViewController *screen = openRegister();
    registerNewbie(screen);
    // An ASSERT that fails inside registerNewbie leaves only that helper, not this test. Without
    // this return the test would go on with some other screen on top, and the cast to the second
    // step would give null.
    if (HasFatalFailure())
        return;
    const auto sent = requests("content.common.register");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].queryValue("mod"), "public");
    EXPECT_EQ(sent[0].queryValue("code"), "register2");
    EXPECT_EQ(sent[0].formValue("username"), "newbie");
    EXPECT_EQ(sent[0].formValue("nickname"), "歌手");
    EXPECT_EQ(sent[0].formValue("password"), "pw 1");
    EXPECT_TRUE(sent[0].formValue("qvm_uid").isNull()) << "no platform data without a platform account";
    EXPECT_EQ(Session::sharedSession()->account()->uid(), "43");
    EXPECT_EQ(registered.size(), 1);
    EXPECT_FALSE(Session::sharedSession()->isAnonymous());
    // Three and not four: the captcha screen has left the stack by the time the second step is
    // shown.
    EXPECT_EQ(nav->viewControllers().size(), 3) << "opener, registration, second step";
    fnd::NotificationCenter::defaultCenter().removeObserver(&tap);

    auto *second = qobject_cast<Register2ViewController *>(top());
    savePng(QStringLiteral("register_second_step"));
    // Calls the choice handler with the button as its sender; choosing one has to clear the other.
    second->isSingle(second->secretButton());
    EXPECT_TRUE(second->secretButton()->isSelected());
    EXPECT_FALSE(second->isSingleButton()->isSelected());
}

TEST_F(RegisterTest, OnlyTheLoginScreenThatOpenedTheRegistrationFinishesOnIt) {
    int openerActions = 0, otherActions = 0;
    // Opened first and left under the second login screen, so both are alive when the notification
    // is posted, but only the upper one has opened a registration.
    auto *bystander = new LoginViewController;
    bystander->setAction([&] { ++otherActions; });
    show(bystander);
    auto *login = new LoginViewController;
    login->setAction([&] { ++openerActions; });
    show(login);
    login->directRegister();
    ASSERT_EQ(topClass(), "RegisterViewController");
    // Posted by hand in place of a real registration. The counters are read straight afterwards,
    // so the login screen has to react within this call.
    fnd::NotificationCenter::defaultCenter().post(QStringLiteral("notif_registered"));
    EXPECT_EQ(openerActions, 1);
    EXPECT_EQ(otherActions, 0);
    // Comparing the whole list also shows that the login is announced once, not by both screens.
    EXPECT_EQ(notifications, QStringList{"notif_login"});
}

// A newcomer who opened the login from a post registers and skips the second step: back on the
// post, with the screens under it, not on the tab's first screen.
TEST_F(RegisterTest, TheSecondStepLeavesToWhereTheLoginWasOpened) {
    auto *post = new KBaseViewController;
    show(post);
    show(new LoginViewController);
    show(new RegisterViewController);
    auto *second = new Register2ViewController;
    show(second);
    // The fixture's opener, the post, the login, the registration and the second step make five.
    // Skipping takes away the upper three and leaves two.
    ASSERT_EQ(nav->viewControllers().size(), 5);
    uitest::tapView(second->skipButton());
    // Waits for the post itself to be on top, since the name of its class would not tell it from
    // another plain screen.
    ASSERT_TRUE(waitFor([&] { return top() == post; })) << topClass().toStdString();
    EXPECT_EQ(nav->viewControllers().size(), 2) << "the opener and the post";
}

// Every field shows its own hint, whole inside the field as the field draws it.
TEST_F(RegisterTest, EachFieldsPlaceholderFitsItsField) {
    RegisterViewController *screen = openRegister();
    const std::pair<ui::TextField *, QString> hints[] = {
        {screen->userNameField(), QStringLiteral("用户名（英文数字下划线）")},
        {screen->nickNameField(), QStringLiteral("昵称")},
        {screen->passwordField(), QStringLiteral("密码")},
        {screen->passwordVerifyField(), QStringLiteral("确认密码")},
    };
    for (const auto &[f, hint] : hints) {
        EXPECT_EQ(f->placeholder(), hint);
        // Measured with the field's own font and as one line, so a larger font or a longer hint
        // fails here before it is cut off on the screen.
        const double text = QFontMetricsF(f->font().qfont()).horizontalAdvance(f->placeholder());
        // The line edit keeps a few points either side of its text.
        EXPECT_LE(text, f->width() - 8) << f->placeholder().toStdString();
    }
}
