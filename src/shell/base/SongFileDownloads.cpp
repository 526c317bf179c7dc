/*
 * Runs one transfer per song and remembers its state in a map keyed by the hash of the song's uid.
 * download creates an entry, and the transfer's callbacks update it and tell the listener; pause
 * stops the transfer but keeps the entry, while removeItem drops both the entry and the files. A
 * listener is a raw pointer paired with an owner object, and it is called only while that owner is
 * alive.
 */
#include "SongFileDownloads.h"

#include "AppLog.h"
#include "Crypto.h"
#include "Files.h"
#include "ModelSession.h"
#include "Song.h"
#include "SongDownload.h"

#include <QFile>
#include <QFileInfo>

// The state of one song's transfer. The QPointers turn null when their object is destroyed, which
// is how a late callback notices that the song or the listening screen has gone.
struct SongFileDownloads::Entry {
    std::unique_ptr<SongDownload> transfer;
    std::shared_ptr<Song> keep;     // the item while its transfer runs (when it is shared)
    QPointer<Song> item;
    QPointer<QObject> owner;
    ItemDownloadListener *listener = nullptr;
    float progress = 0;
    bool running = false;
};

bool SongFileDownloads::looksLikeWebPage(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // Trimming and lower-casing let leading blanks or "<!DOCTYPE HTML>" still match. A file that
    // cannot be opened counts as no web page.
    const QByteArray head = f.read(64).trimmed().toLower();
    return head.startsWith("<!doctype html") || head.startsWith("<html");
}

SongFileDownloads &SongFileDownloads::shared() {
    static SongFileDownloads *manager = new SongFileDownloads();   // lives until the process ends
    return *manager;
}

QString SongFileDownloads::playKey(const QString &uid) { return fnd::md5Hex(uid); }

QString SongFileDownloads::targetPath(Song &item) {
    return ModelSession::path(0, playKey(item.playUid()) + u'.' + item.extension());
}

// Looks in order for a file named by the plain uid, the song's own file path, and the hashed name
// that download writes. An empty string means none exists.
QString SongFileDownloads::localFile(Song &item) {
    const QString old = ModelSession::path(0, item.playUid() + u'.' + item.extension());
    if (fnd::files::exists(old))
        return old;
    const QString own = item.filePath();
    if (!own.isEmpty() && QFileInfo(own).isFile())
        return own;
    const QString target = targetPath(item);
    return QFileInfo(target).isFile() ? target : QString();
}

SongFileDownloads::Entry *SongFileDownloads::entry(Song &item) {
    auto it = entries_.find(playKey(item.playUid()));
    return it == entries_.end() ? nullptr : it->get();
}

ItemDownloadListener *SongFileDownloads::listenerOf(Entry &e) { return e.owner ? e.listener : nullptr; }

bool SongFileDownloads::isDownloading(Song &item) {
    Entry *e = entry(item);
    return e && e->running;
}

bool SongFileDownloads::isPaused(Song &item) {
    if (hasLocalItem(item))
        return false;
    // An entry whose transfer has stopped counts as paused, after an error as well as after pause.
    // Without an entry, a partial file left on disk decides, so a pause outlives a restart.
    if (Entry *e = entry(item))
        return !e->running;
    return fnd::files::exists(SongDownload::partialPath(targetPath(item)));
}

float SongFileDownloads::progressForItem(Song &item) {
    Entry *e = entry(item);
    return e ? e->progress : 0.f;
}

