/*
 * Tracks songs being downloaded and uploaded in two in-memory queues of shared Song objects, and
 * mirrors them as lists of dictionaries in the session cache. Adding or removing a queued song
 * updates both, so that restore() can rebuild the queues from the lists in a later process. The
 * list functions work by reading a whole list, building a new one and storing it back. Progress is
 * kept apart, in two cached maps keyed by uid, and each change is passed to the observers.
 * restore() prepares the file paths on a worker thread, then fills the queues on the main thread.
 */
#include "SongQueue.h"

#include <QHash>

#include "AppLog.h"
#include "Dispatch.h"
#include "Files.h"
#include "ModelFactory.h"
#include "ModelSession.h"
#include "NotificationCenter.h"
#include "Song.h"

#include <QFileInfo>
#include <QUrl>

#include <memory>
#include <vector>

#include <thread>

namespace {
const QString kDprogress = QStringLiteral("dprogress");
const QString kUprogress = QStringLiteral("uprogress");
}  // namespace

SongQueue &SongQueue::shared() {
    // Never deleted, so the thread member's destructor, which would terminate the process if the
    // thread were still joinable, does not run at exit.
    static SongQueue *queue = new SongQueue();   // lives until the process ends
    return *queue;
}

// An unknown type, such as 3, gives a null string; the list functions test for it and then leave
// the cache alone.
QString SongQueue::cacheKey(int type) {
    switch (type) {
    case DownloadList: return QStringLiteral("profile.download");
    case UploadList: return QStringLiteral("profile.upload");
    case MixerList: return QStringLiteral("profile.mixer");
    default: return QString();
    }
}

// ---- song lists ----

fnd::Value SongQueue::listValue(int type) const {
    const QString key = cacheKey(type);
    if (key.isNull())
        return fnd::Value();
    // A missing entry and one that is not an array both come back as a null value, so callers have
    // a single "no list" case to handle.
    const fnd::Value v = ModelSession::cacheValue(key);
    return v.isArray() ? v : fnd::Value();
}

void SongQueue::addSong(int type, Song *song, bool override) {
    const QString key = cacheKey(type);
    if (key.isNull() || !song)
        return;
    const fnd::Value entry = song->toDict();
    const QString id = song->uid();
    fnd::Value list = listValue(type);
    if (list.isNull()) {
        ModelSession::setCacheValue(fnd::Value(fnd::ValueArray{entry}), key);
        return;
    }
    // The new entry goes first. Adding B to [A, B] gives [B, A] with override, since older entries
    // with that uid are dropped, and [B, A, B] without it.
    fnd::Value out = fnd::Value::array();
    out.append(entry);
    for (const fnd::Value &e : list.items())
        if (!override || e.QVMStringForKey("uid") != id)
            out.append(e);
    ModelSession::setCacheValue(out, key);
}

// Updates in place, unlike addSong(): storing B into [A, B] keeps the order, and every entry with
// that uid is replaced. A song not yet listed is put at the front, so storing C gives [C, A, B].
void SongQueue::setSong(int type, Song *song) {
    const QString key = cacheKey(type);
    if (key.isNull() || !song)
        return;
    const fnd::Value entry = song->toDict();
    const QString id = song->uid();
    fnd::Value list = listValue(type);
    fnd::Value out = fnd::Value::array();
    bool matched = false;
    for (const fnd::Value &e : list.items()) {
        if (e.QVMStringForKey("uid") == id) {
            out.append(entry);
            matched = true;
        } else {
            out.append(e);
        }
    }
    if (!matched)
        out.insert(0, entry);
    ModelSession::setCacheValue(out, key);
}

// Replaces the whole list, so an empty `songs` stores an empty array. The pointers are
// dereferenced unchecked and must not be null.
void SongQueue::setSongs(int type, const QList<Song *> &songs) {
    const QString key = cacheKey(type);
    if (key.isNull())
        return;
    fnd::Value out = fnd::Value::array();
    for (Song *s : songs)
        out.append(s->toDict());
    ModelSession::setCacheValue(out, key);
}

