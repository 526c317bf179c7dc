#pragma once
// ImageCache: the shared picture cache behind every URL image view. Pictures are kept in memory
// (least recently used go first once the memory budget is spent) and on disk under
// Library/Caches/ImageCache, one file per key named by the MD5 of the key (the URL text), never
// by anything a server sent. A lookup asks memory first and answers at once on a hit; a disk
// lookup reads and decodes on the cache's own thread and answers on the main thread.

#include "Image.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class ImageCache {
public:
    static ImageCache &sharedImageCache();

    // Memory only.
    ui::Image imageFromMemoryCacheForKey(const QString &key) const;
    // Memory, then (when asked) the disk at once on the calling thread; a disk hit is put in
    // memory.
    ui::Image imageFromKey(const QString &key, bool fromDisk);
    // Memory then disk. A memory hit runs `found` before this returns; otherwise the disk is
    // read on the cache's thread and `found` or `notFound` runs later on the main thread, unless
    // `owner` (weak; null: no owner) is gone by then. An empty key is never found.
    void queryDiskCacheForKey(const QString &key, QObject *owner, std::function<void(const ui::Image &)> found,
                              std::function<void()> notFound);

    // Keeps the picture in memory and, when asked, its bytes on disk (`data` empty: the picture
    // written as JPEG of quality 1.0). The disk write happens on the cache's thread.
    void storeImage(const ui::Image &image, const QByteArray &data, const QString &key, bool toDisk);
    void removeImageForKey(const QString &key, bool fromDisk = true);
    bool diskImageExistsForKey(const QString &key) const;
    QString cachePathForKey(const QString &key) const;
    QString diskCachePath() const;

    void clearMemory();
    void clearDisk();
    // Waits until queued disk writes and reads are done (tests and benchmarks).
    void waitForDisk();

    // Memory budget in bytes of decoded pixels (64 MB by default).
    void setMaxMemoryCost(qint64 bytes);
    qint64 memoryCost() const;
    int memoryCount() const;

    ~ImageCache();

private:
    ImageCache();
    struct Impl;
    std::unique_ptr<Impl> d;
};
