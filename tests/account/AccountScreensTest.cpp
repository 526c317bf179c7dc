// What the account screens share: the full-screen login prompt, the login form giving up the
// keyboard on a background tap, and every screen dropping its view on a memory warning while
// off screen and working again when it comes back.
#include "AccountTestEnv.h"

#include "AccountBoundViewController.h"
#include "ImageView.h"
#include "LoginButton.h"
#include "LoginSonvelaViewController.h"
#include "LoginViewController.h"
#include "RegisterViewController.h"
#include "ScreenCommon.h"
#include "Session.h"
#include "SettingsViewController.h"
#include "TextField.h"
#include "UserModifyViewController.h"
#include "Window.h"

namespace {
// Keeps the button that each tap reports, so a test can check both how many taps came and which
// prompt sent them.
class Host : public QObject, public loginDelegate {
public:
    void fullScreenLoginButtonClicked(LoginButton *button) override { taps << button; }
    QList<LoginButton *> taps;
};
}  // namespace

class AccountScreensTest : public AccountTest {};

TEST_F(AccountScreensTest, TheLoginPromptShowsItsPicturesAndTellsItsHost) {
    auto *prompt = new LoginButton(QRectF(0, 0, 320, 400));
    // Only the middle name is set before the build, so one prompt covers both a default and a kept
    // name.
    prompt->setStrImgMiddleName(QStringLiteral("own_prompt.png"));
    prompt->createFullButton();
    EXPECT_EQ(prompt->strImgBackgroundName(), "default_bg.png") << "the unset name takes its default";
    EXPECT_EQ(prompt->strImgMiddleName(), "own_prompt.png") << "a name the host set is kept";
    EXPECT_EQ(prompt->backgroundImageView()->frame(), QRectF(0, 0, 320, 400));
    EXPECT_EQ(prompt->middleImageView()->center(), QPointF(160, 200));

    root->view()->addSubview(prompt);
    auto host = std::make_unique<Host>();
    prompt->setFullScreenLoginDelegate(host.get());
    // The layout has to be settled before the point is converted, or the touch could be aimed at
    // an outdated frame.
    ui::View::flushLayouts();
    const QPointF point = prompt->convertPointToView(QPointF(160, 300), nullptr);
    window->touchDown(point);
    window->touchUp(point);
    ASSERT_EQ(host->taps.size(), 1);
    EXPECT_EQ(host->taps[0], prompt);
    host.reset();   // the host is not retained: a tap after it is gone reaches nobody
    // Nothing is asserted after this tap; it passes by running through without reaching for the
    // destroyed host.
    window->touchDown(point);
    window->touchUp(point);
}

TEST_F(AccountScreensTest, ABackgroundTapGivesUpTheKeyboardAndSlidesTheLoginFormBack) {
    auto *screen = new LoginViewController;
    show(screen);
    ASSERT_TRUE(waitFor([&] { return !common::activityIndicatorBox(screen); }));
    screen->passwordField()->becomeFirstResponder();
    // Puts the form into its editing state, which the last expectation sees undone when the frame
    // is back at (0, 0).
    screen->textFieldDidBeginEditing(screen->passwordField());
    ASSERT_TRUE(screen->passwordField()->isFirstResponder());
    // The point is taken in the coordinates of the field's superview, so it still lands on the
    // form's background after the form has slid.
    const QPointF background = screen->passwordField()->superview()->convertPointToView(QPointF(160, 480), nullptr);
    window->touchDown(background);
    window->touchUp(background);
    EXPECT_FALSE(screen->passwordField()->isFirstResponder());
    EXPECT_EQ(screen->view()->frame().topLeft(), QPointF(0, 0));
}

TEST_F(AccountScreensTest, EveryScreenDropsItsViewOffScreenAndWorksWhenItComesBack) {
    setUser(QStringLiteral("42"), QStringLiteral("tok"));
    // Factories rather than instances, so a screen is made only when its turn comes and is pushed
    // straight away.
    const std::function<KBaseViewController *()> makers[] = {
        [] { return new LoginViewController; },     [] { return new LoginSonvelaViewController; },
        [] { return new RegisterViewController; },  [] { return new SettingsViewController; },
        [] { return new AccountBoundViewController; }, [] { return new UserModifyViewController; },
    };
    for (const auto &make : makers) {
        KBaseViewController *screen = make();
        show(screen);
        const QString name = screen->screenClassName();
        // The cover has to come before the warning: the view is expected to go only while the
        // screen is off screen, and the stack still holds the controller for its return.
        show(new KBaseViewController);
        screen->didReceiveMemoryWarning();
        EXPECT_FALSE(screen->isViewLoaded()) << qPrintable(name);
        nav->popViewControllerAnimated(false);
        ASSERT_EQ(top(), screen) << qPrintable(name);
        EXPECT_TRUE(screen->isViewLoaded()) << qPrintable(name);
        ui::View::flushLayouts();
        // Two screens are also used after the reload: the settings table must still count its 8
        // rows, and the registration form must refuse a name with a space through its rebuilt
        // fields.
        if (auto *s = qobject_cast<SettingsViewController *>(screen)) {
            EXPECT_EQ(s->tableView()->numberOfRowsInSection(0), 8);
        }
        if (auto *s = qobject_cast<RegisterViewController *>(screen)) {
            s->userNameField()->setText(QStringLiteral("x y"));
            s->textFieldDidEndEditing(s->userNameField());
            EXPECT_FALSE(s->userNameError()->text().isEmpty());
        }
        // Leaves just the opener on the stack for the next factory.
        nav->popViewControllerAnimated(false);
    }
}
