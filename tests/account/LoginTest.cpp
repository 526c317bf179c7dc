// The login screens against the devserver: the password login's form and outcome, the platform
// switch, a platform login through the stand-ins up to the captcha, the bounded 114 repeats, and
// the second login screen.
#include "AccountTestEnv.h"

#include "Account.h"
#include "Button.h"
#include "KSNSCenter.h"
#include "LoginSonvelaViewController.h"
#include "LoginViewController.h"
#include "ApiState.h"
#include "DeviceIdentity.h"
#include "Label.h"
#include "SignInArea.h"
#include "TestSupport.h"
#include "UiTestSupport.h"
#include "ModelFactory.h"
#include "UserRelation.h"
#include "VerificationViewController.h"
#include "NavigationController.h"
#include "NotificationCenter.h"

#include <QTest>
#include "Session.h"
#include "TextField.h"
#include "SNSScript.h"
#include "SongContext.h"
#include "Dispatch.h"
#include "View.h"
#include "ScreenCommon.h"

#include <QCryptographicHash>
#include <QDateTime>

namespace {
// Gives the digest as lower-case hex of the UTF-8 bytes, so text outside ASCII hashes the same way
// on each run.
QString md5(const QString &s) { return QString::fromLatin1(QCryptographicHash::hash(s.toUtf8(), QCryptographicHash::Md5).toHex()); }
}

// Adds a login screen whose action only counts, so a test can tell an action still held back (0)
// from one that ran once (1).
class LoginTest : public AccountTest {
protected:
    // Returns when the busy box is gone, which is when the platform buttons have settled. A wait
    // that times out is recorded as a failure, but the screen is returned all the same.
    LoginViewController *openLogin() {
        auto *screen = new LoginViewController;
        screen->setAction([this] { ++actions; });
        show(screen);
        EXPECT_TRUE(waitFor([&] { return !common::activityIndicatorBox(screen); })) << "the switch answers";
        return screen;
    }
    int actions = 0;
};

TEST_F(LoginTest, PasswordLoginSendsTheDigestThenPopsAndRunsTheAction) {
    LoginViewController *screen = openLogin();
    screen->userNameField()->setText(QStringLiteral("singer"));
    screen->passwordField()->setText(QStringLiteral("p@ss 字"));
    EXPECT_TRUE(screen->passwordField()->isSecureTextEntry());
    savePng(QStringLiteral("login_screen"));
    screen->passwordField()->becomeFirstResponder();
    screen->textFieldDidBeginEditing(screen->passwordField());
    savePng(QStringLiteral("login_screen_keyboard"));
    screen->dismissKeyboard();

    screen->loginIn();
    // The login gives an account without a verification token: the captcha comes first.
    ASSERT_TRUE(waitFor([&] { return topClass() == "VerificationViewController"; }));
    // The password has been accepted by now, yet the action must wait until the captcha is
    // accepted too.
    EXPECT_EQ(actions, 0);
    // The cast rests on the class name that was awaited just above.
    auto *captcha = static_cast<VerificationViewController *>(top());
    // The code is entered only after the label offers a refresh, so that sending it does not run
    // into the captcha screen's own loading.
    ASSERT_TRUE(waitFor([&] { return captcha->refreshLabel()->text() == "(点击刷新)"; }));
    captcha->inputField()->setText(QStringLiteral("ab12"));
    captcha->onSendButtonClicked();
    ASSERT_TRUE(waitFor([&] { return actions == 1; }));
    const auto sent = requests("content.user.login");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].formValue("__API__[username]"), "singer");
    // The inner digest is turned into hex text, appended to the user name and hashed again:
    // md5("singer" + md5(password)). The expected value is computed here independently of the
    // screen.
    EXPECT_EQ(sent[0].formValue("__API__[password]"), md5("singer" + md5("p@ss 字")));
    EXPECT_EQ(sent[0].queryValue("mod"), "user");
    EXPECT_EQ(sent[0].queryValue("code"), "show");
    // The search is for the percent-encoded form, since "@" is written as %40 in a request target.
    EXPECT_FALSE(sent[0].target.contains("p%40ss")) << "the clear password never travels";
    // The order is part of the check: the first name is posted once the password is accepted, the
    // second only after the captcha. Comparing whole lists also catches a repeated notification.
    EXPECT_EQ(notifications, (QStringList{"notif_login", "notif_verification_login"}));
    EXPECT_EQ(Session::sharedSession()->account()->uid(), "42");
    EXPECT_FALSE(Session::sharedSession()->isAnonymous());
    EXPECT_EQ(topClass(), "KBaseViewController") << "the login and captcha screens are gone";
    for (const QString &t : toasts)
        EXPECT_FALSE(t.contains("p@ss"));
}

