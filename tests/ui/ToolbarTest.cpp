// Toolbars: bar items laid out with flexible and fixed spaces, taps on items, and the navigation
// controller's toolbar following the top screen's items.
#include "UiTestSupport.h"

#include "BarButtonItem.h"
#include "Label.h"
#include "NavigationController.h"
#include "Screenshot.h"
#include "TestSupport.h"
#include "Toolbar.h"

#include <gtest/gtest.h>

using namespace ui;
using uitest::ShownWindow;

TEST(Toolbar, SpacesPlaceItemsAndTapsReachTheirTargets) {
    uitest::Instant instant;
    ShownWindow w;
    auto *bar = new Toolbar(QRectF(0, 524, 320, 44));
    bar->setBarStyle(Toolbar::BarStyleBlackTranslucent);
    w->addSubview(bar);
    auto *trash = new BarButtonItem(BarButtonItem::SystemItemTrash);
    auto *previous = new BarButtonItem(QString::fromUtf8("上一张"));
    auto *next = new BarButtonItem(QString::fromUtf8("下一张"));
    auto *action = new BarButtonItem(BarButtonItem::SystemItemAction);
    // The photo viewer's row: trash, space, previous, space, next, space, action.
    bar->setItems({trash, BarButtonItem::flexibleSpace(), previous, BarButtonItem::flexibleSpace(), next,
                   BarButtonItem::flexibleSpace(), action});
    View::flushLayouts();
    EXPECT_EQ(trash->frame().left(), 12);
    EXPECT_EQ(action->frame().right(), 308);
    EXPECT_NEAR(trash->frame().center().y(), 22, 1e-9);
    // The three flexible spaces are equal.
    const double gap1 = previous->frame().left() - trash->frame().right();
    const double gap2 = next->frame().left() - previous->frame().right();
    const double gap3 = action->frame().left() - next->frame().right();
    EXPECT_NEAR(gap1, gap2, 1e-9);
    EXPECT_NEAR(gap2, gap3, 1e-9);
    EXPECT_GT(gap1, 20);

    int trashed = 0;
    trash->addTarget(bar, [&](Control *) { ++trashed; }, ControlEventTouchUpInside);
    uitest::tapView(trash);
    EXPECT_EQ(trashed, 1);
    ASSERT_TRUE(Screenshot::save(w.window, sv::test::artifactDir() + "/toolbar.png"));

    // A fixed space keeps its width; without flexible space items sit from the left, 10 apart.
    QPointer<BarButtonItem> dropped(trash);
    bar->setItems({BarButtonItem::fixedSpace(32), previous, next});
    View::flushLayouts();
    EXPECT_EQ(previous->frame().left(), 12 + 32);
    EXPECT_EQ(next->frame().left(), previous->frame().right() + 10);
    // An item taken off the bar stays for its screen to show again, and goes with the bar.
    ASSERT_FALSE(dropped.isNull());
    EXPECT_EQ(dropped->superview(), nullptr);
    delete bar;
    EXPECT_TRUE(dropped.isNull());

    auto *done = new BarButtonItem(BarButtonItem::SystemItemDone);
    EXPECT_EQ(done->currentTitle(), QString::fromUtf8("完成"));
    EXPECT_EQ(done->itemStyle(), BarButtonItem::StyleDone);
    delete done;
}

TEST(Toolbar, NavigationToolbarShowsTheTopScreensItems) {
    uitest::Instant instant;
    ShownWindow w;
    auto *root = new ViewController;
    auto *rootItem = new BarButtonItem(QString::fromUtf8("发送"));
    root->setToolbarItems({BarButtonItem::flexibleSpace(), rootItem});
    auto *nav = new NavigationController(root);
    w->setRootViewController(nav);
    Toolbar *bar = nav->toolbar();
    EXPECT_TRUE(nav->isToolbarHidden());
    EXPECT_TRUE(bar->isHidden());
    const QRectF full = nav->contentFrame();

    nav->setToolbarHidden(false, true);
    EXPECT_FALSE(bar->isHidden());
    EXPECT_EQ(bar->frame(), QRectF(0, full.bottom() - 44, 320, 44));
    EXPECT_EQ(nav->contentFrame().height(), full.height() - 44);
    EXPECT_EQ(root->view()->frame(), nav->contentFrame());
    EXPECT_EQ(bar->items().last(), rootItem);

    auto *pushed = new ViewController;
    auto *pushedItem = new BarButtonItem(BarButtonItem::SystemItemRefresh);
    pushed->setToolbarItems({pushedItem});
    QPointer<View> pushedItemAlive(pushedItem);
    nav->pushViewController(pushed, true);
    EXPECT_EQ(bar->items(), QList<View *>{pushedItem});
    EXPECT_EQ(rootItem->superview(), nullptr);
    // Items a screen changes while on top show at once.
    auto *more = new BarButtonItem(BarButtonItem::SystemItemAdd);
    pushed->setToolbarItems({pushedItem, more});
    EXPECT_EQ(bar->items().size(), 2);
    // One left out is kept for the screen to show again.
    pushed->setToolbarItems({more});
    EXPECT_FALSE(pushedItemAlive.isNull());
    EXPECT_EQ(pushedItem->superview(), nullptr);
    pushed->setToolbarItems({pushedItem, more});

    nav->popViewControllerAnimated(true);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(bar->items().last(), rootItem);
    EXPECT_TRUE(pushedItemAlive.isNull());   // went with its screen
    EXPECT_EQ(bar->items().size(), 2);

    nav->setToolbarHidden(true, true);
    EXPECT_TRUE(bar->isHidden());
    EXPECT_EQ(root->view()->frame(), full);
    delete nav;
}
