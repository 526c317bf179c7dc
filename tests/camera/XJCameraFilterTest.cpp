// The filter camera on the synthetic source: the square crop, the plain look and the look seam,
// the mirrored preview, and the look picker strip driven by touches.
#include "CameraSource.h"
#include "ImageView.h"
#include "Screenshot.h"
#include "TableView.h"
#include "TableViewCell.h"
#include "TestSupport.h"
#include "View.h"
#include "Window.h"
#include "XJCameraFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace {

class CameraFilterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui::View::setAnimationsInstant(true);
        setenv("SV_CAMERA", "synthetic", 1);
    }
    void TearDown() override {
        unsetenv("SV_CAMERA");
        ui::View::setAnimationsInstant(false);
    }
    // Waits until the camera has processed `n` more frames and the preview showed one.
    static void waitFrames(XJCameraFilter &camera, quint64 n = 2) {
        const quint64 start = camera.processedFrames();
        ASSERT_TRUE(sv::test::waitUntil([&] { return camera.processedFrames() >= start + n; }, 5));
        sv::test::waitUntil([] { return false; }, 0.05);   // let the queued preview update run
    }
};

int gammaOf(int c) { return int(std::lround(std::pow(c / 255.0, 0.8) * 255.0)); }

TEST_F(CameraFilterTest, NoCameraGivesNothing) {
    setenv("SV_CAMERA", "none", 1);
    EXPECT_EQ(XJCameraFilter::create(QSize(640, 480), XJCameraFilter::CameraPositionFront, true), nullptr);
    setenv("SV_CAMERA", "synthetic", 1);
    EXPECT_EQ(XJCameraFilter::create(QSize(0, 480), XJCameraFilter::CameraPositionFront, true), nullptr);
}

TEST_F(CameraFilterTest, SquareFramesThroughTheSelectedLook) {
    auto camera = XJCameraFilter::create(QSize(640, 480), XJCameraFilter::CameraPositionFront, true);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->source()->width(), 480);    // turned upright
    EXPECT_EQ(camera->source()->height(), 640);
    EXPECT_EQ(camera->selectedLook(), 0);
    camera->startRecordingMovie();
    EXPECT_TRUE(camera->isCapturing());
    waitFrames(*camera);

    // The pattern's first bar is (235, 235, 235); the plain look raises it to the power 0.8.
    QImage frame = camera->currentFrame();
    ASSERT_EQ(frame.size(), QSize(480, 480));
    EXPECT_EQ(qRed(frame.pixel(5, 5)), gammaOf(235));
    EXPECT_EQ(qBlue(frame.pixel(475, 5)), gammaOf(16));   // last bar (16, 16, 16)
    // The cut keeps the rows 80 to 559 of the upright picture: the moving square (rows 280 to
    // 359 of 640) sits at rows 200 to 279 of the square.
    bool squareRowsOnly = true;
    for (int y = 0; y < 480; ++y) {
        bool orange = false;
        for (int x = 0; x < 480 && !orange; ++x)
            orange = frame.pixel(x, y) == qRgb(255, gammaOf(128), 0);
        squareRowsOnly &= orange == (y >= 200 && y < 280);
    }
    EXPECT_TRUE(squareRowsOnly);

    // Another look changes the picture; indexes outside the table are ignored.
    camera->switchFilter(4);   // black and white
    waitFrames(*camera);
    const QRgb grey = camera->currentFrame().pixel(400, 5);   // a coloured bar
    EXPECT_EQ(qRed(grey), qGreen(grey));
    EXPECT_EQ(qGreen(grey), qBlue(grey));
    camera->switchFilter(7);
    camera->switchFilter(-1);
    EXPECT_EQ(camera->selectedLook(), 4);

    // Stopping ends the frames; the look survives a restart.
    camera->stopRecordingMovie();
    EXPECT_FALSE(camera->isCapturing());
    const quint64 stopped = camera->processedFrames();
    sv::test::waitUntil([] { return false; }, 0.1);
    EXPECT_EQ(camera->processedFrames(), stopped);
    camera->startRecordingMovie();
    waitFrames(*camera);
    EXPECT_EQ(camera->selectedLook(), 4);
    const QRgb again = camera->currentFrame().pixel(400, 5);
    EXPECT_EQ(qRed(again), qBlue(again));
}