void SongQueue::removeSong(int type, const QString &uid) {
    const QString key = cacheKey(type);
    const fnd::Value list = listValue(type);
    // Without a list there is nothing to remove, and returning here avoids creating an empty one.
    if (key.isNull() || list.isNull())
        return;
    fnd::Value out = fnd::Value::array();
    for (const fnd::Value &e : list.items())
        if (e.QVMStringForKey("uid") != uid)
            out.append(e);
    ModelSession::setCacheValue(out, key);
}

SongQueue::SongList SongQueue::getSongs(int type) { return getSongs(type, QString()); }

SongQueue::SongList SongQueue::getSongs(int type, const QString &uid) {
    SongList out;
    const fnd::Value list = listValue(type);
    for (const fnd::Value &e : list.items()) {
        // Only a null uid means "all songs"; an empty but non-null string still filters. Entries
        // that are not dictionaries are skipped.
        if (!e.isDictionary() || (!uid.isNull() && e.QVMStringForKey("uid") != uid))
            continue;
        // Each call builds new Song objects from the stored entries. Changing one affects neither
        // the list nor a queued song with the same uid until it is stored, for instance with
        // setSong().
        auto song = ModelFactory::make<Song>();
        song->initWithURL(QUrl());
        song->fromDict(e);
        out.append(song);
    }
    return out;
}

bool SongQueue::isSongMixed(const QString &uid) {
    for (const auto &s : getMixerSongs(uid))
        if (s->isMixed())
            return true;
    return false;
}

// ---- queues ----

SongQueue::SongPtr SongQueue::queuedDownload(const QString &uid) const {
    // A download matches by its stored uid or its current one, so either finds the queued song;
    // uploads are matched by uid() alone.
    for (const auto &s : downloadQueue_)
        if (s->storedUid() == uid || s->uid() == uid)
            return s;
    return nullptr;
}

SongQueue::SongPtr SongQueue::queuedUpload(const QString &uid) const {
    for (const auto &s : uploadQueue_)
        if (s->uid() == uid)
            return s;
    return nullptr;
}

void SongQueue::addDownloadSong(const SongPtr &song) {
    // A song already queued returns early, so it does not raise the badge twice or move to the
    // front of the list.
    if (!song || queuedDownload(song->uid()))
        return;
    // Raised before the post so that the notification carries the new count: after two downloads,
    // the third sends "3".
    ++badge_;
    fnd::Value info = fnd::Value::dictionary();
    info.set("badge", QString::number(badge_));
    info.set("index", "20");
    fnd::NotificationCenter::defaultCenter().post(QStringLiteral("notif_set_badge"), nullptr, info);
    downloadQueue_.prepend(song);
    addSong(DownloadList, song.get(), true);
}

void SongQueue::addUploadSong(const SongPtr &song) {
    if (!song)
        return;
    // Only the queue insertion depends on the song being new. The list entry is rewritten either
    // way, so adding a queued song again refreshes its stored data and moves it to the front of
    // the list, while its place in the queue stays.
    if (!queuedUpload(song->uid()))
        uploadQueue_.prepend(song);
    addSong(UploadList, song.get(), true);
}

// Gives the live queued objects while the queue has any, and otherwise fresh objects built from
// the list. Callers therefore can't count on getting the shared instances.
SongQueue::SongList SongQueue::getDownloadSongs() {
    return downloadQueue_.isEmpty() ? getSongs(DownloadList) : downloadQueue_;
}

SongQueue::SongList SongQueue::getDownloadSongs(const QString &uid) {
    // The choice depends on the whole queue, not on this uid: once anything is queued, a song that
    // is only in the list is not found here.
    if (downloadQueue_.isEmpty())
        return getSongs(DownloadList, uid);
    SongList out;
    for (const auto &s : downloadQueue_)
        if (s->uid() == uid)
            out.append(s);
    return out;
}

// Read from the list and not from the queue, so it includes recordings that restore() left
// unqueued because their file is gone.
SongQueue::SongList SongQueue::getUploadSongs() { return getSongs(UploadList); }

SongQueue::SongList SongQueue::getUploadSongs(const QString &uid) { return getSongs(UploadList, uid); }

bool SongQueue::isSongDownloaded(const QString &uid) {
    for (const auto &s : getDownloadSongs(uid))
        if (s->isDownloaded())
            return true;
    return false;
}

