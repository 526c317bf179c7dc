// The share menu, the title board with its drop-down, the screen's progress box and the crop view.
#include "Application.h"
#include "Button.h"
#include "Image.h"
#include "ImageCropView.h"
#include "ImageView.h"
#include "Label.h"
#include "NavigationItem.h"
#include "RQPageControl.h"
#include "RadioRequestObj.h"
#include "Scheduler.h"
#include "ScrollView.h"
#include "TableView.h"
#include "TitleBoard.h"
#include "TestSupport.h"
#include "UIMenuBar.h"
#include "UIMenuBarItem.h"
#include "ViewController.h"
#include "ViewControllerCustom.h"
#include "WidgetTestSupport.h"
#include "Window.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>
#include <QVariantAnimation>

#include <cmath>

namespace {

// Builds n items whose names repeat after ten. Each view is tagged with its index, and a tap
// appends the sender's tag to the caller's list, so the list tells which items were tapped and in
// which order. That list has to outlive the items.
QList<UIMenuBarItem *> makeItems(int n, QList<int> *tapped) {
    const char *names[] = {"QQ空间", "腾讯微博", "新浪微博", "微信", "朋友圈", "QQ好友", "人人网", "复制链接", "更多", "收藏"};
    QList<UIMenuBarItem *> items;
    for (int i = 0; i < n; ++i) {
        auto *item = new UIMenuBarItem(QString::fromUtf8(names[i % 10]), nullptr,
                                       ui::Image(wt::coordinateImage(57, 57)),
                                       [tapped](ui::Control *sender) { tapped->append(sender->tag()); });
        item->containView()->setTag(i);
        items << item;
    }
    return items;
}

// Puts a registered key window of 320 x 568 around each test. The animation guard is a member and
// the fixture is made anew for each test, so it covers the whole test body; a test that needs a
// real animation switches the setting off and on again itself.
class PanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = new ui::Window(QRectF(0, 0, 320, 568));
        window->setBackgroundColor(Qt::white);
        ui::Application::sharedApplication()->registerWindow(window);
        ui::Application::sharedApplication()->setKeyWindow(window);
    }
    void TearDown() override {
        // The window leaves the application before it is deleted, so that it is not still
        // registered when it dies.
        ui::Application::sharedApplication()->unregisterWindow(window);
        delete window;
    }
    wt::InstantAnimations instant;
    ui::Window *window = nullptr;
};

TEST_F(PanelTest, MenuBarLaysOutRowsOfThree) {
    QList<int> tapped;
    UIMenuBar six(QRectF(0, 0, 320, 0), makeItems(6, &tapped));
    // Before show() the bar stands 228 points above the bottom, at 340, though it is 333 high.
    // Once shown it stands at 568 - 333 = 235.
    EXPECT_EQ(six.frame(), QRectF(0, 568 - 228, 320, 333));
    EXPECT_EQ(six.containerView()->height(), 210);
    const double xs[] = {320.0 / 6, 160, 5 * 320.0 / 6};
    for (int i = 0; i < 6; ++i) {
        const QPointF c = six.items()[i]->containView()->center();
        EXPECT_DOUBLE_EQ(c.x(), xs[i % 3]);
        // Two rows share the 210 points of the container, 105 each, so their centres lie at 52.5
        // and 157.5.
        EXPECT_DOUBLE_EQ(c.y(), i < 3 ? 52.5 : 157.5);
    }

    UIMenuBar three(QRectF(0, 0, 320, 0), makeItems(3, &tapped));
    EXPECT_EQ(three.height(), 208);
    EXPECT_DOUBLE_EQ(three.items()[0]->containView()->center().y(), 52.5);
    EXPECT_EQ(three.cancelButton()->frame(), QRectF(10, 140, 300, 48));

    UIMenuBar none(QRectF(0, 0, 320, 0), {});
    EXPECT_EQ(none.frame(), QRectF(0, 0, 320, 0));

    UIMenuBar ten(QRectF(0, 0, 320, 400), makeItems(10, &tapped));
    ASSERT_NE(ten.pageControl(), nullptr);
    EXPECT_EQ(ten.pageControl()->numberOfPages(), 0);
    // Item 9 lands in the first column, one screen width to the right: this layout puts nine items
    // on a page.
    EXPECT_DOUBLE_EQ(ten.items()[9]->containView()->center().x(), 320.0 / 6 + 320);
}

