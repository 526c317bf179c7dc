/*
 * Steers the tab container from two sides: taps on the floating bar and the main-page menu, and
 * notifications posted elsewhere in the program. Observers are registered under this object in
 * loadView and viewDidLoad, and their handlers end in a tab switch, a screen pushed on the top
 * one, a badge, an alert or a bar movement. A push payload or room link is parked in pushInfo_ and
 * used up by doPush, at once or when the view appears. A non-null menu_ means the menu is open; it
 * is cleared in mainPageHidded. Each alert kind has a flag, set when shown and cleared on its
 * answer, so repeated signals do not stack alerts.
 */
#include "KUITabBarController.h"

#include "Account.h"
#include "AlertView.h"
#include "AppLog.h"
#include "Application.h"
#include "Button.h"
#include "ImageView.h"
#include "KBaseViewController.h"
#include "KeyframeAnimation.h"
#include "Layer.h"
#include "MainPageButtonsView.h"
#include "NavigationController.h"
#include "Notification.h"
#include "NotificationCenter.h"
#include "PushInfo.h"
#include "Scheduler.h"
#include "Screen.h"
#include "ScreenCommon.h"
#include "ScreenFactory.h"
#include "Session.h"
#include "SongQueue.h"
#include "SuspensionTabView.h"
#include "SystemLog.h"
#include "UIViewBadgeView.h"
#include "Window.h"
#include "iVelum.h"

#include <QPainterPath>
#include <QUrl>

namespace {
// Process-wide, so it outlives a controller. A new controller still gets its bar, because
// viewWillAppear also tests its own bar_.
bool g_barSetUp = false;
constexpr int kLoginAlertTag = 11;
constexpr int kCaptchaAlertTag = 12;
// The flight's completion finds the picture by this tag, so no other view under this controller's
// view may use it.
constexpr int kFlyingTag = 256;

// Screens built on the common base report their own class name, others the Qt meta-object's. Null
// gives an empty string, which matches no name in the comparisons below.
QString classOf(ui::ViewController *c) {
    if (auto *base = qobject_cast<KBaseViewController *>(c))
        return base->screenClassName();
    return c ? QString::fromLatin1(c->metaObject()->className()) : QString();
}
}  // namespace

KUITabBarController::KUITabBarController(QObject *parent) : QZTabBarController(parent) {}

// The observer lambdas capture this, so they must be gone before the object is.
KUITabBarController::~KUITabBarController() { fnd::NotificationCenter::defaultCenter().removeObserver(this); }

void KUITabBarController::resetForTests() { g_barSetUp = false; }

// ---- container ----

void KUITabBarController::setSelectedIndex(int index) {
    // The base switches first, so the notification goes out only after the change.
    QZTabBarController::setSelectedIndex(index);
    fnd::NotificationCenter::defaultCenter().post(QStringLiteral("notif_tabbar_switched"), nullptr,
                                                  fnd::Value{{"selectedIndex", index}});
    appLog(QStringLiteral("setSelectedIndex %1").arg(fnd::wallTime(), 0, 'f', 6));
}

void KUITabBarController::loadView() {
    QZTabBarController::loadView();
    auto &nc = fnd::NotificationCenter::defaultCenter();
    // Dropping the old registrations first keeps one handler per name if loadView runs again;
    // otherwise one signal would be handled twice.
    nc.removeObserver(this, QStringLiteral("iapLogin"));
    nc.removeObserver(this, QStringLiteral("kVerficationLoginVC"));
    nc.removeObserver(this, QStringLiteral("kVerficationPushVerficationVC"));
    nc.addObserver(this, QStringLiteral("iapLogin"), [this](const fnd::Notification &) { pushIAPLoginView(); });
    nc.addObserver(this, QStringLiteral("kVerficationLoginVC"), [this](const fnd::Notification &) { showAlertViewLogin(); });
    nc.addObserver(this, QStringLiteral("kVerficationPushVerficationVC"),
                   [this](const fnd::Notification &) { showAlertViewVer(); });
}

