// Busy box, navigation helpers and image operations.
#include "UiTestSupport.h"

#include "ActivityIndicatorView.h"
#include "Button.h"
#include "ImageCustom.h"
#include "ImageView.h"
#include "KNViewController.h"
#include "NavigationBarFake.h"
#include "NavigationItem.h"
#include "Scheduler.h"
#include "ScreenCommon.h"
#include "TabBarController.h"
#include "TableCellRegistry.h"
#include "TableView.h"
#include "ViewChat.h"

#include <QPainter>
#include <QPointer>

#include <gtest/gtest.h>

using namespace ui;

// Checks the helpers that screens share: the busy box, moves between tabs and stacks, copying bar
// items, image operations, chat bubbles and registered cells. Many are called twice in a row,
// because they must recognise what an earlier call left on the same screen or view and not add a
// second copy. The busy box is timed on the scheduler's test clock, so its seconds pass only
// through advance(). The navigation tests put real controllers in a window and delete the
// outermost one at the end. The image tests keep points and pixels apart by using a scale of 2.
TEST(ScreenHelpers, OneBusyBoxHiddenTenSecondsAfterTheFirstCall) {
    uitest::Instant instant;
    fnd::Scheduler::instance().useTestClock();
    ViewController screen;
    common::showActivityIndicator(&screen);
    View *box = common::activityIndicatorBox(&screen);
    ASSERT_NE(box, nullptr);
    // Centred in a 320 by 568 screen: (320 - 100) / 2 = 110 and (568 - 100) / 2 = 234.
    EXPECT_EQ(box->frame(), QRectF(110, 234, 100, 100));
    auto *spinner = qobject_cast<ActivityIndicatorView *>(box->viewWithTag(-3));
    ASSERT_NE(spinner, nullptr);
    EXPECT_TRUE(spinner->isAnimating());
    fnd::Scheduler::instance().advance(4);
    common::showActivityIndicator(&screen);   // still one box
    int boxes = 0;
    // A box carries the screen's identity as its tag, so a second box from the repeated call would
    // bring the count to 2.
    for (View *v : screen.view()->subviews())
        boxes += v->tag() == common::identity(&screen);
    EXPECT_EQ(boxes, 1);
    // 4 + 5.9 = 9.9 seconds after the first call the box is still there, and 0.2 later it is gone.
    // Had the second call restarted the time, it would have stayed until 14.
    fnd::Scheduler::instance().advance(5.9);
    EXPECT_NE(common::activityIndicatorBox(&screen), nullptr);
    fnd::Scheduler::instance().advance(0.2);
    EXPECT_EQ(common::activityIndicatorBox(&screen), nullptr);

    // An early hide takes it at once, and its pending timer cannot hide the next box.
    common::showActivityIndicator(&screen);
    // The hide comes at 3 seconds, so this box's timer would be due 7 seconds later. The 60-second
    // advance passes that point, and the next box must survive it.
    fnd::Scheduler::instance().advance(3);
    common::hideActvityIndicator(&screen);
    EXPECT_EQ(common::activityIndicatorBox(&screen), nullptr);
    common::showActivityIndicatorWithTime(&screen, 0);   // stays until hidden
    fnd::Scheduler::instance().advance(60);
    EXPECT_NE(common::activityIndicatorBox(&screen), nullptr);
}

