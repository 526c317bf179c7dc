#include "AppDele.h"

#include "Account.h"
#include "AlertView.h"
#include "AlipayResult.h"
#include "Analytics.h"
#include "AppLog.h"
#include "Application.h"
#include "AudioSession.h"
#include "BundleInfo.h"
#include "CrashReporter.h"
#include "DeviceInformation.h"
#include "DeviceToken.h"
#include "EngineLog.h"
#include "Dispatch.h"
#include "FileOperation.h"
#include "HttpClient.h"
#include "KBaseViewController.h"
#include "KNViewController.h"
#include "KUITabBarController.h"
#include "KVersion.h"
#include "LocationService.h"
#include "LrcxLoader.h"
#include "Notification.h"
#include "NotificationCenter.h"
#include "NowPlaying.h"
#include "OnOffSwitch.h"
#include "ParseQueue.h"
#include "Paths.h"
#include "PushService.h"
#include "Reachability.h"
#include "RequestObj.h"
#include "SNSCenter.h"
#include "SNSContent.h"
#include "ScreenFactory.h"
#include "Session.h"
#include "Song.h"
#include "SongContext.h"
#include "SongQueue.h"
#include "SVTallyxLog.h"
#include "SystemLog.h"
#include "UserDefaults.h"
#include "Window.h"
#include "iVelum.h"

#include <QRegularExpression>
#include <QUrlQuery>

const char *const AppDele::kRemoteNotificationKey = "UIApplicationLaunchOptionsRemoteNotificationKey";
std::function<void(int)> AppDele::playerCommand;
std::function<void()> AppDele::warmUp;

namespace {

constexpr double kVersionInterval = 86400;

struct TabRoot {
    const char *className;
    const char *nib;
    const char *title;
};
const TabRoot kTabs[] = {
    {"HomeViewControllerV4", "", "首页"},      {"NewsViewController", "NewsView", "消息"},
    {"FindFriendViewController", "", "找朋友"}, {"MyZoneViewController", "UserDetailView", "我的主页"},
    {"PlazaViewController", "", "广场"},        {"FamilyViewController", "", "家族"},
};

// A token in a log line shows only its size.
QString redactedToken(const QByteArray &token) {
    return token.isEmpty() ? QStringLiteral("(none)") : QStringLiteral("<%1 bytes>").arg(token.size());
}

int status(const fnd::KeyChange &change) { return int(change.newValue.toInt64()); }

}  // namespace

AppDele::AppDele() = default;

AppDele::~AppDele() {
    waitForStartupChecks();
    fnd::NotificationCenter::defaultCenter().removeObserver(this);
    PushService::setHandlers({}, {}, {});
    LocationService::shared()->setHandlers({}, {});
    NowPlaying::endReceivingRemoteControlEvents();
    if (SVTallyxLog::delegate() == this)
        SVTallyxLog::setDelegate(nullptr);
    if (window_)
        delete window_.data();
}

void AppDele::initialize(bool redirectOutput) {
    if (redirectOutput)
        FileOperation::startLog();
    setLogMask(0);
    Session::setDefaultSongAPI(1);
    SNSCenter::initialize();
    wireSubsystems();
}

void AppDele::wireSubsystems() {
    // The engine's lines join the app's own log.
    engine::setEngineLogSink([](const char *line) { appLog(QString::fromUtf8(line)); });
    // A song fetches its lyrics through the lyrics subsystem, one loader per song.
    Song::setLyricLoader([](Song *song, const QString &url) { LrcxLoader::downloadLrcx(song, url); });
    Song::setToastSink([](const QString &text) { iVelum::makeText(text)->show(); });
    Song::setAPIFinishedHook([](Song *song, const QString &message) { SNSCenter::songAPIFinished(song, message); });
    Account::setAPIFinishedHook([](Account *account, const fnd::Value &oAuthDict) { SNSCenter::accountAPIFinished(account, oAuthDict); });
}

void AppDele::waitForStartupChecks() {
    if (videoModelThread_.joinable())
        videoModelThread_.join();
}

