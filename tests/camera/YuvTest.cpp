// YUV read-back and upload: the byte arithmetic of the conversions, the NV12 and I420 layouts,
// the input's uploads and its one-delivery-at-a-time rule, and a round trip of a picture.
#include "FotraneYUVInput.h"
#include "FotraneYUVOutput.h"
#include "ImageTarget.h"
#include "YuvConverter.h"

#include <gtest/gtest.h>

#include <QImage>

#include <condition_variable>
#include <cstring>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace {

TEST(Yuv, ConversionArithmeticAndLayouts) {
    struct Case {
        int r, g, b, y, u, v;
    } cases[] = {{255, 255, 255, 235, 128, 128}, {0, 0, 0, 16, 128, 128}, {255, 0, 0, 82, 90, 240}, {0, 0, 255, 41, 240, 110}};
    for (const Case &c : cases) {
        std::uint8_t y, u, v;
        media::YuvConverter::rgbToYuv(c.r, c.g, c.b, &y, &u, &v);
        EXPECT_EQ(int(y), c.y);
        EXPECT_EQ(int(u), c.u);
        EXPECT_EQ(int(v), c.v);
    }
    // A 4 x 2 packed 4:4:4 picture (Y, U, V, pad); chroma of each 2 x 2 block is its mean,
    // rounded down.
    const std::uint8_t packed[4 * 2 * 4] = {
        10, 1, 100, 0, 11, 2, 101, 0, 12, 9, 200, 0, 13, 9, 200, 0,
        14, 2, 101, 0, 15, 2, 101, 0, 16, 9, 201, 0, 17, 10, 201, 0,
    };
    std::uint8_t nv12[12], i420[12], planar[24];
    media::YuvConverter::yuv444PackedToNV12(packed, nv12, 0, 1, 2, 4, 2);
    const std::uint8_t nv12Expected[12] = {10, 11, 12, 13, 14, 15, 16, 17, 1, 100, 9, 200};
    EXPECT_EQ(0, std::memcmp(nv12, nv12Expected, 12));
    media::YuvConverter::yuv444PackedToYUV420Planar(packed, i420, 0, 1, 2, 4, 2);
    const std::uint8_t i420Expected[12] = {10, 11, 12, 13, 14, 15, 16, 17, 1, 9, 100, 200};
    EXPECT_EQ(0, std::memcmp(i420, i420Expected, 12));
    media::YuvConverter::yuv444PackedToYUV444Planar(packed, planar, 0, 1, 2, 4, 2);
    EXPECT_EQ(planar[0], 10);
    EXPECT_EQ(planar[8], 1);
    EXPECT_EQ(planar[16], 100);
    EXPECT_EQ(planar[23], 201);

    // The output reads a picture back in that layout.
    QImage picture(4, 2, QImage::Format_RGB888);
    picture.fill(Qt::white);
    picture.setPixel(2, 0, qRgb(255, 0, 0));
    picture.setPixel(3, 0, qRgb(255, 0, 0));
    picture.setPixel(2, 1, qRgb(255, 0, 0));
    picture.setPixel(3, 1, qRgb(255, 0, 0));
    std::vector<std::uint8_t> got;
    int frames = 0;
    FotraneYUVOutput output([&](const std::uint8_t *bytes, int w, int h) {
        got.assign(bytes, bytes + w * h * 3 / 2);
    });
    output.setImageSize(QSize(4, 2));
    output.setNewFrameAvailableBlock([&] { ++frames; });
    output.setInputImage(picture, 0);
    output.newFrameReadyAtTime(0, 0);
    const std::vector<std::uint8_t> expected = {235, 235, 82, 82, 235, 235, 82, 82, 128, 128, 90, 240};
    EXPECT_EQ(got, expected);
    EXPECT_EQ(frames, 1);
}