TEST(ScreenHelpers, TopControllerOfTabsIsTheSelectedStacksTop) {
    uitest::Instant instant;
    uitest::ShownWindow window;
    auto *tabs = new TabBarController;
    auto *first = new KNViewController(new ViewController);
    auto *secondRoot = new ViewController;
    auto *second = new KNViewController(secondRoot);
    tabs->setViewControllers({first, second});
    window->setRootViewController(tabs);
    auto *pushed = new ViewController;
    second->pushViewController(pushed, false);
    tabs->setSelectedIndex(1);
    // The helper goes from the tabs to the selected stack and then to that stack's top, which is
    // the pushed screen and not its root.
    EXPECT_EQ(common::topController(tabs), pushed);
    // Given only a screen deep inside the second stack, the helper has to find the tab controller
    // from it.
    common::tabToIndex(pushed, 0);
    EXPECT_EQ(tabs->selectedIndex(), 0);
    EXPECT_EQ(common::topController(tabs), first->topViewController());
    // The first tab is selected now, yet it is the second stack that returns to its root: the
    // screen passed in decides, not the selected tab.
    common::gotoHome(pushed);
    EXPECT_EQ(second->topViewController(), secondRoot);
    delete tabs;
}

TEST(ScreenHelpers, NavBarItemCopiesOnlyFromItsOwnKind) {
    uitest::Instant instant;
    uitest::ShownWindow window;
    auto *root = new ViewController;
    auto *nav = new KNViewController(root);
    window->setRootViewController(nav);
    auto *bar = qobject_cast<NavigationBarFake *>(common::navBarItem(root));
    ASSERT_NE(bar, nullptr);
    // A system navigation item on a screen with a drawn bar changes nothing.
    NavigationItem item;
    item.setRightBarButtonItem(new Button(QRectF(0, 0, 50, 30)));
    common::setNavBarItem(root, &item);
    EXPECT_EQ(bar->rightBarButtonItem(), nullptr);
    // The copy did nothing, so the button was not handed to any bar and the test deletes it.
    delete item.rightBarButtonItem();
    // A drawn bar with only a right button copies only that.
    NavigationBarFake source(QRectF(0, 0, 320, 40));
    auto *right = new Button(QRectF(0, 0, 60, 30));
    source.setRightBarButtonItem(right);
    // The same button moves over, so the pointers match, and it is laid out again for its new bar:
    // 320 - 60 = 260.
    common::setNavBarItem(root, &source);
    EXPECT_EQ(bar->rightBarButtonItem(), right);
    EXPECT_EQ(right->frame(), QRectF(260, 0, 60, 40));
    EXPECT_EQ(bar->leftBarButtonItem(), nullptr);
    // Hiding the bar through the helper moves the screen view.
    common::hideNavBar(root, true);
    EXPECT_TRUE(bar->isHidden());
    delete nav;
}

TEST(ScreenHelpers, ADrawnBarReplacesButtonsWithoutDeletingThem) {
    NavigationBarFake first(QRectF(0, 0, 320, 40));
    NavigationBarFake second(QRectF(0, 0, 320, 40));
    QPointer<Button> kept = new Button(QRectF(0, 0, 60, 30));
    QPointer<Button> moved = new Button(QRectF(0, 0, 60, 30));
    first.setLeftBarButtonItem(kept);
    // The replaced button leaves the bar but is not deleted, so whoever made it can still use it.
    first.setLeftBarButtonItem(new Button(QRectF(0, 0, 50, 30)));
    ASSERT_FALSE(kept.isNull());   // the screen still holds it
    EXPECT_EQ(kept->superview(), nullptr);
    first.setRightBarButtonItem(moved);
    second.setRightBarButtonItem(moved);   // now shown on the other bar
    // The first bar's former right button now sits on the second bar. Replacing it here must not
    // pull it off there.
    first.setRightBarButtonItem(new Button(QRectF(0, 0, 50, 30)));
    ASSERT_FALSE(moved.isNull());
    EXPECT_EQ(moved->superview(), &second);
    // Detached from its bar, this button has no parent to delete it.
    delete kept.data();
}

