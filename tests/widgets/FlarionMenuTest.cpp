// The fan-out menu: opening by itself, item paths, choices and the end of the closing animation.
#include "FlarionMenu.h"
#include "Image.h"
#include "Scheduler.h"
#include "TestSupport.h"
#include "WidgetTestSupport.h"
#include "Window.h"

#include <gtest/gtest.h>

namespace {

struct MenuListener : QObject, FlarionMenuDelegate {
    QList<int> chosen;
    int finished = 0, help = 0;
    void FlarionMenuDidSelectIndex(FlarionMenu *, int index) override { chosen << index; }
    void FlarionMenuDidSelectHelp(FlarionMenu *) override { ++help; }
    void FlarionMenuAnimationFinished(FlarionMenu *) override { ++finished; }
};

QList<FlarionMenuItem *> fourItems() {
    QList<FlarionMenuItem *> items;
    for (int i = 0; i < 4; ++i)
        items << new FlarionMenuItem(ui::Image::named("bg-addbutton.png"), ui::Image(),
                                     ui::Image::named("icon-plus.png"), ui::Image());
    return items;
}

TEST(FlarionMenu, OpensByItselfAndReportsChoices) {
    fnd::Scheduler::instance().useTestClock();
    wt::InstantAnimations instant;
    ui::Window window(QRectF(0, 0, 320, 480));
    window.setBackgroundColor(QColor(40, 40, 48));
    auto *menu = new FlarionMenu(QRectF(0, 0, 320, 480), fourItems(), QPointF(160, 440));
    window.addSubview(menu);
    MenuListener listener;
    menu->setDelegate(&listener);
    EXPECT_EQ(menu->startPoint(), QPointF(160, 240));   // moved up to the middle at once (instant)
    fnd::Scheduler::instance().advance(0.3);
    EXPECT_TRUE(menu->isExpanding());
    EXPECT_FALSE(menu->helpButton()->isHidden());
    fnd::Scheduler::instance().advance(4 * 0.036 + 0.01);
    EXPECT_FALSE(menu->isAnimating());
    const QList<FlarionMenuItem *> items = menu->menusArray();
    EXPECT_EQ(items[0]->tag(), 1000);
    EXPECT_NEAR(items[0]->center().x(), 160, 1e-9);
    EXPECT_NEAR(items[0]->center().y(), 240 - 120, 1e-9);
    EXPECT_NEAR(items[1]->center().x(), 160 + 120, 1e-9);   // a quarter of the full turn
    EXPECT_NEAR(items[1]->farPoint.x(), 160 + 140, 1e-9);
    wt::saveGallery(&window, "fan_menu");

    // Choosing an item reports its index and closes the fan: it blows up, the others shrink, all
    // fade out and stay so, back at their start points.
    menu->FlarionMenuItemTouchesEnd(items[2]);
    EXPECT_EQ(listener.chosen, QList<int>{2});
    EXPECT_FALSE(menu->isExpanding());
    EXPECT_NEAR(items[2]->presentationTransform().m11(), 3, 1e-9);
    EXPECT_NEAR(items[0]->presentationTransform().m11(), 0.01, 1e-9);
    for (FlarionMenuItem *item : items) {
        EXPECT_EQ(item->presentationAlpha(), 0);
        EXPECT_EQ(item->center(), item->startPoint);
    }

    // Opened again, the items show once more.
    menu->setExpanding(true);
    fnd::Scheduler::instance().advance(0.2);
    EXPECT_EQ(items[2]->presentationAlpha(), 1);
    EXPECT_TRUE(items[2]->presentationTransform().isIdentity());
    menu->FlarionMenuItemTouchesEnd(menu->helpButton());
    EXPECT_EQ(listener.help, 1);
}

TEST(FlarionMenu, ClosingAfterOpeningTellsTheEnd) {
    fnd::Scheduler::instance().useTestClock();
    wt::InstantAnimations instant;
    FlarionMenu menu(QRectF(0, 0, 320, 480), fourItems(), QPointF(160, 440));
    MenuListener listener;
    menu.setDelegate(&listener);
    fnd::Scheduler::instance().advance(0.5);
    ASSERT_TRUE(menu.isExpanding());
    menu.FlarionMenuItemTouchesBegan(menu.addButton());   // closes
    fnd::Scheduler::instance().advance(0.5);
    EXPECT_FALSE(menu.isExpanding());
    EXPECT_EQ(listener.finished, 1);
    EXPECT_EQ(menu.startPoint(), QPointF(160, 440));
    for (FlarionMenuItem *item : menu.menusArray())
        EXPECT_TRUE(item->isHidden());
}

// The paths and spins the items follow, seen half-way with the clock of the animations.
TEST(FlarionMenu, ItemsBounceOutSpinningAndSpinBackHome) {
    fnd::Scheduler::instance().useTestClock();
    wt::InstantAnimations instant;
    ui::Window window(QRectF(0, 0, 320, 480));
    auto *menu = new FlarionMenu(QRectF(0, 0, 320, 480), fourItems(), QPointF(160, 440));
    window.addSubview(menu);
    fnd::Scheduler::instance().advance(0.5);
    ASSERT_TRUE(menu->isExpanding());
    FlarionMenuItem *item = menu->menusArray()[0];
    EXPECT_EQ(item->presentationCenter(), item->endPoint);   // held at the end of the flight
    EXPECT_TRUE(item->presentationTransform().isIdentity());

    ui::View::setAnimationsInstant(false);
    menu->setExpanding(false);
    fnd::Scheduler::instance().advance(0.036 * 4 + 0.01);
    // Every item flies from its rest through its far point to the start and spins as it goes.
    const auto &items = menu->menusArray();
    EXPECT_TRUE(sv::test::waitUntil([&] { return !items[3]->presentationTransform().isIdentity(); }, 5));   // spinning
    EXPECT_TRUE(sv::test::waitUntil([&] {
        for (FlarionMenuItem *i : items)
            if (i->presentationCenter() != i->startPoint)
                return false;
        return true;
    }, 5));
    EXPECT_TRUE(sv::test::waitUntil([&] { return !menu->isAnimating(); }, 5));
    ui::View::setAnimationsInstant(true);
    for (FlarionMenuItem *i : items)
        EXPECT_TRUE(i->isHidden());
    // The centre button's pictures are the menu's to read and change.
    const ui::Image plus = ui::Image::named("icon-plus.png");
    menu->setContentImage(plus);
    EXPECT_EQ(menu->contentImage().name(), plus.name());
    menu->setHighlightedImage(ui::Image());
    EXPECT_TRUE(menu->highlightedImage().isNull());
    EXPECT_EQ(menu->image().name(), "bg-addbutton.png");
}

}  // namespace
