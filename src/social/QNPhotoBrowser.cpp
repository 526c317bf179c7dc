/*
 * Shows photos in a horizontal pager that has pages only for the stretch in view and keeps loaded
 * pictures only around the current photo. Scrolling drives it: the pager's offset gives the
 * current index, tilePages adds and recycles pages, and didStartViewingPageAtIndex frees distant
 * pictures and gets the near ones loaded, whose end comes back as a notification. The count and
 * the photos are cached, so reloadData has to follow any change to them. performingLayout_ and
 * rotating_ keep offset changes made by layout from being taken for paging.
 */
#include "QNPhotoBrowser.h"

#include "ActionSheet.h"
#include "AlertView.h"
#include "Animator.h"
#include "Application.h"
#include "BarButtonItem.h"
#include "Button.h"
#include "KNViewController.h"
#include "NavController.h"
#include "NavigationBar.h"
#include "NavigationController.h"
#include "NavigationBarFake.h"
#include "NotificationCenter.h"
#include "PhotoProgressHud.h"
#include "QNCaptionView.h"
#include "QNPhoto.h"
#include "QNPhotoBrowserDelegate.h"
#include "QNZoomingScrollView.h"
#include "SavedPhotosAlbum.h"
#include "Scheduler.h"
#include "ScreenCommon.h"
#include "ScrollView.h"
#include "Toolbar.h"
#include "Value.h"
#include "ZoneText.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

namespace {
// Separate tags let one kind of delayed call be cancelled alone: restarting the hide timer must
// not drop a waiting save or copy.
const QString kHideTag = QStringLiteral("hideControls");
const QString kToggleTag = QStringLiteral("toggleControls");
const QString kActionTag = QStringLiteral("photoAction");
constexpr int kRemoveAlertTag = 11;

QString text(const char *key) { return ZoneText::localized(QString::fromUtf8(key)); }
}  // namespace

QString QNPhotoBrowser::removePhotoNotification() { return QStringLiteral("RemovePhoto"); }

QNPhotoBrowser::QNPhotoBrowser(QNPhotoBrowserDelegate *delegate, QObject *parent) : KBaseViewController(parent), delegate_(delegate) {
    setUp();
}

// The browser becomes the parent of the photos and so deletes them with itself. Null entries are
// skipped and the rest move up: {a, null, b} gives a at 0 and b at 1.
QNPhotoBrowser::QNPhotoBrowser(const QList<QNPhoto *> &photos, QObject *parent) : KBaseViewController(parent) {
    for (QNPhoto *photo : photos) {
        if (!photo)
            continue;
        photo->setParent(this);
        depreciatedPhotoData_.append(photo);
    }
    setUp();
}

void QNPhotoBrowser::setUp() {
    setHidesBottomBarWhenPushed(true);
    hud_ = new PhotoProgressHud(this);
    // The bar takes no touches while the box shows.
    hud_->onShownChanged = [this](bool shown) {
        if (auto *bar = qobject_cast<ui::View *>(common::navBarItem(this)))
            bar->setUserInteractionEnabled(!shown);
    };
    // This listens to the loads of all photos, other browsers' included; handlePhotoLoadingDidEnd
    // picks out the ones on its own pages.
    fnd::NotificationCenter::defaultCenter().addObserver(this, QNPhoto::loadingDidEndNotification(),
                                                         [this](const fnd::Notification &n) { handlePhotoLoadingDidEnd(n.object); });
}

// The observer and the delayed calls both capture this object, so they go before anything else is
// torn down.
QNPhotoBrowser::~QNPhotoBrowser() {
    fnd::NotificationCenter::defaultCenter().removeObserver(this);
    fnd::cancelPrevious(this);
    releaseAllUnderlyingPhotos();
}

KBaseViewController *QNPhotoBrowser::fromSetup(const fnd::Value &setup) {
    QList<QNPhoto *> photos;
    auto addAddress = [&photos](const fnd::Value &v) {
        // An album pair [big, small] shows its big picture; anything but an address is skipped.
        const fnd::Value address = v.isArray() ? v.at(0) : v;
        if (address.isString() && !address.toString().isEmpty())
            photos.append(QNPhoto::photoWithURL(address.toString()));
    };
    // "photos" is used when it is an array, even an empty one; otherwise "imagesArray" is read.
    const fnd::Value list = setup.value(QStringLiteral("photos")).isArray() ? setup.value(QStringLiteral("photos"))
                                                                           : setup.value(QStringLiteral("imagesArray"));
    if (list.isArray())
        for (int i = 0; i < list.count(); ++i)
            addAddress(list.at(i));
    // The photos were made without a parent; the constructor adopts them.
    auto *browser = new QNPhotoBrowser(photos);
    browser->setIsMe(setup.boolForKey(QStringLiteral("isMe")));
    browser->setDisplayActionButton(setup.boolForKey(QStringLiteral("displayActionButton")));
    // Limited before it is narrowed to int: 5000000000 becomes 1073741824 instead of wrapping
    // round. setInitialPageIndex then brings it down to the last photo.
    browser->setInitialPageIndex(int(std::clamp<std::int64_t>(setup.integerForKey(QStringLiteral("initialPageIndex")), 0, 1 << 30)));
    return browser;
}

// ---- photos ----

int QNPhotoBrowser::numberOfPhotos() {
    // A negative count means "not asked yet", and the answer is kept until reloadData sets it back
    // to -1. That is why a negative answer from the delegate is raised to 0: it would otherwise be
    // asked for again each time.
    if (photoCount_ < 0) {
        if (delegate_)
            photoCount_ = std::max(0, delegate_->numberOfPhotosInPhotoBrowser(this));
        else
            photoCount_ = int(depreciatedPhotoData_.size());
    }
    return photoCount_;
}