// Against the server's own sign-in: a password login whose account has no token goes through the
// drawn captcha (a wrong code brings a new picture), and then the user is signed in, so a call for
// a signed-in user goes through instead of asking for the login again.
TEST_F(LoginTest, APasswordLoginSignsInThroughTheServersCaptchaBeforeTheAction) {
    QString error;
    ASSERT_TRUE(server->setDataDir(sv::test::tempDir() + QStringLiteral("/state"), &error)) << error.toStdString();
    // Makes the server demand a sign-in, which is what lets the follow call at the end count as
    // proof of one.
    server->state()->signIn().setRequired(true);
    int loginAsks = 0;
    // This object is only the identity of the registration. The callback refers to the local
    // counter, so the registration is removed again at the end of the test.
    QObject tap;
    fnd::NotificationCenter::defaultCenter().addObserver(&tap, QStringLiteral("kVerficationLoginVC"),
                                                         [&](const fnd::Notification &) { ++loginAsks; });
    LoginViewController *screen = openLogin();
    // Keys go through the window's host view instead of being set on the fields, so focus and key
    // delivery are covered as well. Return in the password field is what submits the form; loginIn
    // is not called here.
    uitest::tapView(screen->userNameField());
    QTest::keyClicks(window->hostView(), "singer");
    uitest::tapView(screen->passwordField());
    QTest::keyClicks(window->hostView(), QString::fromLatin1(sv::dev::SignInArea::kDefaultDevPassword));
    QTest::keyClick(window->hostView(), Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return topClass() == "VerificationViewController"; }));
    auto *captcha = static_cast<VerificationViewController *>(top());
    ASSERT_TRUE(waitFor([&] { return !captcha->imageView()->image().isNull(); }));
    savePng(QStringLiteral("login_captcha_drawn"));
    const QString duid = DeviceIdentity::uniqueDeviceIdentifier();
    // The test cannot read the drawn picture, so it asks the server for the code, which is kept
    // under the device identifier.
    const QString code = server->state()->signIn().pendingCode(duid);
    ASSERT_EQ(code.size(), sv::dev::SignInArea::kCodeLength);

    // Kept for the comparison below: QImage compares contents, so only a picture with different
    // pixels ends that wait.
    const QImage first = captcha->imageView()->image().qimage();
    // The wrong code has the full length, so it is refused for its letters and not for being
    // short. No tap comes first, so the captcha field must already have the focus.
    QTest::keyClicks(window->hostView(), QString(sv::dev::SignInArea::kCodeLength, u'Z'));   // Z is never drawn
    QTest::keyClick(window->hostView(), Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return toasts.contains("验证码输入错误"); }));
    ASSERT_TRUE(waitFor([&] { return captcha->imageView()->image().qimage() != first; })) << "a new picture";
    EXPECT_EQ(actions, 0);
    EXPECT_TRUE(Session::sharedSession()->isAnonymous());

    // The refusal brought a new picture, so the code has to be fetched again. Setting the text
    // below also replaces whatever the refused attempt left in the field.
    const QString second = server->state()->signIn().pendingCode(duid);
    EXPECT_NE(second, QString());
    captcha->inputField()->setText(second);
    captcha->onSendButtonClicked();
    ASSERT_TRUE(waitFor([&] { return actions == 1; }));
    EXPECT_EQ(topClass(), "KBaseViewController");
    EXPECT_FALSE(Session::sharedSession()->isAnonymous());
    EXPECT_FALSE(Session::sharedSession()->account()->verification().isEmpty());

    auto follow = ModelFactory::make<UserRelation>();
    // The context has to exist before the call, because the wait below reads its status.
    follow->allocContext(Session::sharedSession());
    follow->followSomeOne(Session::sharedSession(), QStringLiteral("7"));
    // Status 3 is the success expected below and 4 is a failure. Waiting for either lets a refused
    // call end at once and report its error code instead of running into the timeout.
    ASSERT_TRUE(waitFor([&] { return follow->context()->status() == 3 || follow->context()->status() == 4; }));
    EXPECT_EQ(follow->context()->status(), 3) << follow->error().code();
    // Runs whatever is still queued before the count is read, so a login request posted late would
    // be seen too.
    fnd::drainMainQueue();
    EXPECT_EQ(loginAsks, 0);
    fnd::NotificationCenter::defaultCenter().removeObserver(&tap);
}

