// The looks and the filters of the camera chain: the plain look's arithmetic, the overlay, the
// look table's textures and inputs, what each look does to a picture (with a gallery for people
// to judge), the watermark, and the camera's clock offset.
#include "CameraSource.h"
#include "FotraneOverlayFilter.h"
#include "FotraneWatermarkFilter.h"
#include "ImageFilter.h"
#include "ImageProcessingQueue.h"
#include "ImageTarget.h"
#include "StillImageSource.h"
#include "TestSupport.h"
#include "View.h"
#include "XJCameraFilter.h"
#include "XJLookFilter.h"
#include "XJNormalFilter.h"
#include "XJSVCameraFilter.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLinearGradient>
#include <QPainter>

#include <chrono>
#include <cmath>
#include <mutex>

namespace {

// Keeps what reaches it: the last picture and the times of the frames.
class FrameSink : public ImageTarget {
public:
    void setInputImage(const QImage &image, int index) override {
        std::lock_guard<std::mutex> lock(m);
        pending = image;
        lastIndex = index;
    }
    void newFrameReadyAtTime(double time, int) override {
        const double wall =
            std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
        std::lock_guard<std::mutex> lock(m);
        last = pending;
        times.push_back(time);
        walls.push_back(wall);
    }
    QImage image() {
        std::lock_guard<std::mutex> lock(m);
        return last;
    }
    size_t count() {
        std::lock_guard<std::mutex> lock(m);
        return times.size();
    }
    std::mutex m;
    QImage pending, last;
    int lastIndex = -1;
    std::vector<double> times, walls;
};

QImage runFilter(ImageFilter &filter, const QImage &frame) {
    FrameSink sink;
    filter.addTarget(&sink, 0);
    filter.setInputImage(frame, 0);
    filter.newFrameReadyAtTime(1.0, 0);
    filter.removeTarget(&sink);
    return sink.image();
}

// A test scene with skin tones, sky, greens, saturated colours and a grey ramp.
QImage testScene() {
    QImage img(480, 480, QImage::Format_RGB888);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 300);
    sky.setColorAt(0, QColor(70, 130, 200));
    sky.setColorAt(1, QColor(250, 200, 170));
    p.fillRect(QRect(0, 0, 480, 300), sky);
    p.fillRect(QRect(0, 300, 480, 120), QColor(70, 130, 80));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(230, 185, 160));
    p.drawEllipse(QPointF(240, 200), 80, 100);
    p.setBrush(QColor(60, 40, 35));
    p.drawEllipse(QPointF(240, 120), 85, 45);
    const QColor swatches[6] = {Qt::red, QColor(255, 160, 0), Qt::yellow, Qt::green, Qt::blue, Qt::magenta};
    for (int i = 0; i < 6; ++i)
        p.fillRect(QRect(i * 80, 420, 80, 30), swatches[i]);
    for (int x = 0; x < 480; ++x)
        p.fillRect(QRect(x, 450, 1, 30), QColor(x * 255 / 479, x * 255 / 479, x * 255 / 479));
    return img;
}

double meanBrightness(const QImage &img, const QRect &r) {
    double sum = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            sum += qGray(img.pixel(x, y));
    return sum / (r.width() * r.height());
}

TEST(CameraLooks, PlainLookAndOverlayArithmetic) {
    XJNormalFilter plain;
    EXPECT_DOUBLE_EQ(plain.gamma(), 0.8);
    QImage grey(4, 4, QImage::Format_RGB888);
    grey.fill(QColor(128, 128, 128));
    const QImage out = runFilter(plain, grey);
    EXPECT_NEAR(qRed(out.pixel(1, 1)) / 255.0, 0.574, 1.0 / 255 + 0.002);   // 0.5^0.8
    plain.setGamma(1.0);
    EXPECT_EQ(qRed(runFilter(plain, grey).pixel(1, 1)), 128);

    // rgb = base.rgb x (1 - over.a) + over.rgb x base.a, alpha 1 (premultiplied pixels).
    struct Case {
        QRgb base, over, expected;
    } cases[] = {
        {qRgba(10, 100, 200, 255), qRgba(0, 0, 0, 0), qRgba(10, 100, 200, 255)},          // clear: the base
        {qRgba(10, 100, 200, 255), qRgba(250, 40, 5, 255), qRgba(250, 40, 5, 255)},       // opaque: the mark
        {qRgba(10, 100, 200, 128), qRgba(250, 40, 5, 255), qRgba(125, 20, 3, 255)},       // x base alpha
        {qRgba(100, 100, 100, 255), qRgba(64, 64, 64, 128), qRgba(114, 114, 114, 255)},   // half
    };
    for (const Case &c : cases)
        EXPECT_EQ(FotraneOverlayFilter::blend(c.base, c.over), c.expected) << std::hex << c.base << " " << c.over;

    // Through the chain: the watermark arrives once on input 1 and is laid on every frame.
    FotraneOverlayFilter overlay;
    QImage mark(2, 2, QImage::Format_ARGB32_Premultiplied);
    mark.fill(Qt::transparent);
    mark.setPixel(1, 1, qRgba(255, 255, 255, 255));
    StillImageSource picture(mark, true);
    picture.addTarget(&overlay, 1);
    picture.processImage();
    QImage frame(100, 100, QImage::Format_RGB888);
    frame.fill(QColor(20, 40, 60));
    const QImage marked = runFilter(overlay, frame);
    EXPECT_EQ(marked.pixel(10, 10), qRgb(20, 40, 60));
    EXPECT_EQ(marked.pixel(95, 95), qRgb(255, 255, 255));
}

