/*
 * Holds the table work the looks share. The read functions check a texture's shape and copy its
 * texels into byte arrays, and the combine functions fold two steps into one table. For a frame,
 * applyTable3 or applyCurves indexes those tables, with radiusPlane or grainPlane supplying the
 * row for each pixel. Both planes are cached in members and returned by reference, so a later call
 * with another size overwrites what an earlier caller was given.
 */
#include "XJLookFilter.h"

#include <algorithm>
#include <cmath>

XJLookFilter::XJLookFilter() : ImageFilter(4) {}

// Any input triggers a full rebuild, because one table can depend on several textures.
void XJLookFilter::inputChanged(int) { compile(); }

XJLookFilter::Curves XJLookFilter::identityCurves() {
    Curves c;
    for (auto &curve : c)
        for (int i = 0; i < 256; ++i)
            curve[size_t(i)] = std::uint8_t(i);
    return c;
}

bool XJLookFilter::readCurves(const QImage &texture, Curves *curves) {
    if (texture.width() != 256 || (texture.height() != 3 && texture.height() != 1))
        return false;
    const QImage t = texture.convertToFormat(QImage::Format_RGB888);
    for (int c = 0; c < 3; ++c) {
        const uchar *row = t.constScanLine(t.height() == 3 ? c : 0);
        for (int i = 0; i < 256; ++i)
            (*curves)[size_t(c)][size_t(i)] = row[i * 3];
    }
    return true;
}

std::vector<std::uint8_t> XJLookFilter::readTable(const QImage &texture) {
    if (texture.width() != 256 || texture.height() != 256)
        return {};
    const QImage t = texture.convertToFormat(QImage::Format_RGB888);
    std::vector<std::uint8_t> table(256 * 256);
    for (int y = 0; y < 256; ++y) {
        const uchar *row = t.constScanLine(y);
        for (int x = 0; x < 256; ++x)
            table[size_t(y) * 256 + size_t(x)] = row[x * 3];
    }
    return table;
}

bool XJLookFilter::readGradient(const QImage &texture, std::array<std::array<std::uint8_t, 3>, 256> *colours) {
    if (texture.width() != 256 || texture.height() < 1)
        return false;
    const QImage t = texture.convertToFormat(QImage::Format_RGB888);
    const uchar *row = t.constScanLine(0);
    for (int i = 0; i < 256; ++i)
        (*colours)[size_t(i)] = {row[i * 3], row[i * 3 + 1], row[i * 3 + 2]};
    return true;
}

// Folds the curve and the map into one look-up. With c = 1, s = 2, v = 100 and a curve value of
// 120, the entry at (256 + 2) * 256 + 100 = 66148 takes second[2 * 256 + 120], that is
// second[632].
XJLookFilter::Table3 XJLookFilter::combine(const Curves &first, const std::vector<std::uint8_t> &second) {
    Table3 table(3 * 256 * 256);
    for (int c = 0; c < 3; ++c)
        for (int s = 0; s < 256; ++s) {
            std::uint8_t *out = table.data() + (size_t(c) * 256 + size_t(s)) * 256;
            for (int v = 0; v < 256; ++v) {
                const std::uint8_t a = first[size_t(c)][size_t(v)];
                out[v] = second.empty() ? a : second[size_t(s) * 256 + a];
            }
        }
    return table;
}

// The reverse order of combine: the selector row acts on the raw value and the curve on the
// blended result, so the two are not interchangeable.
XJLookFilter::Table3 XJLookFilter::combineBlendThenCurves(const std::vector<std::uint8_t> &blend, const Curves &curves) {
    Table3 table(3 * 256 * 256);
    for (int c = 0; c < 3; ++c)
        for (int s = 0; s < 256; ++s) {
            std::uint8_t *out = table.data() + (size_t(c) * 256 + size_t(s)) * 256;
            for (int v = 0; v < 256; ++v)
                out[v] = curves[size_t(c)][blend.empty() ? size_t(v) : blend[size_t(s) * 256 + size_t(v)]];
        }
    return table;
}

