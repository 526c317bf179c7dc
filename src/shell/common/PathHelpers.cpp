/*
 * Forwards two folder lookups to fnd::paths and reduces a path to its bare name by text alone, so
 * "/x/.hidden" gives an empty name.
 */
#include "PathHelpers.h"

#include "Paths.h"

QString cachesDirectory() { return fnd::paths::caches(); }

QString documentsDirectory() { return fnd::paths::documents(); }

QString fileBaseName(const QString &path) {
    QString p = path;
    while (p.size() > 1 && p.endsWith(u'/'))
        p.chop(1);
    QString last = p == QLatin1String("/") ? p : p.mid(p.lastIndexOf(u'/') + 1);
    const qsizetype dot = last.indexOf(u'.');
    return dot >= 0 ? last.left(dot) : last;
}