// The row conversion the camera runs on every picture gives, for every colour, exactly the bytes
// of the formula in thousandths (rgbToYuv, checked against whole values above), at every width
// (the part of a row that does not fill a group of pixels), for three- and four-byte pixels and
// for rows with padding; each row is read within its own bytes.
TEST(Yuv, PackedRowsGiveTheFormulaForEveryColourAndWidth) {
    auto expectFormula = [](const std::uint8_t *rgb, int stride, int bytesPerPixel, const std::uint8_t *out, int width,
                            int height) {
        for (int row = 0; row < height; ++row)
            for (int x = 0; x < width; ++x) {
                const std::uint8_t *p = rgb + std::size_t(row) * std::size_t(stride) + std::size_t(x * bytesPerPixel);
                const std::uint8_t *o = out + (std::size_t(row) * std::size_t(width) + std::size_t(x)) * 4;
                std::uint8_t y, u, v;
                media::YuvConverter::rgbToYuv(p[0], p[1], p[2], &y, &u, &v);
                if (o[0] != y || o[1] != u || o[2] != v || o[3] != 255) {
                    ADD_FAILURE() << "width " << width << " bytes " << bytesPerPixel << " pixel " << x << "," << row
                                  << " rgb " << int(p[0]) << "," << int(p[1]) << "," << int(p[2]) << ": got "
                                  << int(o[0]) << "," << int(o[1]) << "," << int(o[2]) << "," << int(o[3]) << " not "
                                  << int(y) << "," << int(u) << "," << int(v) << ",255";
                    return;
                }
            }
    };
    // Every colour, rows of 4096 three-byte pixels.
    constexpr int kRow = 4096;
    std::vector<std::uint8_t> rgb(std::size_t(kRow) * 3), out(std::size_t(kRow) * 4);
    for (std::uint32_t first = 0; first < (1u << 24) && !HasFailure(); first += kRow) {
        for (int x = 0; x < kRow; ++x) {
            const std::uint32_t c = first + std::uint32_t(x);
            rgb[std::size_t(x) * 3] = std::uint8_t(c >> 16);
            rgb[std::size_t(x) * 3 + 1] = std::uint8_t(c >> 8);
            rgb[std::size_t(x) * 3 + 2] = std::uint8_t(c);
        }
        media::YuvConverter::rgbToYuv444Packed(rgb.data(), kRow * 3, 3, out.data(), kRow, 1);
        expectFormula(rgb.data(), kRow * 3, 3, out.data(), kRow, 1);
    }
    // Widths 1..33, three rows, pixels of 3 and 4 bytes, rows padded by 0 or 5 bytes; each buffer
    // holds exactly its bytes, so a read or write past a row's end is caught.
    std::uint32_t seed = 12345;
    for (int bytesPerPixel : {3, 4})
        for (int pad : {0, 5})
            for (int width = 1; width <= 33; ++width) {
                const int height = 3, stride = width * bytesPerPixel + pad;
                std::vector<std::uint8_t> in(std::size_t(stride) * (height - 1) + std::size_t(width * bytesPerPixel));
                for (auto &b : in)
                    b = std::uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
                std::vector<std::uint8_t> packed(std::size_t(width) * height * 4);
                media::YuvConverter::rgbToYuv444Packed(in.data(), stride, bytesPerPixel, packed.data(), width, height);
                expectFormula(in.data(), stride, bytesPerPixel, packed.data(), width, height);
            }
}

// Straight to NV12 gives the bytes of the two steps it stands for, odd last rows and columns
// included, and writes nothing past the picture's planes.
TEST(Yuv, RgbToNV12IsThePackedPictureInNV12) {
    std::uint32_t seed = 777;
    for (int bytesPerPixel : {3, 4})
        for (int pad : {0, 3})
            for (int height = 1; height <= 4; ++height)
                for (int width = 1; width <= 35; ++width) {
                    const int stride = width * bytesPerPixel + pad;
                    std::vector<std::uint8_t> in(std::size_t(stride) * std::size_t(height - 1) +
                                                 std::size_t(width * bytesPerPixel));
                    for (auto &b : in)
                        b = std::uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
                    std::vector<std::uint8_t> packed(std::size_t(width) * std::size_t(height) * 4);
                    const std::size_t planes = std::size_t(width) * std::size_t(height + height / 2);
                    std::vector<std::uint8_t> twoSteps(planes, 7), direct(planes, 7);
                    media::YuvConverter::rgbToYuv444Packed(in.data(), stride, bytesPerPixel, packed.data(), width, height);
                    media::YuvConverter::yuv444PackedToNV12(packed.data(), twoSteps.data(), 0, 1, 2, width, height);
                    media::YuvConverter::rgbToNV12(in.data(), stride, bytesPerPixel, direct.data(), width, height);
                    ASSERT_EQ(direct, twoSteps) << width << "x" << height << ", " << bytesPerPixel << " bytes a pixel, pad " << pad;
                }
}

// Holds a delivery until released.
class GateTarget : public ImageTarget {
public:
    void setInputImage(const QImage &image, int) override { received = image; }
    void newFrameReadyAtTime(double, int) override {
        std::unique_lock<std::mutex> lock(m);
        ++deliveries;
        entered.notify_all();
        open.wait(lock, [this] { return !held; });
    }
    void release() {
        std::lock_guard<std::mutex> lock(m);
        held = false;
        open.notify_all();
    }
    void waitEntered() {
        std::unique_lock<std::mutex> lock(m);
        entered.wait(lock, [this] { return deliveries > 0; });
    }
    std::mutex m;
    std::condition_variable open, entered;
    bool held = true;
    int deliveries = 0;
    QImage received;
};

