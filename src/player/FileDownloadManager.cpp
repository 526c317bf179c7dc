/*
 * Fetches the files of play items, one operation per item, and tells where an item's local file
 * is. download() creates and starts an operation whose callbacks report progress and end in
 * finished(), which verifies the file and gives it its final extension. Operations stay in
 * operations_ after they end, so their state can still be asked; an entry does not mean that a
 * transfer is running. The delegate is looked up on the operation at each event, so attaching or
 * unattaching takes effect in mid-transfer.
 */
#include "FileDownloadManager.h"

#include "Crypto.h"
#include "FileDownloadRequestOperation.h"
#include "Files.h"
#include "ModelSession.h"
#include "SVTallyxLog.h"
#include "SystemLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

namespace {
constexpr int kTimeoutSeconds = 10;
constexpr int kWorksFolder = 5;

bool fileExists(const QString &path) { return !path.isEmpty() && QFileInfo(path).isFile(); }
}  // namespace

FileDownloadManager *FileDownloadManager::sharedManager() {
    static FileDownloadManager *shared = new FileDownloadManager;   // lives until the process ends
    return shared;
}

FileDownloadManager::FileDownloadManager() = default;
FileDownloadManager::~FileDownloadManager() = default;

// Used both as the key in operations_ and as the file's base name. It has hex digits only, so it
// fits a file name whatever characters the id contains.
QString FileDownloadManager::playKey(const QString &playUid) { return fnd::md5Hex(playUid); }

// An existing local file named by the item's own address wins. Otherwise this is the place where
// the file would be, whether it exists or not, so callers have to check.
QString FileDownloadManager::localPathofItem(const PlayItem &item) {
    if (!item) return QString();
    const QUrl own = item->songURL();
    if (own.isLocalFile() && fileExists(own.toLocalFile())) return own.toLocalFile();
    return ModelSession::path(item->filePathType(), playKey(item->playUid()) + u'.' + item->extension());
}

// The same folder with the plain id as the name. Lookups accept a file there; download() writes to
// the hashed name.
QString FileDownloadManager::oldLocalPathofItem(const PlayItem &item) {
    if (!item) return QString();
    return ModelSession::path(item->filePathType(), item->playUid() + u'.' + item->extension());
}

bool FileDownloadManager::hasLocalItem(const PlayItem &item) {
    if (!item) return false;
    if (fileExists(oldLocalPathofItem(item))) return true;
    const QUrl own = item->songURL();
    if (own.isLocalFile() && fileExists(own.toLocalFile())) return true;
    return fileExists(localPathofItem(item));
}

// Gives local addresses only: an empty URL means that no file is there, and the item's remote
// address is not a fallback.
QUrl FileDownloadManager::urlForItem(const PlayItem &item) {
    if (!item) return QUrl();
    const QString local = localPathofItem(item);
    if (fileExists(local)) return QUrl::fromLocalFile(local);
    const QString old = oldLocalPathofItem(item);
    return fileExists(old) ? QUrl::fromLocalFile(old) : QUrl();
}

// Null for a null item or one without an operation. The map owns the result, so the pointer is
// good until the entry is replaced or removed.
FileDownloadRequestOperation *FileDownloadManager::operation(const PlayItem &item) const {
    if (!item) return nullptr;
    auto it = operations_.find(playKey(item->playUid()));
    return it == operations_.end() ? nullptr : it->get();
}

bool FileDownloadManager::isDownloading(const PlayItem &item) {
    auto *op = operation(item);
    return op && op->state() == FileDownloadRequestOperation::kRunning;
}

bool FileDownloadManager::hasPartialDownloaded(const PlayItem &item) {
    return item && fileExists(FileDownloadRequestOperation::tempPathOf(localPathofItem(item)));
}

// Broader than wasPausedByRequest(): an operation in any state but running counts. Without an
// operation, a pause made before the start or a partial file on disk is enough, so an interrupted
// download still shows as paused after a restart.
bool FileDownloadManager::isPaused(const PlayItem &item) {
    if (!item || hasLocalItem(item)) return false;
    if (auto *op = operation(item)) return op->state() != FileDownloadRequestOperation::kRunning;
    return pausedBeforeStart_.contains(playKey(item->playUid())) || hasPartialDownloaded(item);
}

