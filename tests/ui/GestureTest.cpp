// Gesture recognizers, keyframe animations, frame animations and zooming.
#include "UiTestSupport.h"
#include "TestSupport.h"

#include "ImageView.h"
#include "KeyframeAnimation.h"
#include "LongPressGestureRecognizer.h"
#include "PanGestureRecognizer.h"
#include "ScrollView.h"
#include "ScrollViewDelegate.h"
#include "SwipeGestureRecognizer.h"
#include "TapGestureRecognizer.h"

#include <gtest/gtest.h>

using namespace ui;
using uitest::ShownWindow;

namespace {
// Sends made-up touches through a shown window to a view and checks what its recognizers report to
// their callbacks, then covers animations and zooming on views built directly. The callbacks write
// into locals of the test, which are compared once the touch sequence is over. Where a result
// depends on time, the test polls until it appears; the keyframe and zoom tests instead hold a
// uitest::Instant from their first line.
struct TouchLog : View {
    QStringList log;
    using View::View;
    void touchesBegan(const Touch &) override { log << "began"; }
    void touchesMoved(const Touch &) override { log << "moved"; }
    void touchesEnded(const Touch &) override { log << "ended"; }
    void touchesCancelled(const Touch &) override { log << "cancelled"; }
};
}  // namespace

TEST(Gesture, PanCancelsTheViewsTouchAndReportsTranslation) {
    ShownWindow w;
    auto *v = new TouchLog(QRectF(0, 0, 320, 400));
    w->addSubview(v);
    QList<GestureRecognizer::State> states;
    QPointF translation;
    auto *pan = new PanGestureRecognizer(nullptr, [&](GestureRecognizer *g) {
        states << g->state();
        // Read on every callback, so what is left at the end is the translation of the last
        // report, the one for Ended.
        translation = static_cast<PanGestureRecognizer *>(g)->translationInView(v);
    });
    v->addGestureRecognizer(pan);
    w->touchDown(QPointF(100, 100));
    w->touchMove(QPointF(104, 100));     // under 10 points: nothing yet
    w->touchMove(QPointF(130, 100));
    w->touchMove(QPointF(150, 110));
    w->touchUp(QPointF(150, 110));
    // The move to 130 starts the pan, so the view gets a cancel in place of a second move, and
    // neither the later move nor the lift reaches it.
    EXPECT_EQ(v->log, (QStringList{"began", "moved", "cancelled"}));
    EXPECT_EQ(states, (QList<GestureRecognizer::State>{GestureRecognizer::Began, GestureRecognizer::Changed,
                                                       GestureRecognizer::Ended}));
    // Counted from the point where the pan began, not from the touch-down: 150 - 130 = 20 and 110
    // - 100 = 10. From the touch-down it would be (50, 10).
    EXPECT_EQ(translation, QPointF(20, 10));
}

TEST(Gesture, SwipeDirectionAndDoubleTap) {
    ShownWindow w;
    auto *v = new View(QRectF(0, 0, 320, 400));
    w->addSubview(v);
    int lefts = 0, doubles = 0;
    auto *swipe = new SwipeGestureRecognizer(nullptr, [&](GestureRecognizer *) { ++lefts; });
    swipe->setDirection(SwipeGestureRecognizer::Left);
    v->addGestureRecognizer(swipe);
    auto *dbl = new TapGestureRecognizer(nullptr, [&](GestureRecognizer *) { ++doubles; });
    dbl->setNumberOfTapsRequired(2);
    v->addGestureRecognizer(dbl);
    w->touchDown(QPointF(200, 100));
    // 80 points left and 5 down: a little drift across the direction still counts as a left swipe.
    w->touchMove(QPointF(120, 105));
    w->touchUp(QPointF(120, 105));
    w->touchDown(QPointF(100, 100));
    w->touchMove(QPointF(180, 100));   // the wrong way
    w->touchUp(QPointF(180, 100));
    EXPECT_EQ(lefts, 1);
    uitest::tap(w.window, QPointF(50, 50));
    // One point away from the first tap, which is near enough for the two to make a double tap.
    uitest::tap(w.window, QPointF(51, 50));
    EXPECT_EQ(doubles, 1);
}

TEST(Gesture, LongPressBeginsAfterItsTime) {
    ShownWindow w;
    auto *v = new View(QRectF(0, 0, 320, 400));
    w->addSubview(v);
    QList<GestureRecognizer::State> states;
    auto *lp = new LongPressGestureRecognizer(nullptr, [&](GestureRecognizer *g) { states << g->state(); });
    lp->setMinimumPressDuration(0.1);
    v->addGestureRecognizer(lp);
    w->touchDown(QPointF(60, 60));
    // The finger stays down while the event loop runs, since the press begins by time alone;
    // lifting it before a state arrives would end the touch too early.
    ASSERT_TRUE(sv::test::waitUntil([&] { return !states.isEmpty(); }, 2.0));
    w->touchUp(QPointF(60, 60));
    EXPECT_EQ(states, (QList<GestureRecognizer::State>{GestureRecognizer::Began, GestureRecognizer::Ended}));
}

