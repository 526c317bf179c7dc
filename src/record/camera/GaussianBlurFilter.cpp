/*
 * Blurs the rows into a temporary picture and then the columns of that one, both with the same
 * pass over a line of pixels. The radius is atomic and read once for each frame, so a change from
 * another thread cannot mix two radii in one picture.
 */
#include "GaussianBlurFilter.h"

#include <algorithm>
#include <cmath>
#include <vector>

GaussianBlurFilter::GaussianBlurFilter(double radius) : ImageFilter(1), radius_(radius) {}

QImage GaussianBlurFilter::process(const QImage &frame) {
    const double sigma = radius_.load();
    QImage src = frame.convertToFormat(QImage::Format_RGB888);
    if (sigma <= 0 || src.isNull())
        return src;
    // A sigma of 2 gives a reach of 4 and so 9 weights, for the offsets -4 to 4.
    const int reach = int(std::ceil(2 * sigma));
    std::vector<double> kernel(size_t(2 * reach + 1));
    double sum = 0;
    for (int i = -reach; i <= reach; ++i)
        sum += kernel[size_t(i + reach)] = std::exp(-(i * i) / (2 * sigma * sigma));
    // The weights must add up to 1, or a flat area would change its brightness.
    for (double &k : kernel)
        k /= sum;

    const int w = src.width(), h = src.height();
    // One pass along a line of `count` pixels, `step` bytes apart, from `in` to `out`.
    auto pass = [&](const uchar *in, uchar *out, int count, int step) {
        for (int i = 0; i < count; ++i) {
            double acc[3] = {0, 0, 0};
            for (int k = -reach; k <= reach; ++k) {
                const uchar *p = in + std::clamp(i + k, 0, count - 1) * step;
                const double weight = kernel[size_t(k + reach)];
                acc[0] += p[0] * weight;
                acc[1] += p[1] * weight;
                acc[2] += p[2] * weight;
            }
            uchar *q = out + i * step;
            for (int c = 0; c < 3; ++c)
                q[c] = uchar(std::clamp(std::lround(acc[c]), 0L, 255L));
        }
    };
    QImage across(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y)
        pass(src.constScanLine(y), across.scanLine(y), w, 3);
    QImage out(w, h, QImage::Format_RGB888);
    // A column step is a whole row in bytes with its padding; out has the same size and format, so
    // one stride fits both.
    const int stride = int(across.bytesPerLine());
    for (int x = 0; x < w; ++x)
        pass(across.constBits() + x * 3, out.bits() + x * 3, h, stride);
    return out;
}
