/*
 * Lays pages of tiles side by side in a paging scroll view and turns touches into a new order.
 * pages_ holds that order: dragging and closing change it, layoutItems turns it into frames and
 * savePages flattens it into store indexes. A touch down starts a timer that begins editing and
 * lifts the tile; moves then pass through dragItemTo until the release lets layoutItems settle it.
 * draggedItem_ marks the lifted tile, which layout and wobble both leave alone. Ending editing
 * saves the order if a store was set beforehand.
 */
#include "MyPivotLauncherView.h"

#include "FileManager.h"
#include "MyPivotLauncherItem.h"
#include "MyPivotLauncherScrollView.h"
#include "MyPivotLauncherViewDelegate.h"
#include "Scheduler.h"
#include "Touch.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace {
// Separate tags let a release call off the pending hold while the wobble keeps running.
const QString kHoldTag = QStringLiteral("launcherHold");
const QString kWobbleTag = QStringLiteral("launcherWobble");
constexpr int kFixedPlaces = 2;
}  // namespace

MyPivotLauncherView::MyPivotLauncherView(const QRectF &frame) : ui::View(frame) {
    pagesScrollView_ = new MyPivotLauncherScrollView(QRectF(0, 0, frame.width(), frame.height() - 30));
    pagesScrollView_->setPagingEnabled(true);
    pagesScrollView_->setShowsHorizontalScrollIndicator(false);
    pagesScrollView_->setShowsVerticalScrollIndicator(false);
    addSubview(pagesScrollView_);
}

// Pending hold and wobble calls capture this view, so they must not outlive it.
MyPivotLauncherView::~MyPivotLauncherView() { fnd::cancelPrevious(this); }

// The old tiles are deleted first, so the new pages must not contain any of them. Clearing
// itemsAdded_ makes the next layout attach the new ones.
void MyPivotLauncherView::setPages(const QList<Page> &pages) {
    for (const Page &page : pages_)
        for (MyPivotLauncherItem *item : page)
            item->removeFromSuperviewAndDelete();
    pages_ = pages;
    itemsAdded_ = false;
    layoutLauncher();
}

void MyPivotLauncherView::layoutLauncher() {
    pagesScrollView_->setFrame(QRectF(0, 0, width(), height() - 30));
    layoutItems();
}

void MyPivotLauncherView::boundsSizeChanged(const QSizeF &oldSize) {
    ui::View::boundsSizeChanged(oldSize);
    if (pagesScrollView_)
        layoutLauncher();
}

// Places run row by row. With pages 320 wide and 106-point tiles, index 4 of page 1 is column 1,
// row 1, at x = 320 + 106 = 426, y = 106.
QRectF MyPivotLauncherView::frameFor(int page, int index) const {
    const double pageWidth = pagesScrollView_->frame().width();
    const int column = index % columnCount_, row = index / columnCount_;
    return QRectF(pageWidth * page + column * itemWidth_, row * itemHeight_, itemWidth_, itemHeight_);
}

void MyPivotLauncherView::layoutItems() {
    // A device lying on its side shows wider pages of smaller tiles.
    const bool landscape = width() > height();
    columnCount_ = landscape ? kLandscapeColumns : kPortraitColumns;
    rowCount_ = landscape ? kLandscapeRows : kPortraitRows;
    itemWidth_ = itemHeight_ = landscape ? kLandscapeTile : kPortraitTile;
    const double pageWidth = pagesScrollView_->frame().width();
    pagesScrollView_->setContentSize(QSizeF(pageWidth * pages_.size(), rowCount_ * itemHeight_));
    for (int p = 0; p < pages_.size(); ++p) {
        for (int i = 0; i < pages_[p].size(); ++i) {
            MyPivotLauncherItem *item = pages_[p][i];
            // Done once for a set of tiles: layoutItems also runs after resizes, drops and
            // closings, and must not add the touch handlers again.
            if (!itemsAdded_) {
                item->setDelegate(this);
                item->addTarget(this, [this, item](ui::Control *) { itemTouchedDown(item); }, ui::ControlEventTouchDown);
                item->addTarget(this, [this, item](ui::Control *) { itemTouchedUp(item); },
                                ui::ControlEventTouchUpInside | ui::ControlEventTouchUpOutside);
                pagesScrollView_->addSubview(item);
            }
            // The lifted tile stays under the finger while its place in the page is left open for
            // it.
            if (item == draggedItem_)
                continue;
            // A wobble may have left the tile scaled, so the scale is cleared before the frame is
            // set.
            item->setTransform(QTransform());
            item->setFrame(frameFor(p, i));
        }
    }
    itemsAdded_ = true;
}

