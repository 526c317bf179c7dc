/*
 * Turns a Song into the downloader's PlayItem and forwards the question or order to the shared
 * FileDownloadManager. For a download, a Bridge stored under the item's play key stands between
 * the manager and the row's listener; later calls for the same key retarget that bridge, so the
 * latest row is the one told. Attaching needs a bridge from an earlier download. Unattaching
 * silences a bridge without stopping its transfer, and removing the item drops the bridge.
 */
#include "FileDownloadManagerAdapter.h"

#include "DownloadDelegate.h"
#include "FileDownloadManager.h"
#include "PlayItems.h"
#include "Song.h"
#include "SongFileDownloads.h"
#include "SystemLog.h"

#include <QObject>
#include <QPointer>

// Hears one accompaniment's transfer and tells the row that listens now.
class FileDownloadManagerAdapter::Bridge : public QObject, public DownloadDelegate {
public:
    QPointer<Song> song;
    std::shared_ptr<Song> keep;   // the item while its transfer runs (when it is shared)
    QPointer<QObject> owner;
    ItemDownloadListener *listener = nullptr;

    // The listener is a bare pointer that owner vouches for, so it must live as long as owner or
    // be unattached first. A destroyed song silences the bridge too, because the calls would hand
    // it on.
    ItemDownloadListener *target() const { return owner && song ? listener : nullptr; }

    void progressChanged(FileDownloadManager *, const PlayItem &, float progress) override {
        if (ItemDownloadListener *l = target())
            l->progressChanged(song, progress);
    }
    void downloadFinished(FileDownloadManager *manager, const PlayItem &item) override {
        // Emptying keep before the listener runs also lets a new download() from inside the
        // callback fill it again without losing that reference here.
        auto hold = std::move(keep);   // the item stays while it is told
        const QString path = manager->urlForItem(item).toLocalFile();
        // A server that answers with a web page instead of the file gave no accompaniment.
        if (!path.isEmpty() && SongFileDownloads::looksLikeWebPage(path)) {
            fnd::systemLog(QStringLiteral("download %1 is a web page, remove it").arg(item->playUid()));
            // Goes straight to the manager: the adapter's own removeItem would erase this bridge
            // from bridges_ while its method is still running. The row hears of the error only
            // after the removal.
            manager->removeItem(item, true);
            if (ItemDownloadListener *l = target())
                l->downloadError(song);
            return;
        }
        if (ItemDownloadListener *l = target())
            l->downloadFinished(song);
    }
    void downloadError(FileDownloadManager *, const PlayItem &) override {
        auto hold = std::move(keep);
        if (ItemDownloadListener *l = target())
            l->downloadError(song);
    }
};

FileDownloadManagerAdapter &FileDownloadManagerAdapter::shared() {
    static FileDownloadManagerAdapter *adapter = new FileDownloadManagerAdapter;   // lives until the process ends
    return *adapter;
}

PlayItem FileDownloadManagerAdapter::playItem(Song &item) {
    std::shared_ptr<Song> song = item.weak_from_this().lock();
    // A song nobody shares is asked through a copy of its fields; its own object is still the
    // one the listener hears about.
    if (!song) {
        song = item.copy();
        // The play key is derived from the item's playUid, so the copy is explicitly given the
        // original's uid.
        song->setUid(item.uid());
    }
    return PlayItems::fromSong(song);
}

QString FileDownloadManagerAdapter::localFile(Song &item) {
    return FileDownloadManager::sharedManager()->urlForItem(playItem(item)).toLocalFile();
}

bool FileDownloadManagerAdapter::isDownloading(Song &item) {
    return FileDownloadManager::sharedManager()->isDownloading(playItem(item));
}

bool FileDownloadManagerAdapter::isPaused(Song &item) {
    return FileDownloadManager::sharedManager()->isPaused(playItem(item));
}

float FileDownloadManagerAdapter::progressForItem(Song &item) {
    return FileDownloadManager::sharedManager()->progressForItem(playItem(item));
}

void FileDownloadManagerAdapter::download(Song &item, QObject *owner, ItemDownloadListener *listener) {
    const PlayItem play = playItem(item);
    const QString key = FileDownloadManager::playKey(play->playUid());
    // Two Song objects with the same play key share one bridge, and the second call takes it over
    // from the first row. The fields are filled before the manager gets the bridge, so a callback
    // finds its target ready.
    std::shared_ptr<Bridge> bridge = bridges_.value(key);
    if (!bridge) {
        bridge = std::make_shared<Bridge>();
        bridges_.insert(key, bridge);
    }
    bridge->song = &item;
    bridge->keep = item.weak_from_this().lock();
    bridge->owner = owner;
    bridge->listener = listener;
    FileDownloadManager::sharedManager()->download(play, bridge.get());
}

void FileDownloadManagerAdapter::attach(Song &item, QObject *owner, ItemDownloadListener *listener) {
    const PlayItem play = playItem(item);
    std::shared_ptr<Bridge> bridge = bridges_.value(FileDownloadManager::playKey(play->playUid()));
    // Without an earlier download() there is no bridge and the call does nothing. Otherwise keep
    // is left alone and still holds the song the download began with.
    if (!bridge)
        return;
    bridge->song = &item;
    bridge->owner = owner;
    bridge->listener = listener;
    FileDownloadManager::sharedManager()->attach(play, bridge.get());
}

void FileDownloadManagerAdapter::unattachDelegate(ItemDownloadListener *listener) {
    // A listener may sit on several bridges, so the loop does not stop at the first match.
    for (const auto &bridge : std::as_const(bridges_))
        if (bridge->listener == listener) {
            bridge->listener = nullptr;
            bridge->owner = nullptr;
        }
}

void FileDownloadManagerAdapter::pause(Song &item) { FileDownloadManager::sharedManager()->pause(playItem(item)); }

void FileDownloadManagerAdapter::removeItem(Song &item) {
    const PlayItem play = playItem(item);
    // The manager was given a bare pointer to the bridge, so the bridge is destroyed only after
    // the manager has dealt with the removal.
    FileDownloadManager::sharedManager()->removeItem(play);
    bridges_.remove(FileDownloadManager::playKey(play->playUid()));
}

void FileDownloadManagerAdapter::resetForTests() { bridges_.clear(); }