TEST(ScreenHelpers, SubImageLogoAndScale) {
    QImage px(640, 640, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it is filled before anything is compared.
    px.fill(Qt::white);
    {
        // The inner block ends the painter before the picture is copied into an Image.
        QPainter p(&px);
        p.fillRect(QRect(20, 40, 200, 100), Qt::red);   // points (10, 20, 100, 50) at scale 2
    }
    const Image twoX(px, 2.0);
    // The rectangle is in points: 100 by 50 at scale 2 gives 200 by 100 pixels.
    const Image sub = custom::getSubImage(twoX, QRectF(10, 20, 100, 50));
    EXPECT_EQ(sub.pixelSize(), QSize(200, 100));
    // The first and last pixels are both red only if the cut starts and ends exactly on the
    // painted area; one pixel off would show white.
    EXPECT_EQ(sub.qimage().pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(sub.qimage().pixelColor(199, 99), QColor(Qt::red));
    // The extra argument replaces the image's own scale for the result: 50 points * 0.5 = 25
    // pixels.
    EXPECT_EQ(custom::getSubImage(twoX, QRectF(0, 0, 50, 50), 0.5).pixelSize(), QSize(25, 25));

    const Image logo = custom::addImageLogo(twoX, Image(QImage(20, 10, QImage::Format_ARGB32_Premultiplied), 1.0));
    EXPECT_EQ(twoX.size(), QSizeF(320, 320));
    EXPECT_EQ(logo.pixelSize(), QSize(640, 640));
    // The result is drawn at two pixels per point, so 100 by 50 points become 200 by 100 pixels.
    EXPECT_EQ(custom::addWaterMark(Image(QImage(100, 50, QImage::Format_RGB32), 1.0)).pixelSize(), QSize(200, 100));
    // Here the requested size counts as pixels, although the source has scale 2.
    EXPECT_EQ(custom::scaleToSize(twoX, QSizeF(32, 16)).pixelSize(), QSize(32, 16));
    EXPECT_FALSE(custom::defaultImage().isNull());
}

TEST(ScreenHelpers, BubbleBackgroundSpinnerAndCellRegistry) {
    View bubble(QRectF(20, 30, 120, 60));
    const Image img(QImage(40, 40, QImage::Format_ARGB32_Premultiplied), 2.0);
    Chat::addChatImage(&bubble, img, QPointF(10, 8));
    Chat::addChatImage(&bubble, img, QPointF(10, 8));
    ASSERT_EQ(bubble.subviews().size(), 1);
    auto *bg = qobject_cast<ImageView *>(bubble.subviews().first());
    EXPECT_EQ(bg->frame(), QRectF(0, 0, 120, 60));
    EXPECT_TRUE(bg->image().isStretchable());
    // The cap is the point's x value, 10, which is the middle of an image 40 / 2 = 20 points wide.
    EXPECT_EQ(bg->image().leftCapWidth(), 10);
    Chat::beginIndicatorView(&bubble);
    Chat::beginIndicatorView(&bubble);
    ASSERT_EQ(bubble.subviews().size(), 2);
    // The centre is in the bubble's own coordinates, half of 120 by 60; the bubble's position (20,
    // 30) plays no part.
    EXPECT_EQ(bubble.subviews().last()->center(), QPointF(60, 30));
    Chat::stopShowIndicatorView(&bubble);
    // Stopping removes the spinner alone and leaves the background in place.
    EXPECT_EQ(bubble.subviews().size(), 1);
    EXPECT_EQ(Chat::snapshot(&bubble).pixelSize(), QSize(240, 120));

    TableView table(QRectF(0, 0, 320, 400));
    Cell::customRegisterNib(&table, [] { return new TableViewCell(TableViewCell::StyleDefault, "made"); }, "made");
    // No cell has been used yet, so there is none to reuse and the registered function makes one.
    // An identifier without a registration gives null.
    TableViewCell *c = Cell::customDequeueReusableCellWithIdentifier(&table, "made");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->reuseIdentifier(), "made");
    EXPECT_EQ(Cell::customDequeueReusableCellWithIdentifier(&table, "unknown"), nullptr);
    // The cell was never put into the table, so the test deletes it.
    delete c;
}
