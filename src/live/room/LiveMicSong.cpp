/*
 * Turns the text of a mic turn into a song and finds how long that song lasts. Text shaped like a
 * path must lead to a file in the music folder, and a failure there gives no song rather than a
 * lookup by id.
 */
#include "LiveMicSong.h"

#include "MovieMerger.h"
#include "MusicLibrary.h"
#include "Song.h"
#include "SongQueue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <cmath>

QString LiveMicSong::musicFileFor(const QString &cdata) {
    QString text = QUrl::fromPercentEncoding(cdata.toUtf8());
    // Decoding comes first, so "ipod:%2Fm%2Fa.mp3" ends as "/m/a.mp3". Without a colon, indexOf
    // gives -1 and the text stays whole.
    if (text.startsWith(QLatin1String("ipod"), Qt::CaseInsensitive))
        text = text.mid(text.indexOf(u':') + 1);
    const QUrl url(text);
    const QString path = url.isLocalFile() ? url.toLocalFile() : (text.startsWith(u'/') ? text : QString());
    if (path.isEmpty())
        return {};
    const QFileInfo file(path);
    const QString root = QFileInfo(media::MusicLibrary::musicDirectory()).canonicalFilePath();
    const QString canonical = file.canonicalFilePath();
    // Canonical paths have links and ".." resolved and are empty for a missing file. The added
    // slash keeps "/music2/a.mp3" from passing for a root of "/music".
    if (root.isEmpty() || canonical.isEmpty() || !file.isFile() || !canonical.startsWith(root + u'/'))
        return {};
    return canonical;
}

std::shared_ptr<Song> LiveMicSong::fromOpenMic(const QString &cdata) {
    if (cdata.isEmpty())
        return nullptr;
    const bool libraryForm = cdata.startsWith(QLatin1String("ipod"), Qt::CaseInsensitive) || cdata.startsWith(QLatin1String("file:")) ||
                             cdata.startsWith(u'/') || cdata.contains(QLatin1String("%2F"), Qt::CaseInsensitive);
    if (libraryForm) {
        const QString path = musicFileFor(cdata);
        if (path.isEmpty())
            return nullptr;
        auto song = RequestObj::makeShared<Song>();
        song->setBzid(QStringLiteral("-1"));
        song->setIpodSongURL(QUrl::fromLocalFile(path));
        return song;
    }
    // The first entry that is not null wins.
    for (const auto &s : SongQueue::shared().getDownloadSongs(cdata))
        if (s)
            return s;
    return nullptr;
}

double LiveMicSong::lengthMs(Song &song) {
    // Longer than a day is no song: nonsense there would overflow the room's timers.
    constexpr double kMostMs = 24.0 * 3600 * 1000;
    bool ok = false;
    const double stated = song.timeInfo().toDouble(&ok);
    // A number can parse and still be infinite or NaN, so it is checked before use.
    if (ok && std::isfinite(stated) && stated > 0)
        return std::min(stated, kMostMs);
    QUrl file = song.songURL();
    if (!file.isLocalFile())
        file = song.ipodSongURL();
    if (!file.isLocalFile() || !QFileInfo(file.toLocalFile()).isFile())
        return 0;
    const double seconds = media::MovieMerger::durationOf(QFile::encodeName(file.toLocalFile()).toStdString());
    // Seconds become milliseconds: 200.5 gives 200500, while 90000 is cut to 86400000.
    return std::isfinite(seconds) && seconds > 0 ? std::min(seconds * 1000, kMostMs) : 0;
}