bool SongQueue::isSongUploaded(const QString &uid) {
    for (const auto &s : getUploadSongs(uid))
        if (s->isUploaded())
            return true;
    return false;
}

// Both places must be cleared; a song left in the list would be queued again by the next
// restore(). Its progress entry is not touched.
void SongQueue::removeDownloadSong(const QString &uid) {
    downloadQueue_.removeIf([&uid](const SongPtr &s) { return s->uid() == uid; });
    removeSong(DownloadList, uid);
}

void SongQueue::removeUploadSong(const QString &uid) {
    uploadQueue_.removeIf([&uid](const SongPtr &s) { return s->uid() == uid; });
    removeSong(UploadList, uid);
}

// ---- progress ----

void SongQueue::storeProgress(const QString &cacheKey, const QString &observedKey, const QString &uid, float progress) {
    if (uid.isNull())
        return;
    // The whole map is read, changed and stored back, so entries of other songs survive. It is
    // stored before observers are told, so one that calls a progress getter sees the new value;
    // they are handed the full map, not just the changed uid.
    fnd::Value map = ModelSession::cacheValue(cacheKey);
    if (!map.isDictionary())
        map = fnd::Value::dictionary();
    map.set(uid, double(progress));
    ModelSession::setCacheValue(map, cacheKey);
    didChangeValueForKey(observedKey, map);
}

float SongQueue::getDownloadProgress(const QString &uid) const {
    // A uid without an entry reads as 0, the same as a transfer that has not moved yet.
    return float(downloadProgress().value(uid).toDouble(0));
}

float SongQueue::getUploadProgress(const QString &uid) const { return float(uploadProgress().value(uid).toDouble(0)); }

void SongQueue::setDownloadProgress(const QString &uid, float progress) {
    storeProgress(QStringLiteral("mem.dprogress"), kDprogress, uid, progress);
}

void SongQueue::setUploadProgress(const QString &uid, float progress) {
    storeProgress(QStringLiteral("mem.uprogress"), kUprogress, uid, progress);
}

fnd::Value SongQueue::downloadProgress() const {
    const fnd::Value v = ModelSession::cacheValue(QStringLiteral("mem.dprogress"));
    // Callers get a dictionary even before any progress is stored or after a reset, so they can
    // look up a uid without checking first.
    return v.isDictionary() ? v : fnd::Value::dictionary();
}

fnd::Value SongQueue::uploadProgress() const {
    const fnd::Value v = ModelSession::cacheValue(QStringLiteral("mem.uprogress"));
    return v.isDictionary() ? v : fnd::Value::dictionary();
}

void SongQueue::addDownloadObserver(QObject *observer, Handler handler, void *context) {
    addObserver(observer, kDprogress, std::move(handler), context);
}

void SongQueue::addUploadObserver(QObject *observer, Handler handler, void *context) {
    addObserver(observer, kUprogress, std::move(handler), context);
}

void SongQueue::removeDownloadObserver(QObject *observer) { removeObserver(observer, kDprogress); }

void SongQueue::removeUploadObserver(QObject *observer) { removeObserver(observer, kUprogress); }

// ---- start-up ----

