/*
 * Shows a fixed list of settings rows, held as two parallel lists of texts and pictures, and runs
 * the action that belongs to the tapped row's index. Login and logout notifications rebuild the
 * lists, since the first row depends on whether the session is anonymous. Clearing the cache and
 * calibrating the microphone work off the main thread and come back to it through mainAsync, where
 * a guarded pointer tells whether the screen still exists. Each appearance also asks a server
 * switch about the promotion slot.
 */
#include "SettingsViewController.h"

#include "Account.h"
#include "AccountBoundViewController.h"
#include "AccountUi.h"
#include "AudioSession.h"
#include "Application.h"
#include "BundleInfo.h"
#include "Dispatch.h"
#include "ImageCache.h"
#include "ImageView.h"
#include "KCustomSettingsViewCell.h"
#include "KSNSCenter.h"
#include "KVersion.h"
#include "Label.h"
#include "ModelSession.h"
#include "NotificationCenter.h"
#include "OnOffSwitch.h"
#include "Paths.h"
#include "Scheduler.h"
#include "ScreenCommon.h"
#include "ScreenFactory.h"
#include "SecretStore.h"
#include "Session.h"
#include "SongContext.h"
#include "SoundCalibration.h"
#include "SystemLog.h"
#include "TableView.h"
#include "UserDefaults.h"

#include <QUrl>

#include <algorithm>

namespace {

// Configuration of the maker, with the values the app ships with.
QString configured(const char *key, const QString &fallback) {
    // A value that reads as empty counts as not configured. rateApp passes an empty fallback to
    // find out whether a store id was set at all.
    const QString v = fnd::BundleInfo::value(QLatin1String(key)).toString();
    return v.isEmpty() ? fallback : v;
}

// The work of clearing that touches only files runs here, off the main thread.
fnd::SerialQueue &cacheQueue() {
    // A clearing asked for is done even when the program ends meanwhile.
    static fnd::SerialQueue *queue = new fnd::SerialQueue(QStringLiteral("settings.cache"), fnd::AtProgramEnd::Finish);
    // Made on first use and never deleted, so static destruction at exit does not take the queue
    // away from work still in it.
    return *queue;
}

}  // namespace

SettingsViewController::SettingsViewController(QObject *parent) : KBaseViewController(parent) {}

// Both kinds of observer call back into this object, so they are detached while onOffswitch and
// its context still exist.
SettingsViewController::~SettingsViewController() {
    fnd::NotificationCenter::defaultCenter().removeObserver(this);
    if (onOffswitch && onOffswitch->context())
        onOffswitch->context()->removeObserver(this);
}

void SettingsViewController::viewDidLoad() {
    KBaseViewController::viewDidLoad();
    // The screen's own view (below the drawn bar); the bar wraps it once installed.
    ui::View *root = view();
    AccountUi::installBar(this, QStringLiteral("设置"));
    // The 48 points left free at the bottom are the tab bar's; showADVBanner subtracts the same
    // figure.
    m_tableView = new ui::TableView(QRectF(0, 0, root->width(), root->height() - 48));
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    m_tableView->setRowHeight(50);
    m_tableView->setSectionHeaderHeight(0);
    m_tableView->setSectionFooterHeight(0);
    root->addSubview(m_tableView);
    // Comes after the table is created, so that the rows it fills in are also loaded into it.
    updateLogginButton();
    observeNotifications();
    accountAPI = std::make_unique<Account>();
    // The name is a placeholder: cacheCleared sets the session's uid on this account before it
    // refreshes it.
    accountAPI->initWithUser(QStringLiteral("user"));
}

// observing_ keeps a second call from registering the handlers twice. didReceiveMemoryWarning
// resets it along with removing them, so that a reload of the view registers them again.
void SettingsViewController::observeNotifications() {
    if (observing_)
        return;
    observing_ = true;
    auto &center = fnd::NotificationCenter::defaultCenter();
    for (const char *name : {"notif_login", "notif_logout", "notif_verification_login"})
        center.addObserver(this, QLatin1String(name), [this](const fnd::Notification &) { updateLogginButton(); });
}