// ---- launch ----

bool AppDele::didFinishLaunchingWithOptions(ui::Application *app, const fnd::Value &options) {
    const QString market = fnd::BundleInfo::market();
    const QString channel = market == QLatin1String("appstore") ? QStringLiteral("App Store") : market;
    Analytics::startWithAppkey(fnd::BundleInfo::value(QStringLiteral("AnalyticsAppKey")).toString(), 1, channel);
    Analytics::setCrashReportEnabled(false);

    fnd::NotificationCenter::defaultCenter().addObserver(
        this, QString::fromLatin1(Reachability::kReachabilityChangedNotification),
        [this](const fnd::Notification &) { reachabilityChanged(); });
    ScreenFactory::purchaseInstance();
    notBackupDocument();
    appLog(QStringLiteral("didFinishLaunchingWithOptions %1").arg(options.description()));
    fnd::afterDelay(this, 0.1, [] {
        const QString folder = FileOperation::logPath();
        CrashReporter::install(folder);
        // A crash of the last run left its call stack: name the functions now and send it.
        const fnd::Value report = CrashReporter::takePendingReport(folder);
        if (!report.isNull())
            SVTallyxLog::mcEvent(0, QStringLiteral("Crash"), report);
    });
    SVTallyxLog::setDelegate(this, this);

    window_ = new ui::Window;
    window_->setBackgroundColor(Qt::black);
    tabBar_ = new KUITabBarController(this);
    QList<ui::ViewController *> stacks;
    for (const TabRoot &tab : kTabs) {
        fnd::Value setup = fnd::Value::dictionary();
        if (*tab.nib)
            setup.set(QStringLiteral("nib"), QString::fromLatin1(tab.nib));
        KBaseViewController *root = ScreenFactory::create(QString::fromLatin1(tab.className), setup);
        if (root->title().isEmpty())
            root->setTitle(QString::fromUtf8(tab.title));
        stacks << new KNViewController(root);
    }
    tabBar_->setViewControllers(stacks);
    tabBar_->view();   // loaded: the tab bar observes pushes from here on
    // A launch payload is posted before the tab bar appears (here the window shows it at once),
    // so the tab bar keeps it and handles it as a tapped notification when it appears.
    const fnd::Value payload = options.value(QString::fromLatin1(kRemoteNotificationKey));
    appLog(QStringLiteral("didFinishLaunchingWithOptions remoteNotificationKey %1").arg(payload.description()));
    if (payload.isDictionary())
        fnd::NotificationCenter::defaultCenter().post(QStringLiteral("notif_push"), nullptr,
                                                      fnd::Value{{"state", 0}, {"userInfo", payload}});
    window_->setRootViewController(tabBar_);
    window_->makeKeyAndVisible();
    // After the first frame: pictures, the shared player and the like, ready before the first tap.
    fnd::mainAsync([] {
        if (warmUp)
            warmUp();
    });

    media::AudioSession::shared().setCategory(media::AudioSession::kCategoryPlayback);
    app->setIdleTimerDisabled(true);
    schedulePoll(kFirstPollDelay);
    app->setApplicationIconBadgeNumber(0);
    NowPlaying::beginReceivingRemoteControlEvents([this](int type, int subtype) { remoteControlReceivedWithEvent(type, subtype); });

    PushService::setHandlers([this](const QByteArray &token) { didRegisterForRemoteNotificationsWithDeviceToken(token); },
                             [this](const QString &error) { didFailToRegisterForRemoteNotificationsWithError(error); },
                             [this](const fnd::Value &payload) { didReceiveRemoteNotification(payload); });
    LocationService::shared()->setHandlers([this](const LocationFix &fix) { didUpdateToLocation(fix.latitude, fix.longitude); },
                                           [this](int code, const QString &error) { didFailWithError(code, error); });

    videoModelThread_ = std::thread([this] { setVideolModel(); });
    // The switch request is an HTTP client of the main thread; it starts from the main queue.
    QPointer<AppDele> self(this);
    fnd::mainAsync([self] {
        if (self)
            self->checkShowVideoAt3G();
    });

    auto &nc = fnd::NotificationCenter::defaultCenter();
    nc.addObserver(this, QStringLiteral("notif_new_version"), [this](const fnd::Notification &) { checkNewVersion(); });
    nc.addObserver(this, QStringLiteral("notif_change_screen"),
                   [this](const fnd::Notification &n) { changeScreen(n.userInfo); });
    return true;
}

