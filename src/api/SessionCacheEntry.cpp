/*
 * Splits a cache key at its first dot: "a.b.c" gives the stem "a" and the key path "b.c".
 */
#include "SessionCacheEntry.h"

QString SessionCacheEntry::ukey() const {
    const int dot = key.indexOf('.');
    return dot < 0 ? key : key.left(dot);
}

QString SessionCacheEntry::keyPath() const {
    const int dot = key.indexOf('.');
    return dot < 0 ? QString() : key.mid(dot + 1);
}

QString SessionCacheEntry::description() const {
    return QString::asprintf("<SessionCacheEntry %p>: key:", static_cast<const void *>(this)) + key;
}
