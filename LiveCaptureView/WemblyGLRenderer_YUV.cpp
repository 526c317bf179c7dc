#include "WemblyGLRenderer_YUV.h"

#include <algorithm>
#include <cmath>
#include <vector>

const char *const WemblyGLRenderer_YUV::kFragmentShader =
    "varying highp vec2 v_texcoord; uniform sampler2D s_texture_y; uniform sampler2D s_texture_u; uniform "
    "sampler2D s_texture_v; void main() { mediump vec3 yuv; lowp vec3 rgb; yuv.x = 1.1643 * texture2D(s_texture_y, "
    "v_texcoord).r; yuv.y = texture2D(s_texture_u, v_texcoord).r - 0.5; yuv.z = texture2D(s_texture_v, "
    "v_texcoord).r - 0.5; rgb = yuv * mat3(1, -0.00093, 1.401687, 1, -0.3437, -0.71417, 1, 1.77216, 0.00099); "
    "gl_FragColor = vec4(rgb,1.0); }";

namespace {

// The matrix's terms in fixed point, 2^-20 of a byte, worked out once per component value
// (0..255): the display converts every pixel of every picture, and integers round it as the
// doubles did but for a handful of values that sit on a half. The chroma terms carry the half
// that rounds to nearest.
constexpr int kShift = 20;
constexpr double kOne = double(1 << kShift);

// 1.1643 in fixed point: the luma's term is a product, so the pass over the pixels needs no table.
constexpr std::int32_t kLuma = 1220859;

struct Terms {
    std::int32_t ur[256], ug[256], ub[256], vr[256], vg[256], vb[256];
    Terms() {
        const auto fixed = [](double k, int i) { return std::int32_t(std::llround(k * (i / 255.0 - 0.5) * 255.0 * kOne)); };
        const std::int32_t half = 1 << (kShift - 1);
        for (int i = 0; i < 256; ++i) {
            ur[i] = fixed(-0.00093, i) + half, ug[i] = fixed(-0.3437, i) + half, ub[i] = fixed(1.77216, i) + half;
            vr[i] = fixed(1.401687, i), vg[i] = fixed(-0.71417, i), vb[i] = fixed(0.00099, i);
        }
    }
};
const Terms &terms() {
    static const Terms t;
    return t;
}

inline std::uint32_t toByte(std::int32_t x) {
    x >>= kShift;
    return std::uint32_t(std::clamp(x, 0, 255));
}

}  // namespace

void WemblyGLRenderer_YUV::yuvToRgb(int y, int u, int v, std::uint8_t *rgb) {
    const Terms &t = terms();
    const std::int32_t yy = std::clamp(y, 0, 255) * kLuma;
    u = std::clamp(u, 0, 255), v = std::clamp(v, 0, 255);
    rgb[0] = std::uint8_t(toByte(yy + t.ur[u] + t.vr[v]));
    rgb[1] = std::uint8_t(toByte(yy + t.ug[u] + t.vg[v]));
    rgb[2] = std::uint8_t(toByte(yy + t.ub[u] + t.vb[v]));
}

std::size_t WemblyGLRenderer_YUV::frameBytes(int width, int height) {
    if (width <= 0 || height <= 0) return 0;
    return std::size_t(width) * std::size_t(height) + 2 * std::size_t(width / 2) * std::size_t(height / 2);
}

bool WemblyGLRenderer_YUV::setFrame(const std::uint8_t *bytes, std::size_t length, int width, int height) {
    if (!bytes || width < 2 || height < 2 || width > kMaxWidth || height > kMaxHeight) return false;
    if (length < frameBytes(width, height)) return false;
    const int cw = width / 2, ch = height / 2;
    const std::uint8_t *yp = bytes, *up = bytes + std::size_t(width) * height, *vp = up + std::size_t(cw) * ch;
    // 32-bit pixels: what the view blends without converting the picture first.
    QImage out(width, height, QImage::Format_RGB32);
    const Terms &t = terms();
    // The chroma's terms of a row pair, spread over its pixels (an odd width's last pixel takes
    // the last pair's), so the pass over the pixels is one straight run the compiler vectorises.
    std::vector<std::int32_t> chroma(3 * std::size_t(width));
    std::int32_t *kr = chroma.data(), *kg = kr + width, *kb = kg + width;
    int chromaRow = -1;
    for (int r = 0; r < height; ++r) {
        const int cr = std::min(r / 2, ch - 1);
        if (cr != chromaRow) {
            chromaRow = cr;
            const std::uint8_t *us = up + std::size_t(cr) * cw, *vs = vp + std::size_t(cr) * cw;
            for (int c = 0; c < width; ++c) {
                const int cc = std::min(c / 2, cw - 1);
                const int u = us[cc], v = vs[cc];
                kr[c] = t.ur[u] + t.vr[v], kg[c] = t.ug[u] + t.vg[v], kb[c] = t.ub[u] + t.vb[v];
            }
        }
        auto *line = reinterpret_cast<std::uint32_t *>(out.scanLine(r));
        const std::uint8_t *ys = yp + std::size_t(r) * width;
        for (int c = 0; c < width; ++c) {
            const std::int32_t yy = std::int32_t(ys[c]) * kLuma;
            line[c] = 0xff000000u | toByte(yy + kr[c]) << 16 | toByte(yy + kg[c]) << 8 | toByte(yy + kb[c]);
        }
    }
    image_ = std::move(out);
    return true;
}