void SettingsViewController::viewWillAppear(bool animated) {
    KBaseViewController::viewWillAppear(animated);
    common::hideTabBar(this, false);
    // Asked anew at each appearance; once the slot exists, showADVBanner ignores a further yes.
    checkADV();
}

void SettingsViewController::didReceiveMemoryWarning() {
    // Read before the base class runs, because that may drop the view and change the answer.
    const bool offScreen = !isVisible();
    KBaseViewController::didReceiveMemoryWarning();
    if (!offScreen)
        return;
    // What is let go here is made again on demand: the rows, the observers and accountAPI by
    // viewDidLoad, the switch by checkADV and the SNS centre by logOut.
    fnd::NotificationCenter::defaultCenter().removeObserver(this);
    observing_ = false;
    if (onOffswitch && onOffswitch->context())
        onOffswitch->context()->removeObserver(this);
    onOffswitch.reset();
    snsCenter.reset();
    accountAPI.reset();
    m_arrTextGroup3.clear();
    m_arrImageGroup3.clear();
}

void SettingsViewController::cancelRequest() {
    KBaseViewController::cancelRequest();
    // This is the session's own account, not accountAPI, and there may be none.
    if (Account *account = Session::sharedSession()->account())
        account->cancelRequest();
    KVersion::sharedVersion()->cancelRequest();
}

// ---- rows ----

void SettingsViewController::updateLogginButton() {
    fnd::systemLog(QStringLiteral("UpdateLogginButton"));
    const bool anonymous = Session::sharedSession()->isAnonymous();
    // The position in this list is the row number that didSelectRowAtIndexPath switches on, and
    // the picture list below must follow the same order. The calibration text is the eighth entry,
    // so kSoundRow has to be 7. Inserting a row means changing all three places.
    m_arrTextGroup3 = {anonymous ? QStringLiteral("登录享受更多精彩") : QStringLiteral("账号管理"),
                       QStringLiteral("视频设置"),
                       QStringLiteral("清除缓存"),
                       QStringLiteral("关于"),
                       QStringLiteral("使用和隐私条款"),
                       QStringLiteral("给我们评分"),
                       QStringLiteral("意见反馈"),
                       soundRowText()};
    m_arrImageGroup3 = {anonymous ? QStringLiteral("setting_login") : QStringLiteral("setting_account"),
                        QStringLiteral("setting_video"),
                        QStringLiteral("setting_clearCache"),
                        QStringLiteral("setting_about"),
                        QStringLiteral("setting_duty"),
                        QStringLiteral("setting_score"),
                        QStringLiteral("setting_suggest"),
                        QStringLiteral("setting_sound")};
    if (m_tableView)
        m_tableView->reloadData();
}

// Zero after a memory warning has emptied the lists, until updateLogginButton fills them again.
int SettingsViewController::numberOfRowsInSection(ui::TableView *, int) { return int(m_arrTextGroup3.size()); }

ui::TableViewCell *SettingsViewController::cellForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) {
    auto *cell = static_cast<KCustomSettingsViewCell *>(
        tableView->dequeueReusableCellWithIdentifier(KCustomSettingsViewCell::identifier()));
    if (!cell)
        cell = new KCustomSettingsViewCell(tableView->width(), 50);
    const int row = indexPath.row;
    // The calibration row's progress ("…（校准中 20%）") is wider than the row: its figure shrinks
    // to fit rather than being cut off.
    cell->nestedLabel()->setAdjustsFontSizeToFitWidth(true);
    // Text and picture are set for new and reused cells alike, so nothing of a former row remains.
    // value() gives an empty string for a row beyond the list instead of failing.
    cell->nestedLabel()->setText(m_arrTextGroup3.value(row));
    cell->nestedImage()->setImage(ui::Image::named(m_arrImageGroup3.value(row)));
    return cell;
}

