/*
 * Copies a packed RGB picture into an image after checking its size and byte count.
 */
#include "WemblyGLRenderer_RGB.h"

#include <cstring>

const char *const WemblyGLRenderer_RGB::kFragmentShader =
    "varying highp vec2 v_texcoord; uniform sampler2D s_texture; void main() { gl_FragColor = "
    "texture2D(s_texture, v_texcoord); }";

bool WemblyGLRenderer_RGB::setFrame(const std::uint8_t *bytes, std::size_t length, int width, int height) {
    if (!bytes || width <= 0 || height <= 0 || width > kMaxWidth || height > kMaxHeight) return false;
    const std::size_t row = std::size_t(width) * 3;
    if (length < row * std::size_t(height)) return false;
    QImage out(width, height, QImage::Format_RGB888);
    // Copied row by row because QImage pads its lines to four bytes: a picture 2 pixels wide has 6
    // bytes a row in the source but 8 in the image.
    for (int r = 0; r < height; ++r) std::memcpy(out.scanLine(r), bytes + row * std::size_t(r), row);
    image_ = std::move(out);
    return true;
}
