/*
 * Applies the curves, then mixes in a gradient colour chosen by the brightness of the curved
 * pixel. compile multiplies the gradient by its share beforehand, so process only adds it.
 */
#include "XJValenciaFilter.h"

namespace {
constexpr int kTintShare = 77;   // of 256: about 30 %
}

void XJValenciaFilter::compile() {
    curves_ = identityCurves();
    readCurves(inputImage(1), &curves_);
    std::array<std::array<std::uint8_t, 3>, 256> gradient;
    hasTint_ = readGradient(inputImage(2), &gradient);
    for (size_t i = 0; i < 256; ++i)
        for (size_t c = 0; c < 3; ++c)
            tint_[i][c] = std::uint16_t(gradient[i][c] * kTintShare);
}

QImage XJValenciaFilter::process(const QImage &frame) {
    if (!hasTint_)
        return applyCurves(frame, curves_);
    const QImage in = rgb888(frame);
    QImage out(in.size(), QImage::Format_RGB888);
    for (int y = 0; y < in.height(); ++y) {
        const uchar *src = in.constScanLine(y);
        uchar *dst = out.scanLine(y);
        for (int x = 0; x < in.width() * 3; x += 3) {
            const int r = curves_[0][src[x]], g = curves_[1][src[x + 1]], b = curves_[2][src[x + 2]];
            const auto &t = tint_[size_t(luma(r, g, b))];
            // The weights 179 and 77 add up to 256, so the result stays within 255: r = 200 with a
            // gradient value of 100 gives (35800 + 7700) >> 8 = 169.
            dst[x] = uchar((r * (256 - kTintShare) + t[0]) >> 8);
            dst[x + 1] = uchar((g * (256 - kTintShare) + t[1]) >> 8);
            dst[x + 2] = uchar((b * (256 - kTintShare) + t[2]) >> 8);
        }
    }
    return out;
}