void SettingsViewController::didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) {
    tableView->deselectRowAtIndexPath(indexPath, true);
    switch (indexPath.row) {
    case 0:
        if (Session::sharedSession()->isAnonymous()) {
            // The login step may finish after this screen is gone, so the block tests a guarded
            // pointer before it pops back.
            QPointer<SettingsViewController> self(this);
            pushLoginView([self] {
                if (self)
                    common::popView(self, self);
            });
        } else {
            showAccountBound();
        }
        break;
    case 1:
        pushVideoModelSettingViewController();
        break;
    case 2:
        clearCache();
        break;
    case 3:
        pushAboutView();
        break;
    case 4: {
        // The terms page is a plain document with no way back of its own: it keeps its bar, whose
        // back button leaves it.
        KBaseViewController *web = ScreenFactory::create(
            QStringLiteral("WebViewController"),
            fnd::Value{{"nib", QString("WebView")},
                       {"url", ModelSession::urlForApiKey(QStringLiteral("content.url.declare"))}});
        web->setTitle(QStringLiteral("使用和隐私条款"));
        lastPushed = web;
        common::pushView(this, web);
        break;
    }
    case 5:
        rateApp();
        break;
    case 6:
        sendEmailTo(configured("SupportMail", QStringLiteral("support@sonvela.com")), QStringLiteral("问题反馈"),
                    QStringLiteral("请描述您遇到的问题，我们会尽快解决。"));
        break;
    case kSoundRow:
        calibrateSound();
        break;
    default:
        break;
    }
}

// ---- clearing the cache ----

void SettingsViewController::clearCache() {
    // A tap while a clearing is under way is dropped, so one job at a time is queued from this
    // screen.
    if (isCacheBusy)
        return;
    isCacheBusy = true;
    common::showActivityIndicator(this);
    QPointer<SettingsViewController> self(this);
    cacheQueue().async([self] {
        ImageCache::sharedImageCache().clearDisk();
        Session::sharedSession()->clearCache();
        // The worker itself touches no member of the screen. The pointer is tested on the main
        // thread, where the screen lives, so it cannot vanish between the test and the call.
        fnd::mainAsync([self] {
            if (self)
                self->cacheCleared();
        });
    });
}

void SettingsViewController::cacheCleared() {
    // The picture memory and the platforms' tokens belong to the main thread.
    ImageCache::sharedImageCache().clearMemory();
    // Clearing the cache also signs out of the SNS platforms: after the centre has logged out, the
    // "SNSCenter" entries in the secret store and in the user defaults are removed too.
    KSNSCenter(nullptr).logOut();
    SecretStore::remove(QStringLiteral("SNSCenter"));
    fnd::UserDefaults::standard().removeObject(QStringLiteral("SNSCenter"));
    common::hideActvityIndicator(this);
    fnd::NotificationCenter::defaultCenter().post(QStringLiteral("notif_cache_flushed"), this);
    AccountUi::toast(AccountUi::localized(QStringLiteral("Cache cleared")));
    // The delay is counted from the end of the clearing and not from the tap.
    fnd::afterDelay(this, kCacheBusySeconds, [this] { setCacheBusy(); });
    // The session's cache was just emptied, so a signed-in account is fetched again. accountAPI is
    // null if a memory warning released it.
    if (!Session::sharedSession()->isAnonymous() && accountAPI) {
        accountAPI->setUid(Session::sharedSession()->account()->uid());
        accountAPI->allocContext(Session::sharedSession());
        accountAPI->refresh(Session::sharedSession());
    }
}

// ---- the microphone's delay ----

