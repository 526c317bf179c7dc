#pragma once
// Network reachability of one host, from the desktop's network information
// (QNetworkInformation): 0 not reachable, 1 cellular (a metered or cellular link), 2 Wi-Fi or
// wired. A running notifier posts kReachabilityChangedNotification (object: this monitor) on the
// main thread when the status changes. Tests script the status with setStatusOverride().

#include <QObject>
#include <QString>

class Reachability : public QObject {
    Q_OBJECT
public:
    enum Status { NotReachable = 0, ReachableViaWWAN = 1, ReachableViaWiFi = 2 };
    static const char *const kReachabilityChangedNotification;   // "kNetworkReachabilityChangedNotification"

    explicit Reachability(const QString &hostName, QObject *parent = nullptr);
    static Reachability *reachabilityWithHostName(const QString &hostName) { return new Reachability(hostName); }
    ~Reachability() override;

    QString hostName() const { return host_; }
    bool startNotifier();
    void stopNotifier();
    Status currentReachabilityStatus() const;

    // Scripting: every monitor reports this status (-1 returns to the real one) and running
    // notifiers announce the change.
    static void setStatusOverride(int status);
    static int statusOverride();

private:
    void check();
    QString host_;
    bool running_ = false;
    int last_ = -1;
};
