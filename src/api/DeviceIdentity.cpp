/*
 * Derives the device identifiers from one address text kept in a file. addressLocked loads or
 * creates the address once per process, and the public methods hash it alone or with the bundle
 * identifier. They take g_identityMutex themselves, and the helpers with no lock of their own
 * expect it to be held.
 */
#include "DeviceIdentity.h"

#include "ApiLog.h"
#include "BundleInfo.h"
#include "Crypto.h"
#include "StringMD5.h"
#include "Files.h"
#include "Paths.h"

#include <QRegularExpression>

#include <mutex>

namespace {
std::mutex g_identityMutex;
QString g_address;
QString g_duid;
bool g_haveAddress = false;

bool isAddress(const QString &s) {
    static const QRegularExpression re(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    return re.match(s).hasMatch();
}

// Case and surrounding white space in the file do not matter; anything else that is not a dashed
// UUID is replaced by a new one. If the new one cannot be written, it still serves this process,
// but the next run makes another.
QString addressLocked() {
    if (g_haveAddress)
        return g_address;
    const QString path = DeviceIdentity::addressFilePath();
    QString stored = QString::fromUtf8(fnd::files::readAll(path)).trimmed().toUpper();
    if (!isAddress(stored)) {
        stored = fnd::uuidString().toUpper();
        if (!fnd::files::writeAtomically(path, stored.toUtf8() + '\n', 0600)) {
            apiLog(QStringLiteral("device address not stored at %1").arg(path));
        }
    }
    g_address = stored;
    g_haveAddress = true;
    return g_address;
}

QString addressText() {
    QString a = addressLocked();
    return a.isEmpty() ? QStringLiteral("(null)") : a;
}
}  // namespace

QString DeviceIdentity::addressFilePath() { return fnd::paths::home() + QStringLiteral("/device-address"); }

QString DeviceIdentity::macaddress() {
    std::lock_guard lock(g_identityMutex);
    return addressLocked();
}

QString DeviceIdentity::uniqueDeviceIdentifier() {
    std::lock_guard lock(g_identityMutex);
    if (g_duid.isEmpty())
        g_duid = md5::stringFromMD5(addressText() + fnd::BundleInfo::bundleIdentifier());
    return g_duid;
}

QString DeviceIdentity::uniqueDeviceAndBundleId() {
    // Computed anew on each call; only uniqueDeviceIdentifier keeps its result.
    std::lock_guard lock(g_identityMutex);
    return md5::stringFromMD5(addressText() + QChar(0xFFFC) + md5::stringFromMD5(fnd::BundleInfo::bundleIdentifier()));
}

QString DeviceIdentity::uniqueGlobalDeviceIdentifier() {
    std::lock_guard lock(g_identityMutex);
    return md5::stringFromMD5(addressText());
}

void DeviceIdentity::resetForTests() {
    // Address and duid go together, since the duid is a hash of the address.
    std::lock_guard lock(g_identityMutex);
    g_address.clear();
    g_duid.clear();
    g_haveAddress = false;
}