TEST(Yuv, InputUploadsAndDeliversOneFrameAtATime) {
    std::vector<std::uint8_t> grey(4 * 2 * 3 / 2, 128);
    FotraneYUVInput input(nullptr, QSize(4, 2));
    EXPECT_EQ(input.frameSize(), QSize(0, 0));   // null bytes: nothing uploaded
    EXPECT_TRUE(input.picture().isNull());
    input.uploadBytes(grey.data());
    EXPECT_EQ(input.frameSize(), QSize(4, 2));
    EXPECT_EQ(input.picture().pixel(3, 1), qRgb(128, 128, 128));
    input.uploadBytes(nullptr);
    EXPECT_EQ(input.picture().pixel(3, 1), qRgb(128, 128, 128));

    // A change of one dimension only still resizes.
    std::vector<std::uint8_t> taller(4 * 4 * 3 / 2, 128);
    for (int i = 0; i < 16; ++i)
        taller[size_t(i)] = 200;
    input.updateDataFromBytes(taller.data(), QSize(4, 4));
    input.waitUntilIdle();
    EXPECT_EQ(input.frameSize(), QSize(4, 4));
    EXPECT_EQ(input.outputImageSize(), QSize(4, 4));

    // The first delivery carries the uploaded picture; one asked for meanwhile is dropped.
    GateTarget target;
    input.addTarget(&target, 0);
    EXPECT_TRUE(input.processData());
    target.waitEntered();
    EXPECT_FALSE(input.processData());
    target.release();
    input.waitUntilIdle();
    EXPECT_EQ(target.deliveries, 1);
    EXPECT_EQ(target.received.size(), QSize(4, 4));
    EXPECT_EQ(target.received.pixel(0, 0), qRgb(200, 200, 200));
    EXPECT_TRUE(input.processData());   // free again
    input.waitUntilIdle();
    EXPECT_EQ(target.deliveries, 2);
    input.removeTarget(&target);
}

TEST(Yuv, OddSizesAreReadWithinTheirBytes) {
    // Each frame sits in a buffer of exactly its own bytes, so a read past it is caught.
    const struct {
        int width, height;
    } sizes[] = {{3, 1}, {1, 1}, {1, 3}, {5, 3}, {4, 3}, {3, 4}};
    for (const auto &size : sizes) {
        const std::size_t bytes = media::YuvConverter::i420Size(size.width, size.height);
        std::vector<std::uint8_t> frame(bytes, 128);
        for (int i = 0; i < size.width * size.height; ++i)
            frame[size_t(i)] = 150;
        FotraneYUVInput input(frame.data(), QSize(size.width, size.height));
        input.updateDataFromBytes(frame.data(), QSize(size.width, size.height));
        input.waitUntilIdle();
        const QImage picture = input.picture();
        ASSERT_EQ(picture.size(), QSize(size.width, size.height)) << size.width << "x" << size.height;
        // Neutral chroma, or none at all: the picture is the grey of its luma.
        EXPECT_EQ(picture.pixel(size.width - 1, size.height - 1), qRgb(150, 150, 150)) << size.width << "x" << size.height;
    }
    EXPECT_EQ(media::YuvConverter::i420Size(4, 2), 12u);
    EXPECT_EQ(media::YuvConverter::i420Size(3, 1), 3u);
    EXPECT_EQ(media::YuvConverter::i420Size(0, 5), 0u);
}

TEST(Yuv, PictureRoundTrip) {
    QImage picture(64, 64, QImage::Format_RGB888);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            picture.setPixel(x, y, qRgb(40 + x * 2, 60 + y * 2, 150 - x));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            picture.setPixel(x, y, qRgb(220, 30, 30));   // a red patch
    std::vector<std::uint8_t> i420;
    FotraneYUVOutput output([&](const std::uint8_t *nv12, int w, int h) {
        // NV12 to I420: the interleaved chroma pairs split into two planes.
        const size_t luma = size_t(w) * h, quarter = luma / 4;
        i420.assign(luma + 2 * quarter, 0);
        std::memcpy(i420.data(), nv12, luma);
        for (size_t i = 0; i < quarter; ++i) {
            i420[luma + i] = nv12[luma + 2 * i];
            i420[luma + quarter + i] = nv12[luma + 2 * i + 1];
        }
    });
    output.setImageSize(QSize(64, 64));
    output.setInputImage(picture, 0);
    output.newFrameReadyAtTime(0, 0);
    ASSERT_FALSE(i420.empty());
    FotraneYUVInput input(i420.data(), QSize(64, 64));
    const QImage back = input.picture();
    ASSERT_EQ(back.size(), picture.size());
    // The read-back is video range and the upload reads full range, so values move towards the
    // middle by up to about 14 %; hues and order stay.
    double error = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const QRgb a = picture.pixel(x, y), b = back.pixel(x, y);
            error += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
        }
    EXPECT_LT(error / (64 * 64 * 3), 14);
    const QRgb red = back.pixel(5, 5);
    EXPECT_GT(qRed(red), 170);
    EXPECT_LT(qGreen(red), 80);
    EXPECT_GT(qGreen(back.pixel(40, 60)), qGreen(back.pixel(40, 20)));
}

}  // namespace
