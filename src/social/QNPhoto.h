#pragma once
// QNPhoto: one photo of the zooming browser, given as a picture, a file or an address, loaded and
// decoded only when a page asks for it. A file is read and decoded on a worker thread; an address
// is downloaded without going through the image cache (full-size photos would fill it). Whatever
// the outcome, the end of a load is announced on the main thread with loadingDidEndNotification()
// (object: the photo); a photo without a picture then failed.

#include "Image.h"

#include <QObject>
#include <QString>

#include <memory>

class RemoteImage;

class QNPhoto : public QObject {
    Q_OBJECT
public:
    static QString loadingDidEndNotification();
    // Files larger than this are not read (no photo is anywhere near it).
    static constexpr qint64 kMaxFileBytes = 64 * 1024 * 1024;

    static QNPhoto *photoWithImage(const ui::Image &image, QObject *parent = nullptr);
    static QNPhoto *photoWithFilePath(const QString &path, QObject *parent = nullptr);
    static QNPhoto *photoWithURL(const QString &url, QObject *parent = nullptr);
    ~QNPhoto() override;

    ui::Image underlyingImage() const { return underlyingImage_; }
    // Starts loading unless a load runs; answers at once (still announced) with a picture held.
    void loadUnderlyingImageAndNotify();
    // Drops a file's or an address's picture and stops its download; a given picture stays.
    void unloadUnderlyingImage();
    bool isLoading() const { return loadingInProgress_; }

    QString caption() const { return caption_; }
    void setCaption(const QString &caption) { caption_ = caption; }
    QString photoPath() const { return photoPath_; }
    QString photoURL() const { return photoURL_; }

private:
    explicit QNPhoto(QObject *parent);
    void decoded(const ui::Image &image);
    void imageLoadingComplete();

    ui::Image underlyingImage_;
    QString photoPath_;
    QString photoURL_;
    QString caption_;
    bool loadingInProgress_ = false;
    quint64 generation_ = 0;
    std::unique_ptr<RemoteImage> remote_;
};
