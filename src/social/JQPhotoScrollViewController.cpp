/*
 * Runs a horizontally paging photo viewer that builds page views on demand and drops them as the
 * user moves on. viewDidLoad makes the views and one empty slot per photo, and viewWillAppear then
 * chooses the first page, so the count has to be known by that time. Drags, arrow taps and a
 * finished deletion meet in setCurrentIndex, which loads and unloads pages and refreshes the title
 * and arrows. photoCount_ and the length of photoViews_ must stay equal. Deleting is a round trip:
 * confirm, ask the data source, and change the pages only when deleteCurrentPhoto brings the
 * answer.
 */
#include "JQPhotoScrollViewController.h"

#include "ActionSheet.h"
#include "AlertView.h"
#include "BarButtonItem.h"
#include "Image.h"
#include "JQPhotoBrowserDataSource.h"
#include "JQPhotoView.h"
#include "NavigationBar.h"
#include "NavigationController.h"
#include "PhotoProgressHud.h"
#include "SavedPhotosAlbum.h"
#include "Scheduler.h"
#include "ScreenCommon.h"
#include "ScrollView.h"
#include "Toolbar.h"
#include "ZoneText.h"

#include <algorithm>
#include <cmath>

namespace {
// Tags the delayed hide, so that restarting the countdown cancels that call alone and leaves a
// pending save in place.
const QString kChromeTag = QStringLiteral("hideChrome");
constexpr int kExportSheetTag = 2;
// Added on both sides of a page, so two neighbouring pictures lie 40 points apart while they are
// dragged.
constexpr double kPageGap = 20;
}  // namespace

// Only the lower end of startIndex is clamped here; the photo count is not read until viewDidLoad,
// so viewWillAppear clamps the upper end.
JQPhotoScrollViewController::JQPhotoScrollViewController(JQPhotoBrowserDataSource *dataSource, int startIndex, QObject *parent)
    : KBaseViewController(parent), dataSource_(dataSource), startWithIndex_(std::max(0, startIndex)) {
    setHidesBottomBarWhenPushed(true);
}

// The delayed hide and save callbacks capture this, so pending ones must be cancelled before the
// object goes.
JQPhotoScrollViewController::~JQPhotoScrollViewController() { fnd::cancelPrevious(this); }

QRectF JQPhotoScrollViewController::frameForPagingScrollView() const {
    QRectF f = const_cast<JQPhotoScrollViewController *>(this)->view()->bounds();
    // The paging view is wider than the screen, so its page step includes the gaps while a resting
    // page still fills the screen. A view 320 wide gives x = -20 and width 360.
    return QRectF(f.x() - kPageGap, f.y(), f.width() + 2 * kPageGap, f.height());
}

QRectF JQPhotoScrollViewController::frameForPageAtIndex(int index) const {
    const QRectF b = scrollView_ ? scrollView_->bounds() : frameForPagingScrollView();
    // Undoes the widening for one page: with a paging width of 360, page 2 starts at 360 * 2 + 20
    // = 740 and is 320 wide. Both frame methods must use the same gap, or pages come to rest off
    // centre.
    return QRectF(b.width() * index + kPageGap, b.y(), b.width() - 2 * kPageGap, b.height());
}