TEST_F(LoginTest, EmptyFieldsAndRefusedPasswordsAreToastedAndTheScreenStays) {
    LoginViewController *screen = openLogin();
    const struct { const char *user, *pass; } empties[] = {{"", "x"}, {"x", ""}, {"", ""}};
    for (const auto &c : empties) {
        // Cleared on each round, so that the list comparison below means exactly one toast for
        // each attempt.
        toasts.clear();
        screen->userNameField()->setText(QString::fromUtf8(c.user));
        screen->passwordField()->setText(QString::fromUtf8(c.pass));
        screen->loginIn();
        EXPECT_EQ(toasts, QStringList{"用户名或密码不能为空"}) << c.user << "/" << c.pass;
    }
    // The three refusals above were decided on the device, so no request may have gone out.
    EXPECT_TRUE(requests("content.user.login").isEmpty());

    // This answer is reached only because a user name made of blanks passes the local check; the
    // refusal then comes from the server.
    reply("content.user.login", R"({"error":"bad","code":21,"errmsg":"wrong password"})");
    screen->userNameField()->setText(QStringLiteral("   "));   // only the empty text is refused
    screen->passwordField()->setText(QStringLiteral("secret"));
    toasts.clear();
    screen->loginIn();
    ASSERT_TRUE(waitFor([&] { return screen->account()->context()->status() == 4; }));
    EXPECT_EQ(topClass(), "LoginViewController");
    EXPECT_EQ(actions, 0);
    EXPECT_TRUE(notifications.isEmpty());
    for (const QString &t : toasts)
        EXPECT_FALSE(t.contains("secret"));
    EXPECT_TRUE(Session::sharedSession()->isAnonymous());
}

TEST_F(LoginTest, TheServerSwitchDecidesWhichPlatformButtonsShow) {
    // Each row pairs a switch answer with the buttons it should leave visible. The first row gives
    // its flags as numbers and the next two as strings, so both forms must be understood. The last
    // row is an error answer, after which QQ is hidden while the other two stay.
    const struct { QByteArray reply; bool qq, sina, qqweibo; } cases[] = {
        {R"({"result":{"login":{"qq":0,"qqwb":1,"sinawb":1}}})", false, true, true},
        {R"({"result":{"login":{"qq":"1","qqwb":"0","sinawb":"0"}}})", true, false, false},
        {R"({"result":{"login":{"qq":"1","qqwb":"0","sinawb":"1"}}})", true, true, false},   // the devserver's switch
        {R"({"error":"down","code":500,"errmsg":"down"})", false, true, true},   // a failed switch
    };
    for (const auto &c : cases) {
        server->clearRequests();
        // Has to be set before the screen opens, since opening it is what asks for the switch.
        reply("content.common.property", c.reply);
        LoginViewController *screen = openLogin();
        ASSERT_TRUE(waitFor([&] { return !common::activityIndicatorBox(screen); })) << c.reply.constData();
        EXPECT_EQ(!screen->view()->viewWithTag(600)->isHidden(), c.qq) << c.reply.constData();
        EXPECT_EQ(!screen->view()->viewWithTag(601)->isHidden(), c.sina) << c.reply.constData();
        EXPECT_EQ(!screen->view()->viewWithTag(602)->isHidden(), c.qqweibo) << c.reply.constData();
        EXPECT_FALSE(screen->view()->viewWithTag(603)->isHidden()) << "Renren is always offered";
        // The offered platforms sit side by side from the left: no hole where a hidden one was.
        double x = 20;
        for (int tag = 600; tag <= 603; ++tag) {
            const ui::View *button = screen->view()->viewWithTag(tag);
            if (button->isHidden())
                continue;
            // The expected position moves on by 75 only after a visible button. In the first row
            // 600 is hidden, so 601 must sit at 20, 602 at 95 and 603 at 170.
            EXPECT_EQ(button->frame().x(), x) << tag << " " << c.reply.constData();
            x += 75;
        }
        // Takes the screen away, so the next row starts from the opener with a newly made one.
        nav->popViewControllerAnimated(false);
    }
}

