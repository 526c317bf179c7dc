/*
 * Loads one photo's picture on demand, from a held picture, a file or an address tried in that
 * order, and posts a notification when the load ends. Loads start in loadUnderlyingImageAndNotify
 * and finish in imageLoadingComplete, which clears the loading flag before posting, so a listener
 * may start another load. unloadUnderlyingImage makes a running load stale, and a stale load is
 * not announced.
 */
#include "QNPhoto.h"

#include "Dispatch.h"
#include "NotificationCenter.h"
#include "RemoteImage.h"

#include <QFile>
#include <QImage>
#include <QPointer>

namespace {
// One queue serves all photos, so their files are read and decoded one after another.
fnd::SerialQueue &fileQueue() {
    static fnd::SerialQueue queue(QStringLiteral("QNPhoto.files"));
    return queue;
}

QImage readPicture(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > QNPhoto::kMaxFileBytes)
        return {};
    QImage image;
    // The read has the same limit as the size check, so a file that grows in between still can't
    // exceed it.
    image.loadFromData(file.read(QNPhoto::kMaxFileBytes));
    return image;
}
}  // namespace

QString QNPhoto::loadingDidEndNotification() { return QStringLiteral("QNPHOTO_LOADING_DID_END_NOTIFICATION"); }

QNPhoto::QNPhoto(QObject *parent) : QObject(parent), remote_(std::make_unique<RemoteImage>(this)) {
    // Full-size photos: the pages hold them while they show; the cache would keep them longer.
    remote_->setUsesCache(false);
}

QNPhoto::~QNPhoto() { remote_->cancel(); }

QNPhoto *QNPhoto::photoWithImage(const ui::Image &image, QObject *parent) {
    auto *photo = new QNPhoto(parent);
    photo->underlyingImage_ = image;
    return photo;
}

QNPhoto *QNPhoto::photoWithFilePath(const QString &path, QObject *parent) {
    auto *photo = new QNPhoto(parent);
    photo->photoPath_ = path;
    return photo;
}

QNPhoto *QNPhoto::photoWithURL(const QString &url, QObject *parent) {
    auto *photo = new QNPhoto(parent);
    photo->photoURL_ = url;
    return photo;
}

void QNPhoto::loadUnderlyingImageAndNotify() {
    if (loadingInProgress_)
        return;
    loadingInProgress_ = true;
    if (!underlyingImage_.isNull()) {
        imageLoadingComplete();
        return;
    }
    // A file read can't be stopped, so a number tells whether it is still wanted: a load takes 1,
    // unloading makes it 2, the next load takes 3, and the late answer carrying 1 is dropped.
    const quint64 generation = ++generation_;
    if (!photoPath_.isEmpty()) {
        // Read and decode on the worker; the picture comes back only to a photo still waiting for
        // this very load.
        QPointer<QNPhoto> self(this);
        const QString path = photoPath_;
        fileQueue().async([self, path, generation] {
            ui::Image image(readPicture(path));
            fnd::mainAsync([self, image, generation] {
                if (self && self->generation_ == generation && self->loadingInProgress_)
                    self->decoded(image);
            });
        });
        return;
    }
    if (!photoURL_.isEmpty()) {
        // RemoteImage drops the answers of a cancelled load and of a destroyed photo.
        remote_->load(photoURL_, [this](const ui::Image &image) { decoded(image); }, [this] { decoded(ui::Image()); });
        return;
    }
    // With no source at all the load still ends with a notification, but without a picture.
    imageLoadingComplete();
}

void QNPhoto::decoded(const ui::Image &image) {
    underlyingImage_ = image;
    imageLoadingComplete();
}

void QNPhoto::imageLoadingComplete() {
    loadingInProgress_ = false;
    fnd::NotificationCenter::defaultCenter().post(loadingDidEndNotification(), this);
}

void QNPhoto::unloadUnderlyingImage() {
    loadingInProgress_ = false;
    ++generation_;
    remote_->cancel();
    // A picture given directly has no path or address to load it from again, so it is kept.
    if (!photoPath_.isEmpty() || !photoURL_.isEmpty())
        underlyingImage_ = ui::Image();
}
