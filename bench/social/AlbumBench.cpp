// The album screens with pictures served by the local devserver on loopback:
// (1) a grid of 1,000 thumbnails flung from top to bottom, rendering every frame offscreen at
//     320 x 568 points, scale 2: frame times, and the thumbnail views the grid ever made (at most
//     (rows on screen + 1) x 4 should exist);
// (2) the paging viewer through 100 photos of 4000 x 3000: resident memory before and after (it
//     should stay flat: three pages hold pictures), and the time a step to a neighbour whose
//     picture is already cached takes to show it.
#include "BenchSmoke.h"
#include "ProcessMemory.h"
#include "DevServer.h"
#include "Image.h"
#include "ImageCache.h"
#include "JQPhotoScrollViewController.h"
#include "JQPhotoView.h"
#include "JQThumbsView.h"
#include "PhotoAlbum.h"
#include "PhotoViewController.h"
#include "ScrollBench.h"
#include "View.h"
#include "Window.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QThread>

#include <algorithm>
#include <map>
#include <memory>

namespace {

QByteArray encoded(int w, int h, const char *format) {
    QImage image(w, h, QImage::Format_RGB32);
    QPainter p(&image);
    for (int i = 0; i < 8; ++i)
        p.fillRect(QRect(i * w / 8, 0, w / 8, h), QColor::fromHsv(i * 45, 160, 220));
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 85);
    return bytes;
}

// Runs the main loop until `done` or 60 s.
bool spin(const std::function<bool()> &done) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Views let go with deleteLater go as they would in the app's own event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(1);
    }
    return done();
}

using socialbench::residentMb;

std::shared_ptr<PhotoAlbum> albumAt(const sv::dev::DevServer &server, const QString &path, int count) {
    auto album = std::make_shared<PhotoAlbum>();
    for (int i = 0; i < count; ++i) {
        const QString url = server.baseUrl() + path + QStringLiteral("?i=%1").arg(i);
        album->pairs.append(PhotoPair{Photo(url, QString::number(i + 1)), Photo(url, QString::number(i + 1))});
    }
    return album;
}

void BM_FlingAlbumGrid(benchmark::State &state) {
    sv::dev::DevServer server;
    server.setFile(QStringLiteral("/thumb.jpg"), encoded(150, 150, "JPG"), "image/jpeg");
    if (!server.start()) {
        state.SkipWithError("no devserver");
        return;
    }
    ui::Window window;
    auto *album = new PhotoViewController;
    album->setImagesArray(albumAt(server, QStringLiteral("/thumb.jpg"), int(benchsupport::sized(1000, 40))));
    album->view()->setFrame(window.bounds());
    window.addSubview(album->view());
    JQThumbsView *grid = album->thumbsView();
    std::vector<double> times;
    for (auto _ : state) {
        ImageCache::sharedImageCache().clearMemory();
        grid->setContentOffset(QPointF(0, 0));
        times = benchsupport::scrollFrames(window, grid, 40);   // 40 points a frame: a fling
    }
    benchsupport::reportFrames(state, times);
    const int rowsOnScreen = int(grid->bounds().height()) / 79;
    state.counters["thumb_views_made"] = grid->createdThumbs();
    state.counters["thumb_views_limit"] = (rowsOnScreen + 1) * 4;
    delete album;
}
BENCHMARK(BM_FlingAlbumGrid)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_PageViewerThroughBigPhotos(benchmark::State &state) {
    sv::dev::DevServer server;
    server.setFile(QStringLiteral("/big.jpg"), encoded(4000, 3000, "JPG"), "image/jpeg");
    if (!server.start()) {
        state.SkipWithError("no devserver");
        return;
    }
    ui::View::setAnimationsInstant(true);
    ui::Window window;
    auto *album = new PhotoViewController;
    // A smoke pass pages through five photos.
    const int photos = int(benchsupport::sized(100, 5));
    album->setImagesArray(albumAt(server, QStringLiteral("/big.jpg"), photos));
    auto *viewer = new JQPhotoScrollViewController(album, 0);
    viewer->view()->setFrame(window.bounds());
    window.addSubview(viewer->view());
    viewer->setCurrentIndex(0);
    auto pageShown = [viewer](int index) {
        for (JQPhotoView *p : viewer->loadedPages())
            if (p->index() == index && !p->underlyingImage().isNull())
                return true;
        return false;
    };
    double before = 0, after = 0, peak = 0, cachedStepMs = 0;
    // Resident memory once 10, 50 and 100 photos have shown: flat after the first few when only
    // the pages around the current one keep their pictures.
    std::map<int, double> residentAt;
    int cachedSteps = 0;
    for (auto _ : state) {
        spin([&] { return pageShown(0) && pageShown(1); });
        before = residentMb();
        for (int i = 1; i < photos; ++i) {
            // The neighbour was loaded with the previous page: show it, timed.
            const bool ready = pageShown(i);
            QElapsedTimer t;
            t.start();
            viewer->nextPhoto();
            window.snapshot(1.0);
            if (ready) {
                cachedStepMs = std::max(cachedStepMs, t.nsecsElapsed() / 1e6);
                ++cachedSteps;
            }
            spin([&] { return pageShown(i) && (i + 1 >= photos || pageShown(i + 1)); });
            peak = std::max(peak, residentMb());
            if (i + 1 == 10 || i + 1 == 50 || i + 1 == 100)
                residentAt[i + 1] = residentMb();
        }
        after = residentMb();
    }
    state.counters["rss_before_mb"] = before;
    state.counters["rss_after_mb"] = after;
    state.counters["rss_peak_mb"] = peak;
    for (const auto &[shown, mb] : residentAt)
        state.counters["rss_after_" + std::to_string(shown) + "_mb"] = mb;
    state.counters["cached_step_max_ms"] = cachedStepMs;
    state.counters["cached_steps"] = cachedSteps;
    state.counters["pages_held"] = viewer->loadedPages().size();
    delete viewer;
    delete album;
}
BENCHMARK(BM_PageViewerThroughBigPhotos)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char **argv) { return benchsupport::offscreenMain(argc, argv); }
