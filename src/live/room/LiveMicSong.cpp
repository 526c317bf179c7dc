#include "LiveMicSong.h"

#include "MusicLibrary.h"
#include "Song.h"
#include "SongQueue.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

QString LiveMicSong::musicFileFor(const QString &cdata) {
    QString text = QUrl::fromPercentEncoding(cdata.toUtf8());
    if (text.startsWith(QLatin1String("ipod"), Qt::CaseInsensitive))
        text = text.mid(text.indexOf(u':') + 1);
    const QUrl url(text);
    const QString path = url.isLocalFile() ? url.toLocalFile() : (text.startsWith(u'/') ? text : QString());
    if (path.isEmpty())
        return {};
    const QFileInfo file(path);
    const QString root = QFileInfo(media::MusicLibrary::musicDirectory()).canonicalFilePath();
    const QString canonical = file.canonicalFilePath();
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
        auto song = std::make_shared<Song>();
        song->setBzid(QStringLiteral("-1"));
        song->setIpodSongURL(QUrl::fromLocalFile(path));
        return song;
    }
    for (const auto &s : SongQueue::shared().getDownloadSongs(cdata))
        if (s)
            return s;
    return nullptr;
}