void JQPhotoScrollViewController::viewDidLoad() {
    KBaseViewController::viewDidLoad();
    view()->setBackgroundColor(Qt::black);
    auto *paging = new ui::ScrollView(frameForPagingScrollView());
    paging->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    paging->setDelegate(this);
    std::optional<QColor> background = dataSource_ ? dataSource_->imageBackgroundColor() : std::nullopt;
    paging->setBackgroundColor(background.value_or(QColor(Qt::black)));
    paging->setPagingEnabled(true);
    paging->setShowsHorizontalScrollIndicator(false);
    paging->setShowsVerticalScrollIndicator(false);
    view()->addSubview(paging);
    scrollView_ = paging;

    previousButton_ = new ui::BarButtonItem(ui::Image::named(QStringLiteral("UIBarButtonItemArrowLeft.png")));
    previousButton_->addTarget(this, &JQPhotoScrollViewController::previousPhoto, ui::ControlEventTouchUpInside);
    nextButton_ = new ui::BarButtonItem(ui::Image::named(QStringLiteral("UIBarButtonItemArrowRight.png")));
    nextButton_->addTarget(this, &JQPhotoScrollViewController::nextPhoto, ui::ControlEventTouchUpInside);
    auto *action = new ui::BarButtonItem(ui::BarButtonItem::SystemItemAction);
    action->addTarget(this, &JQPhotoScrollViewController::exportPhoto, ui::ControlEventTouchUpInside);
    QList<ui::View *> items;
    // The trash item is decided once, here, so setIsMe must be called before the view loads. The
    // action sheet and trashPhoto read the flag again at the time of use.
    if (isMe_) {
        trashButton_ = new ui::BarButtonItem(ui::BarButtonItem::SystemItemTrash);
        trashButton_->addTarget(this, &JQPhotoScrollViewController::trashPhoto, ui::ControlEventTouchUpInside);
        items << trashButton_;
    }
    items << ui::BarButtonItem::flexibleSpace() << previousButton_ << ui::BarButtonItem::flexibleSpace() << nextButton_
          << ui::BarButtonItem::flexibleSpace() << action;
    const QRectF b = view()->bounds();
    auto *bar = new ui::Toolbar(QRectF(0, b.height() - 44, b.width(), 44));
    bar->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleTopMargin);
    bar->setBarStyle(ui::Toolbar::BarStyleBlackTranslucent);
    bar->setItems(items);
    view()->addSubview(bar);
    toolbar_ = bar;

    photoCount_ = dataSource_ ? std::max(0, dataSource_->numberOfPhotos()) : 0;
    setScrollViewContentSize();
    // One null slot per photo: a slot's position is the photo's index, and null means that no page
    // is built for it.
    photoViews_.clear();
    for (int i = 0; i < photoCount_; ++i)
        photoViews_.append(QPointer<JQPhotoView>());
}

void JQPhotoScrollViewController::viewWillAppear(bool animated) {
    KBaseViewController::viewWillAppear(animated);
    setScrollViewContentSize();
    // Keeps the start inside the album: start index 9 with 4 photos opens page 3, and an empty
    // album gives 0.
    const int start = std::min(startWithIndex_, std::max(0, photoCount_ - 1));
    setCurrentIndex(start);
    // The content size was set above, so the offset asked for here lies within the content.
    scrollToIndex(start);
    startChromeDisplayTimer();
}

void JQPhotoScrollViewController::viewWillDisappear(bool animated) {
    cancelChromeDisplayTimer();
    // The navigation bar is reached through the controller and not owned by this screen, so it
    // must not be left transparent for the next one.
    setBarsAlpha(1.0);
    KBaseViewController::viewWillDisappear(animated);
}

// ---- rotation ----

bool JQPhotoScrollViewController::shouldAutorotateToInterfaceOrientation(int) { return true; }

void JQPhotoScrollViewController::willRotateToInterfaceOrientation(int, double) {
    if (!scrollView_)
        return;
    // Notes the position as a page plus a fraction while the old width still holds, because the
    // width changes with the rotation. Offset 450 at width 360 gives page 1 and 0.25. An offset
    // left of the first page counts from page 0, which makes the fraction negative.
    const double width = scrollView_->bounds().width();
    const double offset = scrollView_->contentOffset().x();
    firstVisiblePageIndexBeforeRotation_ = offset < 0 || width <= 0 ? 0 : int(std::floor(offset / width));
    percentScrolledIntoFirstVisiblePage_ =
        width <= 0 ? 0 : (offset - firstVisiblePageIndexBeforeRotation_ * width) / width;
}

void JQPhotoScrollViewController::willAnimateRotationToInterfaceOrientation(int orientation, double) {
    orientation_ = orientation;
    layoutScrollViewSubviews();
    updateToolbarWithOrientation(orientation);
    // Hidden bars: the navigation bar waits below the status bar for its next show.
    if (isChromeHidden_ && !statusbarHidden_)
        if (ui::NavigationController *nav = navigationController()) {
            ui::View *bar = nav->navigationBar();
            // Only the y position changes; x and size are kept as the rotation left them.
            bar->setFrame(QRectF(QPointF(bar->frame().x(), 20), bar->frame().size()));
        }
}

void JQPhotoScrollViewController::didRotateFromInterfaceOrientation(int) { startChromeDisplayTimer(); }

