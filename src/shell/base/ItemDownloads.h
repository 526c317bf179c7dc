#pragma once
// ItemDownloads: what the song rows, the accompaniment page and the chorus invitations ask of
// the process's item downloader: where an accompaniment's local copy is, whether its transfer
// runs or can be resumed, start, pause and forget it, and which listener hears its progress.
// Every call is on the main thread; listeners are told on the main thread.
//
// The shell reaches the downloader through ScreenFactory::itemDownloads, so the screens do not
// depend on the player area that owns the real one. A listener is weak: one whose QObject is
// gone is never called.

#include <QString>

class QObject;
class Song;

class ItemDownloadListener {
public:
    virtual ~ItemDownloadListener() = default;
    virtual void progressChanged(Song *item, float progress) { (void)item; (void)progress; }
    virtual void downloadFinished(Song *item) { (void)item; }
    virtual void downloadError(Song *item) { (void)item; }
};

class ItemDownloads {
public:
    virtual ~ItemDownloads() = default;

    // The file of the item's local copy: its own file, the file named by its uid, or the file
    // named by the MD5 of its uid in the songs folder. Empty when there is none.
    virtual QString localFile(Song &item) = 0;
    bool hasLocalItem(Song &item) { return !localFile(item).isEmpty(); }
    virtual bool isDownloading(Song &item) = 0;
    // No local copy, and a transfer that stopped (paused, failed) or a partial file of an
    // earlier run.
    virtual bool isPaused(Song &item) = 0;
    virtual float progressForItem(Song &item) = 0;
    // Starts or resumes the transfer with `listener` attached; a local item reports finished at
    // once. `owner` is the listener's QObject (it makes the reference weak).
    virtual void download(Song &item, QObject *owner, ItemDownloadListener *listener) = 0;
    virtual void attach(Song &item, QObject *owner, ItemDownloadListener *listener) = 0;
    virtual void unattachDelegate(ItemDownloadListener *listener) = 0;
    // Cancels the transfer; the partial file stays for a resume. The listener hears an error.
    virtual void pause(Song &item) = 0;
    // Cancels and forgets the transfer and deletes the partial and the complete file.
    virtual void removeItem(Song &item) = 0;
};
