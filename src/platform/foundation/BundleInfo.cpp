/*
 * Reads the bundle's Info.plist on first use and answers lookups from the kept dictionary, with a
 * mutex around loading and replacing it and an empty dictionary standing in for an unreadable
 * file.
 */
#include "BundleInfo.h"

#include "Files.h"
#include "Paths.h"
#include "SystemLog.h"

#include <mutex>

namespace fnd {
namespace {

std::mutex g_mutex;
Value g_info;
bool g_loaded = false;

// The caller must hold g_mutex; std::mutex is not recursive, so it cannot be locked again here.
void loadLocked() {
    QString err;
    QString path = paths::bundleFile("Info.plist");
    g_info = Value::fromPlist(files::readAll(path), &err);
    if (!g_info.isDictionary()) {
        systemLog(QStringLiteral("Info.plist unreadable at %1: %2").arg(path, err));
        g_info = Value::dictionary();
    }
    // Set after a failure too, so a bad file is logged once, not at each lookup.
    g_loaded = true;
}

}  // namespace

const Value &BundleInfo::infoDictionary() {
    std::lock_guard lock(g_mutex);
    if (!g_loaded)
        loadLocked();
    return g_info;
}

void BundleInfo::reload() {
    std::lock_guard lock(g_mutex);
    loadLocked();
}

void BundleInfo::setValueForTests(const QString &key, const Value &value) {
    std::lock_guard lock(g_mutex);
    // Without loading first, the next lookup would read the file and overwrite the value.
    if (!g_loaded)
        loadLocked();
    g_info.set(key, value);
}

Value BundleInfo::value(const QString &key) { return infoDictionary().value(key); }
QString BundleInfo::market() { return infoDictionary().QVMStringForKey("market"); }
QString BundleInfo::bundleVersion() { return infoDictionary().QVMStringForKey("CFBundleVersion"); }
QString BundleInfo::rsaPublicKey() { return infoDictionary().QVMStringForKey("RSA public key"); }

QString BundleInfo::bundleIdentifier() {
    QString id = infoDictionary().QVMStringForKey("CFBundleIdentifier");
    return id.isEmpty() ? QStringLiteral("com.sonvela.desktop") : id;
}

}  // namespace fnd