TEST(CameraLooks, TableGivesEachLookItsTexturesInOrder) {
    XJSVCameraFilter group;
    EXPECT_EQ(group.currentLook(), 0);
    EXPECT_EQ(group.filterPictureCount(), 0);
    EXPECT_NE(dynamic_cast<XJNormalFilter *>(group.filter()), nullptr);
    EXPECT_EQ(XJSVCameraFilter::getFiltersImagePathArray(),
              QStringList({"filter_nomal", "filter_liunian", "filter_sunset", "filter_lomo", "filter_white",
                           "filter_huaijiu", "filter_jiaopian"}));

    const int expectedTextures[] = {0, 3, 3, 2, 1, 2, 2};
    for (int look = 0; look < XJSVCameraFilter::kLookCount; ++look) {
        group.switchCameraFilter(look);
        const XJSVCameraFilter::LookRow &row = XJSVCameraFilter::kLooks[look];
        EXPECT_EQ(group.currentLook(), look);
        EXPECT_EQ(group.filterPictureCount(), expectedTextures[look]) << row.className;
        ImageFilter *filter = group.filter();
        EXPECT_NE(dynamic_cast<XJLookFilter *>(filter), nullptr) << row.className;
        // Texture i of the row sits on input i + 1; the bundle has every one.
        for (int i = 0; i < expectedTextures[look]; ++i) {
            const QImage texture = XJSVCameraFilter::imageForImageName(row.textures[i]);
            ASSERT_FALSE(texture.isNull()) << row.textures[i];
            EXPECT_EQ(filter->inputImage(i + 1), texture) << row.className << " input " << i + 1;
        }
        // The chain: input filter -> look (input 0) -> terminal filter.
        ASSERT_EQ(group.inputFilter()->targets().size(), 1u);
        EXPECT_EQ(group.inputFilter()->targets()[0].first, static_cast<ImageTarget *>(filter));
        EXPECT_EQ(filter->targets()[0].first, static_cast<ImageTarget *>(group.terminalFilter()));
    }
    group.switchCameraFilter(0);
    EXPECT_EQ(group.filterPictureCount(), 0);
    EXPECT_EQ(XJSVCameraFilter::makeFilter("NoSuchFilter")->inputCount(), 1);   // plain pass-through
}

TEST(CameraLooks, EachLookHasItsOwnCharacter) {
    const QImage scene = testScene();
    XJSVCameraFilter group;
    FrameSink sink;
    group.addTarget(&sink, 0);
    std::vector<QImage> looked;
    for (int look = 0; look < XJSVCameraFilter::kLookCount; ++look) {
        group.switchCameraFilter(look);
        group.setInputImage(scene, 0);
        group.newFrameReadyAtTime(1.0, 0);
        looked.push_back(sink.image());
        ASSERT_EQ(looked.back().size(), scene.size());
    }
    group.removeTarget(&sink);

    // Every look differs from the camera picture and from every other look.
    for (size_t a = 0; a < looked.size(); ++a) {
        EXPECT_NE(looked[a], scene) << a;
        for (size_t b = a + 1; b < looked.size(); ++b)
            EXPECT_NE(looked[a], looked[b]) << a << " " << b;
    }
    // Black and white has no colour; Lomo and Walden darken the corners more than the middle.
    const QRgb sky = looked[4].pixel(20, 20);
    EXPECT_TRUE(qRed(sky) == qGreen(sky) && qGreen(sky) == qBlue(sky));
    for (int look : {3, 6}) {
        const QRect corner(0, 300, 40, 40), middle(220, 300, 40, 40);
        const double before = meanBrightness(scene, corner) / meanBrightness(scene, middle);
        const double after = meanBrightness(looked[size_t(look)], corner) / meanBrightness(looked[size_t(look)], middle);
        EXPECT_LT(after, before * 0.85) << look;
    }
    // Warm looks (Amaro, Rise, Valencia) move a neutral grey towards red.
    for (int look : {1, 2, 5}) {
        const QRgb g = looked[size_t(look)].pixel(240, 465);   // mid-grey of the ramp
        EXPECT_GT(qRed(g), qBlue(g)) << look;
    }

    // The gallery: the seven looks on one frame, for people to judge.
    const char *names[] = {"原图 normal", "流年 amaro", "日落 rise", "LOMO lomofi", "黑白 inkwell", "怀旧 valencia",
                           "胶片 walden"};
    QImage gallery(4 * 240, 2 * 264, QImage::Format_RGB888);
    gallery.fill(QColor(30, 30, 36));
    QPainter p(&gallery);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setPen(Qt::white);
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPixelSize(16);
    p.setFont(font);
    p.drawImage(QRect(0, 0, 240, 240), scene);
    p.drawText(QRect(0, 240, 240, 24), Qt::AlignCenter, QStringLiteral("camera"));
    for (int i = 0; i < 7; ++i) {
        const int slot = i + 1, x = (slot % 4) * 240, y = (slot / 4) * 264;
        p.drawImage(QRect(x, y, 240, 240), looked[size_t(i)]);
        p.drawText(QRect(x, y + 240, 240, 24), Qt::AlignCenter, QString::fromUtf8(names[i]));
    }
    p.end();
    QDir().mkpath(sv::test::artifactDir() + "/camera");
    EXPECT_TRUE(gallery.save(sv::test::artifactDir() + "/camera/looks_gallery.png"));
}

