/*
 * Keeps the cache keys in two forms: a constant row list that maps type numbers to keys, and one
 * process-wide map from key to entry that is seeded from that list on first use. keyString and
 * types read the constant rows without a lock, while cacheTable, findEntry and probeCache hold the
 * map's mutex. A row put in through probeCache is therefore found by its key but has no type
 * number.
 */
#include "SessionProfile.h"

#include <mutex>
#include <vector>

namespace {
struct Row {
    int type;
    const char *key;
    int kind;
    int location;
};

// The order here is what types() returns, and it is not numeric: 26 is followed by 13.
const Row kRows[] = {
    {0, "local.userDefaultUserInfomation", 2, 8},
    {1, "profile.download", 1, 1},
    {2, "profile.upload", 1, 1},
    {5, "profile.mixer", 1, 1},
    {6, "mem.dprogress", 2, 4},
    {7, "mem.uprogress", 2, 4},
    {9, "profile.darevizozu", 2, 5},
    {10, "weibolist.hottoday", 2, 2},
    {11, "weibolist.hothistory", 2, 2},
    {12, "weibolist.hechang", 2, 2},
    {21, "mainpage.mainpage", 2, 2},
    {23, "category.avo", 2, 2},
    {24, "categorylive.avo", 2, 2},
    {25, "jinxuan.jinxuan", 2, 2},
    {26, "rank.rank", 2, 2},
    {13, "myweibo.mypost", 2, 18},
    {14, "myweibo.myfriends", 2, 18},
    {16, "myweibo.myfriendsfilterorigin", 2, 18},
    {15, "myweibo.atme", 2, 18},
    {17, "myweibo.atmefilterorigin", 2, 18},
    {18, "myweibo.replyme", 2, 18},
    {19, "priv.message", 2, 18},
    {20, "userlist.myfriends", 2, 17},
    {22, "mem.myfavorite_short", 2, 4},
    {27, "gift.lists", 2, 1},
    {28, "roomTop.lists", 2, 2},
    {29, "ipod.songs", 1, 1},
    {30, "launch.avo", 2, 2},
};

struct Table {
    std::mutex mutex;
    QMap<QString, SessionCacheEntry> entries;
    Table() {
        for (const Row &r : kRows)
            entries.insert(QString::fromLatin1(r.key), SessionCacheEntry(QString::fromLatin1(r.key), r.kind, r.location));
    }
};

Table &table() {
    // Built on the first call; C++ makes that initialisation happen once even when threads race
    // for it.
    static Table t;
    return t;
}
}  // namespace

SessionProfile::SessionProfile()
    : songPath("songs"), lyrcPath("lyrics"), DBPath("DB"), recordPath("records"), productPath("mixers"),
      fcPath("fanchangs"), lyrcWholePagePath("lyricsWholePage") {}

QString SessionProfile::keyString(int type) {
    for (const Row &r : kRows)
        if (r.type == type)
            return QString::fromLatin1(r.key);
    // A null string, so a caller can tell an unknown number from a real key.
    return QString();
}

QMap<QString, SessionCacheEntry> SessionProfile::cacheTable() {
    Table &t = table();
    std::lock_guard lock(t.mutex);
    // The copy is taken under the lock, so later probeCache calls do not alter what the caller
    // holds.
    return t.entries;
}

bool SessionProfile::findEntry(const QString &key, SessionCacheEntry *out) {
    Table &t = table();
    std::lock_guard lock(t.mutex);
    auto it = t.entries.constFind(key);
    if (it == t.entries.constEnd())
        return false;
    // A null `out` turns the call into a plain existence test; on a miss `out` is left untouched.
    if (out)
        *out = it.value();
    return true;
}

void SessionProfile::probeCache(const SessionCacheEntry &entry) {
    Table &t = table();
    std::lock_guard lock(t.mutex);
    t.entries.insert(entry.key, entry);
}

QList<int> SessionProfile::types() {
    QList<int> out;
    for (const Row &r : kRows)
        out << r.type;
    return out;
}