TEST_F(PanelTest, MenuBarSixPerPageLayout) {
    QList<int> tapped;
    UIMenuBar eight(QRectF(0, 0, 320, 300), makeItems(8, &tapped));
    eight.resetSubViewsLayout();
    EXPECT_EQ(eight.pages(), 2);
    EXPECT_EQ(eight.pageControl()->numberOfPages(), 2);
    EXPECT_EQ(eight.pageControl()->currentPage(), 1);
    EXPECT_FALSE(eight.pageControl()->isHidden());
    // 68 points are added to the height given, 300 + 68 = 368, and to half of it, 150 + 68 = 218.
    EXPECT_EQ(eight.originalSize(), QSizeF(320, 368));
    EXPECT_EQ(eight.halfOriginalSize(), QSizeF(320, 218));
    EXPECT_EQ(eight.frame(), QRectF(0, 0, 320, 368));
    const double ch = 368 - eight.pageControl()->height();   // the container stops above the page control
    EXPECT_EQ(eight.containerView()->frame(), QRectF(0, 10, 320, ch));
    EXPECT_EQ(eight.containerView()->contentSize(), QSizeF(640, ch));
    EXPECT_EQ(eight.cancelButton()->frame(), QRectF(10, 300, 300, 48));
    // Thirds of 106 points, rows centred at a quarter and three quarters of the container.
    const double v = std::trunc(ch / 2);
    struct Case {
        int item;
        QPointF centreInContainer;
    };
    // Columns are 320 / 3 cut to 106, with centres at 53, 159 and 265. Item 4 is in the middle of
    // the second row. Item 7 is the second on page two, so 320 is added to 159 and it is back in
    // the first row.
    for (const Case &c : {Case{0, {53, v / 2}}, Case{4, {159, v + v / 2}}, Case{5, {265, v + v / 2}}, Case{7, {320 + 159, v / 2}}}) {
        ui::Control *icon = eight.items()[c.item]->containView();
        EXPECT_EQ(icon->frame().size(), QSizeF(70, 70));
        EXPECT_EQ(icon->superview()->convertPointToView(icon->center(), eight.containerView()), c.centreInContainer) << c.item;
    }
    // Laying out again keeps every icon (they belong to their items).
    eight.reloadData();
    EXPECT_EQ(eight.items()[7]->containView()->superview(), eight.containerView());

    UIMenuBar six(QRectF(0, 0, 320, 0), makeItems(6, &tapped));
    six.resetSubViewsLayout();
    EXPECT_EQ(six.pages(), 1);
    EXPECT_TRUE(six.pageControl()->isHidden());
    // One page leaves nothing to turn: the control is hidden, scrolling is off and the container
    // takes the full 333 points from the top.
    EXPECT_FALSE(six.containerView()->isScrollEnabled());
    EXPECT_EQ(six.frame().size(), QSizeF(320, 333 + 68));
    EXPECT_EQ(six.containerView()->frame(), QRectF(0, 0, 320, 333));

    // A page turn slides the container in a tenth of a second, easing in and out.
    ui::View::setAnimationsInstant(false);
    // The page is set before pageTurn is called with the control, since it decides where the slide
    // goes: page 1 means an offset of 320.
    eight.pageControl()->setCurrentPage(1);
    eight.pageTurn(eight.pageControl());
    auto *turn = eight.containerView()->findChild<QVariantAnimation *>();
    ASSERT_NE(turn, nullptr);
    EXPECT_EQ(turn->duration(), 100);
    EXPECT_EQ(turn->easingCurve().type(), QEasingCurve::InOutQuad);
    ui::View::setAnimationsInstant(true);
    EXPECT_TRUE(sv::test::waitUntil([&] { return eight.containerView()->contentOffset().x() == 320; }, 3));
}

TEST_F(PanelTest, MenuBarShowsTapsAndDismissesFromAbove) {
    QList<int> tapped;
    // Made with new, because a dismissed bar is deleted; on the stack it would be destroyed twice.
    auto *bar = new UIMenuBar(QRectF(0, 0, 320, 0), makeItems(6, &tapped));
    bar->setTitleString(QString::fromUtf8("分享到"));
    bar->show();
    EXPECT_EQ(bar->superview(), window);
    EXPECT_EQ(bar->frame(), QRectF(0, 568 - 333, 320, 333));
    ASSERT_NE(bar->overlayView(), nullptr);
    bar->show();   // a second show does nothing
    int overlays = 0;
    for (ui::View *v : window->subviews())
        overlays += v == bar->overlayView();
    EXPECT_EQ(overlays, 1);
    wt::saveGallery(window, "share_menu");

    // Touches are given in window coordinates, so a point inside the fifth item's view is
    // converted first; the null view stands for the window.
    const QPointF icon = bar->items()[4]->containView()->convertPointToView(QPointF(35, 30), nullptr);
    window->touchDown(icon);
    window->touchUp(icon);
    EXPECT_EQ(tapped, QList<int>{4});

    // A tap above dismisses it, and a dismissed bar is gone with its overlay (each share makes
    // a bar of its own).
    QPointer<UIMenuBar> alive(bar);
    QPointer<ui::View> overlay(bar->overlayView());
    window->touchDown(QPointF(160, 100));
    window->touchUp(QPointF(160, 100));
    // Deferred deletes wait for an event loop, and none is running here, so the test pushes them
    // through itself.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
    EXPECT_TRUE(overlay.isNull());
}