// A photo is fetched the first time it is needed and then kept in the slot of its index. Callers
// must expect null, both for an index out of range and for a photo the delegate doesn't supply.
QNPhoto *QNPhotoBrowser::photoAtIndex(int index) {
    if (index < 0 || index >= numberOfPhotos())
        return nullptr;
    // reloadData normally makes the slots; filling up here lets a photo be asked for before that
    // has run.
    while (photos_.size() < numberOfPhotos())
        photos_.append(nullptr);
    if (!photos_[index]) {
        if (delegate_)
            photos_[index] = delegate_->photoAtIndex(this, index);
        else if (index < depreciatedPhotoData_.size())
            photos_[index] = depreciatedPhotoData_[index];
    }
    return photos_[index];
}

// Returns a null picture while a file or an address is still loading. Asking for it starts the
// load, and handlePhotoLoadingDidEnd brings the result to the page.
ui::Image QNPhotoBrowser::imageForPhoto(QNPhoto *photo) {
    if (!photo)
        return {};
    if (!photo->underlyingImage().isNull())
        return photo->underlyingImage();
    photo->loadUnderlyingImageAndNotify();
    // A photo whose picture was given directly answers at once.
    return photo->underlyingImage();
}

// Without a delegate the same photo can be in both lists, so the second loop skips those in a
// slot. It still finds photos whose slot has been emptied.
int QNPhotoBrowser::loadedImageCount() const {
    int n = 0;
    for (const auto &p : photos_)
        if (p && !p->underlyingImage().isNull())
            ++n;
    for (const auto &p : depreciatedPhotoData_)
        if (p && !photos_.contains(p) && !p->underlyingImage().isNull())
            ++n;
    return n;
}

// Both lists are gone through because didStartViewingPageAtIndex empties slots while the
// constructor's list still holds those photos.
void QNPhotoBrowser::releaseAllUnderlyingPhotos() {
    for (const auto &p : photos_)
        if (p)
            p->unloadUnderlyingImage();
    for (const auto &p : depreciatedPhotoData_)
        if (p)
            p->unloadUnderlyingImage();
}

// Acts only for the photo on the current page. Without that check each neighbour that finished
// loading would start the next one, until the whole album was loaded. On page 4 it loads 3 and 5;
// past either end photoAtIndex gives null.
void QNPhotoBrowser::loadAdjacentPhotosIfNecessary(QNPhoto *photo) {
    QNZoomingScrollView *page = pageDisplayingPhoto(photo);
    if (!page || page->tag() - QNZoomingScrollView::kTagOffset != currentPageIndex_)
        return;
    for (int index : {currentPageIndex_ - 1, currentPageIndex_ + 1}) {
        if (QNPhoto *neighbour = photoAtIndex(index); neighbour && neighbour->underlyingImage().isNull())
            neighbour->loadUnderlyingImageAndNotify();
    }
}

// The object is only compared by address, never used as a photo. A load that ends for a photo
// without a visible page is passed over here; its picture stays in the photo.
void QNPhotoBrowser::handlePhotoLoadingDidEnd(const void *object) {
    QNZoomingScrollView *page = nullptr;
    for (const auto &p : visiblePages_)
        if (p && p->photo() && static_cast<const void *>(p->photo()) == object)
            page = p;
    if (!page)
        return;
    if (!page->photo()->underlyingImage().isNull()) {
        page->displayImage();
        loadAdjacentPhotosIfNecessary(page->photo());
    } else {
        page->displayImageFailure();
    }
}

// ---- view ----

ui::View *QNPhotoBrowser::contentView() const {
    // Until viewDidLoad has noted the content view, the controller's view stands in for it.
    return contentView_ ? contentView_.data() : const_cast<QNPhotoBrowser *>(this)->view();
}

// The pager is wider than the view by the padding on both sides, which leaves a gap between two
// pages during a swipe while a page at rest fills the view exactly.
QRectF QNPhotoBrowser::frameForPagingScrollView() const {
    const QRectF b = contentView()->bounds();
    return QRectF(b.x() - kPagePadding, b.y(), b.width() + 2 * kPagePadding, b.height());
}

// Takes the padding off again. With a view 320 wide and a padding of 10 the pager is 340 wide, and
// page 1 starts at 340 + 10 = 350 and is 320 wide.
QRectF QNPhotoBrowser::frameForPageAtIndex(int index) const {
    const QRectF b = pagingScrollView_ ? pagingScrollView_->bounds() : frameForPagingScrollView();
    return QRectF(b.width() * index + kPagePadding, b.y(), b.width() - 2 * kPagePadding, b.height());
}

QSizeF QNPhotoBrowser::contentSizeForPagingScrollView() const {
    const QRectF b = pagingScrollView_ ? pagingScrollView_->bounds() : frameForPagingScrollView();
    // Reads the cached count directly, since numberOfPhotos() isn't const; the "not asked yet"
    // value of -1 counts as no pages.
    return QSizeF(b.width() * std::max(photoCount_, 0), b.height());
}

QPointF QNPhotoBrowser::contentOffsetForPageAtIndex(int index) const {
    const double w = pagingScrollView_ ? pagingScrollView_->bounds().width() : 0;
    return QPointF(w * index, 0);
}

QRectF QNPhotoBrowser::frameForToolbar() const {
    const QRectF b = contentView()->bounds();
    // Orientations 3 and 4 get the landscape height. The value is the one last given to the
    // rotation methods.
    const bool landscape = orientation_ == 3 || orientation_ == 4;
    const double height = landscape ? kLandscapeToolbarHeight : kToolbarHeight;
    return QRectF(0, b.height() - height, b.width(), height);
}