void JQPhotoScrollViewController::layoutScrollViewSubviews() {
    if (!scrollView_)
        return;
    // The paging frame comes first, since the page frames and the content size are both computed
    // from it.
    scrollView_->setFrame(frameForPagingScrollView());
    setScrollViewContentSize();
    for (JQPhotoView *page : loadedPages()) {
        // The centre and zoom must be read before setFrame, as both depend on the old bounds. The
        // limits are then set before restoreCenterPoint, which clamps the zoom to them.
        const QPointF centre = page->pointToCenterAfterRotation();
        const double scale = page->scaleToRestoreAfterRotation();
        page->setFrame(frameForPageAtIndex(page->index()));
        page->setMaxMinZoomScalesForCurrentBounds();
        page->restoreCenterPoint(centre, scale);
    }
    const double width = scrollView_->bounds().width();
    // Turns the noted position back into points at the new width: page 1 and 0.25 at width 520
    // give offset 650.
    scrollView_->setContentOffset(QPointF(width * (firstVisiblePageIndexBeforeRotation_ + percentScrolledIntoFirstVisiblePage_), 0));
}

void JQPhotoScrollViewController::updateToolbarWithOrientation(int orientation) {
    if (!toolbar_)
        return;
    const bool landscape = orientation == 3 || orientation == 4;
    const double height = landscape ? 34 : 44;
    const QRectF b = view()->bounds();
    // The bar is pinned to the bottom edge: in a landscape view 320 high it starts at y = 286.
    toolbar_->setFrame(QRectF(0, b.height() - height, b.width(), height));
}

QList<JQPhotoView *> JQPhotoScrollViewController::loadedPages() const {
    QList<JQPhotoView *> out;
    // Skips slots never filled as well as pages already destroyed, for which the QPointer reads
    // null.
    for (const auto &p : photoViews_)
        if (p)
            out.append(p);
    return out;
}

void JQPhotoScrollViewController::setScrollViewContentSize() {
    if (!scrollView_)
        return;
    const QRectF f = scrollView_->frame();
    // Half the frame's height keeps the content shorter than the view, so paging stays horizontal.
    // At least one page of width is kept even with no photos.
    scrollView_->setContentSize(QSizeF(f.width() * std::max(photoCount_, 1), f.height() / 2));
}

void JQPhotoScrollViewController::scrollToIndex(int index) {
    if (!scrollView_)
        return;
    const double w = scrollView_->frame().width();
    // Setting the offset can call scrollViewDidScroll, which would change the page a second time.
    // The flag silences it, so callers must set the current index themselves.
    settingIndex_ = true;
    scrollView_->setContentOffset(QPointF(w * index, 0));
    settingIndex_ = false;
}

void JQPhotoScrollViewController::setCurrentIndex(int index) {
    // The index is stored first because the title and the arrows are worked out from it. Going
    // from page 4 to 5 builds or resets 5, 6 and 4, then drops 7 and 3; loadPhoto and unloadPhoto
    // ignore indexes outside the album, so the ends need no special case.
    currentIndex_ = index;
    loadPhoto(index);
    loadPhoto(index + 1);
    loadPhoto(index - 1);
    unloadPhoto(index + 2);
    unloadPhoto(index - 2);
    setTitleWithCurrentPhotoIndex();
    toggleNavButtons();
}

void JQPhotoScrollViewController::setTitleWithCurrentPhotoIndex() {
    setTitle(ZoneText::localized(QStringLiteral("%1$i of %2$i")).arg(currentIndex_ + 1).arg(photoCount_));
}

void JQPhotoScrollViewController::toggleNavButtons() {
    if (previousButton_)
        previousButton_->setEnabled(currentIndex_ > 0);
    if (nextButton_)
        nextButton_->setEnabled(currentIndex_ < photoCount_ - 1);
}

void JQPhotoScrollViewController::loadPhoto(int index) {
    if (index < 0 || index >= photoCount_ || index >= photoViews_.size() || !scrollView_)
        return;
    // A page that already exists is kept with its picture and only zoomed out, so a neighbour is
    // back at its fitted size when the user returns to it.
    if (JQPhotoView *page = photoViews_[index]) {
        page->turnOffZoom();
        return;
    }
    auto *page = new JQPhotoView(frameForPageAtIndex(index));
    page->setScroller(this);
    // The scroller and index are set before the data source gets the page, so it can already rely
    // on them.
    page->setIndex(index);
    page->setBackgroundColor(Qt::transparent);
    if (dataSource_)
        dataSource_->imageAtIndex(index, page);
    scrollView_->addSubview(page);
    photoViews_[index] = page;
}