int MyPivotLauncherView::currentPage() const {
    const double w = pagesScrollView_->frame().width();
    // An offset of 500 over pages 320 wide gives page 1. The clamp keeps an overscrolled pager on
    // an existing page, and an empty grid or a pager without width gives 0.
    return w > 0 ? std::clamp(int(std::floor(pagesScrollView_->contentOffset().x() / w)), 0, std::max(0, int(pages_.size()) - 1)) : 0;
}

void MyPivotLauncherView::lift(MyPivotLauncherItem *item) {
    draggedItem_ = item;
    item->setDragging(true);
    ui::View::animate(0.1, [item] {
        item->setTransform(QTransform::fromScale(kLiftScale, kLiftScale));
        item->setAlpha(kLiftAlpha);
    });
}

void MyPivotLauncherView::wobble() {
    if (!editing_)
        return;
    wobblePhase_ = !wobblePhase_;
    ui::View::animate(kWobbleStep, [this] {
        for (const Page &page : pages_) {
            for (int i = kFixedPlaces; i < page.size(); ++i) {
                MyPivotLauncherItem *item = page[i];
                if (item == draggedItem_)
                    continue;
                // When wobblePhase_ is true the even places shrink to 0.9 and the odd ones return
                // to 1.0; the next step swaps them.
                const double scale = ((i % 2) == 0) == wobblePhase_ ? kWobbleScale : 1.0;
                item->setTransform(QTransform::fromScale(scale, scale));
            }
        }
    });
    // Each step schedules the next, until endEditing cancels the tag and clears editing_.
    fnd::afterDelay(this, kWobbleStep, [this] { wobble(); }, kWobbleTag);
}

void MyPivotLauncherView::itemTouchedDown(MyPivotLauncherItem *item) {
    // Tags up to 2001 are reported on the touch down itself, before the editing check. The tag
    // follows the picture's store index, not the place the tile has now.
    if (item->tag() <= MyPivotLauncherItem::kTagBase + 1 && delegate_)
        delegate_->launcherViewItemSelected(item);
    if (editing_) {
        lift(item);
        return;
    }
    // The tile may be deleted before the hold time is up, so the timer keeps a weak pointer.
    QPointer<MyPivotLauncherItem> held(item);
    fnd::afterDelay(this, kHoldSeconds, [this, held] {
        if (!held)
            return;
        beginEditing();
        lift(held);
        // Scrolling stays off until the tile is released or editing ends.
        pagesScrollView_->setScrollEnabled(false);
    }, kHoldTag);
}

void MyPivotLauncherView::itemTouchedUp(MyPivotLauncherItem *item) {
    // A release within the hold time lands here first, so a short tap never starts editing.
    fnd::cancelPrevious(this, kHoldTag);
    if (item != draggedItem_)
        return;
    item->setDragging(false);
    // Cleared before layoutItems runs, which would otherwise skip this tile and leave it where the
    // finger let go.
    draggedItem_ = nullptr;
    ui::View::animate(0.1, [item] {
        item->setTransform(QTransform());
        item->setAlpha(1.0);
    });
    ui::View::animate(0.3, [this] { layoutItems(); });
    pagesScrollView_->setScrollEnabled(true);
}

void MyPivotLauncherView::touchesMoved(const ui::Touch &touch) {
    if (draggedItem_)
        dragItemTo(touch.locationInView(this));
    ui::View::touchesMoved(touch);
}