// The caption ends where the toolbar begins, or at the page's bottom edge when the toolbar isn't
// in the view. On a page 500 high, a toolbar of 44 and a caption of 61 put its top at 500 - 44 -
// 61 = 395.
QRectF QNPhotoBrowser::frameForCaptionView(QNCaptionView *caption, int index) const {
    const QRectF page = frameForPageAtIndex(index);
    const QSizeF size = caption->sizeThatFits(QSizeF(page.width(), 0));
    const double bottom = toolbarShown() ? page.height() - frameForToolbar().height() : page.height();
    return QRectF(page.x(), bottom - size.height(), page.width(), size.height());
}

void QNPhotoBrowser::viewDidLoad() {
    KBaseViewController::viewDidLoad();
    // A navigation of the app's own later wraps this view under its drawn bar: pages and bars
    // are laid out in this view, not in the wrapper.
    contentView_ = view();
    view()->setBackgroundColor(Qt::black);
    auto *pager = new ui::ScrollView(frameForPagingScrollView());
    pager->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    pager->setPagingEnabled(true);
    pager->setDelegate(this);
    pager->setShowsHorizontalScrollIndicator(false);
    pager->setShowsVerticalScrollIndicator(false);
    pager->setBackgroundColor(Qt::black);
    view()->addSubview(pager);
    pagingScrollView_ = pager;

    auto *bar = new ui::Toolbar(frameForToolbar());
    bar->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleTopMargin);
    bar->setBarStyle(ui::Toolbar::BarStyleBlackTranslucent);
    toolbar_ = bar;
    bar->setParent(this);   // shown only with more than one photo or the action button; kept in between

    removeButton_ = new ui::BarButtonItem(ui::BarButtonItem::SystemItemTrash);
    removeButton_->addTarget(this, &QNPhotoBrowser::removeButtonPressed, ui::ControlEventTouchUpInside);
    previousButton_ = new ui::BarButtonItem(ui::Image::named(QStringLiteral("QNPhotoBrowser.bundle/images/UIBarButtonItemArrowLeft.png")));
    previousButton_->addTarget(this, &QNPhotoBrowser::gotoPreviousPage, ui::ControlEventTouchUpInside);
    nextButton_ = new ui::BarButtonItem(ui::Image::named(QStringLiteral("QNPhotoBrowser.bundle/images/UIBarButtonItemArrowRight.png")));
    nextButton_->addTarget(this, &QNPhotoBrowser::gotoNextPage, ui::ControlEventTouchUpInside);
    actionButton_ = new ui::BarButtonItem(ui::BarButtonItem::SystemItemAction);
    actionButton_->addTarget(this, &QNPhotoBrowser::actionButtonPressed, ui::ControlEventTouchUpInside);
    // The bar holds the items it shows; these keep the ones it does not show alive meanwhile.
    for (ui::BarButtonItem *item : {removeButton_.data(), previousButton_.data(), nextButton_.data(), actionButton_.data()})
        item->setParent(bar);
    // This comes last because it lays out the pager, the toolbar and the buttons made above.
    reloadData();
}

// Asks for the count again and empties each slot, so photos are fetched anew. At index 4 of 5
// photos, a drop to 4 photos moves the index to 3; with none left it becomes 0. Before the view is
// loaded only these values change, and viewDidLoad does the layout.
void QNPhotoBrowser::reloadData() {
    photoCount_ = -1;
    const int count = numberOfPhotos();
    // This must come before the slots are cleared: afterwards a delegate's photos could no longer
    // be reached from here to be unloaded.
    releaseAllUnderlyingPhotos();
    photos_.clear();
    for (int i = 0; i < count; ++i)
        photos_.append(nullptr);
    // The last page was removed: show the new last one.
    if (currentPageIndex_ >= count && currentPageIndex_ > 0)
        currentPageIndex_ = std::max(0, count - 1);
    if (isViewLoaded())
        performLayout();
}

