/*
 * Converts planar YUV 4:2:0 pictures to RGB on the CPU. The matrix products are looked up in
 * tables built once, so a pixel needs mainly additions. setFrame converts a whole picture and
 * yuvToRgb a single pixel, both with the same tables and rounding, so their results agree.
 */
#include "WemblyGLRenderer_YUV.h"

#include <algorithm>

const char *const WemblyGLRenderer_YUV::kFragmentShader =
    "varying highp vec2 v_texcoord; uniform sampler2D s_texture_y; uniform sampler2D s_texture_u; uniform "
    "sampler2D s_texture_v; void main() { mediump vec3 yuv; lowp vec3 rgb; yuv.x = 1.1643 * texture2D(s_texture_y, "
    "v_texcoord).r; yuv.y = texture2D(s_texture_u, v_texcoord).r - 0.5; yuv.z = texture2D(s_texture_v, "
    "v_texcoord).r - 0.5; rgb = yuv * mat3(1, -0.00093, 1.401687, 1, -0.3437, -0.71417, 1, 1.77216, 0.00099); "
    "gl_FragColor = vec4(rgb,1.0); }";

namespace {

// Rounded half away from zero and clamped to a byte, as std::lround would give, without its call
// (the display converts every pixel of every picture).
inline std::uint8_t toByte(double x) {
    x *= 255.0;
    // Negated so that a NaN would also give 0 instead of reaching the cast. For the rounding
    // below, 0.5 becomes 127.5 and then 128.
    if (!(x > 0)) return 0;
    return x >= 255.0 ? 255 : std::uint8_t(x + 0.5);
}

// The matrix's terms of one component value (0..255), worked out once.
struct Terms {
    double y[256], ur[256], ug[256], ub[256], vr[256], vg[256], vb[256];
    Terms() {
        for (int i = 0; i < 256; ++i) {
            // Chroma is centred on 127.5, not 128, as in the shader: byte 128 gives about 0.00196
            // rather than zero.
            const double c = i / 255.0 - 0.5;
            y[i] = 1.1643 * i / 255.0;
            ur[i] = -0.00093 * c, ug[i] = -0.3437 * c, ub[i] = 1.77216 * c;
            vr[i] = 1.401687 * c, vg[i] = -0.71417 * c, vb[i] = 0.00099 * c;
        }
    }
};
const Terms &terms() {
    // Built on the first call; the language guarantees a single initialisation even when several
    // threads arrive together.
    static const Terms t;
    return t;
}

}  // namespace

// Inputs are clamped because they index tables of 256 entries. For example y = 100 with u = v =
// 128 gives 117, 116, 117: a faint tint, since 128 lies just above the chroma centre.
void WemblyGLRenderer_YUV::yuvToRgb(int y, int u, int v, std::uint8_t *rgb) {
    const Terms &t = terms();
    const double yy = t.y[std::clamp(y, 0, 255)];
    u = std::clamp(u, 0, 255), v = std::clamp(v, 0, 255);
    rgb[0] = toByte(yy + t.ur[u] + t.vr[v]);
    rgb[1] = toByte(yy + t.ug[u] + t.vg[v]);
    rgb[2] = toByte(yy + t.ub[u] + t.vb[v]);
}

// Odd sides round the chroma planes down. 480 x 360 needs 172800 + 2 * 43200 = 259200 bytes, and 5
// x 5 needs 25 + 2 * 4 = 33.
std::size_t WemblyGLRenderer_YUV::frameBytes(int width, int height) {
    if (width <= 0 || height <= 0) return 0;
    return std::size_t(width) * std::size_t(height) + 2 * std::size_t(width / 2) * std::size_t(height / 2);
}

bool WemblyGLRenderer_YUV::setFrame(const std::uint8_t *bytes, std::size_t length, int width, int height) {
    // A side of 1 would leave the chroma planes empty, and the clamps below would then index at
    // -1.
    if (!bytes || width < 2 || height < 2 || width > kMaxWidth || height > kMaxHeight) return false;
    if (length < frameBytes(width, height)) return false;
    const int cw = width / 2, ch = height / 2;
    const std::uint8_t *yp = bytes, *up = bytes + std::size_t(width) * height, *vp = up + std::size_t(cw) * ch;
    QImage out(width, height, QImage::Format_RGB888);
    const Terms &t = terms();
    for (int r = 0; r < height; ++r) {
        std::uint8_t *line = out.scanLine(r);
        const std::uint8_t *ys = yp + std::size_t(r) * width;
        // An odd last row has no chroma row of its own and borrows the one above: with height 5,
        // row 4 asks for chroma row 2 and gets row 1. Columns are treated the same way.
        const int cr = std::min(r / 2, ch - 1);
        const std::uint8_t *us = up + std::size_t(cr) * cw, *vs = vp + std::size_t(cr) * cw;
        for (int c = 0; c < width; ++c) {
            // The chroma's three terms are shared by the two pixels of a pair.
            const int cc = std::min(c / 2, cw - 1);
            const int u = us[cc], v = vs[cc];
            const double yy = t.y[ys[c]];
            std::uint8_t *px = line + c * 3;
            px[0] = toByte(yy + t.ur[u] + t.vr[v]);
            px[1] = toByte(yy + t.ug[u] + t.vg[v]);
            px[2] = toByte(yy + t.ub[u] + t.vb[v]);
        }
    }
    image_ = std::move(out);
    return true;
}