void MyPivotLauncherView::dragItemTo(const QPointF &pointInView) {
    MyPivotLauncherItem *item = draggedItem_;
    if (!item)
        return;
    // The pager sits at this view's origin, so adding its scroll offset is enough to get content
    // coordinates.
    const QPointF inPager = pointInView + pagesScrollView_->contentOffset();
    item->setCenter(inPager);
    const int page = currentPage();
    // With pages 320 wide and the pager at offset 320, a finger at (150, 120) is at x = 470 in the
    // content and 150 within page 1: column 1, row 1, target 4. The clamps give a finger beyond
    // the tiles the nearest column and row.
    const double pageX = inPager.x() - pagesScrollView_->frame().width() * page;
    const int column = std::clamp(int(std::floor(pageX / itemWidth_)), 0, columnCount_ - 1);
    const int row = std::clamp(int(std::floor(inPager.y() / itemHeight_)), 0, rowCount_ - 1);
    const int target = column + row * columnCount_;
    int fromPage = -1, fromIndex = -1;
    for (int p = 0; p < pages_.size() && fromPage < 0; ++p)
        if (int i = int(pages_[p].indexOf(item)); i >= 0)
            fromPage = p, fromIndex = i;
    // The first two places hold fixed pictures.
    if (fromPage < 0 || target < kFixedPlaces || (fromPage == page && target == fromIndex) || page >= pages_.size())
        return;
    // The tile is taken out before the insert position is capped, as removal may shorten the same
    // page. On a page of five, moving tile 2 to place 8 leaves four, so it goes in at index 4, the
    // end.
    pages_[fromPage].removeAt(fromIndex);
    Page &onto = pages_[page];
    onto.insert(std::min(target, int(onto.size())), item);
    ui::View::animate(0.3, [this] { layoutItems(); });
}

void MyPivotLauncherView::didDeleteItem(MyPivotLauncherItem *item) {
    if (item == draggedItem_)
        draggedItem_ = nullptr;
    // The tile leaves the order at once (nothing lays it out again), fades and shrinks to nothing,
    // and then the rest close up.
    for (Page &page : pages_)
        page.removeAll(item);
    item->setUserInteractionEnabled(false);
    // Tile and grid may each be gone when the animation finishes, so its last steps check weak
    // pointers.
    const QPointer<MyPivotLauncherItem> closing(item);
    const QPointer<MyPivotLauncherView> self(this);
    ui::View::animate(kCloseSeconds, [closing] {
        closing->setAlpha(0);
        closing->setTransform(QTransform::fromScale(kClosedScale, kClosedScale));
    }, [self, closing](bool) {
        if (closing)
            closing->removeFromSuperviewAndDelete();
        if (!self)
            return;
        ui::View::animate(0.3, [self] {
            if (self)
                self->layoutItems();
        });
    });
}

void MyPivotLauncherView::beginEditing() {
    if (editing_)
        return;
    editing_ = true;
    for (const Page &page : pages_)
        for (MyPivotLauncherItem *item : page)
            item->setEditing(true);
    // wobble flips the phase before using it, so starting from false makes the even places shrink
    // first.
    wobblePhase_ = false;
    wobble();
    if (delegate_)
        delegate_->launcherViewDidBeginEditing(this);
}

void MyPivotLauncherView::endEditing() {
    editing_ = false;
    fnd::cancelPrevious(this, kWobbleTag);
    // Empty pages go before layoutItems runs, so the pager's content width and the later page
    // positions close up with them.
    pages_.erase(std::remove_if(pages_.begin(), pages_.end(), [](const Page &p) { return p.isEmpty(); }), pages_.end());
    for (const Page &page : pages_) {
        for (MyPivotLauncherItem *item : page) {
            item->setEditing(false);
            item->setTransform(QTransform());
            item->setAlpha(1.0);
        }
    }
    pagesScrollView_->setScrollEnabled(true);
    layoutItems();
    if (store_)
        savePages(*store_);
    if (delegate_)
        delegate_->launcherViewDidEndEditing(this);
}

// Tags 2003, 2000, 2001 are written as 3, 0, 1. Page breaks are not kept, and a closed tile's
// index is missing because the tile has left pages_.
bool MyPivotLauncherView::savePages(const FileManager &store) const {
    QList<int> order;
    for (const Page &page : pages_)
        for (MyPivotLauncherItem *item : page)
            order << item->tag() - MyPivotLauncherItem::kTagBase;
    return store.writeMainList(order);
}