// Throws away the visible and the recycled pages and builds the screen again for the current count
// and index. The flag is up throughout because moving the pager can report scrolling, and
// scrollViewDidScroll would then take a passing offset for a new current page.
void QNPhotoBrowser::performLayout() {
    performingLayout_ = true;
    const int count = numberOfPhotos();
    for (const auto &p : visiblePages_)
        if (p)
            p->removeFromSuperviewAndDelete();
    visiblePages_.clear();
    for (const auto &p : recycledPages_)
        if (p)
            p->deleteLater();
    recycledPages_.clear();

    if (toolbar_) {
        // toolbarShown() goes by whether the toolbar has a superview, and captions are placed by
        // its answer, so this has to be settled before tilePages runs.
        if (count > 1 || displayActionButton_) {
            toolbar_->setFrame(frameForToolbar());
            contentView()->addSubview(toolbar_);
        } else if (toolbar_->superview()) {
            toolbar_->removeFromSuperview();
        }
        // The buttons go back under the toolbar before the new set is put in, so one that is left
        // out this time still has an owner.
        for (ui::BarButtonItem *item : {removeButton_.data(), previousButton_.data(), nextButton_.data(), actionButton_.data()})
            if (item)
                item->setParent(toolbar_);
        // From left to right: the trash button only for the user's own photos, the arrows only
        // with more than one photo, and the action button at the far end. The fixed space at the
        // left is added only together with that button.
        QList<ui::View *> items;
        if (displayActionButton_)
            items << ui::BarButtonItem::fixedSpace(32);
        if (isMe_)
            items << ui::BarButtonItem::flexibleSpace() << removeButton_;
        items << ui::BarButtonItem::flexibleSpace();
        if (count > 1)
            items << previousButton_ << ui::BarButtonItem::flexibleSpace() << nextButton_;
        else
            items << ui::BarButtonItem::flexibleSpace();
        items << ui::BarButtonItem::flexibleSpace();
        if (displayActionButton_)
            items << actionButton_;
        toolbar_->setItems(items);
    }
    updateNavigation();

    // The root of its own navigation stack (presented): a back item closes the browser.
    if (navigationController() && navigationController()->viewControllers().value(0) == this) {
        // A left item already in the bar is kept, because this method runs again on each reload
        // and would otherwise put in a new button each time.
        if (auto *bar = qobject_cast<NavigationBarFake *>(common::navBarItem(this)); bar && !bar->leftBarButtonItem()) {
            auto *back = new ui::Button(QRectF(0, 0, 50, 30));
            back->setTitle(text("返回"));
            back->setTitleColor(Qt::white);
            back->addTarget(this, &QNPhotoBrowser::doneButtonPressed, ui::ControlEventTouchUpInside);
            bar->setLeftBarButtonItem(back);
        }
    }

    // The content size and the offset are worked out from the pager's bounds, so the frame has to
    // be set first.
    if (pagingScrollView_) {
        pagingScrollView_->setFrame(frameForPagingScrollView());
        pagingScrollView_->setContentSize(contentSizeForPagingScrollView());
        pagingScrollView_->setContentOffset(contentOffsetForPageAtIndex(currentPageIndex_));
    }
    tilePages();
    performingLayout_ = false;
}

bool QNPhotoBrowser::toolbarShown() const { return toolbar_ && toolbar_->superview(); }

QList<QNZoomingScrollView *> QNPhotoBrowser::visiblePages() const {
    QList<QNZoomingScrollView *> out;
    for (const auto &p : visiblePages_)
        if (p)
            out.append(p);
    return out;
}

bool QNPhotoBrowser::isDisplayingPageForIndex(int index) const { return pageDisplayedAtIndex(index) != nullptr; }

// A page's index is kept only in its tag, as kTagOffset plus the index. configurePage has to set
// it, or the lookups, the layout and the recycling would treat the page as another one.
QNZoomingScrollView *QNPhotoBrowser::pageDisplayedAtIndex(int index) const {
    for (const auto &p : visiblePages_)
        if (p && p->tag() - QNZoomingScrollView::kTagOffset == index)
            return p;
    return nullptr;
}

QNZoomingScrollView *QNPhotoBrowser::pageDisplayingPhoto(QNPhoto *photo) const {
    for (const auto &p : visiblePages_)
        if (p && photo && p->photo() == photo)
            return p;
    return nullptr;
}

// The pool holds weak pointers, so entries whose page has been destroyed are passed over. Null
// means that the caller has to make a page.
QNZoomingScrollView *QNPhotoBrowser::dequeueRecycledPage() {
    while (!recycledPages_.isEmpty()) {
        QPointer<QNZoomingScrollView> page = recycledPages_.takeFirst();
        if (page)
            return page;
    }
    return nullptr;
}

void QNPhotoBrowser::configurePage(QNZoomingScrollView *page, int index) {
    page->setFrame(frameForPageAtIndex(index));
    page->setTag(QNZoomingScrollView::kTagOffset + index);
    page->setPhoto(photoAtIndex(index));
}

// Brings the pages in line with what the pager shows: pages outside first..last are taken out,
// missing ones are put in, and those already in place are left alone. It runs on each scroll step,
// so it must stay cheap when nothing changes.
void QNPhotoBrowser::tilePages() {
    if (!pagingScrollView_)
        return;
    const int count = numberOfPhotos();
    const QRectF visible = pagingScrollView_->bounds();
    if (visible.width() <= 0)
        return;
    // The padding is taken off at both ends so that the gap beside a page doesn't bring in its
    // neighbour. With a padding of 10 and a pager 340 wide, offset 0 gives floor(20 / 340) = 0 and
    // floor(319 / 340) = 0, so one page. Offset 100 gives floor(120 / 340) = 0 and floor(419 /
    // 340) = 1, so two. The clamps cover pulling past either end.
    const int first = std::clamp(int(std::floor((visible.left() + 2 * kPagePadding) / visible.width())), 0, std::max(0, count - 1));
    const int last = std::clamp(int(std::floor((visible.right() - 2 * kPagePadding - 1) / visible.width())), 0, std::max(0, count - 1));

    // Runs backwards so that removing an entry doesn't shift the ones still to be looked at.
    for (int i = int(visiblePages_.size()) - 1; i >= 0; --i) {
        QNZoomingScrollView *page = visiblePages_[i];
        if (!page) {
            visiblePages_.removeAt(i);
            continue;
        }
        const int index = page->tag() - QNZoomingScrollView::kTagOffset;
        // With no photos first and last are both 0, so without the count check a page 0 would
        // stay.
        if (count > 0 && index >= first && index <= last)
            continue;
        visiblePages_.removeAt(i);
        page->prepareForReuse();
        page->removeFromSuperview();
        // The pool has an upper limit. A page beyond it is deleted only when control is back in
        // the event loop.
        if (recycledPages_.size() < kMaxRecycledPages)
            recycledPages_.append(page);
        else
            page->deleteLater();
    }
    if (count == 0)
        return;
    for (int index = first; index <= last; ++index) {
        if (isDisplayingPageForIndex(index))
            continue;
        QNZoomingScrollView *page = dequeueRecycledPage();
        if (!page) {
            page = new QNZoomingScrollView(this);
            pages_.own(page);
        }
        configurePage(page, index);
        visiblePages_.append(page);
        pagingScrollView_->addSubview(page);
        // The caption goes into the pager beside the page, not inside it, so its frame is in the
        // pager's coordinates. The page is told about it because later layout and fading find the
        // caption through captionView().
        if (QNCaptionView *caption = captionViewForPhotoAtIndex(index)) {
            caption->setFrame(frameForCaptionView(caption, index));
            pagingScrollView_->addSubview(caption);
            page->setCaptionView(caption);
        }
    }
}