void AppDele::notBackupDocument() {
    // There is no device backup here to exclude Documents from; the line stays for diagnostics.
    appLog(QStringLiteral("url.description is %1").arg(QUrl::fromLocalFile(fnd::paths::documents()).toString()));
}

// ---- activation ----

void AppDele::applicationDidBecomeActive(ui::Application *app) {
    ScreenFactory::purchaseInstance();
    notBackupDocument();
    if (redirectOutput_)
        FileOperation::stdoutRedirect();
    CrashReporter::refresh();
    fnd::cancelPrevious(this, QStringLiteral("endBackgroundTask"));
    app->setApplicationIconBadgeNumber(0);
    PushService::registerForRemoteNotificationTypes(7);
    if (!fnd::UserDefaults::standard().boolForKey(QStringLiteral("mcEventHead")))
        SVTallyxLog::mcEventHead();
    SVTallyxLog::appForeground();
    const double last = fnd::UserDefaults::standard().doubleForKey(QStringLiteral("timeForm1970"));
    if (fnd::wallTime() - last >= kVersionInterval)
        fnd::afterDelay(this, 1.0, [this] { checkNewVersion(); }, QStringLiteral("checkNewVersion"));
    fnd::afterDelay(this, 0.5, [this] { didBecomeActive(); }, QStringLiteral("didBecomeActive"));
}

void AppDele::didBecomeActive() {
    if (!configRObj_)
        configRObj_ = std::make_unique<RequestObj>();
    if (!snsContentRObj_)
        snsContentRObj_ = std::make_unique<SNSContent>();
    if (!configRObj_->isStarted()) {
        configs_ = {QStringLiteral("content.common.config1"), QStringLiteral("content.common.config2"),
                    QStringLiteral("content.common.config3")};
        startConfig(QStringLiteral("content.common.config"));
    }
    if (!snsContentRObj_->isStarted())
        snsContentRObj_->refresh();
    LocationService *location = LocationService::shared();
    location->setDesiredAccuracy(100);
    location->setDistanceFilter(100.0);
    location->startUpdatingLocation();
}

void AppDele::startConfig(const QString &key) {
    configRObj_->allocContext(Session::sharedSession());
    static int configTag = 0;
    configRObj_->context()->addObserver(
        this, QStringLiteral("status"),
        [this](const fnd::KeyChange &change) {
            const int s = status(change);
            if (s != 4 || configs_.isEmpty())
                return;
            const QString next = configs_.takeFirst();
            // Start the next key after this notification has been delivered.
            QPointer<AppDele> self(this);
            fnd::mainAsync([self, next] {
                if (self)
                    self->startConfig(next);
            });
        },
        &configTag);
    configRObj_->doAPI(key);
}

// ---- unread-count poll ----

void AppDele::schedulePoll(double seconds) {
    fnd::Scheduler::instance().cancel(pollTask_);
    pollTask_ = fnd::afterDelay(this, seconds, [this] { loopGetNewInfomation(); }, QStringLiteral("loopGetNewInfomation"));
}

bool AppDele::hasPendingPoll() const { return pollTask_ != 0 && fnd::Scheduler::instance().isPending(pollTask_); }