void KUITabBarController::viewDidLoad() {
    QZTabBarController::viewDidLoad();
    addPushObserver();
    auto &nc = fnd::NotificationCenter::defaultCenter();
    // Here userInfo itself is the boolean, not a map holding one.
    nc.addObserver(this, QStringLiteral("hideTabBar"),
                   [this](const fnd::Notification &n) { hideTabBar(n.userInfo.toBool()); });
    nc.addObserver(this, QStringLiteral("hideCustomTabBar"), [this](const fnd::Notification &) { hideCustomTabBar(); });
    nc.addObserver(this, QStringLiteral("bringCustomTabBarToFront"),
                   [this](const fnd::Notification &) { bringCustomTabBarToFront(); });
    nc.addObserver(this, QStringLiteral("notif_set_badge"),
                   [this](const fnd::Notification &n) { setBadgeSongDownload(n.userInfo); });
    nc.addObserver(this, QStringLiteral("NewNotification"), [this](const fnd::Notification &n) { setBadge(n.userInfo); });
    nc.addObserver(this, QStringLiteral("notif_addto_playlist"),
                   [this](const fnd::Notification &n) { addToPlaylist(n.userInfo); });
}

void KUITabBarController::viewWillAppear(bool animated) {
    // The bar is set up once and kept over later appearances; it is set up again only if the
    // shared bar has been destroyed, which nulls bar_.
    if (!g_barSetUp || !bar_) {
        g_barSetUp = true;
        customTabBar();
    }
    QZTabBarController::viewWillAppear(animated);
    // Raising the bar also slides it back in if it was away. A bar hidden by its hidden flag is
    // left alone.
    if (bar_ && !bar_->isHidden())
        bringCustomTabBarToFront();
}

void KUITabBarController::viewDidAppear(bool animated) {
    appLog(QStringLiteral("tabbar viewDidAppear"));
    // Handles a payload that came before the first appearance, treating it as state 1. With
    // nothing pending, doPush returns early.
    doPush(1);
    QZTabBarController::viewDidAppear(animated);
    // Stays true after the view disappears, so from the first appearance on gotPush acts at once
    // instead of parking the payload.
    isViewAppeared_ = true;
}

void KUITabBarController::viewDidDisappear(bool animated) { QZTabBarController::viewDidDisappear(animated); }

void KUITabBarController::didReceiveMemoryWarning() {
    QZTabBarController::didReceiveMemoryWarning();
    // Gives up the stacked screens of the tabs out of sight; the selected tab keeps its stack, so
    // what the user sees does not change.
    for (ui::ViewController *c : viewControllers()) {
        if (c == selectedViewController())
            continue;
        if (auto *nav = qobject_cast<ui::NavigationController *>(c))
            nav->popToRootViewControllerAnimated(false);
    }
}

// Looks through one navigation level. The result can be null or not a KBaseViewController, so
// callers cast and test it before pushing.
ui::ViewController *KUITabBarController::topViewController() const {
    ui::ViewController *selected = selectedViewController();
    if (auto *nav = qobject_cast<ui::NavigationController *>(selected))
        return nav->topViewController();
    return selected;
}

void KUITabBarController::selectedTab(int index) {
    // The tab being left goes back to its root first, so the user finds its first screen on
    // returning.
    if (auto *nav = qobject_cast<ui::NavigationController *>(selectedViewController())) {
        if (nav->topViewController())
            common::popToRoot(nav->topViewController());
    }
    // Set before the switch, so it is already current when notif_tabbar_switched is posted. A
    // direct setSelectedIndex call does not update it.
    currentSelectedIndex_ = index;
    setSelectedIndex(index);
}

// ---- floating bar and menu ----

void KUITabBarController::customTabBar() {
    // The bar is a shared object, not created for this controller: setting it up moves it into
    // this view and points its delegate here.
    bar_ = SuspensionTabView::shareSuspensionTabView();
    bar_->setFrame(QRectF(0, view()->height() - 50, view()->width(), 50));
    bar_->setDelegate(this);
    bar_->setBackgroundColor(Qt::transparent);
    view()->addSubview(bar_);
}

void KUITabBarController::bringCustomTabBarToFront() {
    if (!bar_)
        return;
    // The width follows the view and the place stays the bar's own: its frame includes the
    // slide-away transform, so a frame set from it while slid away would keep it away.
    bar_->setBounds(QRectF(bar_->bounds().topLeft(), QSizeF(view()->width(), 50)));
    bar_->setCenter(QPointF(view()->width() / 2, bar_->center().y()));
    if (bar_->superview())
        bar_->superview()->bringSubviewToFront(bar_);
    showSuspension();
}

