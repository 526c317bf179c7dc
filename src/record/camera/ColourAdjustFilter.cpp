/*
 * Applies one colour formula to a whole picture: process walks a 24-bit copy and sends each pixel
 * through adjust, which works on fractions and rounds back to bytes.
 */
#include "ColourAdjustFilter.h"

#include <algorithm>
#include <cmath>

namespace {

int channel(double v) { return int(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); }

}  // namespace

ColourAdjustFilter::ColourAdjustFilter(Kind kind, double amount) : kind_(kind), amount_(amount) {}

QRgb ColourAdjustFilter::adjust(QRgb pixel) const {
    // Read once, so a setAmount from another thread cannot give the three channels different
    // amounts.
    const double a = amount_.load();
    double c[3] = {qRed(pixel) / 255.0, qGreen(pixel) / 255.0, qBlue(pixel) / 255.0};
    switch (kind_) {
    case Brightness:
        for (double &v : c)
            v += a;
        break;
    case Saturation: {
        const double luminance = c[0] * 0.2125 + c[1] * 0.7154 + c[2] * 0.0721;
        // With amount 0.9, pure red has luminance 0.2125, so red becomes 0.92125 (235) and green
        // and blue 0.02125 (5).
        for (double &v : c)
            v = luminance + (v - luminance) * a;
        break;
    }
    case Contrast:
        for (double &v : c)
            v = (v - 0.5) * a + 0.5;
        break;
    }
    return qRgb(channel(c[0]), channel(c[1]), channel(c[2]));
}

QImage ColourAdjustFilter::process(const QImage &frame) {
    QImage out = frame.convertToFormat(QImage::Format_RGB888);
    for (int y = 0; y < out.height(); ++y) {
        // The non-const scanLine detaches a copy that still shares the input's data, and steps
        // over any row padding.
        uchar *p = out.scanLine(y);
        for (int x = 0; x < out.width(); ++x, p += 3) {
            const QRgb v = adjust(qRgb(p[0], p[1], p[2]));
            p[0] = uchar(qRed(v));
            p[1] = uchar(qGreen(v));
            p[2] = uchar(qBlue(v));
        }
    }
    return out;
}
