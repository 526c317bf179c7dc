#pragma once
// The renderer of packed RGB pictures (three bytes a pixel). Present for a GL path; the capture
// view does not choose it.

#include "WemblyGLRenderer.h"

class WemblyGLRenderer_RGB : public WemblyGLRenderer {
public:
    static const char *const kFragmentShader;

    const char *fragmentShader() const override { return kFragmentShader; }
    bool setFrame(const std::uint8_t *bytes, std::size_t length, int width, int height) override;
};
