// The content sliding into the range of a new inset (a pull-to-refresh header opening or
// closing), and a finger that takes the content over at any moment of that slide.
#include "ContentInsetAnimation.h"
#include "ScrollView.h"
#include "TestSupport.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <QGraphicsView>
#include <QPointer>
#include <QTest>
#include <QVariantAnimation>

namespace {

// The mouse on the window's widget, as a person's finger: down, moved, up.
struct Finger {
    ui::Window *window;
    QWidget *vp() const { return window->hostView()->viewport(); }
    void down(const QPointF &p) { QTest::mousePress(vp(), Qt::LeftButton, Qt::NoModifier, uitest::toWidget(window, p)); }
    void move(const QPointF &p) {
        const QPoint at = uitest::toWidget(window, p);
        QMouseEvent e(QEvent::MouseMove, at, vp()->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(vp(), &e);
    }
    void up(const QPointF &p) { QTest::mouseRelease(vp(), Qt::LeftButton, Qt::NoModifier, uitest::toWidget(window, p)); }
};

}  // namespace

// The slide is held still and stepped by hand, so "the moment" is exact: the finger comes down
// and moves, and the slide's next frame falls at that moment, its last frame included (where
// the slide ends in the same step in which it gives way to the finger).
TEST(ContentInsetAnimation, ADragAtAnyMomentOfTheSettleTakesTheContentOver) {
    ASSERT_FALSE(ui::View::animationsInstant());
    for (const double moment : {0.1, 0.25, 0.5, 0.75, 0.99, 1.0}) {
        SCOPED_TRACE(moment);
        uitest::ShownWindow w;
        auto *sv = new ui::ScrollView(QRectF(0, 0, 320, 400));
        sv->setContentSize(QSizeF(320, 1000));
        w->addSubview(sv);
        // Released 90 points down, the header's 60 points open: the content slides from -90 to -60.
        sv->setContentOffset(QPointF(0, -90));
        ContentInsetAnimation::animate(sv, ui::EdgeInsets{60, 0, 0, 0}, 0.3);
        EXPECT_EQ(sv->contentInset().top, 60);
        auto *owner = sv->findChild<ContentInsetAnimation *>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_NE(owner, nullptr);
        QPointer<QVariantAnimation> slide = owner->findChild<QVariantAnimation *>();
        ASSERT_NE(slide, nullptr);
        slide->pause();
        const int at = int(slide->duration() * moment);
        slide->setCurrentTime(at - 1);
        const double before = sv->contentOffset().y();
        EXPECT_LE(before, -60);

        Finger finger{w.window};
        finger.down(QPointF(160, 200));
        for (int y = 210; y <= 240; y += 10)
            finger.move(QPointF(160, y));
        ASSERT_TRUE(sv->isDragging());
        const double dragged = sv->contentOffset().y();
        slide->setCurrentTime(at);   // the slide's frame at that moment: the finger wins
        EXPECT_EQ(sv->contentOffset().y(), dragged);
        EXPECT_TRUE(!slide || slide->state() == QAbstractAnimation::Stopped);
        // The content follows the finger alone.
        finger.move(QPointF(160, 260));
        EXPECT_LT(sv->contentOffset().y(), dragged);
        finger.up(QPointF(160, 260));
        // Let go above the header's range, it springs back to the open header, however fast.
        EXPECT_TRUE(sv::test::waitUntil([&] { return !sv->isDecelerating() && sv->contentOffset().y() == -60; }, 5))
            << sv->contentOffset().y();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(slide.isNull());
    }
}