TEST_F(CameraFilterTest, PreviewIsMirroredForTheFrontCameraOnly) {
    auto camera = XJCameraFilter::create(QSize(640, 480), XJCameraFilter::CameraPositionFront, true);
    ASSERT_NE(camera, nullptr);
    auto *preview = qobject_cast<ui::ImageView *>(camera->fotraneView());
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->frame(), QRectF(0, 0, 320, 320));
    camera->startRecordingMovie();
    waitFrames(*camera);
    camera->stopRecordingMovie();
    sv::test::waitUntil([] { return false; }, 0.05);
    const QImage frame = camera->currentFrame();
    QImage shown = preview->image().qimage();
    ASSERT_EQ(shown.size(), frame.size());
    EXPECT_TRUE(camera->previewMirrored());
    EXPECT_EQ(shown.pixel(5, 5), frame.pixel(474, 5));       // left and right swapped
    EXPECT_NE(shown.pixel(5, 5), frame.pixel(5, 5));

    camera->rotateCamera();
    EXPECT_EQ(camera->position(), XJCameraFilter::CameraPositionBack);
    EXPECT_FALSE(camera->previewMirrored());
    EXPECT_EQ(preview->image().qimage(), frame);
    camera->rotateCamera();
    EXPECT_TRUE(camera->previewMirrored());

    auto back = XJCameraFilter::create(QSize(640, 480), XJCameraFilter::CameraPositionBack, false);
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(back->previewMirrored());
}

// The switch reopens the source on the other side while filming: frames keep coming with
// timestamps that run forward, and a side that cannot be opened leaves the position as it was.
TEST_F(CameraFilterTest, SwitchReopensTheCameraAndKeepsFilming) {
    auto camera = XJCameraFilter::create(QSize(640, 480), XJCameraFilter::CameraPositionFront, true);
    ASSERT_NE(camera, nullptr);
    camera->startRecordingMovie();
    waitFrames(*camera);
    const double stampBefore = camera->videoTimestamp();

    EXPECT_TRUE(camera->rotateCamera());
    EXPECT_EQ(camera->position(), XJCameraFilter::CameraPositionBack);
    EXPECT_TRUE(camera->isCapturing());
    EXPECT_TRUE(camera->source()->isOpen());
    EXPECT_EQ(camera->source()->width(), 480);
    EXPECT_EQ(camera->source()->height(), 640);
    waitFrames(*camera);
    EXPECT_DOUBLE_EQ(camera->videoTimestamp(), stampBefore);   // one offset for the whole take

    // The other side is gone: no switch, the position and the mirroring stay.
    setenv("SV_CAMERA", "/dev/sonvela-no-such-camera", 1);
    EXPECT_FALSE(camera->rotateCamera());
    EXPECT_EQ(camera->position(), XJCameraFilter::CameraPositionBack);
    EXPECT_FALSE(camera->previewMirrored());

    setenv("SV_CAMERA", "synthetic", 1);
    EXPECT_TRUE(camera->rotateCamera());
    EXPECT_EQ(camera->position(), XJCameraFilter::CameraPositionFront);
    EXPECT_TRUE(camera->previewMirrored());
    EXPECT_TRUE(camera->isCapturing());   // filming again after the failed switch
    waitFrames(*camera);
    camera->stopRecordingMovie();
    EXPECT_TRUE(camera->rotateCamera());   // not filming: the camera stays stopped
    EXPECT_FALSE(camera->isCapturing());
}

