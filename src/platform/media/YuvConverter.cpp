#include "YuvConverter.h"

#include <algorithm>
#include <cmath>

namespace media {

namespace {

// BT.601 with coefficients of three decimals, worked in thousandths: exact, rounded half up (each
// sum is positive), and without a floating-point call per component; the camera converts every
// pixel of every picture.
inline void toYuv(int r, int g, int b, std::uint8_t *y, std::uint8_t *u, std::uint8_t *v) {
    *y = std::uint8_t((257 * r + 504 * g + 98 * b + 16500) / 1000);
    *u = std::uint8_t((-148 * r - 291 * g + 439 * b + 128500) / 1000);
    *v = std::uint8_t((439 * r - 368 * g - 71 * b + 128500) / 1000);
}

// Rounded half away from zero and clamped to a byte.
std::uint8_t clampByte(double x) { return std::uint8_t(std::clamp(std::lround(x), 0L, 255L)); }

// The mean of a 2 x 2 block of one component, rounded down.
inline std::uint8_t mean4(const std::uint8_t *row0, const std::uint8_t *row1, int x, int offset) {
    return std::uint8_t((row0[x * 4 + offset] + row0[x * 4 + 4 + offset] + row1[x * 4 + offset] +
                         row1[x * 4 + 4 + offset]) >> 2);
}

void copyLuma(const std::uint8_t *in, std::uint8_t *y, int yOffset, int width, int height) {
    for (int i = 0, n = width * height; i < n; ++i)
        y[i] = in[i * 4 + yOffset];
}

}  // namespace

void YuvConverter::rgbToYuv(int r, int g, int b, std::uint8_t *y, std::uint8_t *u, std::uint8_t *v) {
    toYuv(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255), y, u, v);
}

void YuvConverter::rgbToYuv444Packed(const std::uint8_t *rgb, int stride, int bytesPerPixel, std::uint8_t *out,
                                     int width, int height) {
    for (int row = 0; row < height; ++row) {
        const std::uint8_t *p = rgb + std::size_t(row) * stride;
        std::uint8_t *o = out + std::size_t(row) * width * 4;
        for (int x = 0; x < width; ++x, p += bytesPerPixel, o += 4) {
            toYuv(p[0], p[1], p[2], o, o + 1, o + 2);
            o[3] = 255;
        }
    }
}

void YuvConverter::yuv444PackedToNV12(const std::uint8_t *in, std::uint8_t *nv12, int yOffset, int uOffset,
                                      int vOffset, int width, int height) {
    copyLuma(in, nv12, yOffset, width, height);
    std::uint8_t *uv = nv12 + std::size_t(width) * height;
    for (int row = 0; row + 1 < height; row += 2) {
        const std::uint8_t *r0 = in + std::size_t(row) * width * 4, *r1 = r0 + std::size_t(width) * 4;
        std::uint8_t *o = uv + std::size_t(row / 2) * width;
        for (int x = 0; x + 1 < width; x += 2) {
            *o++ = mean4(r0, r1, x, uOffset);
            *o++ = mean4(r0, r1, x, vOffset);
        }
    }
}

void YuvConverter::yuv444PackedToYUV420Planar(const std::uint8_t *in, std::uint8_t *i420, int yOffset,
                                              int uOffset, int vOffset, int width, int height) {
    copyLuma(in, i420, yOffset, width, height);
    const std::size_t quarter = std::size_t(width / 2) * (height / 2);
    std::uint8_t *u = i420 + std::size_t(width) * height, *v = u + quarter;
    for (int row = 0; row + 1 < height; row += 2) {
        const std::uint8_t *r0 = in + std::size_t(row) * width * 4, *r1 = r0 + std::size_t(width) * 4;
        for (int x = 0; x + 1 < width; x += 2) {
            *u++ = mean4(r0, r1, x, uOffset);
            *v++ = mean4(r0, r1, x, vOffset);
        }
    }
}

void YuvConverter::yuv444PackedToYUV444Planar(const std::uint8_t *in, std::uint8_t *planes, int yOffset,
                                              int uOffset, int vOffset, int width, int height) {
    const std::size_t n = std::size_t(width) * height;
    for (std::size_t i = 0; i < n; ++i) {
        planes[i] = in[i * 4 + yOffset];
        planes[n + i] = in[i * 4 + uOffset];
        planes[2 * n + i] = in[i * 4 + vOffset];
    }
}

std::size_t YuvConverter::i420Size(int width, int height) {
    if (width <= 0 || height <= 0)
        return 0;
    return std::size_t(width) * height + 2 * std::size_t(width / 2) * (height / 2);
}

void YuvConverter::i420ToRgb(const std::uint8_t *i420, std::uint8_t *rgb, int width, int height) {
    const int chromaWidth = width / 2, chromaHeight = height / 2;
    const std::uint8_t *yPlane = i420, *uPlane = i420 + std::size_t(width) * height;
    const std::uint8_t *vPlane = uPlane + std::size_t(chromaWidth) * chromaHeight;
    const bool grey = chromaWidth == 0 || chromaHeight == 0;   // no chroma planes at all
    for (int row = 0; row < height; ++row) {
        std::uint8_t *o = rgb + std::size_t(row) * width * 3;
        // An odd last row or column shares the chroma of the block before it.
        const int chromaRow = std::min(row / 2, chromaHeight - 1);
        for (int x = 0; x < width; ++x, o += 3) {
            const double y = yPlane[std::size_t(row) * width + x];
            double u = 0, v = 0;
            if (!grey) {
                const std::size_t c = std::size_t(chromaRow) * chromaWidth + std::min(x / 2, chromaWidth - 1);
                u = uPlane[c] - 128.0;
                v = vPlane[c] - 128.0;
            }
            o[0] = clampByte(y - 0.00093 * u + 1.401687 * v);
            o[1] = clampByte(y - 0.3437 * u - 0.71417 * v);
            o[2] = clampByte(y + 1.77216 * u + 0.00099 * v);
        }
    }
}

}  // namespace media