TEST(CameraLooks, WatermarkFilterDrawsIntoItsRectangle) {
    FotraneWatermarkFilter watermark;
    EXPECT_EQ(watermark.position(), QRectF(0, 0, 1, 1));
    EXPECT_EQ(FotraneWatermarkFilter::pixelRect(QRectF(0, 0, 1, 1), QSize(100, 100)), QRect(0, 0, 100, 100));
    // Device coordinates: y 0 is the bottom, so (0.5, 0, 0.5, 0.25) is the lower right quarter strip.
    watermark.setPosition(QRectF(0.5, 0, 0.5, 0.25));
    EXPECT_EQ(FotraneWatermarkFilter::pixelRect(watermark.position(), QSize(100, 100)), QRect(50, 75, 50, 25));
    QImage frame(100, 100, QImage::Format_RGB888);
    frame.fill(QColor(200, 10, 10));
    const QImage out = runFilter(watermark, frame);
    EXPECT_EQ(qAlpha(out.pixel(10, 10)), 0);
    EXPECT_EQ(out.pixel(75, 90), qRgb(200, 10, 10));
}

class CameraChainTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui::View::setAnimationsInstant(true);
        setenv("SV_CAMERA", "synthetic", 1);
    }
    void TearDown() override { unsetenv("SV_CAMERA"); }
};

TEST_F(CameraChainTest, MovieFramesCarryTheWatermarkAndAreNotMirrored) {
    auto camera = XJCameraFilter::create(QSize(640, 480), XJCameraFilter::CameraPositionFront, true);
    ASSERT_NE(camera, nullptr);
    FotraneOverlayFilter overlay;
    StillImageSource mark(ui::Image::named("videowaterprint.png").qimage(), true);
    camera->filter()->addTarget(&overlay, 0);
    mark.addTarget(&overlay, 1);
    mark.processImage();
    FrameSink movie;
    overlay.addTarget(&movie, 0);

    camera->startRecordingMovie();
    ASSERT_TRUE(sv::test::waitUntil([&] { return movie.count() >= 3; }, 10));
    camera->stopRecordingMovie();
    camera->filter()->removeTarget(&overlay);
    const QImage preview = camera->currentFrame();   // the look's output, before the watermark
    const QImage written = movie.image();
    ASSERT_EQ(written.size(), QSize(480, 480));
    ASSERT_EQ(preview.size(), QSize(480, 480));
    // Not mirrored: the left of the picture is the left of the look's output; the mark (lower
    // right) changes that corner only.
    EXPECT_EQ(written.pixel(5, 5), preview.pixel(5, 5));
    EXPECT_EQ(written.pixel(5, 470), preview.pixel(5, 470));
    int marked = 0;
    for (int y = 436; y < 468; ++y)
        for (int x = 330; x < 468; ++x)
            marked += written.pixel(x, y) != preview.pixel(x, y);
    EXPECT_GT(marked, 500);
    EXPECT_TRUE(camera->previewMirrored());
}

TEST_F(CameraChainTest, ClockOffsetIsMeasuredAtTheFirstFrameOfEachCapture) {
    auto camera = XJCameraFilter::create(QSize(640, 480), XJCameraFilter::CameraPositionFront, true);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->videoTimestamp(), 0);
    FrameSink sink;
    camera->filter()->addTarget(&sink, 0);
    for (int take = 0; take < 2; ++take) {
        const size_t before = sink.count();
        camera->startRecordingMovie();
        ASSERT_TRUE(sv::test::waitUntil([&] { return sink.count() >= before + 3; }, 10));
        const double offset = camera->videoTimestamp();
        EXPECT_NE(offset, 0);
        double seen;
        {
            std::lock_guard<std::mutex> lock(sink.m);
            // wall clock - capture time of the first frame of this capture, read just after the
            // camera measured it.
            seen = sink.walls[before] - sink.times[before];
        }
        EXPECT_GE(seen - offset, -1e-6);
        EXPECT_LT(seen - offset, 0.5);
        camera->stopRecordingMovie();
        EXPECT_EQ(camera->videoTimestamp(), 0);
    }
    // Capture times keep rising across a stop and a start.
    {
        std::lock_guard<std::mutex> lock(sink.m);
        for (size_t i = 1; i < sink.times.size(); ++i)
            EXPECT_GT(sink.times[i], sink.times[i - 1]);
    }
    camera->filter()->removeTarget(&sink);
}

}  // namespace
