// The zooming photo browser: paging through the devserver's photos with memory bounded to the
// current photo and its neighbours, the bars and their timer, zooming by double tap and pinch,
// the owner's removal through "RemovePhoto", the action sheet (save, copy, mail), photos read from
// files, and the browser opened by name.

#include "ActionSheet.h"
#include "AlertView.h"
#include "Animator.h"
#include "Application.h"
#include "ApiTestSupport.h"
#include "BarButtonItem.h"
#include "DevServer.h"
#include "Dispatch.h"
#include "Image.h"
#include "ImageCropper.h"
#include "ImageCropperDelegate.h"
#include "KNViewController.h"
#include "NavController.h"
#include "NavigationBar.h"
#include "NavigationController.h"
#include "NavigationWindow.h"
#include "NotificationCenter.h"
#include "QNCaptionView.h"
#include "QNPhoto.h"
#include "QNPhotoBrowser.h"
#include "QNPhotoBrowserDelegate.h"
#include "QNTapDetectingImageView.h"
#include "QNZoomingScrollView.h"
#include "SavedPhotosAlbum.h"
#include "Scheduler.h"
#include "ScreenFactory.h"
#include "Screenshot.h"
#include "ScrollView.h"
#include "SocialScreens.h"
#include "TestSupport.h"
#include "Toolbar.h"
#include "ActivityIndicatorView.h"
#include "View.h"
#include "Window.h"
#include "TestPicture.h"
#include "UiTestSupport.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QPointer>

#include <memory>

#include <gtest/gtest.h>

using sv::test::waitUntil;

namespace {

QImage stripes(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    QPainter p(&image);
    // Each band is a pixel wider than w / 8, to cover what integer division leaves over. At w =
    // 203 the third band starts at 50 and the fourth at 76, so it needs 26 pixels where 203 / 8
    // gives 25.
    for (int i = 0; i < 8; ++i)
        p.fillRect(QRect(i * w / 8, 0, w / 8 + 1, h), QColor::fromHsv(i * 45, 160, 220));
    return image;
}

// An owner of photos the way the own zone is one: it removes what "RemovePhoto" names.
class Owner : public QObject, public QNPhotoBrowserDelegate {
public:
    // The widths run 200, 201, 202 and so on, so the pictures can be told apart by size; the
    // clipboard check relies on the first being 200 by 150.
    explicit Owner(int n) {
        for (int i = 0; i < n; ++i)
            photos.append(QNPhoto::photoWithImage(ui::Image(stripes(200 + i, 150)), this));
    }
    // The count is read from the list on each call, so a photo taken out of it is missing the next
    // time the browser asks.
    int numberOfPhotosInPhotoBrowser(QNPhotoBrowser *) override { return int(photos.size()); }
    // QList::value gives a null pointer for an index outside the list, where operator[] would not
    // be allowed.
    QNPhoto *photoAtIndex(QNPhotoBrowser *, int index) override { return photos.value(index); }
    QList<QNPhoto *> photos;
};

class PhotoBrowserTest : public ::testing::Test, protected sv::test::NavigationWindow {
protected:
    void SetUp() override {
        sv::test::resetHome();
        ScreenFactory::resetForTests();
        // Registration has to follow the factory reset, or the tests that open the browser by name
        // would find nothing.
        SocialScreens::registerAll();
        // Animations jump to their end, so state can be checked right after a call. The test of
        // the fades switches this off for a while.
        ui::View::setAnimationsInstant(true);
        openWindow();
    }
    // The window closes first, and the work this queues is drained while the fixture still exists.
    // After that the static settings that tests change are put back.
    void TearDown() override {
        closeWindow();
        fnd::drainMainQueue();
        ui::View::setAnimationsInstant(false);
        SavedPhotosAlbum::setFolder(QString());
        // One test installs a composer that captures its local variables, so it must not stay
        // behind for the next test.
        NavController::mailComposer = {};
        fnd::Scheduler::instance().useRealClock();
    }

    // Presented the way its openers present it: the root of a navigation of its own.
    QNPhotoBrowser *show(QNPhotoBrowser *browser) {
        root->presentViewController(new KNViewController(browser), false);
        (void)browser->view();
        // Pending layout runs now, so a test can read pages and frames as soon as show returns.
        ui::View::flushLayouts();
        return browser;
    }
    void close() {
        root->dismissViewControllerAnimated(false);
        // Work queued by the dismissal runs here, before the caller's owner and photos go out of
        // scope.
        fnd::drainMainQueue();
    }