QString SettingsViewController::soundRowText() const {
    // The row has three forms: the progress while a run is on, a note that nothing is measured, or
    // the stored delay. A progress of 0.256 is cut to 25, and the percent sign after it survives
    // arg() because no digit follows it.
    const QString title = QStringLiteral("麦克风延迟校准");
    if (calibrating_)
        return QStringLiteral("%1（校准中 %2%）").arg(title).arg(int(calibrationProgress_ * 100));
    const std::string device = media::SoundCalibration::lastDevice();
    // Looked up by device and by buffer size together, so a change of either may bring back the
    // uncalibrated text. A negative result stands for no measurement.
    const double roundTrip = device.empty() ? -1
        : media::SoundCalibration::storedRoundTrip(device, media::AudioSession::shared().framesPerBuffer());
    if (roundTrip < 0)
        return QStringLiteral("%1（未校准）").arg(title);
    // Seconds are shown as milliseconds with one decimal: 0.0123 becomes 12.3.
    return QStringLiteral("%1（%2 毫秒）").arg(title).arg(roundTrip * 1000, 0, 'f', 1);
}

void SettingsViewController::calibrateSound() {
    if (calibrating_)
        return;
    calibrating_ = true;
    // Back to zero before the run, because soundCalibrationProgress never lets the figure fall.
    calibrationProgress_ = 0;
    refreshSoundRow();
    // The run reports on a thread of its own; the screen may be gone by then.
    QPointer<SettingsViewController> self(this);
    media::SoundCalibration::calibrateInBackground(
        [self](const media::SoundCalibration::Result &r) {
            // Just the number is taken along: r is a reference that need not outlive this
            // callback, while the block below runs later.
            const int status = r.status;
            fnd::mainAsync([self, status] {
                if (self)
                    self->soundCalibrated(status);
            });
        },
        [self](double fraction) {
            fnd::mainAsync([self, fraction] {
                if (self)
                    self->soundCalibrationProgress(fraction);
            });
        });
}

void SettingsViewController::soundCalibrationProgress(double fraction) {
    // A report that was still queued when the result arrived is ignored.
    if (!calibrating_)
        return;
    // The present figure is the lower bound, so the row never counts backwards: at 0.4, a report
    // of 0.3 stays 0.4, 0.6 is taken and 1.2 becomes 1.0. The bounds stay in order because the
    // figure starts at 0 and never passes 1.
    calibrationProgress_ = std::clamp(fraction, calibrationProgress_, 1.0);
    refreshSoundRow();
}

void SettingsViewController::soundCalibrated(int status) {
    // Cleared before the refresh, so soundRowText goes to the stored delay and not to the
    // percentage. This happens for failures too, where an earlier measurement may still be shown.
    calibrating_ = false;
    refreshSoundRow();
    switch (status) {
    case media::SoundCalibration::kCalibrated:
        AccountUi::toast(QStringLiteral("校准完成"));
        break;
    case media::SoundCalibration::kNoReturn:
        AccountUi::toast(QStringLiteral("麦克风没有听到校准声，未校准"));
        break;
    case media::SoundCalibration::kUnstable:
        AccountUi::toast(QStringLiteral("校准结果不稳定，请在安静时重试"));
        break;
    default:
        AccountUi::toast(QStringLiteral("无法打开声音设备，未校准"));
        break;
    }
}

void SettingsViewController::refreshSoundRow() {
    // The rows may have been emptied by a memory warning while a run was still reporting; there is
    // then no entry to replace.
    if (m_arrTextGroup3.size() <= kSoundRow)
        return;
    m_arrTextGroup3[kSoundRow] = soundRowText();
    if (m_tableView)
        m_tableView->reloadData();
}

// ---- other rows ----

void SettingsViewController::pushAboutView() {
    // The page is a file in the app's bundle, handed to the same web screen as a file URL.
    KBaseViewController *web = ScreenFactory::create(
        QStringLiteral("WebViewController"),
        fnd::Value{{"nib", QString("WebView")},
                   {"url", QUrl::fromLocalFile(fnd::paths::bundleFile(QStringLiteral("about.html"))).toString()}});
    web->setTitle(QStringLiteral("关于"));
    lastPushed = web;
    common::pushView(this, web);
}

