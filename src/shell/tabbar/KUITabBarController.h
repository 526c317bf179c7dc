#pragma once
// KUITabBarController: the window's root, six tabs (home, message centre, find friends, own
// zone, plaza, families), each a KNViewController. The system tab bar stays hidden; the visible
// navigation is the floating bar and the main-page menu. It turns push payloads and app links
// into a tab switch or a screen, unread counters into badges, the server's login-needed and
// captcha-needed signals into alerts, and flies a picture added to the play list to the bar.

#include "AlertViewDelegate.h"
#include "QZTabBarController.h"
#include "MainPageButtonsDelegate.h"
#include "MainPageButtonsView.h"
#include "SuspensionTabView.h"
#include "SuspensionDelegate.h"
#include "View.h"
#include "ViewController.h"
#include "Value.h"

#include <QPointer>

class MainPageButtonsView;
class SuspensionTabView;
namespace ui {
class AlertView;
class View;
class Window;
}
namespace fnd {
struct Notification;
}

class KUITabBarController : public QZTabBarController,
                            public SuspensionDelegate,
                            public MainPageButtonsDelegate,
                            public ui::AlertViewDelegate {
    Q_OBJECT
public:
    explicit KUITabBarController(QObject *parent = nullptr);
    ~KUITabBarController() override;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void didReceiveMemoryWarning() override;

    // ---- the tab container (its tab-button bar is never shown) ----
    void setSelectedIndex(int index) override;

    ui::ViewController *topViewController() const;
    void selectedTab(int index);
    int currentSelectedIndex() const { return currentSelectedIndex_; }

    // ---- floating bar and menu ----
    void customTabBar();
    void bringCustomTabBarToFront();
    void hideCustomTabBar();
    void hideTabBar(bool hide);
    void showSuspension();
    void hidenSuspension();
    void supensionDidSelectIndex(int index) override;
    void showMenuButtons();
    ui::Window *getMainWindow() const;
    void mainPageHidded(MainPageButtonsView *menu) override;
    void mainPageButtonClicked(MainPageButtonsView *menu, int index) override;
    void mainPageHelpButtonClicked(MainPageButtonsView *menu) override;
    void mainPageSettingButtonClicked(MainPageButtonsView *menu) override;
    SuspensionTabView *floatingBar() const { return bar_; }
    MainPageButtonsView *mainPageButtons() const { return menu_; }

    // ---- push payloads and app links ----
    void addPushObserver();
    void gotPush(const fnd::Notification &n);
    void doPush(int state);
    void gotWx(const fnd::Value &userInfo);
    fnd::Value pendingPush() const { return pushInfo_; }

    // ---- badges ----
    void setBadge(const fnd::Value &info);
    void setBadgeSongDownload(const fnd::Value &info);
    void setTabBarBadge(SuspensionTabView *bar, const fnd::Value &info);
    void setMenuButtonsBadge(MainPageButtonsView *menu, const fnd::Value &info);

    // ---- login and captcha alerts ----
    void pushIAPLoginView();
    void pushVerficationView();
    void logoutSNSLocal();
    bool checkShowAlertView() const;
    void showAlertViewLogin();
    void showAlertViewVer();
    void showAlertViewVerfication(int kind);
    void clickedButtonAtIndex(ui::AlertView *alert, int buttonIndex) override;
    bool isLoginAlertShown() const { return showLoginAlerterViewed_; }
    bool isCaptchaAlertShown() const { return showVerifiedAlerterViewed_; }

    // ---- play-list picture ----
    void addToPlaylist(const fnd::Value &info);
    // The point of the flight at t in [0, 1]: a cubic from (x0, y0) through the control points
    // (300, y0) and (300, (y0 + 460) / 2) to (300, 460).
    static QPointF playlistFlightPoint(double x0, double y0, double t);

    // Tests: forget that the floating bar was set up in this process.
    static void resetForTests();

private:
    int currentSelectedIndex_ = 0;
    QPointer<SuspensionTabView> bar_;
    QPointer<MainPageButtonsView> menu_;
    fnd::Value bageInfo_;
    fnd::Value pushInfo_;
    bool isViewAppeared_ = false;
    bool showVerifiedAlerterViewed_ = false;
    bool showLoginAlerterViewed_ = false;
};