    // Gives the last alert in the visible list, or null if none is up, so callers assert on it
    // before the first use.
    static ui::AlertView *lastAlert() {
        const QList<ui::AlertView *> alerts = ui::AlertView::visibleAlerts();
        return alerts.isEmpty() ? nullptr : alerts.last();
    }
    static ui::ActionSheet *lastSheet() {
        const QList<ui::ActionSheet *> sheets = ui::ActionSheet::visibleSheets();
        return sheets.isEmpty() ? nullptr : sheets.last();
    }

    // A failed assertion in here ends this helper, not the calling test, which goes on with the
    // failure recorded.
    void savePng(const QString &name) {
        ui::View::flushLayouts();
        ASSERT_TRUE(ui::Screenshot::save(window, sv::test::artifactDir() + "/social/" + name + ".png"));
    }
};

TEST_F(PhotoBrowserTest, PagingAHundredServerPhotosKeepsOnlyTheNeighboursDecoded) {
    fnd::Scheduler::instance().useTestClock();   // the bars stay for the picture
    auto server = sv::test::startApiServer();
    ASSERT_TRUE(server);
    server->setFile(QStringLiteral("/big.jpg"), sv::test::jpegOf(stripes(1200, 900), 85), "image/jpeg");
    fnd::Value photos = fnd::Value::array({});
    // One file answers every request, but the query makes each address different, so these are a
    // hundred separate photos to load.
    for (int i = 0; i < 100; ++i)
        photos.append(fnd::Value(server->baseUrl() + QStringLiteral("/big.jpg?i=%1").arg(i)));
    ASSERT_TRUE(ScreenFactory::isRegistered(QStringLiteral("QNPhotoBrowser")));
    // The cast gives null if the factory made nothing or a screen of another class, and the
    // assertion below catches both.
    auto *browser = qobject_cast<QNPhotoBrowser *>(
        ScreenFactory::create(QStringLiteral("QNPhotoBrowser"), fnd::Value{{"photos", photos}, {"displayActionButton", true}}));
    ASSERT_TRUE(browser);
    show(browser);
    EXPECT_EQ(browser->titleText(), "1 / 100");
    EXPECT_FALSE(browser->previousButton()->isEnabled());
    // The page is looked up anew at each poll, because pages are recycled and a kept pointer could
    // come to show another photo.
    auto shown = [browser] {
        QNZoomingScrollView *page = browser->pageDisplayedAtIndex(browser->currentPageIndex());
        return page && page->showsImage();
    };
    ASSERT_TRUE(waitUntil(shown));
    savePng(QStringLiteral("photo_browser_first"));
    // The highest count over the whole run is kept, since a check at the end would miss a pile-up
    // in the middle.
    int most = 0;
    for (int i = 1; i < 100; ++i) {
        browser->gotoNextPage();
        ASSERT_EQ(browser->currentPageIndex(), i);
        // Pages 9, 18 and so on up to 99 wait for their picture. The others are passed at once, so
        // leaving a photo before its load is done is tested too.
        if (i % 9 == 0 || i == 99) {
            ASSERT_TRUE(waitUntil(shown)) << "page " << i;
        }
        // Load results waiting for the main thread are delivered before the pictures are counted.
        fnd::drainMainQueue();
        most = std::max(most, browser->loadedImageCount());
        EXPECT_LE(browser->visiblePages().size(), 1);
        EXPECT_LE(browser->recycledPageCount(), QNPhotoBrowser::kMaxRecycledPages);
    }
    EXPECT_LE(most, 3) << "only the current photo and its neighbours keep pictures";
    EXPECT_EQ(browser->titleText(), "100 / 100");
    EXPECT_FALSE(browser->nextButton()->isEnabled());
    // A memory warning lets every picture go.
    browser->didReceiveMemoryWarning();
    // Even the current photo's picture is dropped, not just those of its neighbours.
    EXPECT_EQ(browser->loadedImageCount(), 0);
    EXPECT_EQ(browser->recycledPageCount(), 0);
    sv::test::stopApiServer(server.get());
}

TEST_F(PhotoBrowserTest, TheToolbarAndTitleFollowTheCountAndTheOwner) {
    // A lone photo has no title and gets a toolbar when there is a button to put in it. Three
    // photos get both the toolbar and the "1 / 3" title without further buttons.
    struct Case {
        int photos;
        bool isMe, action;
        bool toolbar;
        QString title;
        bool removeShown;
    } cases[] = {
        {1, false, false, false, QString(), false},
        {1, true, true, true, QString(), true},
        {3, false, false, true, QStringLiteral("1 / 3"), false},
    };
    for (const Case &c : cases) {
        // The browser asks this owner for its photos, so the owner is made first, and the browser
        // is closed before the round ends.
        Owner owner(c.photos);
        auto *browser = new QNPhotoBrowser(&owner);
        // Both flags are set before show loads the view, so the first toolbar already reflects
        // them.
        browser->setIsMe(c.isMe);
        browser->setDisplayActionButton(c.action);
        show(browser);
        EXPECT_EQ(browser->toolbarShown(), c.toolbar) << c.photos << c.isMe;
        EXPECT_EQ(browser->titleText(), c.title);
        EXPECT_EQ(browser->toolbar()->items().contains(browser->removeButton()), c.removeShown);
        EXPECT_EQ(browser->toolbar()->items().contains(browser->actionButton()), c.action);
        close();
    }
}

// Swiped through, the browser puts pages aside for reuse; they are the browser's, and go with it
// as it closes, as do the ones on screen.
TEST_F(PhotoBrowserTest, PagesPutAsideGoWithTheBrowser) {
    fnd::Scheduler::instance().useTestClock();   // the bars stay for the taps
    Owner owner(5);
    auto *browser = show(new QNPhotoBrowser(&owner));
    // Weak pointers note each page seen without keeping it alive, and turn null when the page is
    // deleted.
    QList<QPointer<QNZoomingScrollView>> pages;
    auto note = [&] {
        for (QNZoomingScrollView *p : browser->visiblePages())
            if (!pages.contains(p))
                pages << p;
    };
    note();
    for (int i = 1; i < 4; ++i) {
        // A swipe of 220 points to the left, which has to bring up the next page.
        uitest::drag(window, QPointF(260, 300), QPointF(40, 300));
        // note runs at each poll, so pages that are on screen just during the swipe are collected
        // as well.
        ASSERT_TRUE(waitUntil([&] { note(); return browser->currentPageIndex() == i; }, 10)) << i;
    }
    // Without a page put aside the test would prove nothing about recycled ones.
    ASSERT_GT(browser->recycledPageCount(), 0);
    ASSERT_FALSE(pages.isEmpty());
    const QPointer<QNPhotoBrowser> gone(browser);
    close();
    ASSERT_TRUE(waitUntil([&] {
        // Deletions put off with deleteLater happen when their events are delivered, so the wait
        // delivers them itself.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return gone.isNull();
    }, 10));
    for (const auto &p : pages)
        EXPECT_TRUE(p.isNull()) << "a page outlived its browser";
}

TEST_F(PhotoBrowserTest, PagesZoomBetweenFitAndOnePixelAPoint) {
    // A small picture is never enlarged; a big one fits and zooms in to one pixel a point.
    QNPhoto *small = QNPhoto::photoWithImage(ui::Image(stripes(100, 80)));
    QNPhoto *big = QNPhoto::photoWithImage(ui::Image(stripes(1200, 900)));
    auto *browser = show(new QNPhotoBrowser(QList<QNPhoto *>{small, big}));
    QNZoomingScrollView *page = browser->pageDisplayedAtIndex(0);
    ASSERT_TRUE(page);
    const QSizeF pageSize = page->bounds().size();
    // Least, current and greatest scale are all 1, so the small picture cannot be zoomed at all.
    EXPECT_EQ(page->minimumZoomScale(), 1.0);
    EXPECT_EQ(page->zoomScale(), 1.0);
    EXPECT_EQ(page->maximumZoomScale(), 1.0) << "2 / the screen's scale of 2";
    const QRectF imageFrame = page->photoImageView()->frame();
    // The picture is centred and then rounded down to whole points: on a page 320 wide, (320 -
    // 100) / 2 = 110.
    EXPECT_EQ(imageFrame.x(), std::floor((pageSize.width() - 100) / 2));
    EXPECT_EQ(imageFrame.y(), std::floor((pageSize.height() - 80) / 2));

    browser->gotoNextPage();
    page = browser->pageDisplayedAtIndex(1);
    ASSERT_TRUE(page);
    // The smaller ratio lets the whole picture show. On a page 320 points wide the width decides:
    // 320 / 1200 is about 0.27.
    const double fit = std::min(pageSize.width() / 1200, pageSize.height() / 900);
    EXPECT_DOUBLE_EQ(page->minimumZoomScale(), fit);
    EXPECT_DOUBLE_EQ(page->zoomScale(), fit);
    // The point is the middle of the 1200 by 900 picture.
    page->handleDoubleTap(QPointF(600, 450));
    EXPECT_DOUBLE_EQ(page->zoomScale(), 1.0);
    page->handleDoubleTap(QPointF(600, 450));
    EXPECT_DOUBLE_EQ(page->zoomScale(), fit) << "at the most a double tap zooms back out";
    page->pinchBegan();
    // Ten times the fitting scale is far beyond the limit of 1, so the scale has to be back in
    // range once the pinch has ended. The 1e-9 below allows for rounding.
    page->pinchChanged(10.0, QPointF(100, 100));
    page->pinchEnded();
    EXPECT_LE(page->zoomScale(), 1.0 + 1e-9);
    EXPECT_GE(page->zoomScale(), fit - 1e-9);
}

TEST_F(PhotoBrowserTest, BarsHideAfterFiveSecondsAndADoubleTapCancelsTheTapToggle) {
    fnd::Scheduler::instance().useTestClock();
    Owner owner(3);
    auto *browser = show(new QNPhotoBrowser(&owner));
    EXPECT_FALSE(browser->areControlsHidden());
    // 4.9 s is just under the five seconds; with the next 0.2 s the clock stands at 5.1.
    fnd::Scheduler::instance().advance(4.9);
    EXPECT_FALSE(browser->areControlsHidden());
    fnd::Scheduler::instance().advance(0.2);
    EXPECT_TRUE(browser->areControlsHidden());

    QNZoomingScrollView *page = browser->pageDisplayedAtIndex(0);
    ASSERT_TRUE(page);
    page->handleSingleTap(QPointF(10, 10));
    EXPECT_TRUE(browser->areControlsHidden()) << "the toggle waits 0.2 s";
    // 0.25 s outlasts the 0.2 s delay of the toggle and is far too short for the five-second timer
    // to interfere.
    fnd::Scheduler::instance().advance(0.25);
    EXPECT_FALSE(browser->areControlsHidden());

    // The bars are showing now, so an uncancelled toggle would hide them. That they stay is what
    // proves the cancelling.
    page->handleSingleTap(QPointF(10, 10));
    page->handleDoubleTap(QPointF(10, 10));
    fnd::Scheduler::instance().advance(0.25);
    EXPECT_FALSE(browser->areControlsHidden()) << "the double tap cancelled the single tap's toggle";
    // A drag of the pager hides the bars at once.
    browser->scrollViewWillBeginDragging(browser->pagingScrollView());
    EXPECT_TRUE(browser->areControlsHidden());
}

TEST_F(PhotoBrowserTest, TurningTheWindowKeepsThePageTheZoomAndTheBarsInPlace) {
    fnd::Scheduler::instance().useTestClock();
    QList<QNPhoto *> photos;
    for (int i = 0; i < 3; ++i)
        photos << QNPhoto::photoWithImage(ui::Image(stripes(1200, 900)));
    // On its own in the window: the app's navigation never turns, the browser's view does.
    std::unique_ptr<QNPhotoBrowser> owned(new QNPhotoBrowser(photos));
    QNPhotoBrowser *browser = owned.get();
    browser->view()->setFrame(window->bounds());
    window->addSubview(browser->view());
    // No navigation controller holds this browser, so the test makes the appearance calls itself,
    // and the matching disappearance call at the end.
    browser->viewWillAppear(false);
    browser->viewDidAppear(false);
    ui::View::flushLayouts();
    // The middle page is used because a wrong offset after a turn would then show, whereas page 0
    // sits at offset 0 for every width.
    browser->jumpToPageAtIndex(1);
    QNZoomingScrollView *page = browser->pageDisplayedAtIndex(1);
    ASSERT_TRUE(page);
    // The page is brought to its greatest zoom before the turns, as the loop checks that it stays
    // there.
    page->handleDoubleTap(QPointF(600, 450));
    ASSERT_DOUBLE_EQ(page->zoomScale(), page->maximumZoomScale());
    EXPECT_TRUE(browser->shouldAutorotateToInterfaceOrientation(3));
    // The window turns the way the system turns it: told before, resized, told during and after.
    auto turn = [&](int orientation, const QSizeF &size) {
        browser->willRotateToInterfaceOrientation(orientation, 0.3);
        browser->view()->setFrame(QRectF(QPointF(0, 0), size));
        ui::View::flushLayouts();
        browser->willAnimateRotationToInterfaceOrientation(orientation, 0.3);
        browser->didRotateFromInterfaceOrientation(1);
        ui::View::flushLayouts();
    };

    // Each turn gives the orientation number, the window size that goes with it and the toolbar's
    // height: 32 points in landscape, 44 upright.
    struct Turn {
        int orientation;
        QSizeF window;
        double toolbarHeight;
    } turns[] = {{3, QSizeF(568, 320), 32}, {1, QSizeF(320, 568), 44}};
    for (const Turn &t : turns) {
        // Four seconds into the bars' five: the turn starts their time again.
        fnd::Scheduler::instance().advance(4.0);
        turn(t.orientation, t.window);

        EXPECT_EQ(browser->currentPageIndex(), 1) << t.orientation;
        EXPECT_EQ(browser->titleText(), "2 / 3");
        const QRectF pager = browser->pagingScrollView()->bounds();
        // Upright the pager is 320 + 20 = 340 wide, in landscape 568 + 20 = 588. Page 1 is on
        // screen when the offset equals one such width.
        EXPECT_EQ(pager.width(), t.window.width() + 20) << "ten points between pages on each side";
        EXPECT_EQ(pager.x(), pager.width()) << "the second page is on screen";
        EXPECT_EQ(browser->pagingScrollView()->contentSize().width(), pager.width() * 3);
        page = browser->pageDisplayedAtIndex(1);
        ASSERT_TRUE(page);
        // In landscape page 1 starts at 588 + 10 = 598 and is 568 wide, so the page itself fills
        // the window and the gaps fall outside it.
        EXPECT_EQ(page->frame(), QRectF(pager.width() + 10, 0, pager.width() - 20, pager.height()));
        // Which side decides changes with the turn: upright the width, 320 / 1200, and in
        // landscape the height, 320 / 900.
        const double fit = std::min(page->bounds().width() / 1200, page->bounds().height() / 900);
        EXPECT_DOUBLE_EQ(page->minimumZoomScale(), fit);
        // The limit is read again after the turn, so a page left at an outdated scale would not
        // pass.
        EXPECT_DOUBLE_EQ(page->zoomScale(), page->maximumZoomScale()) << "the zoomed-in page stays zoomed in";
        EXPECT_EQ(browser->toolbar()->frame(), QRectF(0, pager.height() - t.toolbarHeight, t.window.width(), t.toolbarHeight));
        // Eight seconds have now been spent since the bars were last shown. Had the turn not
        // started their time again, they would have gone after five.
        fnd::Scheduler::instance().advance(4.0);
        EXPECT_FALSE(browser->areControlsHidden()) << t.orientation;
        // Shows the bars anew before the next round, whose first four seconds would otherwise add
        // to the four just spent.
        browser->setControlsHidden(false, false, false);
    }
    // A page that fitted before the turn fits after it.
    browser->gotoPreviousPage();
    page = browser->pageDisplayedAtIndex(0);
    ASSERT_TRUE(page);
    // The page pointer from before the turn is used again after it, so the turn has to lay out
    // this same page.
    turn(4, QSizeF(568, 320));
    EXPECT_DOUBLE_EQ(page->zoomScale(), std::min(page->bounds().width() / 1200, page->bounds().height() / 900));
    EXPECT_EQ(browser->titleText(), "1 / 3");
    ui::View::flushLayouts();
    ASSERT_TRUE(ui::Screenshot::save(browser->view(), sv::test::artifactDir() + "/social/photo_browser_landscape.png"));
    browser->viewWillDisappear(false);
}

TEST_F(PhotoBrowserTest, TheBarsFadeAndTheirLookComesBackWhenTheBrowserLeaves) {
    fnd::Scheduler::instance().useTestClock();
    // The window from SetUp is swapped for one with a plain bar, whose look the test then sets
    // itself.
    closeWindow();
    openWindow(Bar::Plain);
    ui::NavigationBar *bar = nav->navigationBar();
    ui::Application *app = ui::Application::sharedApplication();
    QImage background(10, 10, QImage::Format_RGB32);
    background.fill(Qt::red);
    // A black style and a red background both differ from what the browser sets, so a missed
    // restore of either would show.
    bar->setBarStyle(ui::NavigationBar::Black);
    bar->setBackgroundImage(ui::Image(background));
    app->setStatusBarHidden(false);

    Owner owner(3);
    auto *browser = new QNPhotoBrowser(&owner);
    // The browser is pushed, not presented, so it shares this navigation's bar and has to give it
    // back.
    nav->pushViewController(browser, false);
    fnd::drainMainQueue();
    ui::View::flushLayouts();
    EXPECT_EQ(bar->barStyle(), ui::NavigationBar::BlackTranslucent);
    EXPECT_TRUE(bar->backgroundImage().isNull());

    // Hiding fades the toolbar and the navigation bar over 0.35 s; the status bar goes with them.
    ui::View::setAnimationsInstant(false);
    browser->hideControls();
    // The casts give both views one type, which a braced list in a range-for needs.
    for (ui::View *faded : {static_cast<ui::View *>(browser->toolbar()), static_cast<ui::View *>(bar)}) {
        // alpha() holds the target at once, while presentationAlpha() is what is on screen; it is
        // still 1 because the fade has not played yet.
        EXPECT_EQ(faded->alpha(), 0.0);
        ui::Animator *fade = faded->animationOwner(ui::View::PropAlpha);
        ASSERT_TRUE(fade);
        EXPECT_DOUBLE_EQ(fade->duration(), QNPhotoBrowser::kBarsFade);
        EXPECT_EQ(faded->presentationAlpha(), 1.0) << "nothing jumps before the fade plays";
    }
    EXPECT_TRUE(app->isStatusBarHidden());
    // Shown without animation: no fade.
    browser->setControlsHidden(false, false, true);
    // Showing without animation also has to remove the fade already under way, or the toolbar
    // would go on towards 0.
    EXPECT_FALSE(browser->toolbar()->animationOwner(ui::View::PropAlpha));
    EXPECT_EQ(browser->toolbar()->presentationAlpha(), 1.0);
    // Back to instant animations, so the browser is popped with its bars fully hidden and not in
    // mid-fade.
    ui::View::setAnimationsInstant(true);
    browser->hideControls();
    EXPECT_TRUE(browser->areControlsHidden());

    // Leaving with the bars hidden: every bar shows again in the look it had before.
    nav->popViewControllerAnimated(false);
    fnd::drainMainQueue();
    EXPECT_EQ(bar->barStyle(), ui::NavigationBar::Black);
    // One pixel is enough, as the background is a single colour.
    EXPECT_EQ(bar->backgroundImage().qimage().pixel(0, 0), QColor(Qt::red).rgb());
    EXPECT_EQ(bar->alpha(), 1.0);
    EXPECT_FALSE(app->isStatusBarHidden());
}

TEST_F(PhotoBrowserTest, RemovalIsTheOwnersAndTheBrowserShowsTheNewLastPage) {
    Owner owner(3);
    auto *browser = new QNPhotoBrowser(&owner);
    browser->setIsMe(true);
    show(browser);
    QList<int> asked;
    QObject listener;
    // The observer plays the owner's part: it takes the photo out of the list first and reloads
    // second, because the reload reads the new count from that list.
    fnd::NotificationCenter::defaultCenter().addObserver(&listener, QNPhotoBrowser::removePhotoNotification(),
                                                         [&](const fnd::Notification &n) {
                                                             asked << int(n.userInfo.toInt64());
                                                             owner.photos.removeAt(int(n.userInfo.toInt64()));
                                                             browser->reloadData();
                                                         });
    browser->jumpToPageAtIndex(2);
    EXPECT_EQ(browser->titleText(), "3 / 3");
    // "取消" keeps the photo; "确定" asks the owner.
    browser->removeButtonPressed();
    ASSERT_TRUE(lastAlert());
    EXPECT_EQ(lastAlert()->message(), "您确定要删除该相片吗？");
    // Button 1 is the refusal and button 0 the confirmation, so no request may have been sent yet.
    lastAlert()->dismissWithClickedButtonIndex(1, false);
    EXPECT_TRUE(asked.isEmpty());
    browser->removeButtonPressed();
    lastAlert()->dismissWithClickedButtonIndex(0, false);
    EXPECT_EQ(asked, QList<int>{2});
    // The removed photo was the last, at index 2. Two are left, so the browser falls back to index
    // 1.
    EXPECT_EQ(browser->currentPageIndex(), 1);
    EXPECT_EQ(browser->titleText(), "2 / 2");
    // Removing the first keeps the first page.
    browser->jumpToPageAtIndex(0);
    // This goes straight to the removal, without the question that the button asks first.
    browser->removePhoto();
    EXPECT_EQ(browser->currentPageIndex(), 0);
    // One photo is left, and a single photo has no "1 / 1" title.
    EXPECT_EQ(browser->titleText(), QString());
    // The observer captures local variables, so it is taken off before they go out of scope.
    fnd::NotificationCenter::defaultCenter().removeObserver(&listener);
}

TEST_F(PhotoBrowserTest, TheActionSheetSavesCopiesAndMails) {
    const QString folder = sv::test::tempDir() + QStringLiteral("/Pictures");
    // Saved pictures go to a temporary folder, where the test can count them; TearDown clears the
    // setting.
    SavedPhotosAlbum::setFolder(folder);
    Owner owner(1);
    auto *browser = new QNPhotoBrowser(&owner);
    browser->setDisplayActionButton(true);
    show(browser);

    browser->actionButtonPressed();
    ASSERT_TRUE(lastSheet());
    EXPECT_EQ(browser->actionSheetTitles(), (QStringList{"保存", "复制"})) << "no mail without a composer, no removal for others";
    savePng(QStringLiteral("photo_browser_sheet"));
    // Choices are counted from the first button other than cancel and delete: 0 saves, 1 copies
    // and, when present, 2 mails.
    lastSheet()->dismissWithClickedButtonIndex(lastSheet()->firstOtherButtonIndex(), false);
    // The message marks the end of the save, so the folder is listed only after it has appeared.
    ASSERT_TRUE(waitUntil([&] { return browser->hudText() == "保存成功"; }));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 1);

