#pragma once
// One row of the session's cache key table: the key ("<file stem>.<key path>"), its kind and its
// location bits (1 Documents plist, 2 Caches plist, 4 memory, 8 scoped defaults, 16 per user).

#include <QString>

class SessionCacheEntry {
public:
    enum Location { Documents = 1, Caches = 2, Memory = 4, Defaults = 8, PerUser = 16 };

    SessionCacheEntry() = default;
    SessionCacheEntry(const QString &key, int type, int location) : key(key), type(type), location(location) {}

    QString key;
    int type = 2;
    int location = 0;

    QString ukey() const;      // the text before the first "."
    QString keyPath() const;   // everything after it
    QString description() const;
};