void KUITabBarController::hideCustomTabBar() {
    hidenSuspension();
    setTabBarHidden(true);
}

void KUITabBarController::hideTabBar(bool hide) {
    if (hide)
        hidenSuspension();
    else
        showSuspension();
    setTabBarHidden(hide);
}

void KUITabBarController::showSuspension() {
    // An identity transform means the bar is in place. The test keeps repeated calls from starting
    // the animation again.
    if (!bar_ || bar_->transform().isIdentity())
        return;
    QPointer<SuspensionTabView> bar = bar_;
    ui::View::animate(0.3, [bar] { bar->setTransform(QTransform()); });
}

void KUITabBarController::hidenSuspension() {
    if (!bar_ || !bar_->transform().isIdentity())
        return;
    QPointer<SuspensionTabView> bar = bar_;
    // The shift equals the bar's own height: in a view 480 high the bar goes from y 430 to 480,
    // just past the bottom edge. The frame set in customTabBar stays the resting place.
    const double h = bar_->height();
    ui::View::animate(0.4, [bar, h] { bar->setTransform(QTransform::fromTranslate(0, h)); });
}

void KUITabBarController::supensionDidSelectIndex(int index) {
    appLog(QStringLiteral("supensionDidSelectIndex %1").arg(index));
    auto *top = qobject_cast<KBaseViewController *>(topViewController());
    switch (index) {
    case 0:
        showMenuButtons();
        break;
    case 1:
        if (top)
            top->pushDareVizozuView();
        break;
    case 2:
        // The count is checked before the top screen, so an empty list gives the toast whatever
        // screen is showing.
        if (ScreenFactory::playListCount(QStringLiteral("playlist.plist")) <= 0)
            iVelum::makeText(QStringLiteral("暂无歌曲，快去听听别人的作品吧"))->show();
        else if (top)
            top->pushPlayerView();
        break;
    default:
        break;
    }
}

ui::Window *KUITabBarController::getMainWindow() const {
    ui::Application *app = ui::Application::sharedApplication();
    // Falls back to the first window while none is key. Both can be null, so the caller tests the
    // result.
    return app->keyWindow() ? app->keyWindow() : app->firstWindow();
}

void KUITabBarController::showMenuButtons() {
    // A second tap on the bar while the menu is open, or still fading out, does nothing.
    if (menu_)
        return;
    const ui::Screen &screen = ui::Screen::mainScreen();
    menu_ = new MainPageButtonsView(screen.applicationFrame());
    QList<ui::Button *> buttons;
    // The loop index picks the image, and the button's place in the list comes back as the tab
    // index in mainPageButtonClicked. Reordering this list would therefore send taps to the wrong
    // tabs.
    for (int i = 0; i < 6; ++i) {
        auto *b = new ui::Button(QRectF(0, 0, 70, 93));
        b->setShowsTouchWhenHighlighted(true);
        b->setTag(i);
        const ui::Image image = ui::Image::named(QStringLiteral("tab_%1").arg(i));
        b->setImage(image);
        b->setImage(image, ui::ControlStateHighlighted);
        buttons << b;
    }
    // The gaps go in before setMenuButtons, which works out the left margin from the horizontal
    // gap.
    const bool tall = screen.currentModeSize() == QSizeF(640, 1136);
    menu_->setItemHorizonGap(tall ? 143 : 140);
    menu_->setItemVerticalGap(tall ? 139 : 119);
    menu_->setMenuButtons(buttons);
    // With six buttons in two columns, the row centres fall at 140, 279 and 418 on the tall screen
    // and at 127, 246 and 365 on others.
    menu_->setTopMargin(tall ? 140 : 127);
    // Each opening builds new buttons, so the last info kept by setBadge is applied again here.
    setMenuButtonsBadge(menu_, bageInfo_);
    menu_->setDelegate(this);
    if (bar_)
        bar_->hideSuspension();
    if (ui::Window *w = getMainWindow())
        w->addSubview(menu_);
    menu_->show();
}