    browser->actionButtonPressed();
    lastSheet()->dismissWithClickedButtonIndex(lastSheet()->firstOtherButtonIndex() + 1, false);
    ASSERT_TRUE(waitUntil([&] { return browser->hudText() == "已复制"; }));
    const QMimeData *copied = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(copied);
    QImage pasted;
    EXPECT_TRUE(pasted.loadFromData(copied->data(QStringLiteral("image/png")), "PNG"));
    // 200 by 150 is the full size of the owner's first picture, so what was copied is not a
    // reduced one.
    EXPECT_EQ(pasted.size(), QSize(200, 150));

    // With a composer: Email shows; a failed send shows the alert.
    QByteArray attached;
    NavController::mailComposer = [&](const NavController::Mail &mail) {
        // The attachment is read inside the call, so the test does not depend on the file still
        // being there afterwards.
        QFile f(mail.attachmentPath);
        if (f.open(QIODevice::ReadOnly))
            attached = f.readAll();
        EXPECT_EQ(mail.attachmentName, "Photo.png");
        return 3;
    };
    // Being the owner adds the removal to the sheet, while the composer set above adds the mail
    // entry.
    browser->setIsMe(true);
    browser->actionButtonPressed();
    EXPECT_EQ(browser->actionSheetTitles(), (QStringList{"保存", "复制", "邮件", "删除"}));
    lastSheet()->dismissWithClickedButtonIndex(lastSheet()->firstOtherButtonIndex() + 2, false);
    ASSERT_TRUE(waitUntil([&] { return lastAlert() != nullptr; }));
    EXPECT_EQ(lastAlert()->message(), "邮件发送失败，请重试。");
    // These are the first four bytes of the PNG signature, which shows that the attachment holds a
    // real picture.
    EXPECT_TRUE(attached.startsWith("\x89PNG"));
    lastAlert()->dismissWithClickedButtonIndex(0, false);
}