void SongFileDownloads::download(Song &item, QObject *owner, ItemDownloadListener *listener) {
    if (hasLocalItem(item)) {
        if (owner && listener)
            listener->downloadFinished(&item);
        return;
    }
    const QString key = playKey(item.playUid());
    const QString target = targetPath(item);
    auto e = std::make_shared<Entry>();
    if (auto old = entries_.value(key)) {
        // Clearing the owner before cancelling keeps the old listener from hearing anything about
        // the transfer being replaced.
        old->owner = nullptr;
        if (old->transfer)
            old->transfer->cancel();
        e->progress = old->progress;
    }
    e->item = &item;
    // Null when no shared_ptr owns the song; then only the QPointer tracks it and the caller must
    // keep it alive.
    e->keep = item.weak_from_this().lock();
    e->owner = owner;
    e->listener = listener;
    e->running = true;
    const QString partial = SongDownload::partialPath(target);
    // Starts the progress at what is already on disk: 1,000,000 of 4,000,000 bytes gives 0.25. The
    // size test avoids a division by zero.
    if (item.size() > 0 && fnd::files::exists(partial))
        e->progress = float(double(fnd::files::size(partial)) / double(item.size()));
    entries_.insert(key, e);
    e->transfer = std::make_unique<SongDownload>(item.path(), target, item.size(), 10);
    // The entry owns the transfer and the transfer holds these callbacks, so a strong pointer here
    // would form a cycle that is never freed.
    std::weak_ptr<Entry> weak = e;
    const QString expectedPath = target;
    e->transfer->start(
        [weak](qint64 received, qint64 total) {
            auto en = weak.lock();
            if (!en || total <= 0)
                return;
            en->progress = float(double(received) / double(total));
            if (en->item && en->owner && en->listener)
                en->listener->progressChanged(en->item, en->progress);
        },
        [weak, expectedPath](int code, qint64) {
            auto en = weak.lock();
            if (!en)
                return;
            en->running = false;
            Song *song = en->item;
            ItemDownloadListener *l = en->owner ? en->listener : nullptr;
            auto keep = en->keep;   // the item stays while it is told
            // The entry stays in the map after the transfer ends, so it must let go of the song
            // here.
            en->keep.reset();
            if (!song)
                return;
            if (code != 0) {
                appLog(QStringLiteral("download failed %1: %2").arg(song->playUid()).arg(code));
                if (l)
                    l->downloadError(song);
                return;
            }
            // A server that answers with a web page instead of the file gave no accompaniment.
            if (looksLikeWebPage(expectedPath) || !song->verify(expectedPath)) {
                appLog(QStringLiteral("download Error (checksum) %1, remove it").arg(song->playUid()));
                // Both files go, so that localFile does not find the rejected one and the next
                // download starts from nothing.
                QFile::remove(expectedPath);
                QFile::remove(SongDownload::partialPath(expectedPath));
                if (l)
                    l->downloadError(song);
                return;
            }
            en->progress = 1.f;
            if (l)
                l->downloadFinished(song);
        });
}

// Redirects the reports of an existing entry to another listener; without an entry nothing is
// stored.
void SongFileDownloads::attach(Song &item, QObject *owner, ItemDownloadListener *listener) {
    if (Entry *e = entry(item)) {
        e->owner = owner;
        e->listener = listener;
    }
}

void SongFileDownloads::unattachDelegate(ItemDownloadListener *listener) {
    for (auto &e : entries_) {
        if (e->listener == listener) {
            e->listener = nullptr;
            e->owner = nullptr;
        }
    }
}

void SongFileDownloads::pause(Song &item) {
    Entry *e = entry(item);
    if (!e || !e->running)
        return;
    // Cleared first, so a second pause returns early. The listener learns of the pause through
    // downloadError.
    e->running = false;
    if (e->transfer)
        e->transfer->cancel();
    e->keep.reset();
    if (ItemDownloadListener *l = listenerOf(*e))
        l->downloadError(&item);
}

// The entry leaves the map and its transfer is cancelled before the files are deleted. Only the
// hashed file and its partial are removed, not files under other names.
void SongFileDownloads::removeItem(Song &item) {
    const QString key = playKey(item.playUid());
    if (auto e = entries_.take(key)) {
        e->owner = nullptr;
        if (e->transfer)
            e->transfer->cancel();
    }
    const QString target = targetPath(item);
    for (const QString &path : {SongDownload::partialPath(target), target}) {
        if (fnd::files::exists(path) && !QFile::remove(path))
            appLog(QStringLiteral("cannot remove %1").arg(path));
    }
}

void SongFileDownloads::resetForTests() {
    for (auto &e : entries_) {
        e->owner = nullptr;
        if (e->transfer)
            e->transfer->cancel();
    }
    entries_.clear();
}
