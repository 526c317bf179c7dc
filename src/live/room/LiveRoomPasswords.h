#pragma once
// The last password with which this user joined each room, so that re-entering a locked room
// needs no prompt. Kept in the secret store (an owner-only file), never in a plain settings file;
// a store that cannot be read counts as empty. Entries are never removed.

#include <QString>

class LiveRoomPasswords {
public:
    LiveRoomPasswords() = delete;

    // Null when none is stored for this user and room.
    static QString passwordFor(const QString &uid, const QString &rid);
    // An empty room id or password stores nothing.
    static void store(const QString &uid, const QString &rid, const QString &password);

private:
    static QString nameFor(const QString &uid, const QString &rid);
};
