/*
 * Keeps at most one lyric download per loader and turns its outcome into the caller's callbacks.
 * loadLyric drops the running download, starts a new one and remembers it in request_, which
 * changes only in setRequest; a failed fetch falls back to the file already at the target path.
 * downloadLrcx reaches the same code through a loader stored as a named child of the owner.
 */
#include "LrcxLoader.h"

#include "AppLog.h"
#include "Files.h"
#include "LyricDownload.h"
#include "LyricFileName.h"
#include "Session.h"

#include <QPointer>
#include <QUrl>

namespace {

const char *const kLoaderName = "sv_lrcx_loader";

}  // namespace

LrcxLoader::LrcxLoader(QObject *parent) : QObject(parent) {}

LrcxLoader::~LrcxLoader() { cancelLoad(); }

bool LrcxLoader::isLoading() const { return request_ && request_->isRunning(); }

void LrcxLoader::setRequest(LyricDownload *request) {
    if (request_ == request)
        return;
    if (request_) {
        request_->cancel();
        // Deletion is deferred because setRequest also runs inside the request's own callbacks,
        // while its finish is still on the stack.
        request_->deleteLater();
    }
    request_ = request;
}

void LrcxLoader::cancelLoad() { setRequest(nullptr); }

void LrcxLoader::loadLyric(const QString &url, int lyricType, Success success, Failure failure) {
    const QString path = Session::sharedSession()->getPath(lyricType, lyric::lyricFileName(url));
    setRequest(nullptr);
    auto *request = new LyricDownload(QUrl(url), path, this);
    setRequest(request);
    QPointer<LrcxLoader> self(this);
    request->start(
        [self, request, success](const QString &target) {
            // The loader may be gone or busy with another request by now. Clearing request_ before
            // the callback lets that callback start a new load without having it cancelled here.
            if (self && self->request_ == request)
                self->setRequest(nullptr);
            if (success)
                success(target);
        },
        [self, request, path, success, failure](const RequestError &, int) {
            if (self && self->request_ == request)
                self->setRequest(nullptr);
            if (!success && !failure)
                return;   // a plain fetch into the lyrics folder: nobody to tell
            if (fnd::files::exists(path)) {
                appLog(QStringLiteral("LyrxLoader: request failed, will using cached file"));
                if (success)
                    success(path);
            } else if (failure) {
                failure();
            }
        });
}

void LrcxLoader::loadLyric(const QString &url) { loadLyric(url, 1, nullptr, nullptr); }

void LrcxLoader::downloadLrcx(QObject *owner, const QString &url) {
    if (!owner)
        return;
    auto *loader = owner->findChild<LrcxLoader *>(QLatin1String(kLoaderName), Qt::FindDirectChildrenOnly);
    if (url.isEmpty()) {
        if (loader)
            loader->cancelLoad();
        return;
    }
    if (!loader) {
        loader = new LrcxLoader(owner);
        loader->setObjectName(QLatin1String(kLoaderName));
    }
    loader->loadLyric(url);
}
