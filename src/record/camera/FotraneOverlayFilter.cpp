/*
 * Mixes a watermark into each frame with integer arithmetic. process keeps the watermark scaled to
 * the frame size in overlay_ and inputChanged throws that copy away, so scaling is repeated only
 * after such a change or when the frame size differs.
 */
#include "FotraneOverlayFilter.h"

FotraneOverlayFilter::FotraneOverlayFilter() : ImageFilter(2) {}

QRgb FotraneOverlayFilter::blend(QRgb base, QRgb over) {
    const int oa = qAlpha(over), ba = qAlpha(base);
    // Adding 127 rounds to the nearest value: an opaque base of 200 under a premultiplied 128 with
    // alpha 128 gives (25400 + 32640 + 127) / 255 = 228.
    auto mix = [&](int b, int o) { return std::min(255, (b * (255 - oa) + o * ba + 127) / 255); };
    return qRgba(mix(qRed(base), qRed(over)), mix(qGreen(base), qGreen(over)), mix(qBlue(base), qBlue(over)), 255);
}

// The size test in process cannot tell a new watermark from the old one, so the scaled copy has to
// go here.
void FotraneOverlayFilter::inputChanged(int) { overlay_ = QImage(); }

QImage FotraneOverlayFilter::process(const QImage &frame) {
    const QImage over = inputImage(1);
    if (over.isNull())
        return frame;
    if (overlay_.size() != frame.size())
        overlay_ = over.scaled(frame.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                       .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage out = frame.convertToFormat(QImage::Format_RGB888);
    for (int y = 0; y < out.height(); ++y) {
        uchar *row = out.scanLine(y);
        const QRgb *o = reinterpret_cast<const QRgb *>(overlay_.constScanLine(y));
        for (int x = 0; x < out.width(); ++x, row += 3) {
            const int oa = qAlpha(o[x]);
            if (oa == 0)
                continue;   // base alpha is 1: the base as it is
            // No clamp is needed: a premultiplied colour is at most its alpha, so the result stays
            // within 255.
            row[0] = uchar((row[0] * (255 - oa) + qRed(o[x]) * 255 + 127) / 255);
            row[1] = uchar((row[1] * (255 - oa) + qGreen(o[x]) * 255 + 127) / 255);
            row[2] = uchar((row[2] * (255 - oa) + qBlue(o[x]) * 255 + 127) / 255);
        }
    }
    return out;
}