// A caption view from the delegate comes first; otherwise one is made if the photo's caption isn't
// null. It starts with the alpha of the bars, so a page that comes in while they are hidden
// doesn't bring a visible caption.
QNCaptionView *QNPhotoBrowser::captionViewForPhotoAtIndex(int index) {
    QNCaptionView *caption = delegate_ ? delegate_->captionViewForPhotoAtIndex(this, index) : nullptr;
    if (!caption) {
        QNPhoto *photo = photoAtIndex(index);
        if (photo && !photo->caption().isNull())
            caption = new QNCaptionView(photo);
    }
    if (caption)
        caption->setAlpha(areControlsHidden() ? 0.0 : 1.0);
    return caption;
}

void QNPhotoBrowser::didStartViewingPageAtIndex(int index) {
    // Only the current photo and its neighbours keep their pictures.
    for (int i = 0; i < photos_.size(); ++i) {
        if (std::abs(i - index) < 2 || !photos_[i])
            continue;
        // At index 5 the photos 4, 5 and 6 are kept, while 3 and 7 are unloaded. Emptying the slot
        // as well makes photoAtIndex fetch the photo again when the user comes back.
        photos_[i]->unloadUnderlyingImage();
        photos_[i] = nullptr;
    }
    // If the picture is already there, no end of a load will be announced for it, so the
    // neighbours have to be started here. Otherwise handlePhotoLoadingDidEnd starts them once the
    // picture arrives.
    if (QNPhoto *current = photoAtIndex(index); current && !current->underlyingImage().isNull())
        loadAdjacentPhotosIfNecessary(current);
}

void QNPhotoBrowser::viewWillAppear(bool animated) {
    KBaseViewController::viewWillAppear(animated);
    common::hideTabBar(this, true);
    notePreviousBarLook();
    // Called directly so that the pages fit the size the view has now, which may not be the one it
    // was loaded with.
    viewWillLayoutSubviews();
    hideControlsAfterDelay();
}

void QNPhotoBrowser::viewDidAppear(bool animated) {
    KBaseViewController::viewDidAppear(animated);
    viewIsActive_ = true;
}

void QNPhotoBrowser::viewWillDisappear(bool animated) {
    viewIsActive_ = false;
    // Drops the hide timer, a tap's toggle and a photo action that hasn't begun, so none of them
    // runs after the screen has gone.
    fnd::cancelPrevious(this);
    // Shows the bars again without starting a new hide timer. This also shows the status bar, so
    // it has to come before restorePreviousBarLook, which puts the noted state back.
    setControlsHidden(false, false, true);
    restorePreviousBarLook();
    KBaseViewController::viewWillDisappear(animated);
}

ui::NavigationBar *QNPhotoBrowser::sharedNavigationBar() const {
    // The app's navigation draws a bar for each screen; only the platform's shares one.
    ui::NavigationController *nav = navigationController();
    if (!nav || qobject_cast<KNViewController *>(nav))
        return nullptr;
    return nav->navigationBar();
}

// Prefers the bar the app draws for this screen and falls back to the shared one. The result can
// be null, and callers have to check it.
ui::View *QNPhotoBrowser::navigationBarView() const {
    if (auto *drawn = qobject_cast<ui::View *>(common::navBarItem(const_cast<QNPhotoBrowser *>(this))))
        return drawn;
    return sharedNavigationBar();
}

void QNPhotoBrowser::notePreviousBarLook() {
    ui::Application *app = ui::Application::sharedApplication();
    // Noted once per stay: a second appearance (a sheet closed over it) keeps the first look.
    // The desktop's status bar has no style of its own, only whether it shows.
    if (!didSavePreviousStatusBar_) {
        previousStatusBarHidden_ = app->isStatusBarHidden();
        didSavePreviousStatusBar_ = true;
    }
    ui::NavigationBar *bar = sharedNavigationBar();
    if (!bar)
        return;
    // Without this check a second appearance would note the browser's own translucent look, set
    // just below, as the one to go back to.
    if (!didSavePreviousStateOfNavBar_) {
        previousNavBarStyle_ = bar->barStyle();
        navigationBarBackgroundImageDefault_ = bar->backgroundImage();
        didSavePreviousStateOfNavBar_ = true;
    }
    bar->setBarStyle(ui::NavigationBar::BlackTranslucent);
    bar->setBackgroundImage(ui::Image());
}

// Puts back only what was noted, then clears the marks so that the next appearance notes the look
// afresh. If the shared bar can't be reached any more, its noted look is dropped.
void QNPhotoBrowser::restorePreviousBarLook() {
    if (didSavePreviousStatusBar_) {
        ui::Application::sharedApplication()->setStatusBarHidden(previousStatusBarHidden_);
        didSavePreviousStatusBar_ = false;
    }
    if (didSavePreviousStateOfNavBar_) {
        if (ui::NavigationBar *bar = sharedNavigationBar()) {
            bar->setBarStyle(ui::NavigationBar::BarStyle(previousNavBarStyle_));
            bar->setBackgroundImage(navigationBarBackgroundImageDefault_);
        }
        didSavePreviousStateOfNavBar_ = false;
    }
}

