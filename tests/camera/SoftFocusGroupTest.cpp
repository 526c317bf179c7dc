// The soft-focus group: its colour steps' arithmetic, its wiring (each frame's own graded blur
// is mixed in, one output a frame), and the kept values.
#include "ColourAdjustFilter.h"
#include "FotraneFilterSVGroup.h"
#include "GaussianBlurFilter.h"
#include "ImageFilter.h"
#include "ImageTarget.h"
#include "SelectiveFocusFilter.h"

#include <gtest/gtest.h>

#include <QImage>

#include <vector>

namespace {

class Sink : public ImageTarget {
public:
    void setInputImage(const QImage &image, int) override { pending = image; }
    void newFrameReadyAtTime(double time, int) override {
        frames.push_back(pending);
        times.push_back(time);
    }
    QImage pending;
    std::vector<QImage> frames;
    std::vector<double> times;
};

QImage filled(QColor colour, QSize size = QSize(8, 8)) {
    QImage img(size, QImage::Format_RGB888);
    img.fill(colour);
    return img;
}

QImage run(ImageFilter &filter, const QImage &frame) {
    Sink sink;
    filter.addTarget(&sink, 0);
    filter.setInputImage(frame, 0);
    filter.newFrameReadyAtTime(0.5, 0);
    filter.removeTarget(&sink);
    return sink.frames.empty() ? QImage() : sink.frames.back();
}

TEST(SoftFocusGroup, ColourStepsAndFocusArithmetic) {
    struct Case {
        ColourAdjustFilter::Kind kind;
        double amount;
        QRgb in, expected;
    } cases[] = {
        {ColourAdjustFilter::Brightness, 0.2, qRgb(0, 100, 240), qRgb(51, 151, 255)},   // + 51, clamped
        {ColourAdjustFilter::Brightness, 0.0, qRgb(7, 8, 9), qRgb(7, 8, 9)},
        {ColourAdjustFilter::Saturation, 0.0, qRgb(255, 0, 0), qRgb(54, 54, 54)},        // the red's luminance
        {ColourAdjustFilter::Saturation, 1.0, qRgb(12, 200, 99), qRgb(12, 200, 99)},
        {ColourAdjustFilter::Contrast, 1.6, qRgb(128, 64, 230), qRgb(128, 26, 255)},     // around the middle
        {ColourAdjustFilter::Contrast, 1.0, qRgb(1, 2, 3), qRgb(1, 2, 3)},
    };
    for (const Case &c : cases) {
        ColourAdjustFilter f(c.kind, c.amount);
        EXPECT_EQ(f.adjust(c.in), c.expected) << int(c.kind) << " " << c.amount;
        EXPECT_EQ(run(f, filled(QColor(c.in))).pixel(3, 3), c.expected);
    }

    // 0.2 x blurred + 0.8 x sharp; without a blurred picture the frame passes unchanged.
    SelectiveFocusFilter focus;
    EXPECT_EQ(run(focus, filled(QColor(100, 0, 250))).pixel(0, 0), qRgb(100, 0, 250));
    focus.setInputImage(filled(QColor(200, 255, 0), QSize(2, 2)), 1);   // stretched to the frame
    EXPECT_EQ(run(focus, filled(QColor(100, 0, 250))).pixel(7, 7), qRgb(120, 51, 200));

    // The blur spreads an edge and keeps a flat picture flat.
    GaussianBlurFilter blur;
    EXPECT_DOUBLE_EQ(blur.blurRadiusInPixels(), GaussianBlurFilter::kDefaultRadius);
    EXPECT_EQ(run(blur, filled(QColor(90, 90, 90))).pixel(4, 4), qRgb(90, 90, 90));
    QImage edge = filled(Qt::black, QSize(16, 4));
    for (int y = 0; y < 4; ++y)
        for (int x = 8; x < 16; ++x)
            edge.setPixel(x, y, qRgb(255, 255, 255));
    const QImage soft = run(blur, edge);
    EXPECT_GT(qRed(soft.pixel(7, 1)), 0);
    EXPECT_LT(qRed(soft.pixel(8, 1)), 255);
    EXPECT_EQ(qRed(soft.pixel(0, 1)), 0);
}

TEST(SoftFocusGroup, EachFrameIsMixedWithItsOwnGradedBlur) {
    FotraneFilterSVGroup group;
    EXPECT_DOUBLE_EQ(group.blurRadiusInPixels(), 5);
    group.setBlurRadiusInPixels(9);
    EXPECT_DOUBLE_EQ(group.blurRadiusInPixels(), 9);
    // The radius is only kept: the blur stays at the pipeline's default.
    EXPECT_DOUBLE_EQ(group.blurFilter()->blurRadiusInPixels(), GaussianBlurFilter::kDefaultRadius);
    group.setInputSize(QSize(480, 480), 0);
    EXPECT_EQ(group.inputSize(), QSize(480, 480));

    Sink sink;
    group.addTarget(&sink, 0);
    const QColor frames[] = {QColor(100, 100, 100), QColor(0, 0, 0)};
    for (int i = 0; i < 2; ++i) {
        group.setInputImage(filled(frames[i]), 0);
        group.newFrameReadyAtTime(i, 0);
    }
    ASSERT_EQ(sink.frames.size(), 2u);   // one output a frame
    EXPECT_EQ(sink.times, (std::vector<double>{0, 1}));
    // Grey 100: blur 100, +0.2 -> 151, saturation keeps grey, contrast 1.6 -> 166;
    // 0.2 x 166 + 0.8 x 100 = 113. Black: 51 -> 6 after contrast; 0.2 x 6 = 1.
    EXPECT_EQ(sink.frames[0].pixel(4, 4), qRgb(113, 113, 113));
    EXPECT_EQ(sink.frames[1].pixel(4, 4), qRgb(1, 1, 1));
    group.removeAllTargets();
    EXPECT_TRUE(group.targets().empty());
}

}  // namespace
