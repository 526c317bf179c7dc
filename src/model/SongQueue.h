#pragma once
// The session's two song queues, newest first: the accompaniments being downloaded and the
// recordings waiting to upload, with their progress maps (song uid -> 0..1, in memory only,
// observable as "dprogress" and "uprogress") and the download badge counter. The queues' lists
// live in the session cache ("profile.download", "profile.upload" in Documents/Session/
// profile.plist) and are restored at start: restore() reads the lists on a background thread
// and changes the queues on the main thread.
//
// Queued songs are shared: a song that goes into a queue must be owned by a std::shared_ptr
// (ModelFactory::make<Song>()).

#include "Observable.h"
#include "Value.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <thread>

class Song;

class SongQueue : public fnd::Observable {
public:
    using SongPtr = std::shared_ptr<Song>;
    using SongList = QList<SongPtr>;

    // Cache types of the song lists.
    enum ListType { DownloadList = 1, UploadList = 2, MixerList = 5 };

    static SongQueue &shared();

    SongList downloadQueue() const { return downloadQueue_; }
    SongList uploadQueue() const { return uploadQueue_; }

    // ---- queues ----
    void addDownloadSong(const SongPtr &song);
    void addUploadSong(const SongPtr &song);
    SongList getDownloadSongs();
    SongList getDownloadSongs(const QString &uid);
    SongList getUploadSongs();
    SongList getUploadSongs(const QString &uid);
    bool isSongDownloaded(const QString &uid);
    bool isSongUploaded(const QString &uid);
    void removeDownloadSong(const QString &uid);
    void removeUploadSong(const QString &uid);
    // The queued song with that uid, or null.
    SongPtr queuedDownload(const QString &uid) const;
    SongPtr queuedUpload(const QString &uid) const;

    // ---- song lists by cache type ----
    void addSong(int type, Song *song, bool override);
    void setSong(int type, Song *song);
    void setSongs(int type, const QList<Song *> &songs);
    void removeSong(int type, const QString &uid);
    SongList getSongs(int type);
    SongList getSongs(int type, const QString &uid);
    fnd::Value listValue(int type) const;
    void addMixerSong(Song *song) { addSong(MixerList, song, true); }
    SongList getMixerSongs() { return getSongs(MixerList); }
    SongList getMixerSongs(const QString &uid) { return getSongs(MixerList, uid); }
    void removeMixerSong(const QString &uid) { removeSong(MixerList, uid); }
    bool isSongMixed(const QString &uid);

    // ---- progress ----
    float getDownloadProgress(const QString &uid) const;
    float getUploadProgress(const QString &uid) const;
    void setDownloadProgress(const QString &uid, float progress);
    void setUploadProgress(const QString &uid, float progress);
    fnd::Value downloadProgress() const;
    fnd::Value uploadProgress() const;
    void addDownloadObserver(QObject *observer, Handler handler, void *context = nullptr);
    void addUploadObserver(QObject *observer, Handler handler, void *context = nullptr);
    void removeDownloadObserver(QObject *observer);
    void removeUploadObserver(QObject *observer);

    // ---- badge ----
    int downloadNotif() const { return badge_; }
    void clearDownloadNotif() { badge_ = 0; }
    int uploadNotif() const { return 0; }
    void clearUploadNotif() {}

    // ---- start-up ----
    // Restores the queues from their lists (once per process unless reset). `done` runs on the
    // main thread when the queues are filled.
    void restore(std::function<void()> done = {});
    bool isRestored() const { return restored_; }
    // Waits for the restore's file work (at quit, before static destructors run).
    void joinRestore();
    // Tests: forget the queues, maps and badge, as a new process would.
    void resetForTests();

private:
    SongQueue() = default;
    void storeProgress(const QString &cacheKey, const QString &observedKey, const QString &uid, float progress);
    static QString cacheKey(int type);

    SongList downloadQueue_;
    SongList uploadQueue_;
    int badge_ = 0;
    bool restoreStarted_ = false;
    bool restored_ = false;
    std::thread restoreThread_;
};
