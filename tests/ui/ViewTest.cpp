// Geometry, hit testing, layout and animations of plain views.
#include "Animator.h"
#include "OwnedViews.h"
#include "View.h"
#include "Window.h"

#include <gtest/gtest.h>

#include <QPointer>

#include <cmath>

using namespace ui;

namespace {
struct InstantAnimations {
    InstantAnimations() { View::setAnimationsInstant(true); }
    ~InstantAnimations() { View::setAnimationsInstant(false); }
};
}  // namespace

TEST(View, FrameBoundsAndCentre) {
    View v(QRectF(10, 20, 100, 50));
    EXPECT_EQ(v.frame(), QRectF(10, 20, 100, 50));
    EXPECT_EQ(v.center(), QPointF(60, 45));
    EXPECT_EQ(v.bounds(), QRectF(0, 0, 100, 50));
    v.setBounds(QRectF(0, 30, 100, 50));   // scrolling the content keeps the frame
    EXPECT_EQ(v.frame(), QRectF(10, 20, 100, 50));
    v.setTransform(rotation(M_PI_2));
    const QRectF f = v.frame();
    EXPECT_NEAR(f.width(), 50, 1e-9);
    EXPECT_NEAR(f.height(), 100, 1e-9);
    EXPECT_NEAR(f.center().x(), 60, 1e-9);
}

TEST(View, HitTestFollowsRotationAlphaHiddenAndInteraction) {
    Window w;
    auto *parent = new View(QRectF(0, 0, 320, 568));
    w.addSubview(parent);
    // A 200 x 20 bar centred at (160, 200), turned upright by a quarter turn: it now covers
    // x 150..170, y 100..300.
    auto *bar = new View(QRectF(60, 190, 200, 20));
    parent->addSubview(bar);
    bar->setTransform(rotation(M_PI_2));
    EXPECT_EQ(w.hitTest(QPointF(160, 120)), bar);
    EXPECT_EQ(w.hitTest(QPointF(70, 200)), parent);   // inside the unturned frame only
    EXPECT_NEAR(bar->convertPointFromView(QPointF(160, 120), nullptr).x(), 20, 1e-9);

    bar->setAlpha(0);
    EXPECT_EQ(w.hitTest(QPointF(160, 120)), parent);
    bar->setAlpha(0.5);
    bar->setHidden(true);
    EXPECT_EQ(w.hitTest(QPointF(160, 120)), parent);
    bar->setHidden(false);
    bar->setUserInteractionEnabled(false);
    EXPECT_EQ(w.hitTest(QPointF(160, 120)), parent);
    bar->setUserInteractionEnabled(true);
    EXPECT_EQ(w.hitTest(QPointF(160, 120)), bar);

    // A child outside its parent's bounds is not hit.
    auto *small = new View(QRectF(0, 0, 10, 10));
    parent->addSubview(small);
    auto *outside = new View(QRectF(20, 0, 10, 10));
    small->addSubview(outside);
    EXPECT_EQ(w.hitTest(QPointF(25, 5)), parent);
}

TEST(View, SubviewOrderTagsAndOwnership) {
    auto *root = new View(QRectF(0, 0, 100, 100));
    auto *a = new View, *b = new View, *c = new View;
    root->addSubview(a);
    root->addSubview(b);
    root->insertSubviewBelow(c, a);
    EXPECT_EQ(root->subviews(), (QList<View *>{c, a, b}));
    root->bringSubviewToFront(c);
    EXPECT_EQ(root->subviews(), (QList<View *>{a, b, c}));
    root->sendSubviewToBack(b);
    EXPECT_EQ(root->subviews(), (QList<View *>{b, a, c}));
    EXPECT_LT(b->zValue(), a->zValue());
    c->setTag(7);
    EXPECT_EQ(root->viewWithTag(7), c);
    QPointer<View> watch(c);
    a->addSubview(c);   // moving keeps one parent
    EXPECT_EQ(root->subviews().size(), 2);
    EXPECT_EQ(c->superview(), a);
    delete root;
    EXPECT_TRUE(watch.isNull());
}

namespace {
// A drawn bar in small: a view that holds the buttons it was handed.
struct HoldingView : View {
    OwnedViews held;
};
}  // namespace