void JQPhotoScrollViewController::unloadPhoto(int index) {
    if (index < 0 || index >= photoViews_.size())
        return;
    if (JQPhotoView *page = photoViews_[index])
        page->removeFromSuperviewAndDelete();
    // The slot is cleared at once, whenever the page itself is destroyed, so a later loadPhoto
    // builds a new page.
    photoViews_[index] = nullptr;
}

void JQPhotoScrollViewController::scrollViewDidScroll(ui::ScrollView *scrollView) {
    // Ignores other scroll views and the viewer's own jumps made through scrollToIndex.
    if (scrollView != scrollView_ || settingIndex_)
        return;
    const double w = scrollView_->frame().width();
    if (w <= 0 || photoCount_ == 0)
        return;
    // The page under the left edge counts as current. At width 360, offset 719 is still page 1 and
    // 720 is page 2; pulling past the start, say to -10, gives -1 and is clamped to 0.
    const int index = std::clamp(int(std::floor(scrollView_->contentOffset().x() / w)), 0, photoCount_ - 1);
    if (index != currentIndex_)
        setCurrentIndex(index);
}

void JQPhotoScrollViewController::scrollViewWillBeginDragging(ui::ScrollView *) { hideChrome(); }

void JQPhotoScrollViewController::nextPhoto() {
    if (currentIndex_ + 1 >= photoCount_)
        return;
    // The jump is silent, so the index is set by hand afterwards. Restarting the countdown keeps
    // visible bars up while the user steps through with the arrows.
    scrollToIndex(currentIndex_ + 1);
    setCurrentIndex(currentIndex_ + 1);
    startChromeDisplayTimer();
}

void JQPhotoScrollViewController::previousPhoto() {
    if (currentIndex_ <= 0)
        return;
    scrollToIndex(currentIndex_ - 1);
    setCurrentIndex(currentIndex_ - 1);
    startChromeDisplayTimer();
}

// ---- bars ----

void JQPhotoScrollViewController::setBarsAlpha(double alpha) {
    if (toolbar_)
        toolbar_->setAlpha(alpha);
    // The cast gives null when there is no bar or it is not a view, and then only the toolbar
    // changes.
    if (auto *bar = qobject_cast<ui::View *>(common::navBarItem(this)))
        bar->setAlpha(alpha);
}

void JQPhotoScrollViewController::toggleChrome(bool hide) {
    isChromeHidden_ = hide;
    setBarsAlpha(hide ? 0.0 : 1.0);
    // Each show starts a fresh countdown, so the bars hide again by themselves.
    if (!hide)
        startChromeDisplayTimer();
}

void JQPhotoScrollViewController::hideChrome() {
    cancelChromeDisplayTimer();
    toggleChrome(true);
}

void JQPhotoScrollViewController::showChrome() { toggleChrome(false); }

void JQPhotoScrollViewController::toggleChromeDisplay() { toggleChrome(!isChromeHidden_); }

void JQPhotoScrollViewController::startChromeDisplayTimer() {
    // Cancelling first leaves a single pending hide, counted from the latest call.
    cancelChromeDisplayTimer();
    fnd::afterDelay(this, 5.0, [this] { hideChrome(); }, kChromeTag);
}

void JQPhotoScrollViewController::cancelChromeDisplayTimer() { fnd::cancelPrevious(this, kChromeTag); }

// ---- save and delete ----

void JQPhotoScrollViewController::exportPhoto() {
    QStringList others{ZoneText::localized(QStringLiteral("Save"))};
    if (isMe_)
        others << ZoneText::localized(QStringLiteral("Remove"));
    // Save is the first of the other buttons and Remove, when offered, the second; the sheet's
    // clickedButtonAtIndex relies on this order.
    auto *sheet = new ui::ActionSheet(QString(), this, ZoneText::localized(QStringLiteral("Cancel")), QString(), others);
    sheet->setTag(kExportSheetTag);
    sheet->showInView(view());
}

void JQPhotoScrollViewController::clickedButtonAtIndex(ui::ActionSheet *sheet, int buttonIndex) {
    // Sheets without this tag belong to the base class and are passed on.
    if (!sheet || sheet->tag() != kExportSheetTag) {
        KBaseViewController::clickedButtonAtIndex(sheet, buttonIndex);
        return;
    }
    const int first = sheet->firstOtherButtonIndex();
    if (first < 0)
        return;
    // Positions are taken relative to the first other button, so the handler does not depend on
    // where Cancel is numbered. isMe_ is checked again before removing.
    if (buttonIndex == first)
        savePhoto();
    else if (buttonIndex == first + 1 && isMe_)
        trashPhoto();
}