struct BoardListener : QObject, TitleBoardDelegate {
    QList<int> rows;
    void didSelectAtIndex(const ui::IndexPath &p) override { rows << p.row; }
};

TEST_F(PanelTest, TitleBoardOpensAtMostSevenRowsAndClosesSilently) {
    ui::ViewController screen;
    screen.view()->setFrame(QRectF(0, 0, 320, 568));
    BoardListener listener;
    // A null list, and below it a list without items, give no board and leave the title view
    // unset.
    EXPECT_EQ(vccustom::setTitleBoard(&screen, nullptr, &listener), nullptr);
    RadioRequestObj list;
    EXPECT_EQ(vccustom::setTitleBoard(&screen, &list, &listener), nullptr);   // no items
    EXPECT_EQ(screen.navigationItem()->titleView(), nullptr);

    for (int i = 0; i < 10; ++i) {
        RadioItem item;
        item.title = QString::fromUtf8("榜单 %1").arg(i + 1);
        list.items.push_back(item);
    }
    // The count is set apart from the items, and selected counts from 0, so 2 shows the third
    // name.
    list.itemCount = 10;
    list.selected = 2;
    TitleBoard *board = vccustom::setTitleBoard(&screen, &list, &listener);
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(screen.navigationItem()->titleView(), board);
    EXPECT_EQ(board->titleLabel()->text(), QString::fromUtf8("榜单 3"));
    list.selected = 3;
    EXPECT_EQ(vccustom::setTitleBoard(&screen, &list, &listener), board);   // the same board again
    EXPECT_EQ(board->titleLabel()->text(), QString::fromUtf8("榜单 4"));
    board->setFrame(QRectF(46, 20, 145, 44));
    window->addSubview(board);   // stands in for the navigation bar

    board->createView();
    ASSERT_NE(board->borderView(), nullptr);
    // The list is centred in the 320-point window, (320 - 156) / 2 = 82, and starts 10 points
    // above the board's lower edge at 64. Ten items are cut to seven rows of 34 points, plus 16
    // for the border: 254.
    EXPECT_EQ(board->borderView()->frame(), QRectF(82, 54, 156, 7 * 34 + 16));
    EXPECT_EQ(board->listTable()->frame(), QRectF(4, 12, 148, 7 * 34));
    // While the list is open this button is there for the taps outside it.
    EXPECT_FALSE(board->fullWindowButton()->isHidden());
    wt::saveGallery(window, "title_board");

    // A tap outside the list closes it and tells nobody.
    window->touchDown(QPointF(20, 500));
    window->touchUp(QPointF(20, 500));
    EXPECT_EQ(board->borderView()->height(), 0);
    EXPECT_TRUE(board->fullWindowButton()->isHidden());
    EXPECT_TRUE(listener.rows.isEmpty());

    QList<TitleBoardItem> three;
    for (int i = 0; i < 3; ++i)
        three << TitleBoardItem{list.items[size_t(i)].title};
    board->updateView(three, 0);
    board->createView();
    EXPECT_EQ(board->borderView()->height(), 3 * 34 + 16);
    board->didSelectRowAtIndexPath(board->listTable(), ui::IndexPath::make(1, 0));
    EXPECT_EQ(listener.rows, QList<int>{1});
    EXPECT_EQ(board->selectedText(), QString::fromUtf8("榜单 2"));
    // The choice goes to the listener and to selectedText; the title keeps the name that
    // updateView set and does not follow by itself.
    EXPECT_EQ(board->titleLabel()->text(), QString::fromUtf8("榜单 1"));
    EXPECT_EQ(board->borderView()->height(), 0);

    QPointer<ui::View> border(board->borderView());
    board->removeFromSuperview();
    delete board;
    // Deleting the board must not leave the list in the window: it is either gone or taken out.
    EXPECT_TRUE(border.isNull() || border->superview() == nullptr);
}

