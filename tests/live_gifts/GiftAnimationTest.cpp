// The gift pop-ups: what is not shown, how long gifts stay, the dimming under precious gifts, the
// cap of 20 a layer, and places for pictures as large as the room or larger.

#include "Gift.h"
#include "GiftAnimationView.h"
#include "GiftTestFixture.h"
#include "Scheduler.h"
#include "Window.h"

#include <QCoreApplication>
#include <QPointer>

namespace {

// Drives a gift animation view inside a test window by a hand-advanced scheduler, so play times of
// several seconds pass without real waiting. Gifts go in through showGiftAnimation; the precious
// flag decides whether their views land in the expensive or the cheap array, and the tests read
// those arrays, the frames and the dimming view to see the outcome. Removals are pending scheduler
// entries, so nothing leaves on time until advance is called. The scheduler is a shared instance,
// which is why its pending entries are compared with a count taken beforehand.
class GiftAnimationTest : public GiftTestFixture {
protected:
    void SetUp() override {
        // The base runs first because window is used just below. The 320 x 480 size is what the
        // placement numbers further down are worked out from.
        GiftTestFixture::SetUp();
        view = new GiftAnimationView(QRectF(0, 0, 320, 480));
        window->addSubview(view);
    }
    static std::unique_ptr<Gift> gift(int w, int h, float playtime, int precious) {
        auto g = std::make_unique<Gift>();
        g->gid = QStringLiteral("4");
        g->width = w;
        g->height = h;
        g->playtime = playtime;
        g->ifprecious = precious;
        return g;
    }
    // How many seconds a gift stays before its removal starts.
    double stay(float playtime, int precious) {
        auto g = gift(60, 60, playtime, precious);
        view->showGiftAnimation(*g, QStringLiteral("小明"), QStringLiteral("主播"), true);
        // Held by reference, so the loop sees the view's own array shrink as time advances.
        std::vector<ui::View *> const &array = precious ? view->expensiveArray() : view->cheapArray();
        double t = 0;
        // Steps of 0.25 add up exactly in a double, so callers may compare with ==. The 30 s bound
        // ends the loop if a gift never leaves, and 30 then fails the comparison.
        while (!array.empty() && t < 30) {
            fnd::Scheduler::instance().advance(0.25);
            t += 0.25;
        }
        return t;
    }
    GiftAnimationView *view = nullptr;
};

TEST_F(GiftAnimationTest, AGiftWithoutASizeShowsNothing) {
    // Sent as precious, so a gift wrongly let through would also unhide the dimming view.
    for (auto [w, h] : {std::pair{0, 60}, std::pair{60, 0}, std::pair{0, 0}}) {
        auto g = gift(w, h, 3, 1);
        view->showGiftAnimation(*g, QStringLiteral("a"), QStringLiteral("b"), false);
    }
    EXPECT_TRUE(view->cheapArray().empty());
    EXPECT_TRUE(view->expensiveArray().empty());
    EXPECT_TRUE(view->expensiveView()->isHidden());
}

TEST_F(GiftAnimationTest, PlayTimesAreRaisedForOrdinaryGiftsAndCutToWholeSeconds) {
    const struct {
        float playtime;
        int precious;
        double seconds;
    } cases[] = {{1.5f, 0, 3}, {0, 0, 3}, {4.8f, 0, 4}, {1.5f, 1, 1}, {0, 1, 3}, {4.8f, 1, 4}};
    for (const auto &c : cases)
        EXPECT_EQ(stay(c.playtime, c.precious), c.seconds) << c.playtime << " precious " << c.precious;
}

TEST_F(GiftAnimationTest, APreciousGiftDimsTheRoomUntilTheLastOneGoes) {
    auto first = gift(100, 80, 2, 1), second = gift(100, 80, 5, 1);
    view->showGiftAnimation(*first, QStringLiteral("小明"), QString(), true);
    EXPECT_FALSE(view->expensiveView()->isHidden());
    view->showGiftAnimation(*second, QStringLiteral("小红"), QString(), true);
    shoot(window, "gift_animation_precious");
    // At 2.1 s the 2 s gift is gone and the 5 s one remains; the further 3 s reach 5.1 s and end
    // that too.
    fnd::Scheduler::instance().advance(2.1);
    EXPECT_EQ(view->expensiveArray().size(), 1u);
    EXPECT_FALSE(view->expensiveView()->isHidden());
    fnd::Scheduler::instance().advance(3);
    EXPECT_TRUE(view->expensiveArray().empty());
    EXPECT_TRUE(view->expensiveView()->isHidden());
    // The caption names the sender under the picture.
    auto third = gift(100, 80, 2, 1);
    view->showGiftAnimation(*third, QStringLiteral("小刚"), QString(), true);
    ASSERT_EQ(view->expensiveArray().size(), 1u);
    EXPECT_EQ(view->expensiveArray()[0]->bounds().height(), 80 + GiftAnimationView::kCaptionHeight);
}

TEST_F(GiftAnimationTest, TheTwentyFirstOrdinaryGiftTakesTheOldestAwayAtOnce) {
    // QPointer turns null when its view is deleted, so the evicted gift can be checked whether it
    // was deleted or only detached.
    std::vector<QPointer<ui::View>> shown;
    for (int i = 0; i < 21; ++i) {
        auto g = gift(40, 40, 10, 0);
        view->showGiftAnimation(*g, QStringLiteral("小明"), QString(), false);
        shown.emplace_back(view->cheapArray().back());
    }
    shoot(window, "gift_animation_burst");
    EXPECT_EQ(view->cheapArray().size(), 20u);
    EXPECT_TRUE(!shown.front() || !shown.front()->superview());   // gone, its pending removal with it
    EXPECT_EQ(view->cheapArray().front(), shown[1].data());
    fnd::Scheduler::instance().advance(10.1);
    EXPECT_TRUE(view->cheapArray().empty());
}

TEST_F(GiftAnimationTest, APictureAsLargeAsItsLayerOrLargerIsPlacedAtZeroNeverOnANegativeRange) {
    std::vector<int> bounds;
    // Answers with the largest value allowed, which makes places predictable: a 60 wide gift gets
    // x = 320 - 60 - 1 = 259. The bounds asked for are kept to prove none was zero or negative.
    view->randomBelow = [&bounds](int bound) {
        bounds.push_back(bound);
        return bound - 1;
    };
    const struct {
        int w, h;
        double x, y;
    } cases[] = {
        {320, 100, 0, 329},      // as wide as the layer: x at 0, y drawn below 480 - 50 - 100
        {400, 500, 0, 0},        // wider and taller than the layer
        {60, 430, 259, 0},       // exactly the height less 50: no room
        {10000, 10000, 0, 0},    // a message's absurd size
    };
    for (const auto &c : cases) {
        bounds.clear();
        auto g = gift(c.w, c.h, 3, 0);
        view->showGiftAnimation(*g, QStringLiteral("a"), QString(), false);
        ui::View *shownView = view->cheapArray().back();
        const QRectF f = shownView->frame();
        EXPECT_EQ(f.x(), c.x) << c.w << "x" << c.h;
        EXPECT_EQ(f.y(), c.y) << c.w << "x" << c.h;
        EXPECT_LE(shownView->bounds().width(), 320);
        for (int b : bounds)
            EXPECT_GT(b, 0) << c.w << "x" << c.h;
    }
}

TEST_F(GiftAnimationTest, ClosingTheRoomMidAnimationLeavesNothingScheduledToRun) {
    auto &scheduler = fnd::Scheduler::instance();
    const int before = scheduler.pendingCount();
    for (int i = 0; i < 3; ++i) {
        auto g = gift(60, 60, 5, i % 2);
        view->showGiftAnimation(*g, QStringLiteral("a"), QString(), false);
    }
    ASSERT_EQ(scheduler.pendingCount(), before + 3) << "each gift waits for its removal";
    QPointer<GiftAnimationView> closing(view);
    view->removeFromSuperviewAndDelete();
    view = nullptr;
    // No event loop runs here, so the deferred deletion has to be delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);   // the room's view goes
    ASSERT_TRUE(closing.isNull());
    EXPECT_EQ(scheduler.pendingCount(), before) << "the removals went with the view";
    // Ten seconds is past the 5 s playtimes, so a removal left behind would come due here.
    EXPECT_EQ(scheduler.advance(10), 0);
}

}  // namespace