void AppDele::loopGetNewInfomation() {
    appLog(QStringLiteral("loopGetNewInfomation "));
    Session *session = Session::sharedSession();
    const bool disabled = session->cacheMemValue(QStringLiteral("disableloopapi")).toBool();
    Notification *notification = Notification::sharedNotification();
    if (!disabled && !session->isAnonymous()) {
        notification->latitude = float(hasFix_ ? latitude_ : 0);
        notification->longitude = float(hasFix_ ? longitude_ : 0);
        notification->cancelRequest();
        if (pollCycle_ % 2 == 0)
            notification->refresh();
        else
            notification->getPrivateMessageNotification();
    }
    ++pollCycle_;
    schedulePoll(notification->interval);
}

// ---- version check ----

void AppDele::checkNewVersion() {
    KVersion *version = KVersion::sharedVersion();
    version->allocContext(Session::sharedSession());
    version->context()->addObserver(
        this, QStringLiteral("status"),
        [this](const fnd::KeyChange &change) {
            if (status(change) != 3)
                return;
            if (KVersion::sharedVersion()->isNewVersion())
                showAlertView();
            fnd::UserDefaults::standard().setDouble(fnd::wallTime(), QStringLiteral("timeForm1970"));
            fnd::UserDefaults::standard().synchronize();
        },
        version);
    version->refresh();
}

void AppDele::showAlertView() {
    KVersion *version = KVersion::sharedVersion();
    QString log = version->changeLog;
    log.replace(QRegularExpression(QStringLiteral("#"), QRegularExpression::CaseInsensitiveOption), QStringLiteral("\r\n"));
    auto *alert = new ui::AlertView(version->version + QStringLiteral("版本更新"), log, this, QStringLiteral("取消"),
                                    {QStringLiteral("更新")});
    alert->setTag(1);
    alert->show();
}

void AppDele::clickedButtonAtIndex(ui::AlertView *alert, int buttonIndex) {
    if (alert->tag() == 1 && buttonIndex == 1) {
        ui::Application::sharedApplication()->openURL(QUrl(KVersion::sharedVersion()->downloadUrl));
    } else if (alert->tag() == 2 && buttonIndex == 0 && tabBar_) {
        if (auto *top = qobject_cast<KBaseViewController *>(tabBar_->topViewController()))
            top->pushVideoModelSettingViewController();
    }
}

// ---- video checks and reachability ----

void AppDele::setVideolModel() {
    if (DeviceInformation().deviceCores() <= 1)
        fnd::UserDefaults::standard().setInteger(2, QStringLiteral("VideoModel"));
}

void AppDele::checkShowVideoAt3G() {
    if (!onOffSwitch_)
        onOffSwitch_ = std::make_unique<OnOffSwitch>();
    onOffSwitch_->allocContext(Session::sharedSession());
    onOffSwitch_->context()->addObserver(
        this, QStringLiteral("status"),
        [this](const fnd::KeyChange &change) {
            const int s = status(change);
            if (s != 3 && s != 4)
                return;
            Session::sharedSession()->setCacheMemValue(QStringLiteral("showVideo3G"),
                                                       s == 3 ? onOffSwitch_->isVideoShowOn3G : false);
            QPointer<AppDele> self(this);
            fnd::mainAsync([self] {
                if (self)
                    self->addNetNotification();
            });
        },
        onOffSwitch_.get());
    onOffSwitch_->checkIadBannerShow();
}

void AppDele::addNetNotification() {
    if (hostReach_)
        return;
    const QString configured = fnd::BundleInfo::value(QStringLiteral("ReachabilityHost")).toString();
    hostReach_ = std::make_unique<Reachability>(configured.isEmpty() ? QStringLiteral("www.sonvela.com") : configured);
    hostReach_->startNotifier();
}

void AppDele::reachabilityChanged() {
    if (!hostReach_)
        return;
    const int s = int(hostReach_->currentReachabilityStatus());
    Session::sharedSession()->setCacheMemValue(QStringLiteral("netWork"), s);
    if (s == Reachability::ReachableViaWWAN) {
        appLog(QStringLiteral("kReachableViaWWAN"));
        fnd::mainAsync([] {
            iVelum::makeText(QStringLiteral("在2G/3G网络环境下, 播放视频可能会产生额外费用。您可以进入系统设置页面修改播放设置。"))->show();
        });
    }
    fnd::NotificationCenter::defaultCenter().post(QStringLiteral("notif_netWorkChanged"));
}