void KUITabBarController::mainPageHidded(MainPageButtonsView *menu) {
    fnd::systemLog(QStringLiteral("mainPageButtonsRemoved"));
    // Only the menu this controller opened is removed and deleted, once.
    if (!menu || menu != menu_)
        return;
    // Called from the menu's own method at the end of its hide animation, so the menu is still
    // running code: deleteLater puts off its destruction until that call has returned. Clearing
    // menu_ at once lets the next tap open a new menu.
    menu->removeFromSuperview();
    menu->deleteLater();
    menu_ = nullptr;
    if (bar_)
        bar_->showSuspension();
}

void KUITabBarController::mainPageButtonClicked(MainPageButtonsView *, int index) {
    fnd::systemLog(QStringLiteral("Select the index : %1").arg(index));
    if (bar_)
        bar_->showSuspension();
    // The menu has already scheduled its own hide, so the tab changes underneath while it fades;
    // removal follows through mainPageHidded.
    selectedTab(index);
}

void KUITabBarController::mainPageHelpButtonClicked(MainPageButtonsView *) {
    if (auto *top = qobject_cast<KBaseViewController *>(topViewController()))
        top->pushHelpView();
}

void KUITabBarController::mainPageSettingButtonClicked(MainPageButtonsView *) {
    if (auto *top = qobject_cast<KBaseViewController *>(topViewController()))
        top->pushSettingView();
}

// ---- push payloads and app links ----

void KUITabBarController::addPushObserver() {
    appLog(QStringLiteral("tabbar addPushObserver"));
    auto &nc = fnd::NotificationCenter::defaultCenter();
    // Makes the method repeatable: a second call replaces the two observers instead of doubling
    // them.
    nc.removeObserver(this, QStringLiteral("notif_push"));
    nc.removeObserver(this, QStringLiteral("notif_wx_req"));
    nc.addObserver(this, QStringLiteral("notif_push"), [this](const fnd::Notification &n) { gotPush(n); });
    nc.addObserver(this, QStringLiteral("notif_wx_req"), [this](const fnd::Notification &n) { gotWx(n.userInfo); });
}

void KUITabBarController::gotPush(const fnd::Notification &n) {
    // The application delegate posts {"state": application state, "userInfo": payload}.
    pushInfo_ = n.userInfo.value(QStringLiteral("userInfo"));
    // Before the first appearance the payload only waits, and a newer one overwrites it. The state
    // sent with it is not kept.
    if (isViewAppeared_)
        doPush(int(n.userInfo.integerForKey(QStringLiteral("state"))));
}

void KUITabBarController::doPush(int state) {
    appLog(QStringLiteral("tabbar doPush %1 %2").arg(pushInfo_.description()).arg(state));
    if (pushInfo_.isNull())
        return;
    const PushInfo item(pushInfo_);
    // Emptied before any action, so a payload is used at most once. With a state other than 1 it
    // is dropped here, not kept for later.
    pushInfo_ = fnd::Value();
    if (state != 1)
        return;
    // The menu lies over the window and would cover the screen about to be shown.
    if (menu_)
        menu_->hide();
    // selectedTab resets the tab being left; this also brings the chosen tab to its root, without
    // animation, so that a following push lands directly on the root.
    auto selectAndPop = [this](int tab) {
        selectedTab(tab);
        appLog(QStringLiteral("selected NavBar %1").arg(selectedIndex()));
        if (auto *nav = qobject_cast<ui::NavigationController *>(selectedViewController()))
            nav->popToRootViewControllerAnimated(false);
    };
    // Types 101 to 105 end with the tab switch. Types 106 and 107 break instead of returning: 106
    // selects tab 2, then pushes the item on that tab's root. Unlisted types push on the current
    // screen and leave the tab alone.
    switch (item.dataType) {
    case 7:
        return;
    case 9:
        fnd::NotificationCenter::defaultCenter().post(QStringLiteral("notif_new_version"));
        return;
    case 101:
    case 102:
    case 103:
    case 104:
        selectAndPop(1);
        return;
    case 105:
        selectAndPop(3);
        return;
    case 106:
    case 107:
        selectAndPop(2);
        break;
    default:
        break;
    }
    // Looked up only now, because the switch above may have changed the top screen.
    if (auto *top = qobject_cast<KBaseViewController *>(topViewController()))
        top->pushRadioItemView(item);
}

