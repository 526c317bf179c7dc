/*
 * Keeps the liked works as the keys of one dictionary, which add() changes in memory and then
 * writes back whole.
 */
#include "LikedTable.h"

#include "Files.h"
#include "Session.h"

#include <QFile>

QString LikedTable::path() { return Session::sharedSession()->getPath(-1, QString::fromLatin1(kFileName)); }

LikedTable LikedTable::load() {
    LikedTable table;
    QFile file(path());
    if (!file.open(QIODevice::ReadOnly))
        return table;
    // A table is small; anything far larger is not ours and is treated as unreadable.
    if (file.size() > 16 * 1024 * 1024)
        return table;
    fnd::Value read = fnd::Value::fromPlist(file.readAll());
    // Any other root type is dropped, so dict_ stays a dictionary that add() can set keys in.
    if (read.isDictionary())
        table.dict_ = read;
    return table;
}

bool LikedTable::contains(const QString &fcid) const { return !fcid.isEmpty() && dict_.contains(fcid); }

bool LikedTable::add(const QString &fcid) {
    // An empty fcid also returns false, with nothing stored or written.
    if (fcid.isEmpty())
        return false;
    dict_.set(fcid, QString(""));
    return fnd::files::writeAtomically(path(), dict_.toPlist());
}