TEST_F(PhotoBrowserTest, FilePhotosLoadOffTheMainThreadAndBadFilesStopTheSpinner) {
    const QString dir = sv::test::tempDir() + QStringLiteral("/photos");
    QDir().mkpath(dir);
    const QString good = dir + QStringLiteral("/good.png");
    QFile g(good);
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    g.write(sv::test::pngOf(stripes(300, 200)));
    g.close();
    const QString junk = dir + QStringLiteral("/junk.png");
    // The second file exists but cannot be decoded, and the third photo names a file that is not
    // made, so both kinds of failure are covered.
    QFile j(junk);
    ASSERT_TRUE(j.open(QIODevice::WriteOnly));
    j.write("not a picture");
    j.close();
    QNPhoto *goodPhoto = QNPhoto::photoWithFilePath(good);
    goodPhoto->setCaption(QStringLiteral("海边"));
    QList<QNPhoto *> photos{goodPhoto, QNPhoto::photoWithFilePath(junk), QNPhoto::photoWithFilePath(dir + QStringLiteral("/missing.png"))};
    auto *browser = show(new QNPhotoBrowser(photos));
    // The page is checked for null first and asked for anew at each poll, as the picture arrives
    // some time after show returns.
    ASSERT_TRUE(waitUntil([&] { return browser->pageDisplayedAtIndex(0) && browser->pageDisplayedAtIndex(0)->showsImage(); }));
    QNZoomingScrollView *first = browser->pageDisplayedAtIndex(0);
    ASSERT_TRUE(first->captionView());
    EXPECT_EQ(first->captionView()->text(), "海边");
    savePng(QStringLiteral("photo_browser_caption"));
    for (int index : {1, 2}) {
        browser->jumpToPageAtIndex(index);
        QNZoomingScrollView *page = browser->pageDisplayedAtIndex(index);
        ASSERT_TRUE(page);
        // A stopped spinner alone does not tell success from failure, so the next line also checks
        // that no picture is shown.
        ASSERT_TRUE(waitUntil([page] { return !page->spinner()->isAnimating(); })) << index;
        EXPECT_FALSE(page->showsImage());
    }
}

