#pragma once
// SongFileDownloads: the item downloader the shell uses until the player area wires its own
// (ScreenFactory::itemDownloads). One resumable SongDownload per accompaniment, keyed by the MD5
// of its uid; the file goes to the songs folder as "<md5(uid)>.<extension>", growing in
// "<file>.download" until it is complete and of the expected size, so a cut-short transfer is
// never taken for a whole file.

#include "ItemDownloads.h"

#include <QHash>
#include <QPointer>

#include <memory>

class SongDownload;

class SongFileDownloads : public ItemDownloads {
public:
    static SongFileDownloads &shared();

    QString localFile(Song &item) override;
    bool isDownloading(Song &item) override;
    bool isPaused(Song &item) override;
    float progressForItem(Song &item) override;
    void download(Song &item, QObject *owner, ItemDownloadListener *listener) override;
    void attach(Song &item, QObject *owner, ItemDownloadListener *listener) override;
    void unattachDelegate(ItemDownloadListener *listener) override;
    void pause(Song &item) override;
    void removeItem(Song &item) override;

    // The path a download of the item writes (the songs folder, md5 of the uid, extension).
    static QString targetPath(Song &item);
    static QString playKey(const QString &uid);
    // Whether the file starts like an HTML page (what a server sends instead of a missing file).
    static bool looksLikeWebPage(const QString &path);
    // Tests: cancel and forget every transfer.
    void resetForTests();

private:
    struct Entry;
    Entry *entry(Song &item);
    ItemDownloadListener *listenerOf(Entry &e);
    QHash<QString, std::shared_ptr<Entry>> entries_;
};