void SettingsViewController::showAccountBound() {
    auto *screen = new AccountBoundViewController;
    screen->setTitle(AccountUi::localized(QStringLiteral("AccountBound")));
    lastPushed = screen;
    common::pushView(this, screen);
}

// Each part is percent-encoded, so an "&" in a text becomes %26 and does not start a new field.
// The three are filled in by one arg() call, which keeps sequences such as %40 for "@" from being
// taken for place markers.
QString SettingsViewController::mailtoURL(const QString &to, const QString &subject, const QString &body) {
    auto esc = [](const QString &s) { return QString::fromLatin1(QUrl::toPercentEncoding(s)); };
    return QStringLiteral("mailto:?to=%1&subject=%2&body=%3").arg(esc(to), esc(subject), esc(body));
}

void SettingsViewController::sendEmailTo(const QString &to, const QString &subject, const QString &body) {
    // The text is already encoded, hence fromEncoded, and pure ASCII, so toLatin1 loses nothing.
    // If nothing opens it, the toast gives the address to write to.
    if (!ui::Application::sharedApplication()->openURL(QUrl::fromEncoded(mailtoURL(to, subject, body).toLatin1())))
        AccountUi::toast(QStringLiteral("没有可以写邮件的程序，请把意见发到 %1").arg(to));
}

void SettingsViewController::rateApp() {
    // Without a store id there is no page to rate: "id0" would open nothing.
    const QString storeId = configured("AppStoreId", QString());
    if (storeId.isEmpty() || storeId == QLatin1String("0")) {
        AccountUi::toast(QStringLiteral("这个版本不在应用商店发行，暂时无法评分"));
        return;
    }
    if (!ui::Application::sharedApplication()->openURL(QUrl(QStringLiteral("https://apps.apple.com/app/id%1").arg(storeId))))
        AccountUi::toast(QStringLiteral("无法打开应用商店，暂时无法评分"));
}

void SettingsViewController::logOut() {
    // Made on first use and kept for the next call. The rows are rebuilt afterwards because the
    // first one depends on the session's state.
    if (!snsCenter)
        snsCenter = std::make_unique<KSNSCenter>();
    snsCenter->logOut();
    updateLogginButton();
}

// ---- promotion banner ----

void SettingsViewController::checkADV() {
    if (!onOffswitch)
        onOffswitch = std::make_unique<OnOffSwitch>();
    // The switch object is reused from one appearance to the next, so the observer leaves the old
    // context before allocContext provides a new one.
    if (onOffswitch->context())
        onOffswitch->context()->removeObserver(this);
    onOffswitch->allocContext(Session::sharedSession());
    onOffswitch->context()->addObserver(this, QStringLiteral("status"),
                                        [this](const fnd::KeyChange &c) { switchStatus(c); }, onOffswitch.get());
    onOffswitch->checkIadBannerShow();
}

void SettingsViewController::switchStatus(const fnd::KeyChange &change) {
    if (!onOffswitch || change.context != onOffswitch.get())
        return;
    const int status = onOffswitch->context()->status();
    // A failed request counts as a yes: the slot is left out only when the server answered and
    // iadBannerShow is false.
    if ((status == 3 && onOffswitch->iadBannerShow) || status == 4)
        showADVBanner();
}

void SettingsViewController::showADVBanner() {
    // One slot per view: while banner_ is set, later answers change nothing.
    if (!isViewLoaded() || banner_)
        return;
    // The analytics service's promotion slot: 320 x 50 above the tab bar. It shows the service's
    // promotions, and this build has none to load, so the slot stays hidden rather than end the
    // screen in an empty strip.
    ui::View *root = m_tableView ? m_tableView->superview() : view();
    // Sits directly on top of the tab bar: in a view 568 high it starts at 470 and ends at 520,
    // where the last 48 points begin.
    banner_ = new ui::View(QRectF(0, root->height() - 50 - 48, 320, 50));
    banner_->setTag(kBannerTag);
    banner_->setHidden(true);
    root->addSubview(banner_);
}
