// The captcha screen against the devserver: the challenge image, the code's form with and
// without a token, a refused code (even one that carries a token), a pass, and giving up.
#include "AccountTestEnv.h"

#include "Account.h"
#include "ImageView.h"
#include "Label.h"
#include "SNSScript.h"
#include "Session.h"
#include "TextField.h"
#include "VerificationViewController.h"

// Fixture for the captcha screen. actions counts how often the screen ran the action it was given,
// which must happen only after a pass.
class VerificationTest : public AccountTest {
protected:
    // The refresh label returns to this text when the challenge request has ended, whether or not
    // a picture came, so the tests with bad answers can use the helper too. The check is an EXPECT
    // because a gtest ASSERT cannot be used in a function that returns a value.
    VerificationViewController *openCaptcha() {
        auto *screen = new VerificationViewController;
        screen->setAction([this] { ++actions; });
        show(screen);
        EXPECT_TRUE(waitFor([&] { return screen->refreshLabel()->text() == "(点击刷新)"; }));
        return screen;
    }
    int actions = 0;
};

TEST_F(VerificationTest, ARefusedCodeLeavesNoTokenAndAPassRunsTheAction) {
    // This user has no token, so the request has to identify the account by user name and password
    // digest; the digest is set by hand for that.
    setUser(QStringLiteral("7"));
    Session::sharedSession()->account()->setPassMd5(QStringLiteral("digest7"));
    VerificationViewController *screen = openCaptcha();
    ASSERT_FALSE(screen->imageView()->image().isNull()) << "the challenge image is shown";
    EXPECT_FALSE(screen->isSpinning());
    savePng(QStringLiteral("captcha_screen"));

    // An empty field is refused on the spot, with a toast and without a request.
    screen->onSendButtonClicked();
    EXPECT_EQ(toasts, QStringList{"输入内容不能为空"});
    EXPECT_TRUE(requests("content.common.validate").isEmpty());

    // "error" refuses the code even with a token in the answer.
    reply("content.common.validate", R"({"status":"error","result":{"result":"sneaky"},"vc":{"id":"cap-2","img":"iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGP4z8AAAAMBAQDJ/pLvAAAAAElFTkSuQmCC"}})");
    screen->inputField()->setText(QStringLiteral("ab12"));
    screen->onSendButtonClicked();
    ASSERT_TRUE(waitFor([&] { return toasts.contains("验证码输入错误"); }));
    const auto first = requests("content.common.validate");
    ASSERT_EQ(first.size(), 1);
    EXPECT_EQ(first[0].formValue("__API__[username]"), "user7");
    EXPECT_EQ(first[0].formValue("__API__[password]"), "digest7");
    // sid names the challenge whose picture was shown, so the server can match the code to it. The
    // refusal brings "cap-2", which the next attempt must send.
    EXPECT_EQ(first[0].formValue("sid"), "cap-1");
    EXPECT_EQ(first[0].formValue("code"), "ab12");
    // The old code belongs to the old picture, so the field is emptied. The token in the refused
    // answer must not reach the account.
    EXPECT_TRUE(screen->inputField()->text().isEmpty());
    EXPECT_TRUE(Session::sharedSession()->account()->verification().isEmpty());
    EXPECT_EQ(actions, 0);
    EXPECT_FALSE(notifications.contains("notif_verification_login"));

    reply("content.common.validate", R"({"status":"ok","result":{"result":"fresh-token-0001"}})");
    screen->inputField()->setText(QStringLiteral("cd34"));
    // The keyboard's return key sends the code just as the button does.
    screen->textFieldShouldReturn(screen->inputField());
    ASSERT_TRUE(waitFor([&] { return actions == 1; }));
    EXPECT_EQ(requests("content.common.validate").last().formValue("sid"), "cap-2") << "the new challenge is answered";
    // The whole list is compared: the refusal posted nothing and the pass posted once.
    EXPECT_EQ(notifications, QStringList{"notif_verification_login"});
    EXPECT_TRUE(toasts.contains("登录成功"));
    EXPECT_EQ(Session::sharedSession()->account()->verification(), "fresh-token-0001");
}

