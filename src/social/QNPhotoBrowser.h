#pragma once
// QNPhotoBrowser: the full-screen zooming photo browser. Pages are laid side by side in a paging
// scroll view; only the pages on screen exist (at most two more are kept for reuse) and only the
// current photo and its neighbours keep decoded pictures, so paging through many large photos
// keeps memory flat. The bottom bar (arrows, an action item, and for the owner's photos a
// remove item) fades away 5 s after the last interaction; the action sheet saves the photo to
// the saved-photos album, copies it, mails it (when the system has a mail composer) or removes
// it. The browser never removes a photo itself: it posts "RemovePhoto" with the page index and
// the owner removes the photo and calls reloadData.
//
// Opened by name ("QNPhotoBrowser") with {"photos": [address, ...]} (or an album's
// "imagesArray" of [big, small] address pairs), optional "initialPageIndex", "isMe" and
// "displayActionButton".

#include "ActionSheetDelegate.h"
#include "AlertViewDelegate.h"
#include "Image.h"
#include "KBaseViewController.h"
#include "OwnedViews.h"
#include "ScrollViewDelegate.h"

#include <QList>
#include <QPointer>

class PhotoProgressHud;
class QNCaptionView;
class QNPhoto;
class QNPhotoBrowserDelegate;
class QNZoomingScrollView;
namespace ui {
class BarButtonItem;
class NavigationBar;
class ScrollView;
class Toolbar;
class View;
}  // namespace ui

class QNPhotoBrowser : public KBaseViewController, public ui::ScrollViewDelegate, public ui::AlertViewDelegate {
    Q_OBJECT
public:
    static QString removePhotoNotification();
    static constexpr int kMaxRecycledPages = 2;
    static constexpr double kPagePadding = 10;
    static constexpr double kHideDelay = 5.0;
    static constexpr double kBarsFade = 0.35;
    static constexpr double kToolbarHeight = 44;
    static constexpr double kLandscapeToolbarHeight = 32;

    // `delegate` (not owned) must outlive the browser.
    explicit QNPhotoBrowser(QNPhotoBrowserDelegate *delegate, QObject *parent = nullptr);
    // Photos given directly; the browser takes them over.
    explicit QNPhotoBrowser(const QList<QNPhoto *> &photos, QObject *parent = nullptr);
    ~QNPhotoBrowser() override;
    static KBaseViewController *fromSetup(const fnd::Value &setup);

