// The filter camera's test screen, with the synthetic camera and with none.
#include "Label.h"
#include "TestSupport.h"
#include "View.h"
#include "WidgetTestSupport.h"
#include "Window.h"
#include "XJCameraFilter.h"
#include "XJImageViewController.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// The screen is built once with SV_CAMERA set to "synthetic" and once with "none", and the view
// tree is compared: preview and label in the first case, the label alone in the second. The
// variable is set before the controller is created and removed at the end, since the environment
// is shared by the whole process. expectLabel() holds the check common to both.
void expectLabel(ui::View *v) {
    auto *label = qobject_cast<ui::Label *>(v);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->frame(), QRectF(0, 0, 320, 40));
    EXPECT_EQ(label->text(), "aaaa");
    EXPECT_EQ(label->backgroundColor(), QColor(Qt::white));
}

TEST(CameraScreen, ShowsTheFilteredPreviewUnderItsLabel) {
    wt::InstantAnimations instant;
    setenv("SV_CAMERA", "synthetic", 1);
    ui::Window window(QRectF(0, 0, 320, 640));
    XJImageViewController screen;
    window.setRootViewController(&screen);
    ui::View *view = screen.view();
    EXPECT_EQ(view->frame().size(), QSizeF(320, 640));
    ASSERT_NE(screen.camera(), nullptr);
    ASSERT_EQ(view->subviews().size(), 2);
    // The preview comes first in the list and so lies behind the label.
    EXPECT_EQ(view->subviews()[0], screen.camera()->fotraneView());
    expectLabel(view->subviews()[1]);
    EXPECT_TRUE(screen.camera()->isCapturing());
    EXPECT_EQ(screen.camera()->selectedLook(), 1);
    EXPECT_FALSE(screen.shouldLaunchAsAVideoRecorder());
    screen.setShouldLaunchAshighQualityVideo(true);
    EXPECT_TRUE(screen.shouldLaunchAshighQualityVideo());
    ASSERT_TRUE(sv::test::waitUntil([&] { return screen.camera()->processedFrames() >= 2; }, 5));
    // The condition is never true, so this is a plain wait of 0.05 seconds and its result is
    // ignored.
    sv::test::waitUntil([] { return false; }, 0.05);
    wt::saveGallery(&window, "camera_screen");
    // The screen is declared after the window and destroyed before it, so it is detached while
    // both still exist.
    window.setRootViewController(nullptr);
    unsetenv("SV_CAMERA");
}

TEST(CameraScreen, WithoutACameraOnlyTheLabel) {
    setenv("SV_CAMERA", "none", 1);
    XJImageViewController screen;
    ui::View *view = screen.view();
    EXPECT_EQ(screen.camera(), nullptr);
    ASSERT_EQ(view->subviews().size(), 1);
    expectLabel(view->subviews()[0]);
    unsetenv("SV_CAMERA");
}

}  // namespace
