#pragma once
// One resumable item transfer: the bytes grow in a partial file under the temporary folder's
// "Incomplete" (named by the MD5 of the target path), a later start continues it with a byte
// range, and the finished file is moved onto the target. It carries its listener (weak) and its
// last progress fraction.

#include "DownloadDelegate.h"
#include "WeakRef.h"

#include <QString>

#include <functional>
#include <memory>

class SongDownload;

class FileDownloadRequestOperation {
public:
    enum State { kReady, kRunning, kPaused, kFailed, kFinished };
    // code 0: the file is at the target.
    using Finished = std::function<void(int code)>;
    using Progress = std::function<void(qint64 received, qint64 total)>;

    FileDownloadRequestOperation(const QString &url, const QString &target, int timeoutSeconds);
    ~FileDownloadRequestOperation();

    static QString incompleteFolder();
    static QString tempPathOf(const QString &path);   // empty for an empty path

    void start(Progress progress, Finished finished);
    void cancel();   // the partial file stays; the finished callback is not called
    State state() const { return state_; }
    QString target() const { return target_; }

    DownloadDelegate *progressDelegate() const { return delegate_.get(); }
    void setProgressDelegate(DownloadDelegate *d) { delegate_ = d; }
    float currentProgress() const { return progress_; }
    void setCurrentProgress(float p) { progress_ = p; }

private:
    QString target_;
    std::unique_ptr<SongDownload> transfer_;
    ui::WeakRef<DownloadDelegate> delegate_;
    float progress_ = 0;
    State state_ = kReady;
};
