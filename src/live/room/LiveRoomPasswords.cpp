#include "LiveRoomPasswords.h"

#include "SecretStore.h"

QString LiveRoomPasswords::nameFor(const QString &uid, const QString &rid) {
    // Ids are digits from the server; anything else is escaped so that no id can name another entry.
    return QStringLiteral("liveRoomPasswd.%1.%2")
        .arg(QString::fromLatin1(uid.toUtf8().toPercentEncoding()), QString::fromLatin1(rid.toUtf8().toPercentEncoding()));
}

QString LiveRoomPasswords::passwordFor(const QString &uid, const QString &rid) {
    if (rid.isEmpty())
        return {};
    return SecretStore::value(nameFor(uid, rid));
}

void LiveRoomPasswords::store(const QString &uid, const QString &rid, const QString &password) {
    if (rid.isEmpty() || password.isEmpty())
        return;
    SecretStore::setValue(nameFor(uid, rid), password);
}