// A view handed to a holder has that one owner wherever it shows, also while the view it shows on
// is being destroyed.
TEST(View, AHeldViewHasOneOwnerThroughItsPlacesDestruction) {
    {
        // Shown beside its holder (a bar's button put on the bar's parent): the parent's going takes
        // the holder, which deletes the button; the parent then never reaches it again.
        auto *parent = new View(QRectF(0, 0, 320, 100));
        auto *bar = new HoldingView;
        parent->addSubview(bar);
        auto *button = new View;
        bar->held.own(button);
        bar->addSubview(button);
        parent->addSubview(button);
        const QPointer<View> watch(button);
        delete parent;
        EXPECT_TRUE(watch.isNull());
    }
    {
        // Shown on a view that goes first: only taken off, then deleted by its holder.
        HoldingView holder;
        auto *place = new View;
        auto *inner = new View;
        place->addSubview(inner);
        auto *button = new View;
        holder.held.own(button);
        inner->addSubview(button);
        const QPointer<View> watch(button);
        delete place;
        ASSERT_FALSE(watch.isNull());
        EXPECT_EQ(watch->superview(), nullptr);
        EXPECT_EQ(watch->scene(), nullptr);
        holder.held.deleteAll();
        EXPECT_TRUE(watch.isNull());
    }
    {
        // Deleted by another hand, a held view leaves its holder at once (a view made later at
        // the same address would otherwise be taken for it).
        OwnedViews holder;
        auto *button = new View;
        holder.own(button);
        EXPECT_TRUE(OwnedViews::isHeld(button));
        const View *address = button;
        delete button;
        EXPECT_FALSE(OwnedViews::isHeld(address));
    }
}

TEST(View, AutoresizingFollowsParent) {
    View parent(QRectF(0, 0, 320, 480));
    auto *fill = new View(QRectF(0, 0, 320, 480));
    fill->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    auto *bottom = new View(QRectF(0, 430, 320, 50));
    bottom->setAutoresizingMask(FlexibleTopMargin | FlexibleWidth);
    parent.addSubview(fill);
    parent.addSubview(bottom);
    parent.setFrame(QRectF(0, 0, 320, 568));
    EXPECT_EQ(fill->frame(), QRectF(0, 0, 320, 568));
    EXPECT_EQ(bottom->frame(), QRectF(0, 518, 320, 50));
}

namespace {
struct LayoutCounter : View {
    int layouts = 0;
    void layoutSubviews() override { ++layouts; }
};
}  // namespace

TEST(View, LayoutRunsOncePerPass) {
    LayoutCounter v;
    v.setNeedsLayout();
    v.setNeedsLayout();
    View::flushLayouts();
    EXPECT_EQ(v.layouts, 1);
    v.setFrame(QRectF(0, 0, 50, 50));   // a size change asks for layout
    v.layoutIfNeeded();
    EXPECT_EQ(v.layouts, 2);
}

TEST(View, AnimationKeepsModelValueAndCompletesInstantly) {
    View v(QRectF(0, 0, 10, 10));
    bool done = false;
    View::animate(0.5, [&] { v.setAlpha(0.2); v.setCenter(QPointF(100, 100)); }, [&](bool finished) {
        done = finished;
    });
    // The model has its final values at once; the screen still shows the start.
    EXPECT_DOUBLE_EQ(v.alpha(), 0.2);
    EXPECT_EQ(v.center(), QPointF(100, 100));
    EXPECT_DOUBLE_EQ(v.presentationAlpha(), 1.0);
    EXPECT_FALSE(done);
    // Setting the value outside a block takes over: the animation reports unfinished.
    bool second = true;
    View::animate(0.5, [&] { v.setAlpha(0.7); }, [&](bool f) { second = f; });
    v.setAlpha(1.0);
    EXPECT_DOUBLE_EQ(v.presentationAlpha(), 1.0);

    InstantAnimations instant;
    bool ran = false;
    View::animate(0.3, 0.1, AnimationOptionCurveLinear, [&] { v.setFrame(QRectF(5, 5, 20, 20)); }, [&](bool f) {
        ran = f;
    });
    EXPECT_TRUE(ran);   // before animate returns
    EXPECT_EQ(v.presentationCenter(), QPointF(15, 15));
}

TEST(View, SnapshotHasViewSizeAtScale) {
    View v(QRectF(0, 0, 30, 20));
    v.setBackgroundColor(Qt::red);
    auto *child = new View(QRectF(10, 0, 10, 20));
    child->setBackgroundColor(Qt::blue);
    v.addSubview(child);
    const Image img = v.snapshot(2);
    ASSERT_EQ(img.pixelSize(), QSize(60, 40));
    EXPECT_EQ(img.qimage().pixelColor(5, 5), QColor(Qt::red));
    EXPECT_EQ(img.qimage().pixelColor(30, 5), QColor(Qt::blue));
}