bool QNPhotoBrowser::shouldAutorotateToInterfaceOrientation(int) { return true; }

void QNPhotoBrowser::willRotateToInterfaceOrientation(int orientation, double) {
    pageIndexBeforeRotation_ = currentPageIndex_;
    // Until didRotateFromInterfaceOrientation clears this, scrollViewDidScroll takes no notice of
    // the pager.
    rotating_ = true;
    orientation_ = orientation;
}

void QNPhotoBrowser::willAnimateRotationToInterfaceOrientation(int orientation, double duration) {
    // The pager's offset went through other pages while it changed size: go back to the one noted.
    orientation_ = orientation;
    // Limited again because the number of photos may have dropped since the index was noted; with
    // no photos it becomes 0.
    currentPageIndex_ = std::clamp(pageIndexBeforeRotation_, 0, std::max(0, numberOfPhotos() - 1));
    ui::View::animate(duration, [this] { viewWillLayoutSubviews(); });
    updateNavigation();
    hideControlsAfterDelay();
}

void QNPhotoBrowser::didRotateFromInterfaceOrientation(int) { rotating_ = false; }

// Fits the existing pages to a new size, where performLayout would build them again. It ends by
// tiling and by treating the current page as newly viewed, so pages and pictures also match the
// new size. It is also called directly, on appearing and during a rotation.
void QNPhotoBrowser::viewWillLayoutSubviews() {
    if (!pagingScrollView_)
        return;
    performingLayout_ = true;
    if (toolbar_)
        toolbar_->setFrame(frameForToolbar());
    pagingScrollView_->setFrame(frameForPagingScrollView());
    pagingScrollView_->setContentSize(contentSizeForPagingScrollView());
    for (const auto &page : visiblePages_) {
        if (!page)
            continue;
        const int index = page->tag() - QNZoomingScrollView::kTagOffset;
        // A page zoomed in keeps its zoom inside the new limits; a fitted one fits again.
        const bool zoomedIn = page->zoomScale() > page->minimumZoomScale() + 1e-9;
        // Read before the frame and the limits change, as either may alter the page's zoom.
        const double zoom = page->zoomScale();
        page->setFrame(frameForPageAtIndex(index));
        if (QNCaptionView *caption = page->captionView())
            caption->setFrame(frameForCaptionView(caption, index));
        page->setMaxMinZoomScalesForCurrentBounds();
        // A zoom of 2 under new limits of 0.5 to 1.5 becomes 1.5.
        if (zoomedIn)
            page->setZoomScale(std::clamp(zoom, page->minimumZoomScale(), page->maximumZoomScale()));
    }
    // The page width may have changed, so the same index now lies at another offset.
    pagingScrollView_->setContentOffset(contentOffsetForPageAtIndex(currentPageIndex_));
    tilePages();
    didStartViewingPageAtIndex(currentPageIndex_);
    performingLayout_ = false;
}

// Pictures from files and addresses can be loaded again and pages made again, so both are let go.
// The visible pages themselves stay in the pager.
void QNPhotoBrowser::didReceiveMemoryWarning() {
    releaseAllUnderlyingPhotos();
    for (const auto &p : recycledPages_)
        if (p)
            p->deleteLater();
    recycledPages_.clear();
    KBaseViewController::didReceiveMemoryWarning();
}

// ---- paging ----

void QNPhotoBrowser::scrollViewDidScroll(ui::ScrollView *scrollView) {
    if (scrollView != pagingScrollView_ || performingLayout_ || rotating_)
        return;
    tilePages();
    const double w = pagingScrollView_->bounds().width();
    const int count = numberOfPhotos();
    if (w <= 0 || count == 0)
        return;
    // The page under the pager's middle is the current one. With a pager 340 wide, offset 169 has
    // its middle at 339 and gives 0, while offset 170 gives 340 / 340 = 1. The clamp holds the
    // index at the ends when the user pulls beyond them.
    const int index = std::clamp(int(std::floor(pagingScrollView_->bounds().center().x() / w)), 0, count - 1);
    if (index != currentPageIndex_) {
        currentPageIndex_ = index;
        didStartViewingPageAtIndex(index);
    }
}

void QNPhotoBrowser::scrollViewWillBeginDragging(ui::ScrollView *scrollView) {
    if (scrollView == pagingScrollView_)
        setControlsHidden(true, true, false);
}

void QNPhotoBrowser::scrollViewDidEndDecelerating(ui::ScrollView *scrollView) {
    // During a swipe the title and the arrows wait until the pager comes to rest, although
    // currentPageIndex_ changes on the way.
    if (scrollView == pagingScrollView_)
        updateNavigation();
}

// The title counts from 1, so index 2 of 5 photos shows 3 and 5 with the localized "of" between
// them. A single photo, or none, gets an empty title.
void QNPhotoBrowser::updateNavigation() {
    const int count = numberOfPhotos();
    if (count > 1)
        setTitle(QStringLiteral("%1 %2 %3").arg(currentPageIndex_ + 1).arg(text("of")).arg(count));
    else
        setTitle(QString());
    if (previousButton_)
        previousButton_->setEnabled(currentPageIndex_ > 0);
    if (nextButton_)
        nextButton_->setEnabled(currentPageIndex_ < count - 1);
}