// ---- push ----

void AppDele::didRegisterForRemoteNotificationsWithDeviceToken(const QByteArray &token) {
    appLog(QStringLiteral("My token is: %1").arg(redactedToken(token)));
    appLog(QStringLiteral("Old token is: %1").arg(redactedToken(Account::devToken())));
    appLog(QStringLiteral("Send Token"));
    auto *upload = new DeviceToken(this);
    upload->allocContext(Session::sharedSession());
    upload->context()->addObserver(
        this, QStringLiteral("status"),
        [upload](const fnd::KeyChange &change) {
            const int s = status(change);
            if (s == 3) {
                appLog(QStringLiteral("Send token OK"));
                Account::setDevToken(upload->token);
            } else if (s == 4) {
                appLog(QStringLiteral("Send token Error"));
            } else {
                return;
            }
            upload->deleteLater();
        },
        upload);
    const QString market = fnd::BundleInfo::market();
    Account *account = Session::sharedSession()->account();
    upload->postTokenWithName(token, account ? account->userName() : QString(),
                              fnd::Value{{"version", fnd::BundleInfo::bundleVersion()},
                                         {"market", market.isEmpty() ? QStringLiteral("app_store") : market},
                                         {"bundleID", fnd::BundleInfo::bundleIdentifier()}});
    fnd::UserDefaults::standard().setObject(fnd::Value(token), QStringLiteral("SVDeviceToken"));
    fnd::UserDefaults::standard().synchronize();
}

void AppDele::didFailToRegisterForRemoteNotificationsWithError(const QString &error) {
    appLog(QStringLiteral("Failed to get token, error: %1").arg(error));
}

void AppDele::didReceiveRemoteNotification(const fnd::Value &payload) {
    ui::Application *app = ui::Application::sharedApplication();
    app->setApplicationIconBadgeNumber(0);
    const int state = int(app->applicationState());
    static const char *const names[] = {"active", "inactive", "background"};
    appLog(QString::fromLatin1(state >= 0 && state <= 2 ? names[state] : "default"));
    fnd::NotificationCenter::defaultCenter().post(QStringLiteral("notif_push"), nullptr,
                                                  fnd::Value{{"state", state}, {"userInfo", payload}});
    appLog(QStringLiteral("didReceiveRemoteNotification userInfo %1").arg(payload.description()));
}

// ---- URLs ----

bool AppDele::openURL(ui::Application *, const QUrl &url, const QString &) {
    if (url.scheme().compare(QLatin1String("AlixPaySonvela"), Qt::CaseInsensitive) == 0)
        return parseURL(url);
    return SNSCenter::handleOpenURL(url);
}

bool AppDele::parseURL(const QUrl &url) {
    const std::optional<AlipayResult> result = AlipayResult::fromURL(url);
    fnd::Value status{{"statusCode", result ? result->statusCode : 0}};
    if (result) {
        bool success = false;
        if (result->statusCode == 9000) {
            success = result->verify(fnd::BundleInfo::rsaPublicKey());
            if (!success)
                (new ui::AlertView(QStringLiteral("提示"), QStringLiteral("签名错误"), nullptr, QStringLiteral("确定")))->show();
        } else {
            (new ui::AlertView(QStringLiteral("提示"), result->statusMessage, nullptr, QStringLiteral("确定")))->show();
        }
        status.set(QStringLiteral("success"), success);
    }
    fnd::NotificationCenter::defaultCenter().post(QStringLiteral("SVPayStatus"), nullptr, status);
    return true;
}

// ---- location ----

