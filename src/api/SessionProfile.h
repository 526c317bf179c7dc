#pragma once
// The names of the session's sub-folders and the process-wide cache key table.

#include "SessionCacheEntry.h"

#include <QMap>
#include <QString>

class SessionProfile {
public:
    SessionProfile();

    QString songPath;            // 0 "songs"
    QString lyrcPath;            // 1 "lyrics"
    QString DBPath;              // 2 "DB"
    QString recordPath;          // 3 "records"
    QString productPath;         // 4 "mixers"
    QString fcPath;              // 5 "fanchangs"
    QString lyrcWholePagePath;   // 8 "lyricsWholePage"

    // Type number -> key string; null for a number not in the table.
    static QString keyString(int type);
    static QString KeyForType(int type) { return keyString(type); }
    // Key string -> row.
    static QMap<QString, SessionCacheEntry> cacheTable();
    static bool findEntry(const QString &key, SessionCacheEntry *out);
    // Adds or replaces a row by its key.
    static void probeCache(const SessionCacheEntry &entry);
    // Every type number of the table, in table order.
    static QList<int> types();
};