bool FileDownloadManager::wasPausedByRequest(const PlayItem &item) const {
    auto *op = operation(item);
    if (!op) return item && pausedBeforeStart_.contains(playKey(item->playUid()));
    return op->state() == FileDownloadRequestOperation::kPaused;
}

float FileDownloadManager::progressForItem(const PlayItem &item) {
    auto *op = operation(item);
    return op ? op->currentProgress() : 0.0f;
}

// With a local copy, or without a usable address, the delegate is called before this method
// returns, so the caller must be ready for that.
void FileDownloadManager::download(const PlayItem &item, DownloadDelegate *delegate) {
    if (!item) return;
    if (hasLocalItem(item)) {
        if (delegate) delegate->downloadFinished(this, item);
        return;
    }
    // The item's earlier operation is about to be replaced in the map; this keeps its late
    // callbacks from reaching a listener.
    unattachDelegateForItem(item);
    // Asking for the download lifts a pause made before it started.
    pausedBeforeStart_.remove(playKey(item->playUid()));
    const QUrl url = item->songURL();
    if (!url.isValid() || url.isEmpty()) {
        fnd::systemLog(QStringLiteral("download %1: no address").arg(item->playUid()));
        if (delegate) delegate->downloadError(this, item);
        return;
    }
    const QString target = localPathofItem(item);
    auto op = std::make_shared<FileDownloadRequestOperation>(url.toString(), target, kTimeoutSeconds);
    // Both the delegate and the map entry are set before start(), so a callback finds its listener
    // and the manager's queries find the operation.
    op->setProgressDelegate(delegate);
    operations_.insert(playKey(item->playUid()), op);
    // The operation holds these callbacks, so a shared pointer in them would keep it alive for
    // good. With a weak one, a callback that comes after the operation is gone does nothing.
    std::weak_ptr<FileDownloadRequestOperation> weak = op;
    QPointer<FileDownloadManager> self(this);
    op->start(
        [weak, item, self](qint64 received, qint64 total) {
            auto op = weak.lock();
            if (!op || !self) return;
            // An unknown length (zero or less) gives 0 rather than a division by zero; 250 of 1000
            // bytes give 0.25.
            const float fraction = total > 0 ? float(double(received) / double(total)) : 0.0f;
            op->setCurrentProgress(fraction);
            if (DownloadDelegate *d = op->progressDelegate()) d->progressChanged(self, item, fraction);
        },
        [weak, item, self](int code) {
            // The locked pointer keeps the operation alive through finished(), even if a listener
            // removes the item from the map meanwhile.
            auto op = weak.lock();
            if (op && self) self->finished(item, op.get(), code);
        });
}

// Any code but 0 is a failure: it is logged and reported, and no file is removed here.
void FileDownloadManager::finished(const PlayItem &item, FileDownloadRequestOperation *op, int code) {
    if (code != 0) {
        fnd::systemLog(QStringLiteral("download %1 failed: %2").arg(item->playUid()).arg(code));
        if (DownloadDelegate *d = op->progressDelegate()) d->downloadError(this, item);
        return;
    }
    const QString path = op->target();
    fnd::systemLog(QStringLiteral("downloaded %1").arg(path));
    if (!item->verify(path)) {
        fnd::systemLog(QStringLiteral("download Error (checksum) %1, remove it").arg(item->playUid()));
        if (DownloadDelegate *d = op->progressDelegate()) d->downloadError(this, item);
        // Keeping the delegate also keeps the operation in the map; just the files go.
        removeItem(item, true);
        return;
    }
    DownloadDelegate *listener = op->progressDelegate();
    if (listener) listener->downloadFinished(this, item);
    // The media type may have arrived with the verification value: the file takes its extension.
    const QString ext = item->extension();
    if (ext.isEmpty() || !fileExists(path)) {
        fnd::systemLog(QStringLiteral("Media Type Error (checksum) %1, remove it").arg(item->playUid()));
        if (listener) listener->downloadError(this, item);
        removeItem(item, true);
        return;
    }
    // localPathofItem() builds the name from the item's current extension, so a file left under
    // another one would not be found. "ab12." with the extension "mp3" becomes "ab12.mp3".
    const QString renamed = QFileInfo(path).path() + u'/' + QFileInfo(path).completeBaseName() + u'.' + ext;
    if (renamed != path) {
        // QFile::rename does not overwrite, so a file already under that name goes first. The test
        // above keeps this from deleting the new file when both names are equal.
        QFile::remove(renamed);
        QFile::rename(path, renamed);
    }
    SVTallyxLog::mcEvent(3, QStringLiteral("song downloaded"),
                         QStringLiteral("class %1 uid=%2").arg(item->className(), item->playUid()));
}

