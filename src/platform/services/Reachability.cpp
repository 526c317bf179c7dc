/*
 * Turns the desktop's network information into three status values and announces changes as
 * notifications. System signals and scripted overrides both lead to check(), which compares the
 * fresh status with the last one and posts only if they differ. Started monitors sit in a shared
 * list so that an override can reach them.
 */
#include "Reachability.h"

#include "Dispatch.h"
#include "NotificationCenter.h"

#include <QList>
#include <QNetworkInformation>
#include <QPointer>

#include <atomic>

const char *const Reachability::kReachabilityChangedNotification = "kNetworkReachabilityChangedNotification";

namespace {
// A negative value means no override.
std::atomic<int> g_override{-1};
QList<QPointer<Reachability>> &running() {
    static QList<QPointer<Reachability>> list;
    return list;
}
}  // namespace

Reachability::Reachability(const QString &hostName, QObject *parent) : QObject(parent), host_(hostName) {}

Reachability::~Reachability() { stopNotifier(); }

bool Reachability::startNotifier() {
    // A second start would otherwise connect the signals twice and list this monitor twice.
    if (running_)
        return true;
    running_ = true;
    running().append(this);
    if (!QNetworkInformation::instance())
        QNetworkInformation::loadDefaultBackend();
    if (QNetworkInformation *info = QNetworkInformation::instance()) {
        connect(info, &QNetworkInformation::reachabilityChanged, this, [this] { check(); });
        connect(info, &QNetworkInformation::transportMediumChanged, this, [this] { check(); });
        connect(info, &QNetworkInformation::isMeteredChanged, this, [this] { check(); });
    }
    // Sets the baseline for check(), so that later signals are announced only when they change
    // this value.
    last_ = int(currentReachabilityStatus());
    // The first status is announced as a change, so observers learn it once.
    QPointer<Reachability> self(this);
    fnd::mainAsync([self] {
        if (self)
            fnd::NotificationCenter::defaultCenter().post(kReachabilityChangedNotification, self.data());
    });
    return true;
}

void Reachability::stopNotifier() {
    if (!running_)
        return;
    running_ = false;
    running().removeAll(this);
    if (QNetworkInformation *info = QNetworkInformation::instance())
        disconnect(info, nullptr, this, nullptr);
}

Reachability::Status Reachability::currentReachabilityStatus() const {
    const int forced = g_override.load();
    // Values above 2 are cut to 2, so an override of 5 reads as ReachableViaWiFi.
    if (forced >= 0)
        return Status(forced > 2 ? 2 : forced);
    QNetworkInformation *info = QNetworkInformation::instance();
    if (!info)
        return ReachableViaWiFi;   // nothing tells otherwise: a desktop is on a fixed link
    switch (info->reachability()) {
    case QNetworkInformation::Reachability::Disconnected:
        return NotReachable;
    case QNetworkInformation::Reachability::Unknown:
        return ReachableViaWiFi;
    default:
        break;
    }
    // Being metered is enough: a metered Wi-Fi link also counts as ReachableViaWWAN.
    if (info->transportMedium() == QNetworkInformation::TransportMedium::Cellular || info->isMetered())
        return ReachableViaWWAN;
    return ReachableViaWiFi;
}

void Reachability::check() {
    const int now = int(currentReachabilityStatus());
    if (now == last_)
        return;
    last_ = now;
    fnd::NotificationCenter::defaultCenter().postOnMain(kReachabilityChangedNotification, this);
}

void Reachability::setStatusOverride(int status) {
    // The value is stored before the checks because check() reads it. Going from 2 to 0 posts one
    // notice per running monitor, and setting 0 again posts none.
    g_override.store(status);
    for (const QPointer<Reachability> &r : running()) {
        if (r)
            r->check();
    }
}

int Reachability::statusOverride() { return g_override.load(); }