TEST_F(LoginTest, ProfileHintsFollowEachPlatformsAnswer) {
    // A fixed local time keeps the dated nickname the same on each run: 9 March 2026 becomes the
    // "260309" in the second row. Without a zone, QDateTime takes the date and time as local.
    const double now = double(QDateTime(QDate(2026, 3, 9), QTime(12, 34)).toSecsSinceEpoch());
    // Each platform names and types its fields differently, and the hints bring them to common
    // keys. Gender becomes 1 for "男", "1" or 1 and 2 for "女" or "f"; in the last row the unusable
    // "x" also gives 2, the number 7 becomes the text "7", and the missing picture becomes an
    // empty string.
    const struct { int platform; QByteArray info; const char *nickname, *face; int gender; const char *sig; } cases[] = {
        {1, R"({"nickname":"小明","figureurl_2":"http://q/f.png","gender":"男"})", "小明", "http://q/f.png", 1, nullptr},
        // No nickname: a dated one with the calendar year, month and day.
        {1, R"({"nickname":"","gender":"女"})", "Sonvela260309", "", 2, nullptr},
        {2, R"({"data":{"nick":"tw","head":"http://t/h","sex":"1"}})", "tw", "http://t/h", 1, nullptr},
        {3, R"({"screen_name":"sw","avatar_large":"http://s/a","description":"hi","gender":"f"})", "sw", "http://s/a", 2, "hi"},
        {6, R"({"Name":"rr","HeadUrl":"http://r/h","Sex":1})", "rr", "http://r/h", 1, nullptr},
        {6, R"({"Name":7,"Sex":"x"})", "7", "", 2, nullptr},   // mistyped and missing fields
    };
    for (const auto &c : cases) {
        const fnd::Value hints = LoginViewController::profileHints(c.platform, fnd::Value::fromJson(c.info), now);
        EXPECT_EQ(hints.QVMStringForKey("nickname"), QString::fromUtf8(c.nickname)) << c.info.constData();
        EXPECT_EQ(hints.QVMStringForKey("face"), QString::fromUtf8(c.face)) << c.info.constData();
        EXPECT_EQ(hints.integerForKey("gender"), c.gender) << c.info.constData();
        // A null `sig` in the table means that the key must be absent, not merely empty, so its
        // presence is what is compared.
        EXPECT_EQ(hints.contains("sig"), c.sig != nullptr);
    }
}

TEST_F(LoginTest, PlatformLoginExchangesTheTokenThenAsksTheCaptcha) {
    LoginViewController *screen = openLogin();
    // Scripted before the tap, because the button tagged 601 starts the sign-in of platform 3 and
    // uses these answers.
    approvePlatform(3, fnd::Value::fromJson(R"({"screen_name":"新浪用户","avatar_large":"http://s/a.png","description":"签名","gender":"m"})"));
    screen->onButtonClick(static_cast<ui::Control *>(screen->view()->viewWithTag(601)));
    ASSERT_TRUE(waitFor([&] { return topClass() == "VerificationViewController"; }));
    const auto sent = requests("content.common.exchange");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].queryValue("code"), "exchange2");
    EXPECT_EQ(sent[0].queryValue("nickname"), "新浪用户");
    // "puid-3" is the id made up by approvePlatform, so it shows that the scripted sign-in reached
    // the exchange. The nickname travels in the query, while the id, type and token are form
    // fields.
    EXPECT_EQ(sent[0].formValue("qvm_uid"), "puid-3");
    EXPECT_EQ(sent[0].formValue("type"), "sina");
    EXPECT_FALSE(sent[0].formValue("token").isEmpty());
    EXPECT_TRUE(fnd::Value::fromJson(sent[0].formValue("token").toUtf8()).isDictionary()) << "the token travels as JSON";
    EXPECT_TRUE(toasts.contains("授权成功"));
    // The verification notification is missing because this test stops at the captcha and never
    // answers it.
    EXPECT_EQ(notifications, QStringList{"notif_login"});
    EXPECT_EQ(screen->profileDict().QVMStringForKey("sig"), "签名");
    EXPECT_TRUE(screen->account()->is_new());
}

TEST_F(LoginTest, RefusedSignInAndFailedUserInformationAreToasted) {
    LoginViewController *screen = openLogin();
    // SetUp reset the script and nothing has approved platform 1 since, so this sign-in does not
    // succeed.
    screen->onButtonClick(static_cast<ui::Control *>(screen->view()->viewWithTag(600)));   // stand-in cancels
    ASSERT_TRUE(waitFor([&] { return toasts.contains("QQ登录失败"); }));
    approvePlatform(6, fnd::Value::dictionary());
    SNSScriptReply fail;
    fail.kind = SNSScriptReply::Fail;
    // Must come after approvePlatform, which sets a reply of its own for the same platform. The
    // sign-in stays approved and only the request for user information fails.
    SNSScript::setReply(6, fail);
    screen->onButtonClick(static_cast<ui::Control *>(screen->view()->viewWithTag(603)));
    ASSERT_TRUE(waitFor([&] { return toasts.contains("授权失败"); }));
    // The first attempt ended at the sign-in and the second at the user information; neither may
    // go on to the exchange.
    EXPECT_TRUE(requests("content.common.exchange").isEmpty());
}

TEST_F(LoginTest, AnUnknownPlatformUserIsRetriedTwiceThenToasted) {
    LoginViewController *screen = openLogin();
    // The same answer is given to each try, so only the screen's own limit can end the repeats.
    reply("content.common.exchange", R"({"error":"unknown","code":114,"errmsg":"unknown user"})");
    approvePlatform(1, fnd::Value::fromJson(R"({"nickname":"q"})"));
    screen->onButtonClick(static_cast<ui::Control *>(screen->view()->viewWithTag(600)));
    // The total is the first try plus the allowed repeats. The approved sign-in brings its own
    // success toast, so the wait also needs a different toast as the last one, which marks the
    // final failure.
    ASSERT_TRUE(waitFor([&] {
        return requests("content.common.exchange").size() == 1 + LoginViewController::kMaxExchangeRetries &&
               !toasts.isEmpty() && toasts.last() != "授权成功";
    }));
    // The wait stops as soon as the number is reached. Running the queued work before counting
    // again gives one repeat too many the chance to show.
    fnd::drainMainQueue();
    EXPECT_EQ(requests("content.common.exchange").size(), 1 + LoginViewController::kMaxExchangeRetries);
    EXPECT_EQ(topClass(), "LoginViewController");
    EXPECT_TRUE(notifications.isEmpty());
}

TEST_F(LoginTest, TheSecondLoginScreenGoesToTheCaptchaAndStays) {
    auto *screen = new LoginSonvelaViewController;
    int ran = 0;
    screen->setAction([&] { ++ran; });
    show(screen);
    EXPECT_TRUE(screen->passwordTextField()->isSecureTextEntry());
    screen->userNameTextField()->setText(QStringLiteral("singer"));
    screen->passwordTextField()->setText(QStringLiteral("pw"));
    savePng(QStringLiteral("login_second_screen"));
    // Return in the user-name field only moves to the password field.
    screen->textFieldShouldReturn(screen->userNameTextField());
    EXPECT_TRUE(requests("content.user.login").isEmpty());
    // Return in this field submits the form, so the login starts without a button being tapped.
    screen->textFieldShouldReturn(screen->passwordTextField());
    ASSERT_TRUE(waitFor([&] { return topClass() == "VerificationViewController"; }));
    EXPECT_EQ(notifications, QStringList{"notif_login"});
    EXPECT_EQ(ran, 0) << "the action waits for the captcha";
    // The opener, this login screen and the captcha: the login screen stays underneath instead of
    // being popped first.
    EXPECT_EQ(nav->viewControllers().size(), 3);
}