void JQPhotoScrollViewController::savePhoto() {
    // The current page may have no view, and a page whose picture has not arrived has a null
    // image; in both cases nothing is saved and no message appears.
    if (currentIndex_ < 0 || currentIndex_ >= photoViews_.size() || !photoViews_[currentIndex_])
        return;
    const ui::Image image = photoViews_[currentIndex_]->underlyingImage();
    if (image.isNull())
        return;
    showProgressHUDWithMessage(QStringLiteral("%1…").arg(ZoneText::localized(QStringLiteral("Saving"))));
    // The encoding and writing are put off so that this method returns first and the box can be
    // drawn. The lambda holds its own copy of the image, so the page may be unloaded meanwhile.
    fnd::afterDelay(this, 0, [this, image] {
        // An empty result from writePNG is taken as failure.
        const bool saved = !SavedPhotosAlbum::writePNG(image.pngData()).isEmpty();
        showProgressHUDCompleteMessage(saved ? QStringLiteral("保存成功") : QStringLiteral("保存失败"));
    });
}

void JQPhotoScrollViewController::trashPhoto() {
    if (!isMe_)
        return;
    // The confirming title goes in the first button position, so index 0 means delete in the
    // alert's handler.
    auto *alert = new ui::AlertView(QStringLiteral("提醒"), QStringLiteral("您确定要删除该相片吗？"), this,
                                    QStringLiteral("确定"), {QStringLiteral("取消")});
    alert->show();
}

void JQPhotoScrollViewController::clickedButtonAtIndex(ui::AlertView *, int buttonIndex) {
    if (buttonIndex != 0 || !dataSource_)
        return;
    // Shown before the request, since a source that answers at once would otherwise have its
    // result covered by this message.
    showProgressHUDWithMessage(QStringLiteral("删除中"));
    dataSource_->deleteImageAtIndex(currentIndex_);
}

// The index comes from the data source and need not be the page now showing. On an error the pages
// stay as they were; an index outside the album only hides the box.
void JQPhotoScrollViewController::deleteCurrentPhoto(int index, bool isError) {
    hideProgressHUD();
    if (isError) {
        showProgressHUDCompleteMessage(QStringLiteral("删除失败"));
        return;
    }
    if (index < 0 || index >= photoCount_)
        return;
    // The pages from the deleted one on are built again from the data source, which no longer
    // holds the deleted photo.
    for (int i = index; i < photoViews_.size(); ++i)
        unloadPhoto(i);
    // The slot and the count go down together, and before setCurrentIndex, whose loading, title
    // and arrows depend on both.
    photoViews_.removeAt(index);
    --photoCount_;
    if (photoCount_ <= 0) {
        // With no photo left the bars are brought back before the screen is popped, and no page is
        // chosen.
        showChrome();
        common::popView(this);
        return;
    }
    // The following photo moves into the freed index; after the last one goes, the previous is
    // shown. Deleting index 2 of 3 leaves 2 photos and shows index 1.
    setCurrentIndex(index < photoCount_ ? index : index - 1);
    setScrollViewContentSize();
    scrollToIndex(currentIndex_);
    showProgressHUDCompleteMessage(QStringLiteral("删除成功"));
}

// ---- progress box ----

PhotoProgressHud *JQPhotoScrollViewController::hud() {
    // The box is made on first use, with this controller as its parent, and reused afterwards.
    // hudText reads hud_ directly so that asking for the text never creates it.
    if (!hud_) {
        hud_ = new PhotoProgressHud(this);
        // Paging waits while the box shows.
        hud_->onShownChanged = [this](bool shown) {
            if (scrollView_)
                scrollView_->setScrollEnabled(!shown);
        };
    }
    return hud_;
}

QString JQPhotoScrollViewController::hudText() const { return hud_ ? hud_->text() : QString(); }

void JQPhotoScrollViewController::showProgressHUDWithMessage(const QString &text) { hud()->show(view(), text); }
void JQPhotoScrollViewController::hideProgressHUD() { hud()->hide(); }
void JQPhotoScrollViewController::showProgressHUDCompleteMessage(const QString &text) { hud()->showComplete(view(), text); }
