#pragma once
// Downloads play items to local files, one resumable transfer per item, and answers where an
// item's local copy is. Accompaniments go to "<Caches>/Session/songs", works to
// "<Documents>/Session/fanchangs", named by the lower-case MD5 of the item's playUid and its
// extension; unfinished bytes wait in the temporary "Incomplete" folder for a resume. A finished
// file is verified by the item before it counts. Main thread only; transfers move their bytes on
// the network client's thread and report here.

#include "DownloadDelegate.h"
#include "PlayItemDelegate.h"

#include <QHash>
#include <QSet>
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>

class FileDownloadRequestOperation;

class FileDownloadManager : public QObject {
public:
    static FileDownloadManager *sharedManager();

    static QString playKey(const QString &playUid);
    QString localPathofItem(const PlayItem &item);
    QString oldLocalPathofItem(const PlayItem &item);
    bool hasLocalItem(const PlayItem &item);
    QUrl urlForItem(const PlayItem &item);   // empty without a local copy

    bool isDownloading(const PlayItem &item);
    bool isPaused(const PlayItem &item);
    // YES when the item's transfer stopped because pause() was asked, not because it failed.
    bool wasPausedByRequest(const PlayItem &item) const;
    bool hasPartialDownloaded(const PlayItem &item);
    float progressForItem(const PlayItem &item);

    void download(const PlayItem &item, DownloadDelegate *delegate);
    // Stops the item's transfer. Asked before the transfer started (its verification value did
    // not come), it keeps the item paused, so resuming it is not a new download.
    void pause(const PlayItem &item);
    void attach(const PlayItem &item, DownloadDelegate *delegate);
    void unattachDelegateForItem(const PlayItem &item);
    void unattachDelegate(DownloadDelegate *delegate);
    void unattachAllDelegates();
    bool query(const PlayItem &item, DownloadDelegate *delegate);

    void removeItem(const PlayItem &item) { removeItem(item, false); }
    void removeItem(const PlayItem &item, bool keepDelegate);
    // Cancels and forgets every transfer, then deletes the works folder and every partial file
    // (accompaniments stay).
    void removeAll();

    int operationCount() const { return int(operations_.size()); }
    void resetForTests();

private:
    FileDownloadManager();
    ~FileDownloadManager() override;
    FileDownloadRequestOperation *operation(const PlayItem &item) const;
    void finished(const PlayItem &item, FileDownloadRequestOperation *op, int code);

    QHash<QString, std::shared_ptr<FileDownloadRequestOperation>> operations_;
    QSet<QString> pausedBeforeStart_;   // play keys
};
