/*
 * Saves PNG bytes under a time-stamped name in the configured folder, or in the user's Pictures
 * folder when none is set. The folder setting has its own mutex, which writePNG takes only through
 * folder() and does not hold while writing.
 */
#include "SavedPhotosAlbum.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QSaveFile>
#include <QStandardPaths>

namespace {
QMutex &folderLock() {
    static QMutex m;
    return m;
}
QString &folderSetting() {
    static QString folder;
    return folder;
}
}  // namespace

QString SavedPhotosAlbum::folder() {
    QMutexLocker lock(&folderLock());
    if (!folderSetting().isEmpty())
        return folderSetting();
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return pictures.isEmpty() ? QDir::homePath() + QStringLiteral("/Pictures") : pictures;
}

void SavedPhotosAlbum::setFolder(const QString &path) {
    QMutexLocker lock(&folderLock());
    folderSetting() = path;
}

QString SavedPhotosAlbum::writePNG(const QByteArray &png) {
    // Tests just the eight signature bytes; empty or shorter data fails here too, before a folder
    // is made.
    if (!png.startsWith("\x89PNG\r\n\x1a\n"))
        return QString();
    const QString dir = folder();
    if (!QDir().mkpath(dir))
        return QString();
    const QString stem = QStringLiteral("Sonvela-%1").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")));
    // A second picture within the same second gets "-1" after the stem, the next "-2"; after 10000
    // taken names the result is an empty path.
    for (int n = 0; n < 10000; ++n) {
        const QString path = dir + u'/' + stem + (n ? QStringLiteral("-%1").arg(n) : QString()) + QStringLiteral(".png");
        if (QFile::exists(path))
            continue;
        // QSaveFile writes to a temporary file and renames it on commit, so a failed write leaves
        // no partial picture under the final name.
        QSaveFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(png) != png.size() || !out.commit())
            return QString();
        return path;
    }
    return QString();
}
