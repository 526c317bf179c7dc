// The filter camera's work per frame at the recording size (480 x 640 upright, 20 frames a
// second leaves 50 ms a frame): drawing the synthetic picture, cutting the square, the plain
// look, and the mirrored picture the preview shows.
#include "CameraSource.h"
#include "ImageTarget.h"
#include "XJCameraFilter.h"
#include "XJNormalFilter.h"

#include <benchmark/benchmark.h>

#include <QImage>

namespace {

media::CameraFrame uprightFrame() {
    media::CameraFrame frame;
    frame.width = 480;
    frame.height = 640;
    media::CameraSource::drawPattern(frame, 0);
    return frame;
}

void BM_SyntheticPicture(benchmark::State &state) {
    media::CameraFrame frame = uprightFrame();
    std::uint64_t n = 0;
    for (auto _ : state) {
        media::CameraSource::drawPattern(frame, ++n);
        benchmark::DoNotOptimize(frame.rgb.data());
    }
}
BENCHMARK(BM_SyntheticPicture)->Unit(benchmark::kMillisecond);

// Keeps the last picture a filter hands on.
class LastPicture : public ImageTarget {
public:
    void setInputImage(const QImage &image, int) override { image_ = image; }
    void newFrameReadyAtTime(double, int) override {}
    const QImage &image() const { return image_; }

private:
    QImage image_;
};

void BM_SquareAndPlainLook(benchmark::State &state) {
    const media::CameraFrame frame = uprightFrame();
    XJNormalFilter plain;
    LastPicture out;
    plain.addTarget(&out, 0);
    for (auto _ : state) {
        plain.setInputImage(XJCameraFilter::cropSquare(frame), 0);
        plain.newFrameReadyAtTime(0.0, 0);
        benchmark::DoNotOptimize(out.image().constBits());
    }
    plain.removeTarget(&out);
}
BENCHMARK(BM_SquareAndPlainLook)->Unit(benchmark::kMillisecond);

void BM_MirroredPreviewPicture(benchmark::State &state) {
    const QImage square = XJCameraFilter::cropSquare(uprightFrame());
    for (auto _ : state) {
        QImage shown = square.mirrored(true, false);
        benchmark::DoNotOptimize(shown.constBits());
    }
}
BENCHMARK(BM_MirroredPreviewPicture)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