void KUITabBarController::gotWx(const fnd::Value &info) {
    const QString roomid = info.QVMStringForKey(QStringLiteral("roomid"));
    // Three kinds of link are tried in order: a room, a request to close the top screen, then an
    // item to open. The first match ends the handling.
    if (!roomid.isEmpty()) {
        const fnd::Value data{{"title", QString("")},        {"access_type", QString("")}, {"image", QString("")},
                              {"view_type", QString("")},    {"data_type", QString("14")}, {"url", roomid},
                              {"extra", fnd::Value{{"roomid", roomid}}}};
        // The room is wrapped in the shape of a push payload so that doPush opens it. Type 14
        // falls into the default case there, so the room goes on top of the current screen. A
        // payload still waiting in pushInfo_ is replaced.
        pushInfo_ = fnd::Value{{"aps", fnd::Value{{"data", data}}}};
        doPush(1);
        return;
    }
    if (info.integerForKey(QStringLiteral("close_view")) == 1) {
        if (ui::ViewController *top = topViewController())
            common::popView(top);
        return;
    }
    // Turns percent escapes back into text: "a%20b" becomes "a b". Only url, title and keywords
    // pass through it; the image is taken as it stands.
    auto decoded = [&info](const char *key) {
        return QUrl::fromPercentEncoding(info.stringForKey(QString::fromLatin1(key)).toUtf8());
    };
    RadioItem item;
    item.url = decoded("url");
    item.title = decoded("title");
    item.keywords = decoded("keywords");
    item.dataType = int(info.integerForKey(QStringLiteral("data_type")));
    item.accessType = int(info.integerForKey(QStringLiteral("access_type")));
    item.viewType = int(info.integerForKey(QStringLiteral("view_type")));
    item.image = info.stringForKey(QStringLiteral("image"));
    // Tests the text, not the number, so that a missing type is told apart from a given "0".
    const bool typed = !info.stringForKey(QStringLiteral("data_type")).isEmpty() &&
                       !info.stringForKey(QStringLiteral("access_type")).isEmpty();
    // A link from outside the app names the page to show: only a web address is opened in the
    // web view or handed on (never a local file, a script or another program's scheme).
    bool openable = true;
    if (item.accessType == 4 || item.accessType == 5) {
        const QString scheme = item.fullURL().scheme().toLower();
        openable = scheme == QLatin1String("http") || scheme == QLatin1String("https");
    }
    auto *top = qobject_cast<KBaseViewController *>(topViewController());
    // One toast answers every refusal: an empty url, a missing type, a scheme that is not
    // accepted, or a top screen that cannot push.
    if (!item.url.isEmpty() && typed && openable && top)
        top->pushRadioItemView(item);
    else
        iVelum::makeText(QStringLiteral("暂不支持该类型"))->show();
}

// ---- badges ----

void KUITabBarController::setBadge(const fnd::Value &info) {
    // Kept because the menu usually does not exist yet; showMenuButtons applies it when the menu
    // opens.
    bageInfo_ = info;
    if (menu_)
        setMenuButtonsBadge(menu_, info);
    setTabBarBadge(bar_, info);
}

// Unlike setBadge, this does not store the info, so a menu opened later shows the last setBadge
// values.
void KUITabBarController::setBadgeSongDownload(const fnd::Value &info) {
    if (menu_)
        setMenuButtonsBadge(menu_, info);
    setTabBarBadge(bar_, info);
}

