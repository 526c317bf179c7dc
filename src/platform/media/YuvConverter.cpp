#include "YuvConverter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

#if defined(__SSE2__)
// The camera converts every pixel of every picture, so the rows go eight pixels at a time through
// SSE2 (every x86-64 has it), giving exactly the bytes of toYuv: each component's sum in
// thousandths is formed with 16-bit multiply-adds, and its division by 1000 rounded down is
// (sum + 0.5) * 0.001 in single precision truncated, exact because every sum is a positive
// integer below 2^18 (a quotient then lies at least 0.0005 from an integer, far above the
// product's rounding error); the camera tests check all 2^24 colours against toYuv.
namespace yuvsse {

// Both 16-bit halves of each 32-bit lane: a in the low one, b in the high one.
inline __m128i pairOf(int a, int b) {
    return _mm_set1_epi32(int(std::uint32_t(std::uint16_t(a)) | std::uint32_t(std::uint16_t(b)) << 16));
}

inline int load32(const std::uint8_t *p) {
    int w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// Four pixels as R | G << 8 | B << 16 | x << 24 lanes. Three-byte pixels read one byte past the
// fourth pixel: the caller keeps that byte inside the row.
template <int BytesPerPixel>
inline __m128i fourPixels(const std::uint8_t *p) {
    if constexpr (BytesPerPixel == 4)
        return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    else
        return _mm_setr_epi32(load32(p), load32(p + 3), load32(p + 6), load32(p + 9));
}

// The Y, U and V of eight pixels, each as eight 16-bit values (0..255).
struct Eight {
    __m128i y, u, v;
};

class Converter {
public:
    // The offsets above a 16-bit weight (128500) are split between the (B, 1) pair and a bias.
    Converter()
        : y_{pairOf(257, 504), pairOf(98, 16500), _mm_setzero_si128()},
          u_{pairOf(-148, -291), pairOf(439, 32000), _mm_set1_epi32(128500 - 32000)},
          v_{pairOf(439, -368), pairOf(-71, 32000), _mm_set1_epi32(128500 - 32000)} {}

    // Eight pixels from p; three-byte pixels read the first byte of the ninth.
    template <int BytesPerPixel>
    Eight convert(const std::uint8_t *p) const {
        const __m128i lowByte = _mm_set1_epi32(0xff), oneHigh = _mm_set1_epi32(1 << 16);
        __m128i ys[2], us[2], vs[2];
        for (int half = 0; half < 2; ++half) {
            const __m128i px = fourPixels<BytesPerPixel>(p + 4 * BytesPerPixel * half);
            const __m128i g = _mm_and_si128(_mm_srli_epi32(px, 8), lowByte);
            const __m128i rg = _mm_or_si128(_mm_and_si128(px, lowByte), _mm_slli_epi32(g, 16));
            const __m128i b1 = _mm_or_si128(_mm_and_si128(_mm_srli_epi32(px, 16), lowByte), oneHigh);
            ys[half] = component(rg, b1, y_);
            us[half] = component(rg, b1, u_);
            vs[half] = component(rg, b1, v_);
        }
        return {_mm_packs_epi32(ys[0], ys[1]), _mm_packs_epi32(us[0], us[1]), _mm_packs_epi32(vs[0], vs[1])};
    }

    // How many of a row's pixels convert() may take, in groups of eight: three-byte pixels read
    // four bytes each, so the row's last pixel is left to the caller.
    template <int BytesPerPixel>
    static int vectorWidth(int width) {
        const int usable = BytesPerPixel == 4 ? width : width - 1;
        return usable > 0 ? usable / 8 * 8 : 0;
    }

private:
    struct Weights {
        __m128i rg, b1, bias;   // (R, G) weights, (B weight, part of the offset), the rest of the offset
    };

    // One component of four pixels: the lanes hold (R, G) and (B, 1) as 16-bit pairs.
    static __m128i component(__m128i rg, __m128i b1, const Weights &w) {
        const __m128i sum = _mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(rg, w.rg), _mm_madd_epi16(b1, w.b1)), w.bias);
        return _mm_cvttps_epi32(_mm_mul_ps(_mm_add_ps(_mm_cvtepi32_ps(sum), _mm_set1_ps(0.5f)), _mm_set1_ps(0.001f)));
    }

    Weights y_, u_, v_;
};

// The row's pixels eight at a time to Y, U, V, 255; returns how many it did.
template <int BytesPerPixel>
int convertRow(const std::uint8_t *p, std::uint8_t *o, int width) {
    const Converter converter;
    const __m128i alpha = _mm_set1_epi16(short(0xff00));
    const int end = Converter::vectorWidth<BytesPerPixel>(width);
    for (int x = 0; x < end; x += 8, p += 8 * BytesPerPixel, o += 32) {
        const Eight c = converter.convert<BytesPerPixel>(p);
        const __m128i yu = _mm_or_si128(c.y, _mm_slli_epi16(c.u, 8));
        const __m128i va = _mm_or_si128(c.v, alpha);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(o), _mm_unpacklo_epi16(yu, va));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(o + 16), _mm_unpackhi_epi16(yu, va));
    }
    return end;
}