void AppDele::didUpdateToLocation(double latitude, double longitude) {
    hasFix_ = true;
    latitude_ = latitude;
    longitude_ = longitude;
    appLog(QStringLiteral("locationManager didUpdateToLocation %1,%2").arg(latitude, 0, 'f', 6).arg(longitude, 0, 'f', 6));
    LocationService *location = LocationService::shared();
    location->reverseGeocodeLocation(LocationFix{latitude, longitude}, [latitude, longitude](const fnd::Value &placemarks,
                                                                                            const QString &error) {
        if (placemarks.count() == 0) {
            appLog(error.isEmpty() ? QStringLiteral("No results were returned.") : QStringLiteral("An error occurred = %1").arg(error));
            return;
        }
        const fnd::Value mark = placemarks.at(0);
        QString city = mark.QVMStringForKey(QStringLiteral("locality"));
        if (city.isEmpty())
            city = mark.QVMStringForKey(QStringLiteral("City"));
        if (city.isEmpty())
            city = mark.QVMStringForKey(QStringLiteral("State"));
        appLog(QStringLiteral("city is %1").arg(city));
        fnd::Value dic = fnd::Value::dictionary();
        const QString area = mark.QVMStringForKey(QStringLiteral("administrativeArea"));
        if (!area.isEmpty() && area != city)
            dic.set(QStringLiteral("SVplaceMarkProvince"), area);
        if (!city.isEmpty())
            dic.set(QStringLiteral("SVplaceMarkCity"), city);
        if (latitude != 0)
            dic.set(QStringLiteral("SVplaceMarkLatitude"), latitude);
        if (longitude != 0)
            dic.set(QStringLiteral("SVplaceMarkLongitude"), longitude);
        const QString sub = mark.QVMStringForKey(QStringLiteral("subLocality"));
        if (!sub.isEmpty())
            dic.set(QStringLiteral("SVplaceMarkSubLocality"), sub);
        fnd::UserDefaults::standard().setObject(dic, QStringLiteral("SVplaceMark"));
        fnd::UserDefaults::standard().synchronize();
        appLog(QStringLiteral("dic is %1").arg(dic.description()));
    });
    location->stopUpdatingLocation();
}

void AppDele::didFailWithError(int code, const QString &error) {
    appLog(QStringLiteral("locationManager %1").arg(error));
    if (code == 1)
        LocationService::shared()->stopUpdatingLocation();
}

// ---- remote control and now playing ----

void AppDele::remoteControlReceivedWithEvent(int type, int subtype) {
    if (Session::sharedSession()->cacheMemValue(QStringLiteral("disableloopapi")).toBool() || type != 2)
        return;
    switch (subtype) {
    case 100:
    case 101:
    case 103:
        appLog(QStringLiteral("UIEventSubtypeRemoteControlTogglePlayPause"));
        if (playerCommand)
            playerCommand(0);
        break;
    case 104:
        appLog(QStringLiteral("UIEventSubtypeRemoteControlNextTrack"));
        if (playerCommand)
            playerCommand(1);
        break;
    case 105:
        appLog(QStringLiteral("UIEventSubtypeRemoteControlPreviousTrack"));
        if (playerCommand)
            playerCommand(2);
        break;
    default:
        break;
    }
}

void AppDele::changeScreen(const fnd::Value &info) {
    const fnd::Value image = info.value(QStringLiteral("image"));
    const QString title = info.QVMStringForKey(QStringLiteral("title"));
    const QString artist = info.QVMStringForKey(QStringLiteral("artist"));
    if (!image.isNull() && !title.isNull() && !artist.isNull())
        setMediaInfo(image, title, artist, info.QVMStringForKey(QStringLiteral("ablum_title")));
    else if (!image.isNull())
        setMediaImage(image);
}

void AppDele::setMediaInfo(const fnd::Value &image, const QString &title, const QString &artist, const QString &albumTitle) {
    appLog(QStringLiteral("begin set album art, to MPNowPlayingInfoCenter."));
    fnd::Value info = fnd::Value::dictionary();
    if (!title.isNull())
        info.set(QStringLiteral("title"), title);
    if (!albumTitle.isNull())
        info.set(QStringLiteral("albumTitle"), albumTitle);
    if (!artist.isNull())
        info.set(QStringLiteral("artist"), artist);
    if (!image.isNull())
        info.set(QStringLiteral("artwork"), image);
    NowPlaying::setNowPlayingInfo(fnd::Value());
    NowPlaying::setNowPlayingInfo(info);
}

