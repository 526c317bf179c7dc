/*
 * Replaces each pixel by its brightness sent through one tone curve. Starting compile from
 * identity curves means a missing or misshapen texture gives plain grey.
 */
#include "XJInkwellFilter.h"

void XJInkwellFilter::compile() {
    Curves curves = identityCurves();
    readCurves(inputImage(1), &curves);
    tone_ = curves[0];
}

QImage XJInkwellFilter::process(const QImage &frame) {
    const QImage in = rgb888(frame);
    QImage out(in.size(), QImage::Format_RGB888);
    for (int y = 0; y < in.height(); ++y) {
        const uchar *src = in.constScanLine(y);
        uchar *dst = out.scanLine(y);
        for (int x = 0; x < in.width() * 3; x += 3)
            dst[x] = dst[x + 1] = dst[x + 2] = tone_[size_t(luma(src[x], src[x + 1], src[x + 2]))];
    }
    return out;
}
