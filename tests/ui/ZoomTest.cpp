// Zooming in a scroll view: by scale, to a rectangle, by Ctrl and the wheel and by a touchpad
// pinch through the window, with the delegate told what happened.
#include "UiTestSupport.h"
#include "TestSupport.h"

#include "ScrollView.h"
#include "ScrollViewDelegate.h"

#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace ui;
using uitest::ShownWindow;

namespace {

struct Zoomer : QObject, ScrollViewDelegate {
    View *content = nullptr;
    int willBegin = 0, didZoom = 0, didEnd = 0;
    double endScale = 0;
    View *endView = nullptr;
    View *viewForZoomingInScrollView(ScrollView *) override { return content; }
    void scrollViewWillBeginZooming(ScrollView *, View *) override { ++willBegin; }
    void scrollViewDidZoom(ScrollView *) override { ++didZoom; }
    void scrollViewDidEndZooming(ScrollView *, View *v, double s) override {
        ++didEnd;
        endView = v;
        endScale = s;
    }
};

struct ZoomFixture {
    ShownWindow w;
    Zoomer zoomer;
    ScrollView *sv;
    ZoomFixture() {
        sv = new ScrollView(QRectF(0, 0, 320, 480));
        sv->setMinimumZoomScale(1);
        sv->setMaximumZoomScale(4);
        zoomer.content = new View(QRectF(0, 0, 320, 480));
        sv->addSubview(zoomer.content);
        sv->setContentSize(QSizeF(320, 480));
        sv->setDelegate(&zoomer);
        w->addSubview(sv);
    }
    // The point of the zoomed view under a point of the scroll view's visible area.
    QPointF contentUnder(const QPointF &visible) const {
        return sv->convertPointToView(sv->contentOffset() + visible, zoomer.content);
    }
};

}  // namespace

TEST(Zoom, ScaleKeepsTheMiddleAndRectFillsTheView) {
    uitest::Instant instant;
    ZoomFixture f;
    const QPointF middle = f.contentUnder(QPointF(160, 240));
    f.sv->setZoomScale(2);
    EXPECT_DOUBLE_EQ(f.sv->zoomScale(), 2);
    EXPECT_EQ(f.sv->contentSize(), QSizeF(640, 960));
    EXPECT_EQ(f.zoomer.content->frame(), QRectF(0, 0, 640, 960));
    EXPECT_NEAR((f.contentUnder(QPointF(160, 240)) - middle).manhattanLength(), 0, 1e-6);
    EXPECT_EQ(f.zoomer.didZoom, 1);
    EXPECT_EQ(f.zoomer.didEnd, 1);
    EXPECT_EQ(f.zoomer.endView, f.zoomer.content);
    EXPECT_DOUBLE_EQ(f.zoomer.endScale, 2);

    // Limits hold both ways; zooming out pulls the offset back inside the content.
    f.sv->setZoomScale(9);
    EXPECT_DOUBLE_EQ(f.sv->zoomScale(), 4);
    f.sv->setZoomScale(0.2);
    EXPECT_DOUBLE_EQ(f.sv->zoomScale(), 1);
    EXPECT_EQ(f.sv->contentOffset(), QPointF(0, 0));

    // A rectangle of the view comes to fill the scroll view.
    f.sv->zoomToRect(QRectF(100, 100, 80, 120), false);
    EXPECT_DOUBLE_EQ(f.sv->zoomScale(), 4);
    EXPECT_NEAR((f.contentUnder(QPointF(0, 0)) - QPointF(100, 100)).manhattanLength(), 0, 1e-6);
    EXPECT_NEAR((f.contentUnder(QPointF(320, 480)) - QPointF(180, 220)).manhattanLength(), 0, 1e-6);
}

TEST(Zoom, CtrlWheelAndTouchpadPinchZoomAboutThePointer) {
    uitest::Instant instant;
    ZoomFixture f;
    QWidget *vp = f.w->hostView()->viewport();
    const QPointF at(80, 100);
    const QPointF under = f.contentUnder(at);
    const QPoint pos = uitest::toWidget(f.w.window, at);
    QWheelEvent wheel(pos, vp->mapToGlobal(pos), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::ControlModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(vp, &wheel);
    EXPECT_NEAR(f.sv->zoomScale(), 1.1, 1e-9);
    EXPECT_NEAR((f.contentUnder(at) - under).manhattanLength(), 0, 1e-6);
    EXPECT_EQ(f.zoomer.willBegin, 1);
    EXPECT_EQ(f.zoomer.didEnd, 1);

    // A touchpad pinch: two steps of +50 %, told once when it ends.
    auto gesture = [&](Qt::NativeGestureType type, double value) {
        QNativeGestureEvent e(type, QPointingDevice::primaryPointingDevice(), 2, pos, pos, vp->mapToGlobal(pos), value,
                              QPointF());
        QCoreApplication::sendEvent(vp, &e);
    };
    gesture(Qt::BeginNativeGesture, 0);
    gesture(Qt::ZoomNativeGesture, 0.5);
    EXPECT_TRUE(f.sv->isZooming());
    gesture(Qt::ZoomNativeGesture, 0.5);
    gesture(Qt::EndNativeGesture, 0);
    EXPECT_FALSE(f.sv->isZooming());
    EXPECT_NEAR(f.sv->zoomScale(), 1.1 * 2.25, 1e-9);
    EXPECT_NEAR((f.contentUnder(at) - under).manhattanLength(), 0, 1e-6);
    EXPECT_EQ(f.zoomer.willBegin, 2);
    EXPECT_EQ(f.zoomer.didEnd, 2);
    EXPECT_EQ(f.zoomer.didZoom, 3);

    // A scroll view whose scales leave no room does not take the pinch.
    f.sv->setMaximumZoomScale(1);
    gesture(Qt::BeginNativeGesture, 0);
    gesture(Qt::ZoomNativeGesture, 0.5);
    gesture(Qt::EndNativeGesture, 0);
    EXPECT_EQ(f.zoomer.willBegin, 2);
}

TEST(Zoom, AnimatedZoomEndsAfterItsAnimation) {
    ZoomFixture f;
    f.sv->setZoomScale(3, true);
    EXPECT_DOUBLE_EQ(f.sv->zoomScale(), 3);
    EXPECT_EQ(f.zoomer.didEnd, 0);
    ASSERT_TRUE(sv::test::waitUntil([&] { return f.zoomer.didEnd == 1; }, 2));
    EXPECT_EQ(f.zoomer.content->presentationTransform(), QTransform::fromScale(3, 3));
}
