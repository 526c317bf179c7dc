// The tab container under the app's root: tab layout and drawing, re-selecting a tab, and the
// rotation calls passed on to the shown screen.

#include "ImageView.h"
#include "KNViewController.h"
#include "NavigationController.h"
#include "QZTab.h"
#include "QZTabBar.h"
#include "QZTabBarController.h"
#include "QZTabBarView.h"
#include "TestSupport.h"
#include "UiTestSupport.h"
#include "Window.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

// Writes down each rotation call with its arguments in order of arrival. It agrees to orientation
// 3 and to no other, so the container's answer can be traced to this screen and not to a constant.
struct TurningScreen : ui::ViewController {
    QStringList calls;
    bool shouldAutorotateToInterfaceOrientation(int o) override {
        calls << QStringLiteral("should %1").arg(o);
        return o == 3;
    }
    void willRotateToInterfaceOrientation(int o, double d) override { calls << QStringLiteral("will %1 %2").arg(o).arg(d); }
    void willAnimateRotationToInterfaceOrientation(int o, double d) override {
        calls << QStringLiteral("animate %1 %2").arg(o).arg(d);
    }
    void didRotateFromInterfaceOrientation(int o) override { calls << QStringLiteral("did %1").arg(o); }
};

}  // namespace

TEST(QZTabBar, TabsShareTheWidthAndTheArrowFollowsTheSelection) {
    uitest::Instant instant;
    QZTabBar bar(QRectF(0, 0, 320, 49));
    QList<QZTab *> tabs;
    for (int i = 0; i < 4; ++i)
        tabs << new QZTab;
    bar.setTabs(tabs);
    bar.layoutIfNeeded();
    // (320 - 2 * 5) / 4 = 77.5 points each, 2 points apart, rounded down.
    const double xs[] = {2, 81, 161, 240};
    // Tab i starts at 2 + i * 79.5, which gives 2, 81.5, 161 and 240.5. Rounding down makes these
    // 2, 81, 161 and 240, and the width 77.5 becomes 77.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(tabs[i]->frame(), QRectF(xs[i], 0, 77, 49)) << i;
    const double arrowWidth = bar.arrow()->frame().width();
    EXPECT_GT(arrowWidth, 0);
    // The arrow's lower edge lies two points inside the top of the bar.
    EXPECT_EQ(bar.arrow()->frame().bottom(), 2);
    bar.setSelectedTab(tabs[2], false);
    EXPECT_TRUE(tabs[2]->isSelected());
    EXPECT_FALSE(tabs[0]->isSelected());
    // The arrow is centred on the selected tab: 161 + 38.5 puts the middle at 199.5, and half the
    // arrow's width is taken off to get its left edge.
    EXPECT_DOUBLE_EQ(bar.arrow()->frame().x(), 161 + 77 / 2.0 - arrowWidth / 2);
    // A tab takes no highlighted state: the setter is called with true and the getter still
    // answers false.
    tabs[1]->setHighlighted(true);
    EXPECT_FALSE(tabs[1]->isHighlighted());

    // A selected tab is grey 24 below its middle, the bar black; the bar's picture is on top.
    const QImage shot = bar.snapshot(2.0).qimage();   // two pixels a point
    ASSERT_FALSE(shot.isNull());
    // At two pixels a point, pixel (400, 80) is point (200, 40), inside the selected tab that
    // spans 161 to 238. Pixel (80, 80) is point (40, 40) in the unselected first tab, and pixel
    // 322 is x = 161, where the selected tab begins.
    EXPECT_EQ(QColor(shot.pixel(400, 80)), QColor(24, 24, 24));
    EXPECT_EQ(QColor(shot.pixel(80, 80)), QColor(Qt::black));
    EXPECT_EQ(QColor(shot.pixel(322, 80)), QColor(14, 14, 14));   // the left edge line
    shot.save(sv::test::artifactDir() + "/qz_tab_bar.png");

    EXPECT_EQ(QZTab::selectedImageName("tab_home.png"), "tab_home-selected.png");
    // The dot in the folder name is not taken for an ending. With no ending in the last part, the
    // suffix is added with a bare dot after it.
    EXPECT_EQ(QZTab::selectedImageName("dir.x/icon"), "dir.x/icon-selected.");
}

TEST(QZTabBarController, TappingTheShownTabGoesBackToItsRoot) {
    uitest::Instant instant;
    uitest::ShownWindow window;
    auto *first = new ui::NavigationController(new ui::ViewController);
    auto *second = new ui::NavigationController(new ui::ViewController);
    auto *tabs = new QZTabBarController;
    tabs->setViewControllers({first, second});
    window->setRootViewController(tabs);
    window->layoutIfNeeded();

    QZTabBar *bar = tabs->tabBar();
    ASSERT_NE(bar, nullptr);
    // The bar is hidden and has no height, so the content view gets the full height of the
    // container. It still holds the tabs and the selection, which the rest of the test relies on.
    EXPECT_TRUE(bar->isHidden());
    EXPECT_EQ(bar->frame(), QRectF(0, tabs->view()->height(), tabs->view()->width(), 0));
    ASSERT_EQ(bar->tabs().size(), 2);
    EXPECT_EQ(bar->selectedTab(), bar->tabs()[0]);
    EXPECT_EQ(tabs->tabBarView()->contentView(), first->view());
    EXPECT_EQ(first->view()->frame(), QRectF(0, 0, 320, tabs->view()->height()));

    first->pushViewController(new ui::ViewController, false);
    ASSERT_EQ(first->viewControllers().size(), 2);
    // The touch-down is sent straight to the tab, as a hidden bar of no height offers nothing to
    // tap. The tab is already selected, so its stack is popped from two screens to one and the
    // index stays 0.
    bar->tabs()[0]->sendActionsForControlEvents(ui::ControlEventTouchDown);
    EXPECT_EQ(first->viewControllers().size(), 1);
    EXPECT_EQ(tabs->selectedIndex(), 0);

    bar->tabs()[1]->sendActionsForControlEvents(ui::ControlEventTouchDown);
    EXPECT_EQ(tabs->selectedIndex(), 1);
    EXPECT_EQ(bar->selectedTab(), bar->tabs()[1]);
    EXPECT_EQ(tabs->tabBarView()->contentView(), second->view());
    // Changing tabs takes the old screen's view out of the hierarchy; it is not merely covered.
    EXPECT_FALSE(first->view()->superview());

    // Going back to 0 first gives the out-of-range call a known selection that it must leave
    // alone.
    tabs->setSelectedIndex(0);
    tabs->setSelectedIndex(7);   // out of range: nothing
    EXPECT_EQ(tabs->selectedViewController(), first);
}

TEST(QZTabBarController, RotationCallsReachTheShownScreen) {
    auto *turning = new TurningScreen;
    QZTabBarController tabs;
    tabs.setViewControllers({turning});
    EXPECT_TRUE(tabs.shouldAutorotateToInterfaceOrientation(3));
    EXPECT_FALSE(tabs.shouldAutorotateToInterfaceOrientation(1));
    tabs.willRotateToInterfaceOrientation(3, 0.3);
    tabs.willAnimateRotationToInterfaceOrientation(3, 0.3);
    tabs.didRotateFromInterfaceOrientation(1);
    // The list shows that arguments pass through unchanged and in call order. The last entry holds
    // 1, the orientation being left, while the two before it hold the new orientation 3.
    EXPECT_EQ(turning->calls, QStringList({"should 3", "should 1", "will 3 0.3", "animate 3 0.3", "did 1"}));
}
