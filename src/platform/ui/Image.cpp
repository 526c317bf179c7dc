#include "Image.h"

#include "Paths.h"
#include "SystemLog.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPainter>
#include <QSet>

#include <cmath>
#include <vector>

namespace ui {
namespace {

QHash<QString, Image> &cache() {
    static QHash<QString, Image> c;
    return c;
}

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

Image::Image(const QImage &image, double scale) : image_(image), scale_(scale > 0 ? scale : 1.0) {}

Image Image::named(const QString &name) {
    if (name.isEmpty())
        return {};
    auto &c = cache();
    auto it = c.find(name);
    if (it != c.end())
        return *it;
    const QString dir = fnd::paths::bundle() + "/images/";
    QString base = name;
    QString ext;
    const QFileInfo fi(name);
    if (!fi.suffix().isEmpty() && (fi.suffix() == "png" || fi.suffix() == "jpg" || fi.suffix() == "jpeg")) {
        ext = fi.suffix();
        base = name.left(name.size() - ext.size() - 1);
    }
    if (base.endsWith("@2x"))
        base.chop(3);
    QStringList candidates;
    const QStringList exts = ext.isEmpty() ? QStringList{"png", "jpg"} : QStringList{ext};
    for (const QString &e : exts) {
        candidates << base + "@2x." + e << base + "." + e;
    }
    Image img;
    for (const QString &cand : candidates) {
        if (QFile::exists(dir + cand)) {
            img = fromFile(dir + cand);
            if (!img.isNull())
                break;
        }
    }
    if (img.isNull()) {
        fnd::systemLog(QString("image \"%1\" is missing from the bundle; drawing a placeholder").arg(name));
        img = placeholder(name);
        img.placeholder_ = true;
    }
    img.name_ = name;
    c.insert(name, img);
    return img;
}

Image Image::fromFile(const QString &path) {
    QImage q(path);
    if (q.isNull())
        return {};
    const QString stem = QFileInfo(path).completeBaseName();
    Image img(q, stem.endsWith("@2x") ? 2.0 : 1.0);
    img.name_ = QFileInfo(path).fileName();
    return img;
}

Image Image::fromData(const QByteArray &data, double scale) {
    QImage q;
    if (data.isEmpty() || !q.loadFromData(data))
        return {};
    return Image(q, scale);
}

void Image::clearCache() { cache().clear(); }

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
