#pragma once
// The renderer of packed RGB pictures (three bytes a pixel). Present for a GL path; the capture
// view does not choose it.

#include "WemblyGLRenderer.h"

class WemblyGLRenderer_RGB : public WemblyGLRenderer {
public:
    static const char *const kFragmentShader;

    bool isValid() const override { return true; }
    const char *fragmentShader() const override { return kFragmentShader; }
    void resolveUniforms(unsigned program) override { program_ = program; }
    bool setFrame(const std::uint8_t *bytes, std::size_t length, int width, int height) override;
    bool prepareRender() override { return !image_.isNull(); }
    QImage image() const override { return image_; }

private:
    unsigned program_ = 0;
    QImage image_;
};
