// The cover crop screen: one crop view however often the screen appears, the cropped picture
// handed once, a cancel without a failure block only closing. PNG in build/test-artifacts/live.

#include "CropImageViewController.h"
#include "Dispatch.h"
#include "Image.h"
#include "ImageCropView.h"
#include "KBaseViewController.h"
#include "LiveLobbyTestEnv.h"
#include "NavigationController.h"
#include "NavigationWindow.h"
#include "ScreenFactory.h"
#include "Screenshot.h"
#include "View.h"
#include "Window.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPointer>

namespace {

// The fixture pushes a crop screen holding a 600 by 400 picture onto the navigation stack, and the
// tests drive its confirm and cancel handlers directly. Each test checks which block ran and that
// the screen is no longer on top.
class CropImageTest : public lobbytest::ScreenTest {
protected:
    CropImageTest() : ScreenTest({}) {}

    CropImageViewController *open() {
        auto *screen = qobject_cast<CropImageViewController *>(ScreenFactory::create(QStringLiteral("CropImageViewController")));
        if (!screen)
            return nullptr;
        QImage picture(600, 400, QImage::Format_RGB32);
        picture.fill(QColor(60, 140, 200));
        // The picture goes in before the push, so the screen already has it when it appears.
        screen->setCropImage(ui::Image(picture));
        nav_.nav->pushViewController(screen, false);
        fnd::drainMainQueue();
        return screen;
    }
};

TEST_F(CropImageTest, ConfirmHandsTheCroppedPictureOnceAndCloses) {
    QPointer<CropImageViewController> screen = open();
    ASSERT_NE(screen, nullptr);
    ImageCropView *crop = screen->cropView();
    ASSERT_NE(crop, nullptr);
    // Covered and shown again: still the one crop view.
    screen->viewWillAppear(false);
    EXPECT_EQ(screen->cropView(), crop);
    int views = 0;
    // Counting subviews catches a second crop view that comparing the cropView() pointer alone
    // could miss.
    for (ui::View *v : screen->view()->subviews())
        views += qobject_cast<ImageCropView *>(v) ? 1 : 0;
    EXPECT_EQ(views, 1);
    ui::View::flushLayouts();
    ui::Screenshot::save(nav_.window, artifact(QStringLiteral("crop_image.png")));

    int finished = 0;
    QSize got;
    screen->setCropImageFinish([&](const ui::Image &image) {
        ++finished;
        got = image.pixelSize();
    });
    ImageCropInfo info;
    // The two sizes differ so that the block's size shows which picture it received: 200 by 200 is
    // the crop, 600 by 400 the original.
    info.originImage = ui::Image(QImage(600, 400, QImage::Format_RGB32));
    info.cropImage = ui::Image(QImage(200, 200, QImage::Format_RGB32));
    // The main queue is not drained between the two calls, so the second arrives before any
    // closing work queued there has run.
    screen->cropView(crop, info);
    screen->cropView(crop, info);   // a second tap while closing
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(got, QSize(200, 200));
    fnd::drainMainQueue();
    // The QPointer reads as null if closing has already deleted the screen, so the comparison
    // never touches a dead object.
    EXPECT_NE(nav_.nav->topViewController(), screen.data());
}

TEST_F(CropImageTest, CancelRunsTheFailureBlockWhenThereIsOne) {
    // The round without a block comes first: nothing can raise the count there, so what it
    // exercises is cancelling with no callback set and still closing.
    for (bool withBlock : {false, true}) {
        SCOPED_TRACE(withBlock);
        QPointer<CropImageViewController> screen = open();
        ASSERT_NE(screen, nullptr);
        int failed = 0;
        if (withBlock)
            screen->setCropImageFailed([&] { ++failed; });
        screen->cropView()->cancelClicked();
        fnd::drainMainQueue();
        EXPECT_EQ(failed, withBlock ? 1 : 0);
        EXPECT_NE(nav_.nav->topViewController(), screen.data());
    }
}

}  // namespace