// Only moves the pager; taking the new index from the offset is left to scrollViewDidScroll. An
// index out of range moves nothing, so the arrow methods needn't check for the ends, but the hide
// timer still starts again.
void QNPhotoBrowser::jumpToPageAtIndex(int index) {
    if (index >= 0 && index < numberOfPhotos() && pagingScrollView_) {
        pagingScrollView_->setContentOffset(contentOffsetForPageAtIndex(index));
        updateNavigation();
    }
    hideControlsAfterDelay();
}

void QNPhotoBrowser::gotoPreviousPage() { jumpToPageAtIndex(currentPageIndex_ - 1); }
void QNPhotoBrowser::gotoNextPage() { jumpToPageAtIndex(currentPageIndex_ + 1); }

// Before the view is loaded this only stores the index, and performLayout scrolls to it later. It
// also fixes the cached count, so if the delegate's number of photos changes after this,
// reloadData is needed.
void QNPhotoBrowser::setInitialPageIndex(int index) {
    const int count = numberOfPhotos();
    currentPageIndex_ = std::clamp(index, 0, std::max(0, count - 1));
    if (isViewLoaded()) {
        jumpToPageAtIndex(currentPageIndex_);
        if (!viewIsActive_)
            tilePages();
    }
}

// ---- bars ----

void QNPhotoBrowser::setBarsAlpha(double alpha, bool animated) {
    // The same steps serve the animated and the immediate change. The toolbar's alpha set here is
    // also what areControlsHidden() reads, so it must be set even while the toolbar is out of the
    // view.
    auto apply = [this, alpha] {
        if (toolbar_)
            toolbar_->setAlpha(alpha);
        if (ui::View *bar = navigationBarView())
            bar->setAlpha(alpha);
        for (const auto &page : visiblePages_)
            if (page && page->captionView())
                page->captionView()->setAlpha(alpha);
    };
    if (animated)
        ui::View::animate(kBarsFade, apply);
    else
        apply();
}

// Any waiting hide is cancelled first, so the latest call decides. "permanent" means that no new
// hide timer is started, which keeps shown controls on the screen, for example while the action
// sheet is open.
void QNPhotoBrowser::setControlsHidden(bool hidden, bool animated, bool permanent) {
    cancelControlHiding();
    // The browser fills the screen: the status bar goes and comes with the bars.
    ui::Application::sharedApplication()->setStatusBarHidden(hidden);
    setBarsAlpha(hidden ? 0.0 : 1.0, animated);
    if (!permanent)
        hideControlsAfterDelay();
}

void QNPhotoBrowser::cancelControlHiding() { fnd::cancelPrevious(this, kHideTag); }

// Starts the timer again instead of adding a second one, so the controls go kHideDelay after the
// last call. When they are already hidden there is nothing to wait for.
void QNPhotoBrowser::hideControlsAfterDelay() {
    if (areControlsHidden())
        return;
    cancelControlHiding();
    fnd::afterDelay(this, kHideDelay, [this] { hideControls(); }, kHideTag);
}

// No separate flag is kept: the toolbar's alpha is the state. Before the toolbar is made the
// controls count as shown.
bool QNPhotoBrowser::areControlsHidden() const { return toolbar_ && toolbar_->alpha() == 0.0; }
void QNPhotoBrowser::hideControls() { setControlsHidden(true, true, false); }
void QNPhotoBrowser::toggleControls() { setControlsHidden(!areControlsHidden(), true, false); }

void QNPhotoBrowser::toggleControlsAfterTap() {
    // The toggle waits 0.2 s, and within that time cancelPendingCalls() can still drop it.
    fnd::afterDelay(this, 0.2, [this] { toggleControls(); }, kToggleTag);
}

// Cancels this browser's delayed calls whatever their tag, a waiting photo action included. The
// progress box's timer belongs to hud_ and runs on.
void QNPhotoBrowser::cancelPendingCalls() { fnd::cancelPrevious(this); }

// ---- removal ----

void QNPhotoBrowser::removeButtonPressed() {
    auto *alert = new ui::AlertView(QStringLiteral("提醒"), QStringLiteral("您确定要删除该相片吗？"), this, QStringLiteral("确定"),
                                    {QStringLiteral("取消")});
    alert->setTag(kRemoveAlertTag);
    alert->show();
}

void QNPhotoBrowser::clickedButtonAtIndex(ui::AlertView *alert, int buttonIndex) {
    // Button 0 is the confirming one, the first title given in removeButtonPressed. The tag tells
    // this alert from others that report here.
    if (alert && alert->tag() == kRemoveAlertTag && buttonIndex == 0)
        removePhoto();
}

// The browser removes nothing itself; it only announces the current index. Whoever removes the
// photo has to call reloadData afterwards, since the count and the photos are cached here.
void QNPhotoBrowser::removePhoto() {
    fnd::NotificationCenter::defaultCenter().post(removePhotoNotification(), this, fnd::Value(currentPageIndex_));
}

// A presented browser is dismissed through whoever presented it, asking its navigation controller
// first; one that was pushed is popped instead.
void QNPhotoBrowser::doneButtonPressed() {
    ui::ViewController *shown = navigationController() ? static_cast<ui::ViewController *>(navigationController()) : this;
    if (ui::ViewController *presenter = shown->presentingViewController())
        presenter->dismissViewControllerAnimated(true);
    else
        common::popView(this);
}

// ---- actions ----

