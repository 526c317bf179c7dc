#include "Image.h"

#include "Dispatch.h"
#include "ImagePreload.h"

#include "Paths.h"
#include "SystemLog.h"

#include <QBuffer>
#include <QCache>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QSet>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <future>
#include <optional>
#include <memory>
#include <vector>

namespace ui {
namespace {

QHash<QString, Image> &cache() {
    static QHash<QString, Image> c;
    return c;
}

// The same pictures by the bundle file they were read from: "default_bg" and "default_bg.png"
// name one file, read once and sharing its pixels (and so the copies drawn of them).
QHash<QString, Image> &cacheByFile() {
    static QHash<QString, Image> c;
    return c;
}

// Where each bundle picture is, built once: "x.png" and "widgets/x.png" both find
// images/widgets/x@2x.png when no images/x exists. A name with a folder is found by its path;
// a bare name is looked for in images/ first, then in its subfolders (the first folder in
// alphabetical order wins a tie). "@2x" files are preferred to plain ones.
struct NameIndex {
    struct Entry {
        QString file, folder;
        bool doubled = false;
    };
    QString root;
    QHash<QString, Entry> byPath;    // "widgets/x.png" or "x.png"
    QHash<QString, Entry> inFolder;  // "x.png" for a picture in some subfolder
};

std::unique_ptr<NameIndex> &nameIndexSlot() {
    static std::unique_ptr<NameIndex> index;
    return index;
}

const NameIndex &nameIndex() {
    std::unique_ptr<NameIndex> &slot = nameIndexSlot();
    const QString root = fnd::paths::bundle() + "/images";
    if (slot && slot->root == root)
        return *slot;
    slot = std::make_unique<NameIndex>();
    slot->root = root;
    QStringList files;
    QDirIterator it(root, {"*.png", "*.jpg", "*.jpeg"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(root).relativeFilePath(it.next());
    files.sort();
    for (const QString &rel : files) {
        const QFileInfo fi(rel);
        QString stem = rel.left(rel.size() - fi.suffix().size() - 1);
        NameIndex::Entry entry{root + "/" + rel, fi.path(), stem.endsWith("@2x")};
        if (entry.doubled)
            stem.chop(3);
        const QString key = stem + "." + fi.suffix().toLower();
        // The first folder wins; in it, the @2x file wins over its plain twin.
        auto keep = [&entry](QHash<QString, NameIndex::Entry> &map, const QString &k) {
            auto found = map.find(k);
            if (found == map.end())
                map.insert(k, entry);
            else if (found->folder == entry.folder && entry.doubled && !found->doubled)
                *found = entry;
        };
        keep(slot->byPath, key);
        if (entry.folder != ".")
            keep(slot->inFolder, QFileInfo(key).fileName());
    }
    return *slot;
}

// Pictures drawn at another size than their own are scaled once per device size, not every
// frame: a scrolling table draws the same avatars over and over. Per thread (offscreen snapshots
// draw on workers); the pixels' cache key changes whenever they do, so nothing goes stale.
struct ScaledKey {
    qint64 image;
    QSize size;
    bool operator==(const ScaledKey &o) const { return image == o.image && size == o.size; }
};
size_t qHash(const ScaledKey &k, size_t seed = 0) { return qHashMulti(seed, k.image, k.size.width(), k.size.height()); }

// Whether Qt can blend `image` straight onto a premultiplied target: its own pixel format, one
// pixel a pixel. Other pictures (PNGs read as straight alpha, pixels that keep their "@2x"
// ratio) take Qt's span-by-span path instead, which splits any picture taller than 96 rows over
// its thread pool and waits on the workers for every picture.
bool blendsDirectly(const QImage &image) {
    return image.devicePixelRatio() == 1.0 &&
           (image.format() == QImage::Format_ARGB32_Premultiplied || image.format() == QImage::Format_RGB32);
}

// `image` at `size` pixels in a format Qt blends directly. Safe on any thread.
QImage makeDevicePixels(const QImage &image, const QSize &size) {
    QImage out = size == image.size() ? image : image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (!blendsDirectly(out))
        out = out.convertToFormat(out.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    out.setDevicePixelRatio(1.0);
    return out;
}

// Device pixels made on the preload worker for this thread, by the picture's pixels and size,
// until the first draw at that size takes them into this thread's cache. Only the thread that
// preloads (the main thread) ever has entries: it fills them as it takes its preloaded pictures.
QHash<ScaledKey, std::shared_future<QImage>> &handedOver() {
    thread_local QHash<ScaledKey, std::shared_future<QImage>> pending;
    return pending;
}

// The same for preloaded pictures at their own size, converted to the format drawn directly
// (most small pictures are drawn pixel for pixel; a picture drawn only at other sizes leaves its
// copy here, bounded by the names preloaded).
QHash<ScaledKey, std::shared_future<QImage>> &convertedAhead() {
    thread_local QHash<ScaledKey, std::shared_future<QImage>> pending;
    return pending;
}

// A copy made ahead for `key`, when there is one and it is ready. Either way it is dropped: when
// it is not ready, waiting would hold the frame as long as making it here.
QImage takeMadeAhead(const ScaledKey &key) {
    for (auto *pending : {&handedOver(), &convertedAhead()}) {
        auto found = pending->find(key);
        if (found == pending->end())
            continue;
        QImage ready;
        if (found->wait_for(std::chrono::seconds(0)) == std::future_status::ready)
            ready = found->get();
        pending->erase(found);
        return ready;
    }
    return QImage();
}

// What a draw at `size` would make of `image`, or none when it draws `image` itself.
bool needsDevicePixels(const QImage &image, const QSize &size) { return size != image.size() || !blendsDirectly(image); }

// `image` at `size` pixels in a format Qt blends directly, made once and then kept.
const QImage &devicePixels(const QImage &image, const QSize &size) {
    if (!needsDevicePixels(image, size))
        return image;
    thread_local QCache<ScaledKey, QImage> scaled(16 * 1024);   // KB of pixels
    const ScaledKey key{image.cacheKey(), size};
    if (QImage *hit = scaled.object(key))
        return *hit;
    const QImage early = takeMadeAhead(key);
    auto *made = new QImage(early.isNull() ? makeDevicePixels(image, size) : early);
    const qsizetype cost = std::max<qsizetype>(1, made->sizeInBytes() / 1024);
    const QImage &kept = *made;
    if (!scaled.insert(key, made, cost)) {   // larger than the whole cache: keep the last one only
        thread_local QImage last;
        last = early.isNull() ? makeDevicePixels(image, size) : early;
        return last;
    }
    return kept;
}

// `target` (points) in device pixels when the painter only scales and moves and the target falls
// on whole pixels; an empty rect when it does not (rotations, fractional positions).
QRect onDevicePixels(const QTransform &t, const QRectF &target) {
    if (t.type() > QTransform::TxScale || t.m11() <= 0 || t.m22() <= 0)
        return QRect();
    const QRectF dev = t.mapRect(target);
    const QRect px(qRound(dev.x()), qRound(dev.y()), qRound(dev.width()), qRound(dev.height()));
    const double eps = 1e-3;
    if (px.isEmpty() || std::abs(dev.x() - px.x()) > eps || std::abs(dev.y() - px.y()) > eps ||
        std::abs(dev.width() - px.width()) > eps || std::abs(dev.height() - px.height()) > eps)
        return QRect();
    return px;
}

// Blits device pixels at a device position. Pixel for pixel there is nothing to filter; without
// the smoothing hint Qt blends the rows straight into the target, where with it it fills them
// span by span and splits any picture taller than 96 rows over its thread pool.
void blit(QPainter *painter, const QPoint &at, const QImage &pixels) {
    const QTransform t = painter->transform();
    const bool smooth = painter->testRenderHint(QPainter::SmoothPixmapTransform);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter->setTransform(QTransform());
    painter->drawImage(at, pixels);
    painter->setTransform(t);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, smooth);
}

// Draws `image` over `target` (points) pixel for pixel; false when the target is not on whole
// device pixels, for the painter's own scaled drawing.
bool drawOnPixels(QPainter *painter, const QImage &image, const QRectF &target) {
    const QRect px = onDevicePixels(painter->transform(), target);
    if (px.isEmpty())
        return false;
    blit(painter, px.topLeft(), devicePixels(image, px.size()));
    return true;
}

// A picture inside a rounded outline as one set of pixels: the picture's place in the outline's
// box, the box's size and the outline's shape (in box pixels) name it.
struct RoundedKey {
    qint64 image;
    QRect place;
    QSize box;
    size_t outline;
    bool operator==(const RoundedKey &o) const {
        return image == o.image && place == o.place && box == o.box && outline == o.outline;
    }
};
size_t qHash(const RoundedKey &k, size_t seed = 0) {
    return qHashMulti(seed, k.image, k.place.x(), k.place.y(), k.place.width(), k.place.height(), k.box.width(),
                      k.box.height(), k.outline);
}

size_t outlineHash(const QPainterPath &outline) {
    size_t h = 0;
    for (int i = 0; i < outline.elementCount(); ++i) {
        const QPainterPath::Element e = outline.elementAt(i);
        h = qHashMulti(h, int(e.type), e.x, e.y);
    }
    return h;
}

}  // namespace

bool Image::drawInside(QPainter *painter, const QRectF &target, const QRectF &box, const QPainterPath &outline) const {
    if (image_.isNull() || target.isEmpty() || stretch_)
        return false;
    const QTransform t = painter->transform();
    const QRect boxPx = onDevicePixels(t, box);
    const QRect targetPx = onDevicePixels(t, target);
    if (boxPx.isEmpty() || targetPx.isEmpty())
        return false;
    // The outline in the box's pixels: the painter's scale, moved to the box's corner.
    const QTransform toBox = t * QTransform::fromTranslate(-boxPx.x(), -boxPx.y());
    const QPainterPath shape = toBox.map(outline);
    const RoundedKey key{image_.cacheKey(), targetPx.translated(-boxPx.topLeft()), boxPx.size(), outlineHash(shape)};
    auto compose = [&] {
        // The picture in its place, kept only as far as the outline covers the box (the whole
        // box is masked, so the corners come out clear).
        QImage mask(boxPx.size(), QImage::Format_ARGB32_Premultiplied);
        mask.fill(Qt::transparent);
        QPainter m(&mask);
        m.setRenderHint(QPainter::Antialiasing);
        m.fillPath(shape, Qt::black);
        m.end();
        QImage made(boxPx.size(), QImage::Format_ARGB32_Premultiplied);
        made.fill(Qt::transparent);
        QPainter p(&made);
        p.drawImage(key.place.topLeft(), devicePixels(image_, key.place.size()));
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        p.drawImage(0, 0, mask);
        p.end();
        return made;
    };
    thread_local QCache<RoundedKey, QImage> rounded(4 * 1024);   // KB of pixels
    const QImage *pixels = rounded.object(key);
    QImage single;
    if (!pixels) {
        auto *made = new QImage(compose());
        if (rounded.insert(key, made, std::max<qsizetype>(1, made->sizeInBytes() / 1024))) {
            pixels = made;
        } else {   // larger than the whole cache (the insert dropped it): drawn once as made
            single = compose();
            pixels = &single;
        }
    }
    blit(painter, boxPx.topLeft(), *pixels);
    return true;
}

namespace {

Image placeholder(const QString &name) {
    // A neutral grey square with a lighter diagonal, 40 points at scale 2.
    QImage img(80, 80, QImage::Format_ARGB32_Premultiplied);
    img.fill(QColor(200, 200, 200));
    QPainter p(&img);
    p.setPen(QPen(QColor(225, 225, 225), 4));
    p.drawLine(0, 0, 80, 80);
    p.drawLine(80, 0, 0, 80);
    p.end();
    Image out(img, 2.0);
    return out;
}

}  // namespace

Image::Image(const QImage &image, double scale) : image_(image), scale_(scale > 0 ? scale : 1.0) {
    // Qt marks a picture read from an "@2x" file with a device pixel ratio of 2, and QPainter then
    // draws it at half its size wherever it is drawn at a point (a crop drew the picture into the
    // top-left quarter of its result). Our scale is the one measure of points: pixels stay pixels.
    if (image_.devicePixelRatio() != 1.0)
        image_.setDevicePixelRatio(1.0);
}

namespace {

// The bundle file a picture name stands for; empty when the bundle has none.
QString bundleFile(const QString &name) {
    QString base = name;
    QString ext;
    const QFileInfo fi(name);
    if (!fi.suffix().isEmpty() && (fi.suffix() == "png" || fi.suffix() == "jpg" || fi.suffix() == "jpeg")) {
        ext = fi.suffix();
        base = name.left(name.size() - ext.size() - 1);
    }
    if (base.endsWith("@2x"))
        base.chop(3);
    const QStringList exts = ext.isEmpty() ? QStringList{"png", "jpg"} : QStringList{ext.toLower()};
    const NameIndex &index = nameIndex();
    QString file;
    for (const QString &e : exts)
        if (file.isEmpty())
            file = index.byPath.value(base + "." + e).file;
    if (!base.contains('/'))
        for (const QString &e : exts)
            if (file.isEmpty())
                file = index.inFolder.value(base + "." + e).file;
    return file;
}

// Reads a picture file with its pixel ratio already 1, so the Image made of it shares the pixels
// rather than copying them to change the ratio. Safe on any thread.
QImage readPicture(const QString &path) {
    QImage q(path);
    if (!q.isNull() && q.devicePixelRatio() != 1.0)
        q.setDevicePixelRatio(1.0);
    return q;
}

Image fromPicture(const QImage &picture, const QString &path) {
    if (picture.isNull())
        return {};
    const QString stem = QFileInfo(path).completeBaseName();
    return Image(picture, stem.endsWith("@2x") ? 2.0 : 1.0);
}

// Pictures being read by preloadImages(), by the bundle file read. Sizes asked for by
// preloadScaled() come with the device pixels being made at each.
struct Preload {
    std::shared_future<QImage> picture;
    std::vector<std::pair<QSize, std::shared_future<QImage>>> scaled;
    std::shared_future<QImage> converted;   // at its own size, when it is not drawn directly
};

QHash<QString, Preload> &preloads() {
    static QHash<QString, Preload> p;
    return p;
}

// One reader thread of our own (its hand-over is visible to the race checker, unlike Qt's pool);
// at the program's end what it has not read yet is dropped (see Image::named).
fnd::SerialQueue &preloadQueue() {
    static fnd::SerialQueue q(QStringLiteral("picture preload"));
    return q;
}

}  // namespace

Image Image::named(const QString &name) {
    if (name.isEmpty())
        return {};
    auto &c = cache();
    auto it = c.find(name);
    if (it != c.end())
        return *it;
    const QString file = bundleFile(name);
    if (auto same = cacheByFile().constFind(file); !file.isEmpty() && same != cacheByFile().constEnd()) {
        Image img = *same;
        img.name_ = name;
        c.insert(name, img);
        return img;
    }
    const Preload early = file.isEmpty() ? Preload{} : preloads().take(file);
    // A preload the program's end dropped never gave its pictures: the file is read here.
    std::optional<QImage> preloaded;
    if (early.picture.valid()) {
        try {
            preloaded = early.picture.get();
        } catch (const std::future_error &) {
        }
    }
    Image img = file.isEmpty() ? Image() : preloaded ? fromPicture(*preloaded, file) : fromFile(file);
    if (preloaded && !img.isNull()) {
        for (const auto &[size, pixels] : early.scaled)
            handedOver().insert(ScaledKey{img.image_.cacheKey(), size}, pixels);
        if (!blendsDirectly(img.image_))
            convertedAhead().insert(ScaledKey{img.image_.cacheKey(), img.image_.size()}, early.converted);
    }
    if (img.isNull()) {
        fnd::systemLog(QString("image \"%1\" is missing from the bundle; drawing a placeholder").arg(name));
        img = placeholder(name);
        img.placeholder_ = true;
    }
    img.name_ = name;
    c.insert(name, img);
    if (!img.placeholder_)
        cacheByFile().insert(file, img);
    return img;
}

void preloadImages(const QStringList &names) {
    for (const QString &name : names) {
        if (name.isEmpty() || cache().contains(name))
            continue;
        const QString file = bundleFile(name);
        if (file.isEmpty() || cacheByFile().contains(file) || preloads().contains(file))
            continue;
        // The worker holds only the promise and the path: nothing of the caller.
        auto promise = std::make_shared<std::promise<QImage>>();
        auto converted = std::make_shared<std::promise<QImage>>();
        preloads().insert(file, Preload{promise->get_future().share(), {}, converted->get_future().share()});
        preloadQueue().async([promise, converted, file] {
            const QImage picture = readPicture(file);
            promise->set_value(picture);
            converted->set_value(picture.isNull() || blendsDirectly(picture) ? QImage()
                                                                             : makeDevicePixels(picture, picture.size()));
        });
    }
}

void preloadScaled(const QString &name, const QList<QSize> &pixelSizes) {
    const QString file = name.isEmpty() ? QString() : bundleFile(name);
    if (file.isEmpty())
        return;
    preloadImages({name});
    auto &c = cacheByFile();
    auto shown = c.find(file);
    auto early = preloads().find(file);
    for (const QSize &size : pixelSizes) {
        if (size.isEmpty())
            continue;
        if (shown != c.end()) {
            // Already read here: its pixels go to the worker (a shared copy, only read there).
            const QImage picture = shown->qimage();
            const ScaledKey key{picture.cacheKey(), size};
            if (!needsDevicePixels(picture, size) || handedOver().contains(key))
                continue;
            auto promise = std::make_shared<std::promise<QImage>>();
            handedOver().insert(key, promise->get_future().share());
            preloadQueue().async([promise, picture, size] { promise->set_value(makeDevicePixels(picture, size)); });
        } else if (early != preloads().end()) {
            auto &sizes = early->scaled;
            if (std::any_of(sizes.begin(), sizes.end(), [&size](const auto &s) { return s.first == size; }))
                continue;
            // Queued after the read on the same worker, so the picture is there when this runs.
            auto promise = std::make_shared<std::promise<QImage>>();
            sizes.emplace_back(size, promise->get_future().share());
            preloadQueue().async([promise, picture = early->picture, size] {
                const QImage &read = picture.get();
                promise->set_value(read.isNull() || !needsDevicePixels(read, size) ? QImage()
                                                                                   : makeDevicePixels(read, size));
            });
        }
    }
}

int scaledCopiesWaiting() { return int(handedOver().size()); }

void finishPreloads() { preloadQueue().sync([] {}); }

QStringList namedSoFar() { return cache().keys(); }

Image Image::fromFile(const QString &path) {
    Image img = fromPicture(readPicture(path), path);
    if (!img.isNull())
        img.name_ = QFileInfo(path).fileName();
    return img;
}

Image Image::fromData(const QByteArray &data, double scale) {
    QImage q;
    if (data.isEmpty() || !q.loadFromData(data))
        return {};
    return Image(q, scale);
}

void Image::clearCache() {
    cache().clear();
    cacheByFile().clear();
    preloads().clear();
    handedOver().clear();
    convertedAhead().clear();
    nameIndexSlot().reset();
}

QSizeF Image::size() const {
    if (image_.isNull())
        return {0, 0};
    return QSizeF(image_.width() / scale_, image_.height() / scale_);
}

Image Image::stretchable(int leftCapWidth, int topCapHeight) const {
    Image out = *this;
    const QSizeF s = size();
    out.stretch_ = leftCapWidth > 0 || topCapHeight > 0;
    // The classic stretch rule: the middle is one point wide/high, the right and bottom caps
    // take what is left.
    out.caps_.left = leftCapWidth;
    out.caps_.top = topCapHeight;
    out.caps_.right = leftCapWidth > 0 ? std::max(0.0, s.width() - leftCapWidth - 1) : 0;
    out.caps_.bottom = topCapHeight > 0 ? std::max(0.0, s.height() - topCapHeight - 1) : 0;
    return out;
}

Image Image::resizable(const EdgeInsets &capInsets) const {
    Image out = *this;
    out.caps_ = capInsets;
    out.stretch_ = capInsets != EdgeInsets{};
    return out;
}

Image Image::cropped(const QRectF &rect) const {
    if (image_.isNull())
        return {};
    const QRect px(qRound(rect.x() * scale_), qRound(rect.y() * scale_), qRound(rect.width() * scale_),
                   qRound(rect.height() * scale_));
    QImage out(px.size(), image_.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.drawImage(QPoint(0, 0), image_, px);
    p.end();
    return Image(out, scale_);
}

Image Image::scaledToSize(const QSizeF &size) const {
    const QSize px(qMax(1, qRound(size.width())), qMax(1, qRound(size.height())));
    QImage out(px, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    if (!image_.isNull()) {
        QPainter p(&out);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(QPointF(0, 0), QSizeF(px)), image_);
    }
    return Image(out, 1.0);
}

Image Image::blurred(double radius) const {
    if (image_.isNull() || radius <= 0)
        return *this;
    QImage src = image_.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int r = int(std::ceil(radius * 2));
    const double sigma = radius;
    std::vector<double> k(2 * r + 1);
    double sum = 0;
    for (int i = -r; i <= r; ++i) {
        k[i + r] = std::exp(-(i * i) / (2 * sigma * sigma));
        sum += k[i + r];
    }
    for (double &v : k)
        v /= sum;
    const int w = src.width(), h = src.height();
    QImage tmp(w, h, QImage::Format_ARGB32_Premultiplied);
    QImage dst(w, h, QImage::Format_ARGB32_Premultiplied);
    auto pass = [&](const QImage &in, QImage &out, bool horizontal) {
        for (int y = 0; y < h; ++y) {
            auto *o = reinterpret_cast<QRgb *>(out.scanLine(y));
            for (int x = 0; x < w; ++x) {
                double a = 0, rr = 0, g = 0, b = 0;
                for (int i = -r; i <= r; ++i) {
                    const int sx = horizontal ? std::clamp(x + i, 0, w - 1) : x;
                    const int sy = horizontal ? y : std::clamp(y + i, 0, h - 1);
                    const QRgb p = reinterpret_cast<const QRgb *>(in.constScanLine(sy))[sx];
                    const double kv = k[i + r];
                    a += qAlpha(p) * kv;
                    rr += qRed(p) * kv;
                    g += qGreen(p) * kv;
                    b += qBlue(p) * kv;
                }
                o[x] = qRgba(int(rr + 0.5), int(g + 0.5), int(b + 0.5), int(a + 0.5));
            }
        }
    };
    pass(src, tmp, true);
    pass(tmp, dst, false);
    Image out(dst, scale_);
    out.name_ = name_;
    return out;
}

QByteArray Image::jpegData(double quality) const {
    QByteArray bytes;
    if (image_.isNull())
        return bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    image_.convertToFormat(QImage::Format_RGB32).save(&buf, "JPEG", std::clamp(int(quality * 100), 0, 100));
    return bytes;
}

QByteArray Image::pngData() const {
    QByteArray bytes;
    if (image_.isNull())
        return bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    image_.save(&buf, "PNG");
    return bytes;
}

bool Image::writeTo(const QString &path) const {
    return !image_.isNull() && image_.save(path);
}

void Image::draw(QPainter *painter, const QRectF &target, double opacity) const {
    if (image_.isNull() || target.isEmpty())
        return;
    const double old = painter->opacity();
    if (opacity < 1.0)
        painter->setOpacity(old * opacity);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    if (!stretch_) {
        if (!drawOnPixels(painter, image_, target))
            painter->drawImage(target, image_);
    } else {
        // Nine slices: corners fixed, edges stretched in one direction, the middle in both.
        const double s = scale_;
        const double l = caps_.left, t = caps_.top, rgt = caps_.right, btm = caps_.bottom;
        const double iw = image_.width(), ih = image_.height();
        const double xs[4] = {0, l * s, iw - rgt * s, iw};
        const double ys[4] = {0, t * s, ih - btm * s, ih};
        const double dl = std::min(l, target.width()), dr = std::min(rgt, std::max(0.0, target.width() - dl));
        const double dt = std::min(t, target.height()), db = std::min(btm, std::max(0.0, target.height() - dt));
        const double xd[4] = {target.left(), target.left() + dl, target.right() - dr, target.right()};
        const double yd[4] = {target.top(), target.top() + dt, target.bottom() - db, target.bottom()};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                const QRectF src(xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]);
                const QRectF dst(xd[i], yd[j], xd[i + 1] - xd[i], yd[j + 1] - yd[j]);
                if (src.width() <= 0 || src.height() <= 0 || dst.width() <= 0 || dst.height() <= 0)
                    continue;
                painter->drawImage(dst, image_, src);
            }
    }
    painter->setOpacity(old);
}

}  // namespace ui