TEST_F(VerificationTest, AnAccountWithATokenSendsItAsSigAndPassesOnlyWithANewOne) {
    setUser(QStringLiteral("7"), QStringLiteral("old-sig"));
    VerificationViewController *screen = openCaptcha();
    // A wrong code: the answer brings only a new challenge, no token. The account's own token
    // signed the request; it is no pass.
    reply("content.common.validate", R"({"vc":{"id":"cap-2","img":"iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGP4z8AAAAMBAQDJ/pLvAAAAAElFTkSuQmCC"}})");
    screen->inputField()->setText(QStringLiteral("ab12"));
    screen->onSendButtonClicked();
    ASSERT_TRUE(waitFor([&] { return toasts.contains("验证码输入错误"); }));
    EXPECT_EQ(requests("content.common.validate").last().formValue("sig"), "old-sig");
    EXPECT_EQ(actions, 0);
    EXPECT_FALSE(notifications.contains("notif_verification_login"));
    // A refusal neither clears nor replaces the token the account already had.
    EXPECT_EQ(Session::sharedSession()->account()->verification(), "old-sig");

    reply("content.common.validate", R"({"status":"ok","result":{"result":"fresh-token-0002"}})");
    screen->inputField()->setText(QStringLiteral("cd34"));
    screen->onSendButtonClicked();
    ASSERT_TRUE(waitFor([&] { return actions == 1; }));
    // The second request is still signed with the old token; the new one takes its place only once
    // the answer has been accepted.
    EXPECT_EQ(requests("content.common.validate").last().formValue("sig"), "old-sig");
    EXPECT_EQ(requests("content.common.validate").last().formValue("sid"), "cap-2");
    EXPECT_EQ(Session::sharedSession()->account()->verification(), "fresh-token-0002");
}

TEST_F(VerificationTest, BadImagesAndFailedRequestsLeaveTheScreenUsable) {
    // The answers fail in different ways: a picture that is not base64, a numeric id with no
    // picture, a result that is no dictionary, a server error, and a picture text of 3 << 20 =
    // 3145728 characters.
    const QByteArray bad[] = {R"({"result":{"id":"x","img":"%%%not base64%%%"}})", R"({"result":{"id":7}})",
                              R"({"result":"nonsense"})", R"({"error":"down","code":500,"errmsg":"down"})",
                              // an answer far larger than any captcha picture is not decoded
                              R"({"result":{"id":"x","img":")" + QByteArray(3 << 20, 'A') + R"("}})"};
    for (const QByteArray &body : bad) {
        reply("content.common.validcode", body);
        VerificationViewController *screen = openCaptcha();
        EXPECT_TRUE(screen->imageView()->image().isNull()) << body.constData();
        EXPECT_FALSE(screen->isSpinning());
        nav->popViewControllerAnimated(false);
    }
    // A usable challenge is put back first, so that the second half tests only the failing
    // validation.
    reply("content.common.validcode", R"({"result":{"id":"cap-1","img":"iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGP4z8AAAAMBAQDJ/pLvAAAAAElFTkSuQmCC"}})");
    VerificationViewController *screen = openCaptcha();
    reply("content.common.validate", R"({"error":"down","code":500,"errmsg":"down"})");
    screen->inputField()->setText(QStringLiteral("ab12"));
    screen->onSendButtonClicked();
    // Both conditions are needed: the request can be recorded while its answer is still being
    // handled, and the spinner is also still before anything is sent.
    ASSERT_TRUE(waitFor([&] { return !screen->isSpinning() && requests("content.common.validate").size() == 1; }));
    EXPECT_EQ(actions, 0);
}

TEST_F(VerificationTest, GivingUpWithoutATokenLogsOutButATokenKeepsTheAccount) {
    setUser(QStringLiteral("7"));
    VerificationViewController *screen = openCaptcha();
    // Leaving without a token means the login was never completed, so the user becomes anonymous
    // and the platforms are signed out as well.
    screen->popView();
    EXPECT_TRUE(Session::sharedSession()->isAnonymous());
    int logOuts = 0;
    for (const fnd::Value &c : SNSScript::calls().items())
        logOuts += c.QVMStringForKey("call") == "logOut" ? 1 : 0;
    // At least one recorded logOut is enough; the test does not fix how many platforms are asked.
    EXPECT_GE(logOuts, 1);

    // With a token the account is already usable, so leaving the same screen keeps the user.
    setUser(QStringLiteral("8"), QStringLiteral("kept"));
    screen = openCaptcha();
    screen->popView();
    EXPECT_EQ(Session::sharedSession()->account()->uid(), "8");
}