void QNPhotoBrowser::actionButtonPressed() {
    // A second press while the sheet is open closes it as if it had been cancelled.
    if (actionsSheet_) {
        actionsSheet_->dismissWithClickedButtonIndex(actionsSheet_->cancelButtonIndex(), true);
        return;
    }
    QNPhoto *photo = photoAtIndex(currentPageIndex_);
    if (numberOfPhotos() == 0 || !photo || photo->underlyingImage().isNull())
        return;
    // The controls stay while the sheet is open; cancelling it starts the hide timer again in
    // didDismissWithButtonIndex.
    setControlsHidden(false, false, true);
    // The order counts, because didDismissWithButtonIndex goes by position: Save is 0, Copy is 1,
    // then Email if there is a mail composer, then Remove for the user's own photos.
    sheetTitles_ = {text("Save"), text("Copy")};
    if (NavController::mailComposer)
        sheetTitles_ << text("Email");
    if (isMe_)
        sheetTitles_ << text("Remove");
    auto *sheet = new ui::ActionSheet(QString(), this, text("Cancel"), QString(), sheetTitles_);
    actionsSheet_ = sheet;
    sheet->showInView(view());
}

void QNPhotoBrowser::didDismissWithButtonIndex(ui::ActionSheet *sheet, int buttonIndex) {
    // Sheets other than the browser's own are left to the base class.
    if (!sheet || sheet != actionsSheet_) {
        KBaseViewController::didDismissWithButtonIndex(sheet, buttonIndex);
        return;
    }
    actionsSheet_ = nullptr;
    const int first = sheet->firstOtherButtonIndex();
    // Turns the button into a position in sheetTitles_, with -1 for cancel. If the first title is
    // button 1, button 3 gives 2, which is Email when there is a composer and otherwise Remove.
    const int chosen = first < 0 || buttonIndex == sheet->cancelButtonIndex() ? -1 : buttonIndex - first;
    const bool canMail = bool(NavController::mailComposer);
    if (chosen == 0)
        savePhoto();
    else if (chosen == 1)
        copyPhoto();
    else if (chosen == 2 && canMail)
        emailPhoto();
    else if ((chosen == 2 && isMe_) || (chosen == 3 && isMe_))
        removePhoto();
    else
        hideControlsAfterDelay();
}

void QNPhotoBrowser::savePhoto() {
    QNPhoto *photo = photoAtIndex(currentPageIndex_);
    if (!photo || photo->underlyingImage().isNull())
        return;
    showProgressHUDWithMessage(QStringLiteral("%1…").arg(text("Saving")));
    const ui::Image image = photo->underlyingImage();
    // The work waits for the next turn of the event loop, so the box can be drawn before encoding
    // the PNG holds up the main thread. The picture is captured by itself, so unloading the photo
    // meanwhile doesn't take it away.
    fnd::afterDelay(this, 0, [this, image] {
        // An empty result from writing counts as a failure.
        const bool saved = !SavedPhotosAlbum::writePNG(image.pngData()).isEmpty();
        showProgressHUDCompleteMessage(saved ? text("Saved") : text("Failed"));
        hideControlsAfterDelay();
    }, kActionTag);
}

void QNPhotoBrowser::copyPhoto() {
    QNPhoto *photo = photoAtIndex(currentPageIndex_);
    if (!photo || photo->underlyingImage().isNull())
        return;
    showProgressHUDWithMessage(QStringLiteral("%1…").arg(text("Copying")));
    const ui::Image image = photo->underlyingImage();
    fnd::afterDelay(this, 0, [this, image] {
        auto *data = new QMimeData;
        data->setData(QStringLiteral("image/png"), image.pngData());
        // The clipboard takes ownership of the data, so it isn't deleted here.
        QGuiApplication::clipboard()->setMimeData(data);
        showProgressHUDCompleteMessage(text("Copied"));
        hideControlsAfterDelay();
    }, kActionTag);
}

void QNPhotoBrowser::emailPhoto() {
    QNPhoto *photo = photoAtIndex(currentPageIndex_);
    if (!photo || photo->underlyingImage().isNull() || !NavController::mailComposer)
        return;
    showProgressHUDWithMessage(QStringLiteral("%1…").arg(text("Preparing")));
    const ui::Image image = photo->underlyingImage();
    fnd::afterDelay(this, 0, [this, image] {
        // The attachment lives in a folder of its own that goes once the composer is done.
        QTemporaryDir dir;
        NavController::Mail mail;
        mail.subject = text("Photo");
        mail.attachmentName = QStringLiteral("Photo.png");
        mail.mimeType = QStringLiteral("png");
        mail.attachmentPath = dir.filePath(mail.attachmentName);
        QFile file(mail.attachmentPath);
        // All three steps must succeed; a picture that gives no PNG bytes writes 0 and counts as
        // failed.
        const bool written = dir.isValid() && file.open(QIODevice::WriteOnly) && file.write(image.pngData()) > 0;
        // Closing writes out what is still buffered, so the composer finds the complete file.
        file.close();
        // The composer is called directly and hands back a result, so the box has to go before it,
        // not after.
        hideProgressHUD();
        // A result of 3 counts as a failure. It is also used when the file couldn't be written or
        // the composer has been taken away since the button was pressed, so each of these ends in
        // the same alert.
        const int result = written && NavController::mailComposer ? NavController::mailComposer(mail) : 3;
        if (result == 3) {
            auto *alert = new ui::AlertView(text("Email"), text("Email failed to send. Please try again."), nullptr, text("Dismiss"), {});
            alert->show();
        }
    }, kActionTag);
}

// ---- progress box ----

QString QNPhotoBrowser::hudText() const { return hud_->text(); }

void QNPhotoBrowser::showProgressHUDWithMessage(const QString &message) { hud_->show(view(), message); }
void QNPhotoBrowser::hideProgressHUD() { hud_->hide(); }
void QNPhotoBrowser::showProgressHUDCompleteMessage(const QString &message) { hud_->showComplete(view(), message); }
