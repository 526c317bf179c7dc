/*
 * Keeps named secrets in one dictionary, read from a plist on first use and written back whole
 * after a change unless memory-only mode is on. The helpers ending in Locked expect g_mutex to be
 * held. remove leaves the locking to setValue, since std::mutex is not recursive.
 */
#include "SecretStore.h"

#include "ApiLog.h"
#include "Files.h"
#include "Paths.h"
#include "Value.h"

#include <QFile>

#include <mutex>

namespace {
std::mutex g_mutex;
bool g_memoryOnly = false;
bool g_loaded = false;
fnd::Value g_values;

void loadLocked() {
    if (g_loaded)
        return;
    g_loaded = true;
    g_values = fnd::Value::dictionary();
    if (g_memoryOnly)
        return;
    const fnd::Value v = fnd::Value::fromPlist(fnd::files::readAll(SecretStore::filePath()));
    if (v.isDictionary())
        g_values = v;
}

void saveLocked() {
    if (g_memoryOnly)
        return;
    const QString path = SecretStore::filePath();
    if (!fnd::files::writeAtomically(path, g_values.toPlist(fnd::Value::PlistFormat::Binary), 0600))
        apiLog(QStringLiteral("secret store not written"));
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}
}  // namespace

QString SecretStore::filePath() { return fnd::paths::preferences() + QStringLiteral("/secrets.plist"); }

QString SecretStore::value(const QString &name) {
    std::lock_guard lock(g_mutex);
    loadLocked();
    const fnd::Value &v = g_values.value(name);
    return v.isString() ? v.toString() : QString();
}

void SecretStore::setValue(const QString &name, const QString &secret) {
    std::lock_guard lock(g_mutex);
    loadLocked();
    if (secret.isEmpty()) {
        if (!g_values.contains(name))
            return;
        g_values.remove(name);
    } else {
        // An unchanged secret returns early, so saving the account list again does not rewrite the
        // file.
        if (g_values.value(name).toString() == secret)
            return;
        g_values.set(name, secret);
    }
    saveLocked();
}

void SecretStore::remove(const QString &name) { setValue(name, QString()); }

void SecretStore::useMemoryOnly(bool memoryOnly) {
    std::lock_guard lock(g_mutex);
    g_memoryOnly = memoryOnly;
    // Clearing g_loaded makes the next access load again: an empty dictionary in memory mode, the
    // file's contents once the mode is off.
    g_loaded = false;
    g_values = fnd::Value();
}
