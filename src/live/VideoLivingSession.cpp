/*
 * Keeps the visit's choices in two function-local statics, built on first use and shared by all
 * callers without a lock. Both flag methods translate their key through flagName, so they agree on
 * which keys exist.
 */
#include "VideoLivingSession.h"

#include "Value.h"

#include <QStringList>

namespace {
QStringList &hidden() {
    static QStringList list;
    return list;
}
fnd::Value &flags() {
    static fnd::Value d = fnd::Value::dictionary();
    return d;
}
// Null marks an unknown key: the setter then does nothing and the getter answers false.
const char *flagName(int key) { return key == 0 ? "IsShowFreeGift" : key == 1 ? "IsPlayGiftSound" : nullptr; }
}  // namespace

void VideoLivingSession::clearSession() {
    hidden().clear();
    flags() = fnd::Value::dictionary();
    flags().set("IsShowFreeGift", true);
    flags().set("IsPlayGiftSound", true);
}

bool VideoLivingSession::isForbidden(const QString &uid) { return hidden().contains(uid); }

void VideoLivingSession::addForbiddenUser(const QString &uid) {
    // Keeps each uid in the list once, however often it is hidden.
    if (!hidden().contains(uid))
        hidden().append(uid);
}

void VideoLivingSession::removeForbiddenUser(const QString &uid) { hidden().removeAll(uid); }

void VideoLivingSession::configRestrictKey(int key, bool isOn) {
    if (const char *name = flagName(key))
        flags().set(QLatin1String(name), isOn);
}

bool VideoLivingSession::showConfigRestrictKey(int key) {
    const char *name = flagName(key);
    return name && flags().value(QLatin1String(name)).toBool();
}