void KUITabBarController::setTabBarBadge(SuspensionTabView *bar, const fnd::Value &info) {
    if (!bar || info.isNull())
        return;
    QList<fnd::Value> indexes, badges;
    for (const fnd::Value &v : info.arrayForKey(QStringLiteral("indexs")))
        indexes << v;
    for (const fnd::Value &v : info.arrayForKey(QStringLiteral("badges")))
        badges << v;
    // The single index and badge are added after the lists. Entries pair up by position, so the
    // two lists must be equally long for the single pair to match.
    if (info.contains(QStringLiteral("index")))
        indexes << info.value(QStringLiteral("index"));
    if (info.contains(QStringLiteral("badge")))
        badges << info.value(QStringLiteral("badge"));
    bool downloadWanted = false;
    for (int i = 0; i < indexes.size() && i < badges.size(); ++i) {
        // Putting both values in a map gives access to integerForKey. Only an index above 19 with
        // a badge of at least 1 counts: index 20 with badge 1 asks for the download badge, index 3
        // with badge 5 does not.
        fnd::Value pair{{"i", indexes[i]}, {"b", badges[i]}};
        if (pair.integerForKey(QStringLiteral("i")) > 19 && pair.integerForKey(QStringLiteral("b")) >= 1)
            downloadWanted = true;
    }
    const QList<ui::Button *> &buttons = bar->buttons();
    if (buttons.size() < 3)
        return;
    // The badge starts at the button's middle: on a button 60 wide it spans x 30 to 80.
    auto frameFor = [](ui::Button *b) { return QRectF(b->width() / 2, 0, 50, 20); };
    // The count comes from the shared Notification object. The info passed in triggers the refresh
    // but does not supply this number.
    if (Notification::sharedNotification()->totalCount() >= 1)
        badgeView::showBadgeView(buttons[0], QStringLiteral("New"), frameFor(buttons[0]));
    else
        badgeView::hideBadgeView(buttons[0]);
    // The text is the queue's own count; the info can make the badge appear but cannot change its
    // number.
    const int downloads = SongQueue::shared().downloadNotif();
    if (downloadWanted || downloads > 0)
        badgeView::showBadgeView(buttons[1], QString::number(downloads), frameFor(buttons[1]));
    else
        badgeView::hideBadgeView(buttons[1]);
}

void KUITabBarController::setMenuButtonsBadge(MainPageButtonsView *menu, const fnd::Value &info) {
    if (!menu || info.isNull())
        return;
    // Only the two lists are read here; a single "index" and "badge" pair affects the floating bar
    // alone.
    const fnd::Value indexes = info.arrayForKey(QStringLiteral("indexs"));
    const fnd::Value badges = info.arrayForKey(QStringLiteral("badges"));
    if (indexes.count() == 0)
        return;
    const QList<ui::Button *> &buttons = menu->menuButtons();
    for (int i = 0; i < indexes.count(); ++i) {
        const fnd::Value pair{{"i", indexes.at(i)}};
        const int tab = int(pair.integerForKey(QStringLiteral("i")));
        // Indexes are button positions. With indexes 1 and 20 and badges 3 and 1, button 1 shows
        // "3" and 20 is skipped, as the menu has six buttons.
        if (tab < 0 || tab >= buttons.size())
            continue;
        const QString text = badges.at(i).isNull() ? QString() : badges.at(i).description();
        if (text.isEmpty() || text == QLatin1String("0"))
            badgeView::hideBadgeView(buttons[tab]);
        else
            badgeView::showBadgeView(buttons[tab], text);
    }
}

// ---- login and captcha alerts ----

void KUITabBarController::pushIAPLoginView() {
    auto *top = qobject_cast<KBaseViewController *>(topViewController());
    if (!top)
        return;
    // The login may end long after this call, when the screen may be gone. The weak pointer turns
    // the return to it into a no-op in that case.
    QPointer<KBaseViewController> target(top);
    top->pushLoginView([target] {
        if (target)
            common::popToSelf(target);
    });
}

void KUITabBarController::pushVerficationView() {
    auto *top = qobject_cast<KBaseViewController *>(topViewController());
    if (!top)
        return;
    // As for the login: the return goes to the screen that was on top when the captcha was asked
    // for, if it still exists.
    QPointer<KBaseViewController> target(top);
    top->pushVerficationWithBlock([target] {
        if (target)
            common::popToSelf(target);
    });
}

void KUITabBarController::logoutSNSLocal() {
    // Posted before the account is removed from the session.
    fnd::NotificationCenter::defaultCenter().post(QStringLiteral("notif_logout"), this);
    Session *session = Session::sharedSession();
    if (Account *account = session->account())
        session->removeAccount(account->uid());
    ScreenFactory::logOutSNS();
}

bool KUITabBarController::checkShowAlertView() const {
    static const QStringList blocking{QStringLiteral("RecordRoomViewControllerV5"), QStringLiteral("VideoLivingViewController"),
                                      QStringLiteral("VerificationViewController"), QStringLiteral("LoginViewController"),
                                      QStringLiteral("LoginSonvelaViewController")};
    // Compares class names, so renaming one of these screens means changing this list too. No top
    // screen at all counts as free to show an alert.
    return !blocking.contains(classOf(topViewController()));
}

