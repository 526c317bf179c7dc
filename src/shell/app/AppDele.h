#pragma once
// AppDele: the application delegate. It builds the window with the six-tab root, prepares the
// process-wide services (log redirection, server API, analytics, crash reports, event log) and
// runs the periodic and lifecycle work: the unread-count poll (one chain for the process), the
// daily version check, the remote configuration fetch with its fall-back keys, one location fix
// per activation, the push-token upload, push and URL hand-over, now-playing information and
// remote-control events, and the two video capability checks.
//
// Notifications it posts carry their values in the user info (an object pointer cannot hold a
// number here): "notif_push" {"state": application state, "userInfo": payload}, "SVPayStatus"
// {"statusCode", "success"?}, "notif_netWorkChanged" (none).

#include "AlertViewDelegate.h"
#include "ApplicationDelegate.h"
#include "KUITabBarController.h"
#include "Window.h"
#include "Scheduler.h"
#include "SVTallyxLogDelegate.h"
#include "Value.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <thread>

class KUITabBarController;
class OnOffSwitch;
class Reachability;
class RequestObj;
class SNSContent;
class DeviceToken;
namespace ui {
class Window;
}

class AppDele : public QObject, public ui::ApplicationDelegate, public SVTallyxLogDelegate, public ui::AlertViewDelegate {
    Q_OBJECT
public:
    static const char *const kRemoteNotificationKey;   // "UIApplicationLaunchOptionsRemoteNotificationKey"
    static constexpr double kFirstPollDelay = 5.0;

    AppDele();
    ~AppDele() override;

    // Class set-up, before launch: log redirection (when enabled), log mask 0, the server API.
    static void initialize(bool redirectOutput = true);
    // Points the model's and the engine's seams at the subsystems that serve them: engine log
    // lines, lyric downloads, song toasts and the SNS end hooks.
    static void wireSubsystems();
    // Tests keep their own standard streams.
    void setRedirectsOutput(bool on) { redirectOutput_ = on; }

    // ---- application delegate ----
    bool didFinishLaunchingWithOptions(ui::Application *app, const fnd::Value &options) override;
    void applicationDidBecomeActive(ui::Application *app) override;
    void applicationWillResignActive(ui::Application *app) override;
    void applicationDidEnterBackground(ui::Application *app) override;
    void applicationWillTerminate(ui::Application *app) override;
    bool openURL(ui::Application *app, const QUrl &url, const QString &sourceApplication) override;

    void didBecomeActive();
    void loopGetNewInfomation();
    void checkNewVersion();
    void showAlertView();
    void clickedButtonAtIndex(ui::AlertView *alert, int buttonIndex) override;
    // The shared player's toggle (0), next (1) and previous (2), once the player exists.
    static std::function<void(int command)> playerCommand;
    // Work the areas do once after the launch so that their first screens open at once; run on
    // the main queue after the first window is up.
    static std::function<void()> warmUp;
    void setVideolModel();
    void checkShowVideoAt3G();
    void addNetNotification();
    void reachabilityChanged();
    void didRegisterForRemoteNotificationsWithDeviceToken(const QByteArray &token);
    void didFailToRegisterForRemoteNotificationsWithError(const QString &error);
    void didReceiveRemoteNotification(const fnd::Value &payload);
    bool parseURL(const QUrl &url);
    void didUpdateToLocation(double latitude, double longitude);
    void didFailWithError(int code, const QString &error);
    void remoteControlReceivedWithEvent(int type, int subtype);
    void endBackgroundTask();
    void changeScreen(const fnd::Value &info);
    static void setMediaInfo(const fnd::Value &image, const QString &title, const QString &artist, const QString &albumTitle);
    static void setMediaImage(const fnd::Value &image);
    void notBackupDocument();

    // ---- event-log delegate ----
    QString sendMessage(int type, const QString &msg) override;
    QString getAppInfo() override;
    void logDidUploaded() override;

    // ---- accessors ----
    ui::Window *window() const { return window_; }
    KUITabBarController *tabBarController() const { return tabBar_; }
    QStringList configs() const { return configs_; }
    void setConfigs(const QStringList &c) { configs_ = c; }
    quint32 pollCycle() const { return pollCycle_; }
    bool hasPendingPoll() const;
    RequestObj *configRequest() const { return configRObj_.get(); }
    // Waits for the start-up background checks (tests).
    void waitForStartupChecks();

private:
    void startConfig(const QString &key);
    void schedulePoll(double seconds);

    QPointer<ui::Window> window_;
    QPointer<KUITabBarController> tabBar_;
    std::unique_ptr<Reachability> hostReach_;
    std::unique_ptr<RequestObj> configRObj_;
    std::unique_ptr<SNSContent> snsContentRObj_;
    std::unique_ptr<OnOffSwitch> onOffSwitch_;
    QStringList configs_;
    int backgroundTaskIdentifier_ = 0;
    quint32 pollCycle_ = 0;
    fnd::TaskId pollTask_ = 0;
    bool redirectOutput_ = true;
    bool hasFix_ = false;
    double latitude_ = 0, longitude_ = 0;
    std::thread videoModelThread_;
    int nextLogTag_ = 0;
};
