/*
 * Looks pictures up in memory first and then in files, and puts what it reads from disk back into
 * memory. A mutex guards the memory cache, while file writes and removals run on one serial queue,
 * in the order they were asked for. queryDiskCacheForKey reads on that queue and answers through
 * the main thread; imageFromKey reads on the caller's thread and blocks it.
 */
#include "ImageCache.h"

#include "Crypto.h"
#include "Dispatch.h"
#include "Paths.h"

#include <QCache>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSaveFile>

#include <mutex>

namespace {

// Server pictures carry their pixel density in the name, as bundle files do.
double scaleForKey(const QString &key) { return key.contains("@2x.") ? 2.0 : 1.0; }

// Counts the decoded pixels, not the file: 100 by 100 at 4 bytes a pixel is 40000.
qint64 costOf(const ui::Image &image) { return qint64(image.qimage().sizeInBytes()); }

}  // namespace

struct ImageCache::Impl {
    mutable std::mutex mutex;
    QCache<QString, ui::Image> memory;
    fnd::SerialQueue io{"image-cache"};

    Impl() { memory.setMaxCost(64 * 1024); }   // kilobytes
};

ImageCache &ImageCache::sharedImageCache() {
    static ImageCache *cache = new ImageCache;   // lives until the process ends
    return *cache;
}

ImageCache::ImageCache() : d(new Impl) {}
ImageCache::~ImageCache() = default;

QString ImageCache::diskCachePath() const { return fnd::paths::caches() + "/ImageCache"; }

QString ImageCache::cachePathForKey(const QString &key) const {
    // The hash gives a file name of fixed length with no slashes, whatever the key contains.
    return diskCachePath() + "/" + fnd::md5Hex(key);
}

ui::Image ImageCache::imageFromMemoryCacheForKey(const QString &key) const {
    if (key.isEmpty())
        return {};
    std::lock_guard<std::mutex> lock(d->mutex);
    // The cache owns the object and may delete it on a later insert, so the picture is copied
    // while the lock is held.
    const ui::Image *img = d->memory.object(key);
    return img ? *img : ui::Image();
}

static ui::Image readDisk(const QString &path, const QString &key) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = f.readAll();
    return ui::Image::fromData(bytes, scaleForKey(key));
}

ui::Image ImageCache::imageFromKey(const QString &key, bool fromDisk) {
    ui::Image img = imageFromMemoryCacheForKey(key);
    if (!img.isNull() || !fromDisk || key.isEmpty())
        return img;
    img = readDisk(cachePathForKey(key), key);
    // Stored in memory only, as the file is already there.
    if (!img.isNull())
        storeImage(img, {}, key, false);
    return img;
}

// An empty key or a memory hit calls back before this returns; a disk read calls back later.
void ImageCache::queryDiskCacheForKey(const QString &key, QObject *owner,
                                      std::function<void(const ui::Image &)> found, std::function<void()> notFound) {
    if (key.isEmpty()) {
        if (notFound)
            notFound();
        return;
    }
    const ui::Image hit = imageFromMemoryCacheForKey(key);
    if (!hit.isNull()) {
        if (found)
            found(hit);
        return;
    }
    QPointer<QObject> guard(owner);
    const bool hasOwner = owner != nullptr;
    const QString path = cachePathForKey(key);
    d->io.async([this, key, path, guard, hasOwner, found = std::move(found), notFound = std::move(notFound)]() {
        const ui::Image img = readDisk(path, key);
        fnd::mainAsync([this, key, img, guard, hasOwner, found, notFound]() {
            // An owner that died in the meantime gets no answer. hasOwner tells this from a call
            // made without an owner, where guard is null from the start.
            if (hasOwner && !guard)
                return;
            if (img.isNull()) {
                if (notFound)
                    notFound();
                return;
            }
            storeImage(img, {}, key, false);
            if (found)
                found(img);
        });
    });
}

void ImageCache::storeImage(const ui::Image &image, const QByteArray &data, const QString &key, bool toDisk) {
    if (image.isNull() || key.isEmpty())
        return;
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        // QCache takes ownership of the copy and drops it at once if it costs more than the whole
        // limit. Costs are whole kilobytes, at least 1: 40000 bytes cost 39, 500 bytes cost 1.
        d->memory.insert(key, new ui::Image(image), int(std::max<qint64>(1, costOf(image) / 1024)));
    }
    if (!toDisk)
        return;
    const QString dir = diskCachePath();
    const QString path = cachePathForKey(key);
    d->io.async([image, data, dir, path]() {
        QDir().mkpath(dir);
        // Bytes passed by the caller are written unchanged; the picture is encoded only when there
        // are none.
        const QByteArray bytes = data.isEmpty() ? image.jpegData(1.0) : data;
        // The target is replaced only on commit, so a reader does not meet a half-written file.
        QSaveFile f(path);
        if (f.open(QIODevice::WriteOnly)) {
            f.write(bytes);
            f.commit();
        }
    });
}

void ImageCache::removeImageForKey(const QString &key, bool fromDisk) {
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        d->memory.remove(key);
    }
    if (fromDisk && !key.isEmpty()) {
        const QString path = cachePathForKey(key);
        d->io.async([path]() { QFile::remove(path); });
    }
}

bool ImageCache::diskImageExistsForKey(const QString &key) const {
    // Looks at the disk directly, so a store still waiting in the queue does not count yet;
    // waitForDisk lets it finish first.
    return !key.isEmpty() && QFile::exists(cachePathForKey(key));
}

void ImageCache::clearMemory() {
    std::lock_guard<std::mutex> lock(d->mutex);
    d->memory.clear();
}

void ImageCache::clearDisk() {
    const QString dir = diskCachePath();
    // Takes its turn in the queue, so files from earlier stores are written first and then removed
    // too. The caller waits for it.
    d->io.sync([dir]() { QDir(dir).removeRecursively(); });
}

void ImageCache::waitForDisk() { d->io.waitUntilIdle(); }

void ImageCache::setMaxMemoryCost(qint64 bytes) {
    std::lock_guard<std::mutex> lock(d->mutex);
    d->memory.setMaxCost(qsizetype(std::max<qint64>(1, bytes / 1024)));
}

qint64 ImageCache::memoryCost() const {
    std::lock_guard<std::mutex> lock(d->mutex);
    // Costs were rounded down to kilobytes, so a picture of 40000 bytes reads back as 39 * 1024 =
    // 39936.
    return qint64(d->memory.totalCost()) * 1024;
}

int ImageCache::memoryCount() const {
    std::lock_guard<std::mutex> lock(d->mutex);
    return int(d->memory.count());
}
