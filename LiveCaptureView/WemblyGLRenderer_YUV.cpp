#include "WemblyGLRenderer_YUV.h"

#include <algorithm>
#include <cmath>

const char *const WemblyGLRenderer_YUV::kFragmentShader =
    "varying highp vec2 v_texcoord; uniform sampler2D s_texture_y; uniform sampler2D s_texture_u; uniform "
    "sampler2D s_texture_v; void main() { mediump vec3 yuv; lowp vec3 rgb; yuv.x = 1.1643 * texture2D(s_texture_y, "
    "v_texcoord).r; yuv.y = texture2D(s_texture_u, v_texcoord).r - 0.5; yuv.z = texture2D(s_texture_v, "
    "v_texcoord).r - 0.5; rgb = yuv * mat3(1, -0.00093, 1.401687, 1, -0.3437, -0.71417, 1, 1.77216, 0.00099); "
    "gl_FragColor = vec4(rgb,1.0); }";

namespace {
std::uint8_t toByte(double x) { return std::uint8_t(std::clamp(std::lround(x * 255.0), 0L, 255L)); }
}  // namespace

void WemblyGLRenderer_YUV::yuvToRgb(int y, int u, int v, std::uint8_t *rgb) {
    const double yy = 1.1643 * y / 255.0, uu = u / 255.0 - 0.5, vv = v / 255.0 - 0.5;
    rgb[0] = toByte(yy - 0.00093 * uu + 1.401687 * vv);
    rgb[1] = toByte(yy - 0.3437 * uu - 0.71417 * vv);
    rgb[2] = toByte(yy + 1.77216 * uu + 0.00099 * vv);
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
    QImage out(width, height, QImage::Format_RGB888);
    for (int r = 0; r < height; ++r) {
        std::uint8_t *line = out.scanLine(r);
        const int cr = std::min(r / 2, ch - 1);
        for (int c = 0; c < width; ++c) {
            const int cc = std::min(c / 2, cw - 1);
            yuvToRgb(yp[std::size_t(r) * width + c], up[std::size_t(cr) * cw + cc], vp[std::size_t(cr) * cw + cc],
                     line + c * 3);
        }
    }
    image_ = std::move(out);
    return true;
}