TEST(Gesture, KeyframesLeaveTheModelAndFramesCycle) {
    uitest::Instant instant;
    View v(QRectF(0, 0, 20, 20));
    bool done = false;
    QPainterPath path(QPointF(0, 0));
    path.lineTo(100, 100);
    auto a = KeyframeAnimation::positionAlong(path, 1.0);
    a.completion = [&](bool f) { done = f; };
    v.layer()->addAnimation(a, "fly");
    // Already set when addAnimation returns, so nothing has to be waited for; the flag handed over
    // also says the animation finished.
    EXPECT_TRUE(done);
    // The path ends at (100, 100), but the layer's own position was never changed: the centre is
    // still that of the 20 x 20 frame.
    EXPECT_EQ(v.presentationCenter(), QPointF(10, 10));   // back at the model once removed

    ImageView iv(QRectF(0, 0, 10, 10));
    QImage red(4, 4, QImage::Format_RGB32), blue(4, 4, QImage::Format_RGB32);
    red.fill(Qt::red);
    blue.fill(Qt::blue);
    iv.setAnimationImages({Image(red), Image(blue)});
    iv.setAnimationDuration(0.02);
    iv.startAnimating();
    EXPECT_TRUE(iv.isAnimating());
    // Frames count from 0, so 1 is the blue picture; these frames advance with time even while the
    // Instant is held.
    ASSERT_TRUE(sv::test::waitUntil([&] { return iv.currentFrame() == 1; }, 1.0));
    iv.stopAnimating();
    // With no animation running there is no current frame, which reads as -1 and not as 0, the
    // first picture.
    EXPECT_EQ(iv.currentFrame(), -1);
}

namespace {
struct ZoomCounter : QObject, ScrollViewDelegate {
    View *content = nullptr;
    int zooms = 0;
    View *viewForZoomingInScrollView(ScrollView *) override { return content; }
    void scrollViewDidZoom(ScrollView *) override { ++zooms; }
};
}  // namespace

TEST(Gesture, ZoomScalesTheDelegatesViewWithinLimits) {
    uitest::Instant instant;
    ScrollView sv(QRectF(0, 0, 320, 480));
    ZoomCounter z;
    z.content = new View(QRectF(0, 0, 320, 480));
    sv.addSubview(z.content);
    sv.setDelegate(&z);
    sv.setMaximumZoomScale(3);
    sv.setZoomScale(2);
    // The content size follows the zoomed view: 320 x 2 = 640 and 480 x 2 = 960.
    EXPECT_EQ(sv.contentSize(), QSizeF(640, 960));
    EXPECT_EQ(z.content->frame(), QRectF(0, 0, 640, 960));
    sv.setZoomScale(10);
    EXPECT_EQ(sv.zoomScale(), 3);
    // One report for each of the two zoom changes, 1 to 2 and 2 to 3; the clamped request counts
    // as well.
    EXPECT_EQ(z.zooms, 2);
}

// A delegate that sets the offset itself when an animated scroll reaches its end (as a carousel
// snapping its page does) stops the animation on its last step, which still reports it finished:
// the scroll view must not stop it a second time.
TEST(Gesture, AnOffsetSetWhileAnAnimatedScrollEndsStopsItOnce) {
    ShownWindow w;
    auto *sv = new ScrollView(QRectF(0, 0, 320, 400));
    sv->setContentSize(QSizeF(320, 2000));
    w->addSubview(sv);
    struct Snapper : ScrollViewDelegate {
        QPointF target;
        bool snapped = false;
        void scrollViewDidScroll(ScrollView *s) override {
            if (s->contentOffset() == target && !snapped) {
                // Set before the call below, because that call may report a scroll at the same
                // offset and would otherwise come back here without end.
                snapped = true;
                s->setContentOffset(target, false);
            }
        }
    } snapper;
    // Within reach: 2000 points of content in a 400-point frame can scroll as far as 1600.
    snapper.target = QPointF(0, 300);
    sv->setDelegate(&snapper);
    sv->setContentOffset(snapper.target, true);
    ASSERT_TRUE(sv::test::waitUntil([&] { return snapper.snapped; }));
    EXPECT_EQ(sv->contentOffset(), snapper.target);
    // The snapper is destroyed before the window declared above it, so the scroll view must let go
    // of it first.
    sv->setDelegate(nullptr);
}
