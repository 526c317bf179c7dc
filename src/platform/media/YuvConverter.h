#pragma once
// media::YuvConverter: the byte arithmetic between RGB pictures and YUV planes (BT.601, video
// range) used by the picture pipeline's YUV read-back and upload.
//
// Packed 4:4:4 is four bytes a pixel with Y, U and V at the given offsets. NV12 is the Y plane
// then height / 2 rows of width / 2 (U, V) pairs; I420 is the Y plane, then the U plane, then
// the V plane, each of (width / 2) x (height / 2). Every chroma value of a 4:2:0 plane is the
// mean of its 2 x 2 block rounded down. Widths and heights are even, except where said.

#include <cstddef>
#include <cstdint>

namespace media {

class YuvConverter {
public:
    // One RGB pixel (0..255) to Y, U, V (0..255): Y = 0.257 R + 0.504 G + 0.098 B + 16,
    // U = -0.148 R - 0.291 G + 0.439 B + 128, V = 0.439 R - 0.368 G - 0.071 B + 128.
    static void rgbToYuv(int r, int g, int b, std::uint8_t *y, std::uint8_t *u, std::uint8_t *v);
    // Packed RGBA / RGB (bytesPerPixel 4 or 3) rows to packed 4:4:4 YUV (Y, U, V, 255).
    static void rgbToYuv444Packed(const std::uint8_t *rgb, int stride, int bytesPerPixel, std::uint8_t *out,
                                  int width, int height);
    // The same rows straight to NV12: the bytes of rgbToYuv444Packed then yuv444PackedToNV12 (Y, U,
    // V at offsets 0, 1, 2) without the packed picture between them. An odd last row or column
    // has luma only.
    static void rgbToNV12(const std::uint8_t *rgb, int stride, int bytesPerPixel, std::uint8_t *nv12, int width,
                          int height);

    static void yuv444PackedToNV12(const std::uint8_t *in, std::uint8_t *nv12, int yOffset, int uOffset,
                                   int vOffset, int width, int height);
    static void yuv444PackedToYUV420Planar(const std::uint8_t *in, std::uint8_t *i420, int yOffset, int uOffset,
                                           int vOffset, int width, int height);
    static void yuv444PackedToYUV444Planar(const std::uint8_t *in, std::uint8_t *planes, int yOffset,
                                           int uOffset, int vOffset, int width, int height);

    // I420 planes to packed RGB (3 bytes a pixel, width * 3 a row); the chroma of a 2 x 2 block
    // is shared by its four pixels: with u, v the chroma minus 128,
    // R = y + 1.401687 v - 0.00093 u, G = y - 0.3437 u - 0.71417 v, B = y + 1.77216 u + 0.00099 v.
    // Any size is read within i420Size(width, height) bytes: an odd last row or column takes the
    // chroma of the one before it, and a picture one pixel wide or high (no chroma) is grey.
    static void i420ToRgb(const std::uint8_t *i420, std::uint8_t *rgb, int width, int height);
    // The bytes of an I420 picture of this size: the Y plane and two (width / 2) x (height / 2)
    // chroma planes (0 for an empty size).
    static std::size_t i420Size(int width, int height);
};

}  // namespace media