TEST_F(PanelTest, TitleBoardOutlivesItsDropDownAndOpensBeforeItExists) {
    auto *board = new TitleBoard(QRectF(46, 20, 145, 44));
    QList<TitleBoardItem> items{TitleBoardItem{"a"}, TitleBoardItem{"b"}};
    board->updateView(items, 1);
    board->setDDListHidden(false);   // no drop-down yet: nothing to open, no crash
    EXPECT_EQ(board->listTable(), nullptr);
    // The list opens in the key window, so making this one key ties the list's life to it.
    auto *other = new ui::Window(QRectF(0, 0, 320, 568));
    ui::Application::sharedApplication()->registerWindow(other);
    ui::Application::sharedApplication()->setKeyWindow(other);
    board->createView();
    ASSERT_NE(board->listTable(), nullptr);
    // The window and the drop-down in it go first.
    ui::Application::sharedApplication()->unregisterWindow(other);
    ui::Application::sharedApplication()->setKeyWindow(window);
    delete other;
    // The views went with their window. Nothing is compared from here on; it is enough that the
    // calls run without touching a deleted view.
    board->updateView(items, 0);
    board->setDDListHidden(false);
    board->buttonClick();
    delete board;
}

TEST_F(PanelTest, OneProgressBoxPerScreenGoneAtTheFirstRemoval) {
    fnd::Scheduler::instance().useTestClock();
    ui::ViewController screen;
    screen.view()->setFrame(QRectF(0, 0, 320, 568));
    vccustom::showSimpleHUD(&screen);
    fnd::Scheduler::instance().advance(4);
    // This call comes at second 4 and adds no second box. The box goes with the first removal,
    // before 10.01, although 10 seconds from here end at 14; the removal due then has to cope with
    // a missing box.
    vccustom::showSimpleHUDWithPerform(&screen, 10, QString::fromUtf8("加载中"));
    int boxes = 0;
    for (ui::View *v : screen.view()->subviews())
        boxes += v->tag() == vccustom::progressBoxTag(&screen);
    EXPECT_EQ(boxes, 1);
    wt::saveGallery(screen.view(), "progress_box");
    fnd::Scheduler::instance().advance(6.01);
    EXPECT_EQ(vccustom::simpleHUD(&screen), nullptr);
    fnd::Scheduler::instance().advance(10);   // the second removal finds nothing
    EXPECT_EQ(vccustom::simpleHUD(&screen), nullptr);
}

struct CropListener : QObject, ImageCropDelegate {
    int crops = 0, cancels = 0;
    ImageCropInfo info;
    void cropView(ImageCropView *, const ImageCropInfo &i) override { ++crops; info = i; }
    void cropViewDidCancel(ImageCropView *) override { ++cancels; }
};

TEST_F(PanelTest, CropViewGivesTheSquareUnderTheWindow) {
    auto *crop = new ImageCropView(QRectF(0, 0, 320, 480));
    window->addSubview(crop);
    CropListener listener;
    crop->setCropDelegate(&listener);
    crop->setEditImage(ui::Image(wt::coordinateImage(200, 200)));
    EXPECT_DOUBLE_EQ(crop->scrollView()->zoomScale(), 1.0);
    // The window is a square as wide as the view, centred in its height: (480 - 320) / 2 = 80.
    EXPECT_EQ(crop->windowView()->frame(), QRectF(0, 80, 320, 320));
    crop->okClicked();
    ASSERT_EQ(listener.crops, 1);
    EXPECT_EQ(listener.info.cropImage.pixelSize(), QSize(640, 640));
    EXPECT_EQ(listener.info.cropImage.scale(), 2.0);
    // The whole square picture: its top-left pixel is the picture's.
    EXPECT_LT(qRed(listener.info.cropImage.qimage().pixel(2, 2)), 3);
    // Red grows with the row of the picture: pixel row 636 of 640 comes from about row 198 of 200,
    // hence a value above 195.
    EXPECT_GT(qRed(listener.info.cropImage.qimage().pixel(2, 636)), 195);
    wt::saveGallery(crop, "crop_view");

    crop->scrollView()->setZoomScale(4);
    EXPECT_DOUBLE_EQ(crop->scrollView()->zoomScale(), 2.5);

    // A picture twice as tall as wide fills the width and moves until an edge meets the window.
    crop->setEditImage(ui::Image(wt::coordinateImage(100, 200)));
    // Fitted into 480 points of height the picture is 240 wide, so filling the width of 320 takes
    // a zoom of 320 / 240.
    EXPECT_NEAR(crop->scrollView()->zoomScale(), 320.0 / 240, 1e-9);
    const double frameH = crop->imageView()->frame().height();
    // At a picture height of 640 the inset is 80, the window's own distance from the top, so the
    // picture's edge can just reach the window's edge.
    EXPECT_NEAR(crop->scrollView()->contentInset().top, 80 - (frameH - 640) / 2, 1e-6);

    crop->cancelClicked();
    EXPECT_EQ(listener.cancels, 1);
    EXPECT_EQ(listener.crops, 1);
}

}  // namespace
