/*
 * Collects facts about the machine and the process. The constructor builds the information
 * dictionary once per object and logs the parts it reads from QSysInfo, while the memory functions
 * are static and read /proc anew on each call. The core-count override is one atomic for the
 * process, so it also affects instances already built.
 */
#include "DeviceInformation.h"

#include "BundleInfo.h"
#include "DeviceIdentity.h"
#include "SystemLog.h"

#include <QFile>
#include <QSysInfo>
#include <QThread>

#include <atomic>
#include <unistd.h>

namespace {
std::atomic<int> g_cores{0};
}

DeviceInformation::DeviceInformation() {
    const QString market = fnd::BundleInfo::market();
    const QString name = QSysInfo::machineHostName();
    const QString sysName = QSysInfo::productType();
    const QString sysVersion = QSysInfo::productVersion();
    const QString model = QSysInfo::currentCpuArchitecture();
    for (const QString &part : {name, sysName, sysVersion, model})
        fnd::systemLog(QStringLiteral("getMachineInfo %1").arg(part));
    info_ = fnd::Value{
        {"NETWORK", QString("")},
        {"APP_VERSION", fnd::BundleInfo::bundleVersion()},
        {"SYS", QStringLiteral("iPhone-build-%1").arg(market.isEmpty() ? QStringLiteral("app_store") : market)},
        {"JAILBROKEN", QString("NO")},
        {"DEVICE_USERNAME", name},
        {"DEVICE_SYSTEM_VERSION", QStringLiteral("%1 %2").arg(sysName, sysVersion)},
        {"DEVICE_MODEL", model},
        {"DEVICE_UNIQUEDEVICEIDENTIFIED", DeviceIdentity::uniqueDeviceIdentifier()},
        {"DEVICE_UNIQUEDEVICEMACANDBUNDLEID", DeviceIdentity::uniqueDeviceAndBundleId()},
    };
}

int DeviceInformation::deviceCores() const {
    // Zero or a negative override means the real count. One load serves both the test and the
    // result, so a change in between cannot mix them.
    const int forced = g_cores.load();
    return forced > 0 ? forced : QThread::idealThreadCount();
}

QString DeviceInformation::netInfoText(int status) {
    switch (status) {
    case 0: return QStringLiteral("NET_NONE");
    case 1: return QStringLiteral("3g");
    case 2: return QStringLiteral("wifi");
    default: return QStringLiteral("gprs");
    }
}

long long DeviceInformation::freeMemorySize() {
    QFile f(QStringLiteral("/proc/meminfo"));
    if (!f.open(QIODevice::ReadOnly)) {
        fnd::systemLog(QStringLiteral("Failed to fetch vm statistics"));
        return 0;
    }
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith("MemAvailable:") || line.startsWith("MemFree:")) {
            const QList<QByteArray> parts = line.simplified().split(' ');
            // /proc/meminfo counts in units of 1024 bytes: after simplified(), "MemAvailable: 8000
            // kB" has "8000" at index 1 and gives 8192000.
            if (parts.size() >= 2 && line.startsWith("MemAvailable:"))
                return parts[1].toLongLong() * 1024;
        }
    }
    // Second pass, for kernels that report no MemAvailable. MemFree stands ahead of it in the
    // file, so a single pass taking the first match would never reach MemAvailable.
    for (const QByteArray &line : lines) {
        if (line.startsWith("MemFree:")) {
            const QList<QByteArray> parts = line.simplified().split(' ');
            if (parts.size() >= 2)
                return parts[1].toLongLong() * 1024;
        }
    }
    return 0;
}

long long DeviceInformation::residentMemorySize() {
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().simplified().split(' ');
    if (parts.size() < 2)
        return 0;
    // Field 1 of statm is the resident set in pages: 2500 pages of 4096 bytes give 10240000.
    return parts[1].toLongLong() * sysconf(_SC_PAGESIZE);
}

void DeviceInformation::setCoreCountOverride(int cores) { g_cores.store(cores); }