const std::vector<std::uint8_t> &XJLookFilter::radiusPlane(QSize size) {
    if (size == radiusSize_)
        return radius_;
    radiusSize_ = size;
    const int w = size.width(), h = size.height();
    radius_.assign(size_t(w) * h, 0);
    // The floor of 1 avoids dividing by zero for a 1 x 1 picture. At 480 x 480 the corner distance
    // is about 338.7, so a corner pixel gets 255 and the middle of an edge about 180.
    const double cx = (w - 1) / 2.0, cy = (h - 1) / 2.0, corner = std::max(1.0, std::hypot(cx, cy));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            radius_[size_t(y) * w + x] = std::uint8_t(std::min(255.0, std::hypot(x - cx, y - cy) / corner * 255.0 + 0.5));
    return radius_;
}

const std::vector<std::uint8_t> &XJLookFilter::grainPlane(int index, QSize size) {
    const QImage texture = inputImage(index);
    if (texture.isNull()) {
        grain_.clear();
        // Forgetting the size as well makes a texture that comes back later be scaled again.
        grainSize_ = QSize();
        return grain_;
    }
    // Scaling is costly, so it is redone only when the picture size or the texture, told by its
    // cache key, changes.
    if (size == grainSize_ && texture.cacheKey() == grainKey_)
        return grain_;
    grainSize_ = size;
    grainKey_ = texture.cacheKey();
    const QImage scaled = texture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                              .convertToFormat(QImage::Format_RGB888);
    grain_.resize(size_t(size.width()) * size.height());
    for (int y = 0; y < size.height(); ++y) {
        const uchar *row = scaled.constScanLine(y);
        for (int x = 0; x < size.width(); ++x)
            grain_[size_t(y) * size.width() + x] = row[x * 3];
    }
    return grain_;
}

QImage XJLookFilter::rgb888(const QImage &frame) {
    return frame.format() == QImage::Format_RGB888 ? frame : frame.convertToFormat(QImage::Format_RGB888);
}

QImage XJLookFilter::applyTable3(const QImage &frame, const Table3 &table, const std::vector<std::uint8_t> &selector) {
    const QImage in = rgb888(frame);
    QImage out(in.size(), QImage::Format_RGB888);
    const int w = in.width();
    // A selector of the wrong size, such as the empty plane of a missing grain, is ignored and row
    // 0 serves each pixel.
    const bool perPixel = selector.size() == size_t(w) * in.height();
    // Each channel's block is 256 * 256 = 65536 bytes; the table must hold all three, as the
    // look-ups have no bounds check.
    const std::uint8_t *t0 = table.data(), *t1 = t0 + 65536, *t2 = t1 + 65536;
    for (int y = 0; y < in.height(); ++y) {
        const uchar *src = in.constScanLine(y);
        uchar *dst = out.scanLine(y);
        const std::uint8_t *sel = perPixel ? selector.data() + size_t(y) * w : nullptr;
        for (int x = 0; x < w; ++x) {
            const size_t s = sel ? size_t(sel[x]) << 8 : 0;
            dst[0] = t0[s + src[0]];
            dst[1] = t1[s + src[1]];
            dst[2] = t2[s + src[2]];
            src += 3;
            dst += 3;
        }
    }
    return out;
}

QImage XJLookFilter::applyCurves(const QImage &frame, const Curves &curves) {
    const QImage in = rgb888(frame);
    QImage out(in.size(), QImage::Format_RGB888);
    for (int y = 0; y < in.height(); ++y) {
        const uchar *src = in.constScanLine(y);
        uchar *dst = out.scanLine(y);
        for (int x = 0; x < in.width() * 3; x += 3) {
            dst[x] = curves[0][src[x]];
            dst[x + 1] = curves[1][src[x + 1]];
            dst[x + 2] = curves[2][src[x + 2]];
        }
    }
    return out;
}
