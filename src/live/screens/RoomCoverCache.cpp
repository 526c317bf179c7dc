/*
 * Turns downloaded pictures into tile-sized covers and keeps them in a bounded cache keyed by
 * pixel size and address. A tile asks find first and calls load on a miss; load's download result
 * goes to a worker for prepared, then back to the main thread, which stores the cover and calls
 * ready. Bundle defaults take the same crop and scale but stay in a table of their own, which
 * clear leaves alone.
 */
#include "RoomCoverCache.h"

#include "Dispatch.h"
#include "Image.h"
#include "ImageManager.h"
#include "Screen.h"

#include <QCache>
#include <QHash>
#include <QImage>
#include <QPointer>

#include <cmath>

namespace {

// Touched on the main thread only.
QCache<QString, ui::Image> &finished() {
    static QCache<QString, ui::Image> cache(16 * 1024);   // kilobytes
    return cache;
}

fnd::ConcurrentQueue &workers() {
    static fnd::ConcurrentQueue *queue = new fnd::ConcurrentQueue(2, QStringLiteral("room-covers"));   // lives until exit
    return *queue;
}

// At scale 2 a tile of 100.3 by 80 points gives 201 by 160 pixels; the floor of 1 keeps a tiny
// tile from rounding to an empty size, which prepared would refuse.
QSize pixelsOf(const QSizeF &points) {
    const double scale = ui::Screen::mainScreen().scale();
    return QSize(std::max(1, int(std::lround(points.width() * scale))), std::max(1, int(std::lround(points.height() * scale))));
}

QString keyOf(const QString &url, const QSize &pixels) {
    return QStringLiteral("%1x%2 ").arg(pixels.width()).arg(pixels.height()) + url;
}

}  // namespace

ui::Image RoomCoverCache::find(const QString &url, const QSizeF &points) {
    if (url.isEmpty() || points.isEmpty())
        return {};
    // The cache owns this object and may delete it on a later insert, so callers get a copy, not
    // the pointer.
    const ui::Image *hit = finished().object(keyOf(url, pixelsOf(points)));
    return hit ? *hit : ui::Image();
}

RoomCoverCache::Token RoomCoverCache::load(const QString &url, const QSizeF &points, QObject *owner, Ready ready) {
    if (url.isEmpty() || points.isEmpty())
        return 0;
    const QSize pixels = pixelsOf(points);
    // Size and scale are fixed here, so the worker never asks the screen and the cover is stored
    // under the size it was requested for.
    const double scale = ui::Screen::mainScreen().scale();
    QPointer<QObject> guard(owner);
    auto arrived = [guard, url, pixels, scale, ready = std::move(ready)](const ui::Image &image) {
        if (!guard)
            return;
        const QImage source = image.qimage();
        workers().async([guard, url, pixels, scale, ready, source] {
            const ui::Image cover(prepared(source, pixels), scale);
            fnd::mainAsync([guard, url, pixels, ready, cover] {
                if (cover.isNull())
                    return;
                const int kilobytes = std::max<qsizetype>(1, cover.qimage().sizeInBytes() / 1024);
                // Stored even if the owner has gone meanwhile, so the next find hits. QCache takes
                // ownership and deletes at once a picture costing more than the whole budget,
                // which is why ready gets the local cover.
                finished().insert(keyOf(url, pixels), new ui::Image(cover), kilobytes);
                if (guard && ready)
                    ready(cover);
            });
        });
    };
    return ImageManager::sharedManager()->downloadWithURL(url, owner, std::move(arrived), ImageManager::Failure());
}

ui::Image RoomCoverCache::placeholder(const QString &name, const QSizeF &points) {
    if (points.isEmpty())
        return {};
    static QHash<QString, ui::Image> made;
    const QSize pixels = pixelsOf(points);
    const QString key = keyOf(name, pixels);
    auto at = made.find(key);
    if (at == made.end()) {
        const ui::Image picture = ui::Image::named(name);
        // A name without a picture is stored as null too, so it is looked up only once per size.
        at = made.insert(key, picture.isNull() ? picture : ui::Image(prepared(picture.qimage(), pixels), ui::Screen::mainScreen().scale()));
    }
    return *at;
}

void RoomCoverCache::cancel(Token token) {
    if (token)
        ImageManager::sharedManager()->cancel(token);
}

QImage RoomCoverCache::prepared(const QImage &source, const QSize &pixels) {
    if (source.isNull() || pixels.isEmpty())
        return {};
    const int w = source.width(), h = source.height();
    const double aspect = double(pixels.height()) / double(pixels.width());
    QRect band(0, 0, w, h);
    // For a square tile, a 300 by 600 source keeps its top 300 rows; a 600 by 300 one keeps 300
    // columns starting at x = 150.
    if (double(h) / w > aspect)
        band.setHeight(std::max(1, int(std::lround(w * aspect))));   // a tall picture shows its top
    else {
        const int bw = std::max(1, int(std::lround(h / aspect)));   // a wide one its middle
        band = QRect((w - bw) / 2, 0, bw, h);
    }
    return source.copy(band)
        .scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

void RoomCoverCache::clear() { finished().clear(); }