// Without an operation or a local file the wish is just remembered, until download() or a removal
// clears it. A running transfer is cancelled and its listener hears of the pause through
// downloadError. In other cases nothing happens.
void FileDownloadManager::pause(const PlayItem &item) {
    auto *op = operation(item);
    if (!op && item && !hasLocalItem(item)) pausedBeforeStart_.insert(playKey(item->playUid()));
    if (!op || op->state() != FileDownloadRequestOperation::kRunning) return;
    op->cancel();
    if (DownloadDelegate *d = op->progressDelegate()) d->downloadError(this, item);
}

// Replaces the listener and reports nothing at once: a late listener reads progressForItem() for
// the current value. Without an operation the call has no effect.
void FileDownloadManager::attach(const PlayItem &item, DownloadDelegate *delegate) {
    if (auto *op = operation(item)) op->setProgressDelegate(delegate);
}

void FileDownloadManager::unattachDelegateForItem(const PlayItem &item) {
    if (auto *op = operation(item)) op->setProgressDelegate(nullptr);
}

// One delegate may listen to several items, so the whole map is searched.
void FileDownloadManager::unattachDelegate(DownloadDelegate *delegate) {
    for (auto &op : operations_)
        if (op->progressDelegate() == delegate) op->setProgressDelegate(nullptr);
}

void FileDownloadManager::unattachAllDelegates() {
    for (auto &op : operations_) op->setProgressDelegate(nullptr);
}

// A null delegate gives false, even when the operation has no listener either.
bool FileDownloadManager::query(const PlayItem &item, DownloadDelegate *delegate) {
    auto *op = operation(item);
    return op && delegate && op->progressDelegate() == delegate;
}

void FileDownloadManager::removeItem(const PlayItem &item, bool keepDelegate) {
    if (!item) return;
    pausedBeforeStart_.remove(playKey(item->playUid()));
    if (!keepDelegate) {
        const QString key = playKey(item->playUid());
        if (auto op = operations_.take(key)) {
            // Cleared before cancel(), so the removal is not reported to the listener as a failed
            // download.
            op->setProgressDelegate(nullptr);
            op->cancel();
        }
    }
    const QString local = localPathofItem(item);
    // The temporary and the final file are both tried, as either may exist; one that cannot be
    // deleted is logged and the loop goes on.
    for (const QString &path : {FileDownloadRequestOperation::tempPathOf(local), local})
        if (fileExists(path) && !QFile::remove(path)) fnd::systemLog(QStringLiteral("cannot remove %1").arg(path));
}

// Transfers are cancelled before their folders are deleted, so that none is still writing there.
void FileDownloadManager::removeAll() {
    for (auto &op : operations_) {
        op->setProgressDelegate(nullptr);
        op->cancel();
    }
    operations_.clear();
    pausedBeforeStart_.clear();
    const QString works = ModelSession::path(kWorksFolder);
    if (QFileInfo(works).isDir()) QDir(works).removeRecursively();
    const QString incomplete = FileDownloadRequestOperation::incompleteFolder();
    if (QFileInfo(incomplete).isDir()) QDir(incomplete).removeRecursively();
}

// Drops the same state in memory as removeAll() but leaves the files on disk.
void FileDownloadManager::resetForTests() {
    for (auto &op : operations_) {
        op->setProgressDelegate(nullptr);
        op->cancel();
    }
    operations_.clear();
    pausedBeforeStart_.clear();
}
