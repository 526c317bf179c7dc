/*
 * Wraps one SongDownload and tracks its outcome as a state: start() sets it running, the
 * transfer's callback settles it, and cancel() pauses it.
 */
#include "FileDownloadRequestOperation.h"

#include "Crypto.h"
#include "Paths.h"
#include "SongDownload.h"

#include <QDir>

FileDownloadRequestOperation::FileDownloadRequestOperation(const QString &url, const QString &target, int timeoutSeconds)
    : target_(target), transfer_(std::make_unique<SongDownload>(url, target, 0, timeoutSeconds)) {
    transfer_->setPartialFile(tempPathOf(target));
}

FileDownloadRequestOperation::~FileDownloadRequestOperation() { cancel(); }

QString FileDownloadRequestOperation::incompleteFolder() { return fnd::paths::tmp() + QStringLiteral("/Incomplete"); }

QString FileDownloadRequestOperation::tempPathOf(const QString &path) {
    if (path.isEmpty()) return QString();
    // The name depends on the target path alone, so a new operation for the same target finds the
    // earlier partial file.
    return incompleteFolder() + u'/' + fnd::md5Hex(path);
}

void FileDownloadRequestOperation::start(Progress progress, Finished finished) {
    QDir().mkpath(incompleteFolder());
    QDir().mkpath(QFileInfo(target_).absolutePath());
    state_ = kRunning;
    transfer_->start(std::move(progress), [this, finished = std::move(finished)](int code, qint64) {
        // The state is settled before the callback, which may read it.
        state_ = code == 0 ? kFinished : kFailed;
        if (finished) finished(code);
    });
}

void FileDownloadRequestOperation::cancel() {
    // Keeps a finished or failed state from turning into paused, also when the destructor cancels.
    if (state_ != kRunning) return;
    state_ = kPaused;
    transfer_->cancel();
}
