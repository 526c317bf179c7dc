#pragma once
// The works liked on this device: "likedDict.plist" in the session's Caches folder, a property
// list dictionary from a work's fcid to the empty string. Read whole (a missing or unreadable
// file is an empty table) and written whole and atomically after each successful like; entries
// are never removed. Main thread only.

#include "Value.h"

#include <QString>

class LikedTable {
public:
    static constexpr const char *kFileName = "likedDict.plist";

    // The table as the file holds it now.
    static LikedTable load();
    static QString path();

    bool contains(const QString &fcid) const;
    // Adds the work and writes the file; false when the write failed (the entry stays in memory).
    bool add(const QString &fcid);
    int count() const { return int(dict_.count()); }

private:
    fnd::Value dict_ = fnd::Value::dictionary();
};