// The chroma of four 2 x 2 blocks, the means of the blocks' values rounded down, as 8 bytes
// U, V, U, V... at o.
inline void storeChroma(const Eight &top, const Eight &bottom, std::uint8_t *o) {
    auto means = [](__m128i a, __m128i b) {
        const __m128i columns = _mm_add_epi16(a, b);   // each pixel's pair of rows
        // Lane 2i + 1 added onto lane 2i, then the 32-bit lanes hold the block sums.
        const __m128i blocks = _mm_add_epi16(columns, _mm_srli_epi32(columns, 16));
        return _mm_srli_epi32(_mm_slli_epi32(blocks, 16), 18);
    };
    const __m128i uv = _mm_or_si128(means(top.u, bottom.u), _mm_slli_epi32(means(top.v, bottom.v), 16));
    _mm_storel_epi64(reinterpret_cast<__m128i *>(o), _mm_packus_epi16(uv, uv));
}

// Two rows' pixels eight at a time to their two rows of Y and their row of U, V pairs; returns
// how many it did.
template <int BytesPerPixel>
int convertRowPairToNV12(const std::uint8_t *p0, const std::uint8_t *p1, std::uint8_t *y0, std::uint8_t *y1,
                         std::uint8_t *uv, int width) {
    const Converter converter;
    const int end = Converter::vectorWidth<BytesPerPixel>(width);
    for (int x = 0; x < end; x += 8) {
        const Eight top = converter.convert<BytesPerPixel>(p0 + x * BytesPerPixel);
        const Eight bottom = converter.convert<BytesPerPixel>(p1 + x * BytesPerPixel);
        _mm_storel_epi64(reinterpret_cast<__m128i *>(y0 + x), _mm_packus_epi16(top.y, top.y));
        _mm_storel_epi64(reinterpret_cast<__m128i *>(y1 + x), _mm_packus_epi16(bottom.y, bottom.y));
        storeChroma(top, bottom, uv + x);
    }
    return end;
}

}  // namespace yuvsse
#endif

template <int BytesPerPixel>
void rgbRowsToYuv444Packed(const std::uint8_t *rgb, int stride, std::uint8_t *out, int width, int height) {
    for (int row = 0; row < height; ++row) {
        const std::uint8_t *p = rgb + std::size_t(row) * stride;
        std::uint8_t *o = out + std::size_t(row) * width * 4;
        int x = 0;
#if defined(__SSE2__)
        x = yuvsse::convertRow<BytesPerPixel>(p, o, width);
        p += std::size_t(x) * BytesPerPixel;
        o += std::size_t(x) * 4;
#endif
        for (; x < width; ++x, p += BytesPerPixel, o += 4) {
            toYuv(p[0], p[1], p[2], o, o + 1, o + 2);
            o[3] = 255;
        }
    }
}

template <int BytesPerPixel>
void rgbRowsToNV12(const std::uint8_t *rgb, int stride, std::uint8_t *nv12, int width, int height) {
    std::uint8_t *uvPlane = nv12 + std::size_t(width) * height;
    for (int row = 0; row < height; row += 2) {
        const std::uint8_t *p0 = rgb + std::size_t(row) * stride;
        std::uint8_t *y0 = nv12 + std::size_t(row) * width;
        std::uint8_t u, v;
        if (row + 1 == height) {   // an odd last row has luma only
            for (int x = 0; x < width; ++x)
                toYuv(p0[x * BytesPerPixel], p0[x * BytesPerPixel + 1], p0[x * BytesPerPixel + 2], y0 + x, &u, &v);
            break;
        }
        const std::uint8_t *p1 = p0 + stride;
        std::uint8_t *y1 = y0 + width, *uv = uvPlane + std::size_t(row / 2) * width;
        int x = 0;
#if defined(__SSE2__)
        x = yuvsse::convertRowPairToNV12<BytesPerPixel>(p0, p1, y0, y1, uv, width);
#endif
        for (; x < width; x += 2) {
            // A 2 x 2 block, or the odd last column's two pixels, which have luma only.
            const int columns = std::min(2, width - x);
            int uSum = 0, vSum = 0;
            for (int i = 0; i < columns; ++i)
                for (const auto &[p, y] : {std::pair{p0, y0}, std::pair{p1, y1}}) {
                    const std::uint8_t *px = p + (x + i) * BytesPerPixel;
                    toYuv(px[0], px[1], px[2], y + x + i, &u, &v);
                    uSum += u;
                    vSum += v;
                }
            if (columns == 2) {
                uv[x] = std::uint8_t(uSum >> 2);
                uv[x + 1] = std::uint8_t(vSum >> 2);
            }
        }
    }
}

}  // namespace

void YuvConverter::rgbToYuv(int r, int g, int b, std::uint8_t *y, std::uint8_t *u, std::uint8_t *v) {
    toYuv(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255), y, u, v);
}

void YuvConverter::rgbToYuv444Packed(const std::uint8_t *rgb, int stride, int bytesPerPixel, std::uint8_t *out,
                                     int width, int height) {
    if (bytesPerPixel == 4)
        rgbRowsToYuv444Packed<4>(rgb, stride, out, width, height);
    else
        rgbRowsToYuv444Packed<3>(rgb, stride, out, width, height);
}

void YuvConverter::rgbToNV12(const std::uint8_t *rgb, int stride, int bytesPerPixel, std::uint8_t *nv12, int width,
                             int height) {
    if (bytesPerPixel == 4)
        rgbRowsToNV12<4>(rgb, stride, nv12, width, height);
    else
        rgbRowsToNV12<3>(rgb, stride, nv12, width, height);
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
