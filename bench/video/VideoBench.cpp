// The video road's costs: per 480 x 480 frame each look with the crop and the watermark
// overlay, the H.264 encoder, the whole chain at 20 frames a second as a share of one core, and
// the merge of a 4-minute music video against `ffmpeg -c copy` doing the same in the same run.
// A smoke pass runs the chain for a second per look and merges a 10-second video.

#include "BenchSmoke.h"
#include "CameraSource.h"
#include "FotraneMovieSVWriterDelegate.h"
#include "FotraneOverlayFilter.h"
#include "FotraneSVMovieWriter.h"
#include "ImageTarget.h"
#include "Image.h"
#include "MovieMerger.h"
#include "MovieWriter.h"
#include "MusicVideoRecorder.h"
#include "ScrollBench.h"
#include "StillImageSource.h"
#include "VideoTestTools.h"
#include "XJCameraFilter.h"
#include "XJSVCameraFilter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <chrono>
#include <thread>

namespace {

class NullTarget : public ImageTarget {
public:
    void setInputImage(const QImage &image, int) override { last = image; }
    void newFrameReadyAtTime(double, int) override {}
    QImage last;
};

media::CameraFrame cameraFrame(int n) {
    media::CameraFrame frame;
    frame.width = 480;
    frame.height = 640;
    media::CameraSource::drawPattern(frame, std::uint64_t(n));
    return frame;
}

// Crop, look and watermark of one camera frame, as on the capture thread.
void BM_LookFrame(benchmark::State &state) {
    XJSVCameraFilter group;
    group.switchCameraFilter(int(state.range(0)));
    FotraneOverlayFilter overlay;
    StillImageSource mark(ui::Image::named("videowaterprint.png").qimage(), true);
    group.addTarget(&overlay, 0);
    mark.addTarget(&overlay, 1);
    mark.processImage();
    NullTarget sink;
    overlay.addTarget(&sink, 0);
    const media::CameraFrame frame = cameraFrame(3);
    double t = 0;
    for (auto _ : state) {
        const QImage square = XJCameraFilter::cropSquare(frame);
        group.setInputImage(square, 0);
        group.newFrameReadyAtTime(t += 0.05, 0);
        benchmark::DoNotOptimize(sink.last.constBits());
    }
    state.SetLabel(XJSVCameraFilter::kLooks[state.range(0)].className);
    group.removeAllTargets();
}
BENCHMARK(BM_LookFrame)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);

// The encoder: frames queued as fast as it takes them, the time per frame written.
void BM_EncodeFrame(benchmark::State &state) {
    QTemporaryDir dir;
    std::vector<QImage> frames;
    for (int i = 0; i < 20; ++i) {
        const media::CameraFrame f = cameraFrame(i);
        frames.push_back(XJCameraFilter::cropSquare(f));
    }
    media::MovieWriter writer((dir.path() + "/temp.mov").toStdString(), 480, 480);
    writer.setQueueLimit(1 << 20);
    writer.startRecording();
    std::int64_t ms = 0, n = 0;
    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const QImage &f = frames[size_t(n++ % 20)];
        writer.appendFrame(f.constBits(), int(f.bytesPerLine()), 480, 480, ms += 50);
    }
    vt::finishAndWait(writer);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    state.counters["ms_per_frame"] = seconds * 1000 / double(std::max<std::int64_t>(1, n));
}
BENCHMARK(BM_EncodeFrame)->Iterations(benchsupport::sized(200))->Unit(benchmark::kMillisecond);

double cpuSeconds() {
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    return double(use.ru_utime.tv_sec + use.ru_stime.tv_sec) + double(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
}

class FixedClock : public FotraneMovieSVWriterDelegate {
public:
    double audioTimestamp() override { return 0; }
    double videoTimestamp() override { return offset; }
    double offset = 0;
};

// The whole chain at 20 frames a second (test-pattern camera, crop, look, preview, watermark,
// writer): the process's CPU time over the wall time, as a share of one core.
void BM_ChainAt20fps(benchmark::State &state) {
    qputenv("SV_CAMERA", "synthetic");
    auto camera = XJCameraFilter::create(QSize(640, 480), XJCameraFilter::CameraPositionFront, true);
    camera->switchFilter(int(state.range(0)));
    MusicVideoRecorder recorder(camera.get());
    QTemporaryDir dir;
    FixedClock clock;
    for (auto _ : state) {
        camera->startRecordingMovie();
        while (camera->videoTimestamp() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        clock.offset = camera->videoTimestamp();
        recorder.startVideoRecord(dir.path() + "/temp.mov", &clock);
        recorder.pauseVideoRecord(false, true);
        const double cpu0 = cpuSeconds();
        const auto wall0 = std::chrono::steady_clock::now();
        const auto end = wall0 + std::chrono::seconds(benchsupport::sized(5));
        while (std::chrono::steady_clock::now() < end) {
            QCoreApplication::processEvents();   // the preview's updates, as on the main thread
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        const double cpu = cpuSeconds() - cpu0;
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
        state.counters["cpu_percent_of_one_core"] = cpu / wall * 100;
        state.counters["frames_dropped"] = double(recorder.movieWriter()->movieWriter()->framesDropped());
        bool done = false;
        recorder.stopVideoRecord([&](int) { done = true; });
        while (!done) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    state.SetLabel(XJSVCameraFilter::kLooks[state.range(0)].className);
}
BENCHMARK(BM_ChainAt20fps)->Arg(0)->Arg(1)->Arg(6)->Iterations(benchsupport::sized(1))->Unit(benchmark::kSecond)->UseRealTime();

// A 4-minute music video merged by us and by ffmpeg's stream copy, same inputs, same cut.
void BM_Merge4Minutes(benchmark::State &state) {
    static QTemporaryDir dir;
    const QString movie = dir.path() + "/temp.mov", sound = dir.path() + "/mixer_tmp.mp4";
    const long cut = benchsupport::sized(240, 10);   // seconds; the inputs run a little longer
    if (!QFile::exists(movie)) {
        QProcess::execute("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=s=480x480:r=20", "-t",
                                     QString::number(cut) + ".5", "-c:v", "libx264", "-profile:v", "main", "-b:v",
                                     "500k", "-g", "30", "-bf", "0", "-preset", "ultrafast", "-f", "mov", movie});
        QProcess::execute("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                     "sine=frequency=440:duration=" + QString::number(cut) + ".4", "-ac", "2", "-c:a",
                                     "aac", "-b:a", "64k", sound});
    }
    const bool ours = state.range(0) == 0;
    const QString out = dir.path() + (ours ? "/ours.mp4" : "/ffmpeg.mp4");
    for (auto _ : state) {
        if (ours) {
            const auto result = media::MovieMerger::merge(movie.toStdString(), sound.toStdString(), out.toStdString(), double(cut));
            if (!result.ok())
                state.SkipWithError(result.error.c_str());
        } else {
            QProcess::execute("ffmpeg", {"-v", "error", "-y", "-i", movie, "-i", sound, "-map", "0:v", "-map", "1:a",
                                         "-c", "copy", "-t", QString::number(cut), out});
        }
    }
    state.SetLabel(ours ? "MovieMerger" : "ffmpeg -c copy");
}
BENCHMARK(BM_Merge4Minutes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(benchsupport::sized(5));

}  // namespace

int main(int argc, char **argv) { return benchsupport::offscreenMain(argc, argv); }