    void reloadData();
    void setInitialPageIndex(int index);
    bool isMe() const { return isMe_; }
    void setIsMe(bool me) { isMe_ = me; }
    bool displayActionButton() const { return displayActionButton_; }
    void setDisplayActionButton(bool on) { displayActionButton_ = on; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewWillLayoutSubviews();
    void didReceiveMemoryWarning();
    // The window turned: the page on screen stays, pages, captions and bars take the new size
    // and each page's zoom limits follow it (a zoomed-in page keeps its zoom within them).
    bool shouldAutorotateToInterfaceOrientation(int orientation) override;
    void willRotateToInterfaceOrientation(int orientation, double duration) override;
    void willAnimateRotationToInterfaceOrientation(int orientation, double duration) override;
    void didRotateFromInterfaceOrientation(int fromOrientation) override;
    int orientation() const { return orientation_; }

    int numberOfPhotos();
    QNPhoto *photoAtIndex(int index);
    // The photo's picture, or a null picture after starting its load.
    ui::Image imageForPhoto(QNPhoto *photo);
    int currentPageIndex() const { return currentPageIndex_; }

    void jumpToPageAtIndex(int index);
    void gotoPreviousPage();
    void gotoNextPage();

    // Bars.
    void setControlsHidden(bool hidden, bool animated, bool permanent);
    void cancelControlHiding();
    void hideControlsAfterDelay();
    bool areControlsHidden() const;
    void hideControls();
    void toggleControls();
    // A page's single tap: toggles 0.2 s later unless a double tap cancels it first.
    void toggleControlsAfterTap();
    void cancelPendingCalls();

    // Actions.
    void removeButtonPressed();
    void removePhoto();
    void doneButtonPressed();
    void actionButtonPressed();
    void savePhoto();
    void copyPhoto();
    void emailPhoto();

    // What the screen shows (tests).
    QString titleText() const { return title(); }
    ui::Toolbar *toolbar() const { return toolbar_; }
    ui::ScrollView *pagingScrollView() const { return pagingScrollView_; }
    ui::BarButtonItem *previousButton() const { return previousButton_; }
    ui::BarButtonItem *nextButton() const { return nextButton_; }
    ui::BarButtonItem *removeButton() const { return removeButton_; }
    ui::BarButtonItem *actionButton() const { return actionButton_; }
    bool toolbarShown() const;
    QList<QNZoomingScrollView *> visiblePages() const;
    int recycledPageCount() const { return int(recycledPages_.size()); }
    int loadedImageCount() const;
    QNZoomingScrollView *pageDisplayedAtIndex(int index) const;
    QString hudText() const;
    QStringList actionSheetTitles() const { return sheetTitles_; }

    void scrollViewDidScroll(ui::ScrollView *scrollView) override;
    void scrollViewWillBeginDragging(ui::ScrollView *scrollView) override;
    void scrollViewDidEndDecelerating(ui::ScrollView *scrollView) override;
    void clickedButtonAtIndex(ui::AlertView *alert, int buttonIndex) override;
    void didDismissWithButtonIndex(ui::ActionSheet *sheet, int buttonIndex) override;

private:
    void setUp();
    ui::View *contentView() const;
    QNCaptionView *captionViewForPhotoAtIndex(int index);
    void loadAdjacentPhotosIfNecessary(QNPhoto *photo);
    void handlePhotoLoadingDidEnd(const void *object);
    void performLayout();
    void tilePages();
    bool isDisplayingPageForIndex(int index) const;
    QNZoomingScrollView *pageDisplayingPhoto(QNPhoto *photo) const;
    void configurePage(QNZoomingScrollView *page, int index);
    QNZoomingScrollView *dequeueRecycledPage();
    void didStartViewingPageAtIndex(int index);
    QRectF frameForPagingScrollView() const;
    QRectF frameForPageAtIndex(int index) const;
    QSizeF contentSizeForPagingScrollView() const;
    QPointF contentOffsetForPageAtIndex(int index) const;
    QRectF frameForToolbar() const;
    QRectF frameForCaptionView(QNCaptionView *caption, int index) const;
    void updateNavigation();
    void releaseAllUnderlyingPhotos();
    // The navigation bar the browser fades with its own bars: the app navigation's drawn bar of
    // this screen, or the platform navigation's shared bar.
    ui::View *navigationBarView() const;
    ui::NavigationBar *sharedNavigationBar() const;
    // The bars' look found on arrival is noted, replaced by the browser's black one, and put
    // back when the browser leaves.
    void notePreviousBarLook();
    void restorePreviousBarLook();
    void setBarsAlpha(double alpha, bool animated);
    void showProgressHUDWithMessage(const QString &text);
    void hideProgressHUD();
    void showProgressHUDCompleteMessage(const QString &text);

    QPointer<QObject> delegateOwner_;
    QNPhotoBrowserDelegate *delegate_ = nullptr;
    QList<QPointer<QNPhoto>> depreciatedPhotoData_;
    QList<QPointer<QNPhoto>> photos_;   // a null slot: not asked for yet
    int photoCount_ = -1;               // -1: unknown until asked
    QPointer<ui::View> contentView_;
    QPointer<ui::ScrollView> pagingScrollView_;
    QList<QPointer<QNZoomingScrollView>> visiblePages_;
    QList<QPointer<QNZoomingScrollView>> recycledPages_;
    // Every page made, shown or put aside for reuse: the browser's, and gone with it.
    ui::OwnedViews pages_;
    int currentPageIndex_ = 0;
    QPointer<ui::Toolbar> toolbar_;
    QPointer<ui::BarButtonItem> previousButton_, nextButton_, actionButton_, removeButton_;
    PhotoProgressHud *hud_ = nullptr;
    QPointer<ui::ActionSheet> actionsSheet_;
    QStringList sheetTitles_;
    bool displayActionButton_ = false;
    bool isMe_ = false;
    bool performingLayout_ = false;
    bool viewIsActive_ = false;
    bool rotating_ = false;
    int pageIndexBeforeRotation_ = 0;
    int orientation_ = 1;   // portrait; 3 and 4 are the landscapes

    // The look noted on arrival.
    bool didSavePreviousStateOfNavBar_ = false;
    int previousNavBarStyle_ = 0;
    ui::Image navigationBarBackgroundImageDefault_;
    bool didSavePreviousStatusBar_ = false;
    bool previousStatusBarHidden_ = false;
};