void SongQueue::restore(std::function<void()> done) {
    if (restoreStarted_) {
        if (done)
            fnd::mainAsync(std::move(done));
        return;
    }
    restoreStarted_ = true;
    // The lists are read and the files looked at off the main thread; the queues themselves are
    // only ever changed on the main thread.
    const fnd::Value downloads = listValue(DownloadList);
    const fnd::Value uploads = listValue(UploadList);
    // Assigning to a std::thread that is still joinable terminates the process, so an earlier
    // worker is joined first.
    joinRestore();
    restoreThread_ = std::thread([this, downloads, uploads, done = std::move(done)]() mutable {
        fnd::ValueArray d, u;
        for (fnd::Value e : downloads.items()) {
            if (!e.isDictionary())
                continue;
            const QString file = e.QVMStringForKey("fileurl");
            if (!file.isEmpty()) {
                // Only the file name of the stored path is kept and the directory is worked out
                // again, so a path ending in "/a.mp3" still resolves when the session's directory
                // has moved.
                const QString moved = ModelSession::path(0, QFileInfo(file).fileName());
                appLog(QStringLiteral("song fileurl %1").arg(moved));
                e.set("fileurl", moved);
            }
            d.push_back(e);
        }
        for (fnd::Value e : uploads.items()) {
            if (!e.isDictionary())
                continue;
            const QString file = e.QVMStringForKey("fileurl");
            // An upload without a file can't be queued and is left out, whereas a download without
            // one is still restored above.
            if (file.isEmpty())
                continue;
            const QString moved = ModelSession::path(4, QFileInfo(file).fileName());
            appLog(QStringLiteral("usongs file url is %1").arg(moved));
            e.set("fileurl", moved);
            // The disk is checked here, on the worker, and the answer travels with the entry so
            // that the main thread need not touch the file system.
            e.set("restore_exists", fnd::files::exists(moved));
            u.push_back(e);
        }
        fnd::mainAsync([this, d = std::move(d), u = std::move(u), done = std::move(done)] {
            QList<Song *> dl, ul;
            // A song already queued is not queued again, but the list still names it: keep every
            // restored song alive until the list has been written.
            std::vector<std::shared_ptr<Song>> restoredSongs;
            for (const fnd::Value &e : d) {
                auto song = ModelFactory::make<Song>();
                song->fromDict(e);
                if (e.contains("fileurl"))
                    song->setFileURL(QUrl::fromLocalFile(e.QVMStringForKey("fileurl")));
                song->setAction(Song::Download);
                // A song added while the worker ran keeps its live object. Appending preserves the
                // newest-first order of the list and places restored songs behind those added
                // meanwhile.
                if (!queuedDownload(song->uid()))
                    downloadQueue_.append(song);
                dl.append(song.get());
                restoredSongs.push_back(std::move(song));
            }
            for (const fnd::Value &e : u) {
                auto song = ModelFactory::make<Song>();
                song->fromDict(e);
                song->setFileURL(QUrl::fromLocalFile(e.QVMStringForKey("fileurl")));
                if (!e.boolForKey("restore_exists"))
                    continue;   // the file is gone: it stays listed, not queued
                // This object was just built from stored data and no transfer is attached to it,
                // so a saved loading state becomes paused.
                if (song->isLoading())
                    song->setM_status(Song::Paused);
                song->setAction(Song::Upload);
                if (!queuedUpload(song->uid()))
                    uploadQueue_.append(song);
            }
            // The list as it is now: songs added while the files were looked at stay; the restored
            // ones take their moved paths.
            if (!dl.isEmpty()) {
                QHash<QString, Song *> byUid;
                for (Song *s : dl)
                    byUid.insert(s->uid(), s);
                fnd::Value out = fnd::Value::array();
                // Read again instead of using the copy taken at the start, which would drop songs
                // added since and bring back list entries removed since.
                const fnd::Value now = listValue(DownloadList);
                for (const fnd::Value &e : now.items()) {
                    Song *restored = byUid.value(e.QVMStringForKey("uid"));
                    out.append(restored ? restored->toDict() : e);
                }
                ModelSession::setCacheValue(out, cacheKey(DownloadList));
            }
            // The upload list keeps the songs whose file is gone; only the queued ones change.
            if (!uploadQueue_.isEmpty()) {
                for (const auto &s : uploadQueue_)
                    setSong(UploadList, s.get());
            }
            // Set before the callback, so that `done` already sees isRestored() as true.
            restored_ = true;
            if (done)
                done();
        });
    });
}

void SongQueue::joinRestore() {
    // A thread can't join itself, hence the id check, and joinable() makes repeated calls
    // harmless. This waits for the worker only; the block it posted to the main thread may still
    // be waiting to run.
    if (restoreThread_.joinable() && restoreThread_.get_id() != std::this_thread::get_id())
        restoreThread_.join();
}

void SongQueue::resetForTests() {
    // Joined first so that the worker is finished before the state is cleared. The stored song
    // lists are left in place, which lets a following restore() fill the queues again.
    joinRestore();
    downloadQueue_.clear();
    uploadQueue_.clear();
    badge_ = 0;
    restoreStarted_ = false;
    restored_ = false;
    ModelSession::setCacheValue(fnd::Value(), QStringLiteral("mem.dprogress"));
    ModelSession::setCacheValue(fnd::Value(), QStringLiteral("mem.uprogress"));
}