void AppDele::setMediaImage(const fnd::Value &image) {
    appLog(QStringLiteral("begin set album art, to MPNowPlayingInfoCenter applicationState %1.")
               .arg(int(ui::Application::sharedApplication()->applicationState())));
    fnd::Value info = NowPlaying::nowPlayingInfo();
    if (!info.isDictionary())
        info = fnd::Value::dictionary();
    info.set(QStringLiteral("artwork"), image);
    NowPlaying::setNowPlayingInfo(info);
}

// ---- lifecycle ----

void AppDele::applicationWillResignActive(ui::Application *) {
    SVTallyxLog::mcEvent(3, QStringLiteral("application_resign_active"), QStringLiteral("user_click_home_application_resign_active"));
}

void AppDele::applicationDidEnterBackground(ui::Application *app) {
    SVTallyxLog::appBackground();
    backgroundTaskIdentifier_ = app->beginBackgroundTask();
    loopGetNewInfomation();   // cancels the pending cycle first: still one chain
    fnd::afterDelay(this, 2.0, [this] { endBackgroundTask(); }, QStringLiteral("endBackgroundTask"));
}

void AppDele::endBackgroundTask() {
    ui::Application *app = ui::Application::sharedApplication();
    const int total = Notification::sharedNotification()->totalCount();
    if (total > 0)
        app->setApplicationIconBadgeNumber(total);
    app->endBackgroundTask(backgroundTaskIdentifier_);
}

void AppDele::applicationWillTerminate(ui::Application *) {
    SVTallyxLog::mcEvent(3, QStringLiteral("application_will_terminate"), QStringLiteral("user_click_home_application_will_terminate"));
    SVTallyxLog::waitForBackgroundAppends();
    // Nothing of the network or the parse queue may outlive the application object: requests
    // stop without calling back, then the queued parses finish and the parse thread is joined.
    HttpClient::shutdown();
    ParseQueue::shutdown();
    SongQueue::shared().joinRestore();
}

// ---- event-log delegate ----

QString AppDele::getAppInfo() {
    Account *account = Session::sharedSession()->account();
    if (!account)
        return QString();
    return account->userName() + QStringLiteral(" - ") + account->nickName();
}

QString AppDele::sendMessage(int type, const QString &msg) {
    const QString tag = QStringLiteral("log-%1-%2").arg(quintptr(this), 0, 16).arg(++nextLogTag_);
    RequestObj keyReader;
    const QString key = type == 0 ? QStringLiteral("content.log.activelog") : QStringLiteral("content.upload.log");
    const QString url = keyReader.doAPI(key);
    auto *client = new HttpClient(this);
    client->setBaseURL(QUrl(url));
    fnd::Value get = fnd::Value::dictionary();
    fnd::Value post = fnd::Value::dictionary();
    if (type == 0) {
        Account *account = Session::sharedSession()->account();
        const QString uid = account ? account->uid() : QString();
        get.set(QStringLiteral("uid"), uid.isEmpty() ? QStringLiteral("anonymous") : uid);
        get.set(QStringLiteral("msg"), msg);
    } else {
        post.set(QStringLiteral("log"), msg);
    }
    client->apiPath(QString(), get, post, fnd::Value(),
                    [client, tag](const QByteArray &body) {
                        SVTallyxLog::successBlock(tag, QString::fromUtf8(body));
                        client->deleteLater();
                    },
                    [client, tag](const RequestError &error) {
                        SVTallyxLog::failedBlock(tag, error.description());
                        client->deleteLater();
                    },
                    0);
    return tag;
}

void AppDele::logDidUploaded() {
    fnd::UserDefaults::standard().setBool(true, QStringLiteral("mcEventHead"));
    fnd::UserDefaults::standard().synchronize();
}