TEST_F(CameraFilterTest, PickerStripChoosesLooks) {
    auto camera = XJCameraFilter::create(QSize(640, 480), XJCameraFilter::CameraPositionFront, true);
    ASSERT_NE(camera, nullptr);
    ui::Window window(QRectF(0, 0, 320, 480));
    window.addSubview(camera->fotraneView());
    window.makeKeyWindow();
    ui::View::flushLayouts();

    EXPECT_EQ(camera->filterSelectView()->frame(), QRectF(0, 227, 320, 93));
    ui::TableView *table = camera->filterSelectTableView();
    const QRectF lying = table->frame();
    EXPECT_NEAR(lying.width(), 320, 1e-6);
    EXPECT_NEAR(lying.height(), 93, 1e-6);
    EXPECT_EQ(table->numberOfRowsInSection(0), 7);
    EXPECT_EQ(camera->filtersArray().first(), "filter_nomal");
    EXPECT_EQ(camera->filtersArray().last(), "filter_jiaopian");
    ui::TableViewCell *cell = table->cellForRowAtIndexPath(ui::IndexPath::make(1, 0));
    ASSERT_NE(cell, nullptr);
    auto *picture = qobject_cast<ui::ImageView *>(cell->contentView()->viewWithTag(9999));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(cell->reuseIdentifier(), "filtersTableViewCellIdentifier");
    EXPECT_EQ(camera->selectionMarker()->frame(), QRectF(3, 2.5, 87, 65));

    // Row r lies at x 72 r to 72 r + 72 of the strip (rows run left to right).
    auto tapRow = [&](int row) {
        // Inside the part of the row that is on screen.
        const QRectF r = table->rectForRowAtIndexPath(ui::IndexPath::make(row, 0));
        const double visibleBottom = table->contentOffset().y() + table->height();
        const QPointF inTable(46, std::min(r.center().y(), visibleBottom - 5));
        const QPointF p = table->convertPointToView(inTable, nullptr);
        window.touchDown(p);
        window.touchUp(p);
    };
    const QPointF second = table->convertPointToView(QPointF(46, 72 + 36), nullptr);
    EXPECT_NEAR(second.x(), 108, 1);
    EXPECT_NEAR(second.y(), 227 + 46.5, 1);

    tapRow(2);   // a middle row: the marker moves, nothing scrolls
    EXPECT_EQ(camera->currentFilterType(), 2);
    EXPECT_EQ(camera->selectedLook(), 2);
    EXPECT_EQ(camera->selectionMarker()->frame().y(), 2 * 72 + 2.5);
    EXPECT_EQ(table->contentOffset().y(), 0);

    const QList<ui::IndexPath> visible = table->indexPathsForVisibleRows();
    ASSERT_FALSE(visible.isEmpty());
    const int lastVisible = visible.last().row;
    tapRow(lastVisible);   // the last visible row scrolls fully into view
    EXPECT_EQ(camera->selectedLook(), lastVisible);
    const QRectF last = table->rectForRowAtIndexPath(ui::IndexPath::make(lastVisible, 0));
    EXPECT_NEAR(table->contentOffset().y() + table->height(), last.bottom(), 1e-6);

    // A finger moving left along the strip scrolls the rows (the table's vertical axis).
    table->setContentOffset(QPointF(0, 0));
    window.touchDown(QPointF(250, 270));
    for (int x = 230; x >= 150; x -= 20)
        window.touchMove(QPointF(x, 270));
    EXPECT_EQ(table->contentOffset().y(), 80);   // 100 points, counted from the first move (where the pan took over)

    window.cancelTouch();

    camera->startRecordingMovie();
    waitFrames(*camera);
    ui::Screenshot::save(&window, sv::test::artifactDir() + "/camera/filter_camera.png");

    camera->hideFilterView();
    EXPECT_EQ(camera->filterSelectView()->transform(), QTransform::fromTranslate(0, 93));
}

}  // namespace