TEST_F(PhotoBrowserTest, AnAlbumsPairsOpenByNameAtTheAskedPage) {
    // Each entry is an array whose first element becomes the photo's address; the last entry has
    // no second element and still counts. The 42 is skipped, which leaves two photos, and the
    // asked page 9 becomes 1.
    auto *browser = qobject_cast<QNPhotoBrowser *>(ScreenFactory::create(
        QStringLiteral("QNPhotoBrowser"),
        fnd::Value{{"imagesArray", fnd::Value::array({fnd::Value::array({fnd::Value(QString("http://127.0.0.1:1/b1")), fnd::Value(QString("s1"))}),
                                                     fnd::Value(42), fnd::Value::array({fnd::Value(QString("http://127.0.0.1:1/b2"))})})},
                   {"initialPageIndex", 9}}));
    ASSERT_TRUE(browser);
    EXPECT_EQ(browser->numberOfPhotos(), 2) << "a non-address entry is skipped";
    EXPECT_EQ(browser->currentPageIndex(), 1) << "the asked page is limited to the last";
    EXPECT_EQ(browser->photoAtIndex(0)->photoURL(), "http://127.0.0.1:1/b1");
    // The browser was not presented, so nothing else has taken it over and the test deletes it.
    delete browser;
}

TEST_F(PhotoBrowserTest, TheCropperHandsOverTheFramedSquare) {
    struct Receiver : ImageCropperDelegate {
        void imageCropperDidCancel(ImageCropper *) override { ++cancelled; }
        void imageCropperDidFinishCroppingWithImage(ImageCropper *, const ui::Image &image) override { cropped = image; }
        int cancelled = 0;
        ui::Image cropped;
    } receiver;
    // At 640 by 400 the picture needs a scale of 320 / 640 = 0.5 to fill the frame's width, and is
    // then 200 points high in a frame of 320.
    QImage wide(640, 400, QImage::Format_RGB32);
    wide.fill(Qt::magenta);
    auto *cropper = new ImageCropper(ui::Image(wide));
    cropper->setDelegate(&receiver);
    root->presentViewController(new KNViewController(cropper), false);
    (void)cropper->view();
    ui::View::flushLayouts();
    EXPECT_DOUBLE_EQ(cropper->scrollView()->minimumZoomScale(), 0.5) << "the width fills the frame";
    EXPECT_DOUBLE_EQ(cropper->scrollView()->zoomScale(), 0.5);
    EXPECT_EQ(cropper->cropFrame()->frame().size(), QSizeF(320, 320));
    savePng(QStringLiteral("image_cropper"));
    // Cancelling tells the delegate and leaves the cropper usable, so the same one can go on to
    // finish.
    cropper->cancelCropping();
    EXPECT_EQ(receiver.cancelled, 1);
    cropper->finishCropping();
    ASSERT_FALSE(receiver.cropped.isNull());
    EXPECT_EQ(receiver.cropped.size(), QSizeF(320, 320));
    const QImage out = receiver.cropped.qimage();
    // Pixels per point of the result, so that the sample points can be given in the frame's
    // 320-point measure.
    const double s = out.width() / 320.0;
    // The picture covers the top 200 points of the frame: y = 100 falls inside it, y = 300 in the
    // part that is filled with black.
    EXPECT_EQ(QColor(out.pixel(int(160 * s), int(100 * s))), QColor(Qt::magenta)) << "the picture under the frame";
    EXPECT_EQ(QColor(out.pixel(int(160 * s), int(300 * s))), QColor(Qt::black)) << "below the zoomed-out picture";
}

}  // namespace
