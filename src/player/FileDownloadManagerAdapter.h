#pragma once
// FileDownloadManagerAdapter: the process's one item downloader (FileDownloadManager) as the
// song rows, the accompaniment page and the chorus invitations ask for it (ItemDownloads), so an
// accompaniment the play list fetches and the same accompaniment a row fetches are one transfer
// with one partial file. Each accompaniment has a listener bridge that turns the downloader's
// calls into the row's listener calls, weakly: a row that is gone is never told.

#include "ItemDownloads.h"

#include <QHash>
#include <QString>

#include <memory>

class PlayItemDelegate;

class FileDownloadManagerAdapter : public ItemDownloads {
public:
    static FileDownloadManagerAdapter &shared();

    QString localFile(Song &item) override;
    bool isDownloading(Song &item) override;
    bool isPaused(Song &item) override;
    float progressForItem(Song &item) override;
    void download(Song &item, QObject *owner, ItemDownloadListener *listener) override;
    void attach(Song &item, QObject *owner, ItemDownloadListener *listener) override;
    void unattachDelegate(ItemDownloadListener *listener) override;
    void pause(Song &item) override;
    void removeItem(Song &item) override;

    // Tests: forget every bridge (the downloader's own transfers are reset by its resetForTests).
    void resetForTests();

private:
    class Bridge;
    std::shared_ptr<PlayItemDelegate> playItem(Song &item);
    QHash<QString, std::shared_ptr<Bridge>> bridges_;
};
