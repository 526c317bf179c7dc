#pragma once
// How the capture view draws one played picture. A renderer takes the picture's bytes and turns
// them into RGB on the caller's thread (the display thread); the view hands the result to the
// main thread. The fragment shader texts are kept for a GL path; the platform's offscreen
// windows have no GL, so the same arithmetic runs on the CPU.

#include <QImage>

#include <cstddef>
#include <cstdint>

class WemblyGLRenderer {
public:
    // Larger pictures are refused: no stream of the live room is bigger, and a corrupt size must
    // not make the renderer allocate gigabytes.
    static constexpr int kMaxWidth = 1920;
    static constexpr int kMaxHeight = 1080;

    virtual ~WemblyGLRenderer() = default;
    virtual bool isValid() const { return true; }
    virtual const char *fragmentShader() const = 0;
    // The GL program whose samplers a GL path binds.
    virtual void resolveUniforms(unsigned program) { program_ = program; }
    // Takes a picture of width x height from `length` bytes. False (and the previous picture
    // kept) when the size is empty or too large, or the bytes are fewer than the size needs.
    virtual bool setFrame(const std::uint8_t *bytes, std::size_t length, int width, int height) = 0;
    // False until a picture was taken.
    virtual bool prepareRender() { return !image_.isNull(); }
    // The last picture taken, as RGB.
    QImage image() const { return image_; }

protected:
    unsigned program_ = 0;
    QImage image_;
};
