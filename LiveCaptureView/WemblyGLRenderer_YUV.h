#pragma once
// The renderer of planar YUV 4:2:0 pictures (Y, then U and V of a quarter each), the one the
// capture view uses. Colour: y = 1.1643 Y, u = U - 0.5, v = V - 0.5 (0..1 scale), then
// R = y - 0.00093 u + 1.401687 v, G = y - 0.3437 u - 0.71417 v, B = y + 1.77216 u + 0.00099 v.

#include "WemblyGLRenderer.h"

#include <vector>

class WemblyGLRenderer_YUV : public WemblyGLRenderer {
public:
    static const char *const kFragmentShader;

    const char *fragmentShader() const override { return kFragmentShader; }
    bool setFrame(const std::uint8_t *bytes, std::size_t length, int width, int height) override;

    // One pixel by the matrix above (0..255 each), rounded and clamped.
    static void yuvToRgb(int y, int u, int v, std::uint8_t *rgb);
    static std::size_t frameBytes(int width, int height);
};