void KUITabBarController::showAlertViewLogin() {
    // Runs on every signal, even when the alert is held back by its flag or by the screen on top.
    logoutSNSLocal();
    if (!showLoginAlerterViewed_ && checkShowAlertView()) {
        showAlertViewVerfication(1);
        showLoginAlerterViewed_ = true;
    }
}

void KUITabBarController::showAlertViewVer() {
    if (!showVerifiedAlerterViewed_ && checkShowAlertView()) {
        showAlertViewVerfication(2);
        showVerifiedAlerterViewed_ = true;
    }
}

void KUITabBarController::showAlertViewVerfication(int kind) {
    QString message;
    int tag = 0;
    if (kind == 1) {
        message = QStringLiteral("为了您的帐号安全，请再次登陆！");
        tag = kLoginAlertTag;
    } else if (kind == 2) {
        message = QStringLiteral("为了您的帐号安全，请输入验证码！");
        tag = kCaptchaAlertTag;
    } else {
        return;
    }
    // The tag tells clickedButtonAtIndex which question was asked, and button 0 is the one it
    // takes as consent.
    auto *alert = new ui::AlertView(QStringLiteral("提醒"), message, this, QStringLiteral("确定"), {QStringLiteral("取消")});
    alert->setTag(tag);
    alert->show();
}

void KUITabBarController::clickedButtonAtIndex(ui::AlertView *alert, int buttonIndex) {
    // Read at the time of the tap, since the screen may have changed while the alert was up; the
    // name tests below prevent a second login or captcha screen on top of the first.
    const QString top = classOf(topViewController());
    if (alert->tag() == kLoginAlertTag) {
        if (buttonIndex == 0 && top != QLatin1String("LoginSonvelaViewController") && top != QLatin1String("LoginViewController"))
            pushIAPLoginView();
        // Cleared whichever button was tapped, so the next signal can ask again.
        showLoginAlerterViewed_ = false;
    } else if (alert->tag() == kCaptchaAlertTag) {
        if (buttonIndex == 0 && top != QLatin1String("VerificationViewController"))
            pushVerficationView();
        showVerifiedAlerterViewed_ = false;
    }
}

// ---- play-list picture ----

QPointF KUITabBarController::playlistFlightPoint(double x0, double y0, double t) {
    // Bernstein form of the curve. From (100, 60) at t = 0.5 the weights are 1/8, 3/8, 3/8 and
    // 1/8, which gives (275, 185). addToPlaylist builds its path from the same control points, so
    // a change must be made in both.
    const QPointF p0(x0, y0), p1(300, y0), p2(300, (y0 + 460) / 2), p3(300, 460);
    const double u = 1 - t;
    return u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3;
}

void KUITabBarController::addToPlaylist(const fnd::Value &info) {
    const double x0 = info.floatForKey(QStringLiteral("x0")), y0 = info.floatForKey(QStringLiteral("y0"));
    auto *image = new ui::ImageView(QRectF(x0, y0, info.floatForKey(QStringLiteral("width")),
                                           info.floatForKey(QStringLiteral("height"))));
    const fnd::Value picture = info.value(QStringLiteral("image"));
    // The picture arrives either as encoded bytes or as the name of an image.
    image->setImage(picture.isData() ? ui::Image::fromData(picture.toData()) : ui::Image::named(picture.toString()));
    image->setTag(kFlyingTag);
    view()->addSubview(image);
    QPainterPath path(QPointF(x0, y0));
    path.cubicTo(QPointF(300, y0), QPointF(300, (y0 + 460) / 2), QPointF(300, 460));
    ui::KeyframeAnimation animation = ui::KeyframeAnimation::positionAlong(path, 0.8);
    // The flight takes 0.8 seconds and the controller may be destroyed meanwhile, so the
    // completion holds a weak pointer and checks it first.
    QPointer<KUITabBarController> self(this);
    animation.completion = [self](bool) {
        if (!self || !self->isViewLoaded())
            return;
        if (ui::View *v = self->view()->viewWithTag(kFlyingTag))
            v->removeFromSuperviewAndDelete();
    };
    image->layer()->addAnimation(animation, QStringLiteral("position"));
}
