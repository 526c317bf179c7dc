/*
 * Fills a table from rankArray_, a copy of the board's items kept apart from the Square that loads
 * them. On each appearance the stored board is read and shown, then the observer is attached and a
 * refresh started; onStatus puts the outcome on screen. Since viewDidLoad creates the Square, it
 * has to run before an appearance can load anything.
 */
#include "RankViewController.h"

#include "ContextError.h"
#include "Image.h"
#include "ImageView.h"
#include "KSongTableView.h"
#include "ScreenCommon.h"
#include "Session.h"
#include "SingerClassCell.h"
#include "Square.h"
#include "UITableViewCustomer.h"
#include "iVelum.h"

#include <QPointer>

RankViewController::RankViewController(QObject *parent) : KBaseViewController(parent) {}

RankViewController::~RankViewController() {
    if (square_)
        square_->cancelRequest();
}

void RankViewController::viewDidLoad() {
    KBaseViewController::viewDidLoad();
    rankTableView_ = new UITableViewCustomer(view()->bounds());
    rankTableView_->setAutoresizingMask(ui::FlexibleHeight | ui::FlexibleWidth);
    rankTableView_->setKdelegate(this);
    rankTableView_->setDataSource(this);
    rankTableView_->setDelegate(this);
    view()->addSubview(rankTableView_);
    setTitle(QStringLiteral("排名"));
    square_ = std::make_unique<Square>();
}

void RankViewController::viewWillAppear(bool animated) {
    KBaseViewController::viewWillAppear(animated);
    common::hideNavBar(this, false);
    common::hideTabBar(this, false);
    // The stored board first, read on the session's cache queue (the store is locked), then a
    // refresh on the main thread.
    if (!square_)
        return;
    // The stored entry arrives through a callback, so the screen may be gone by then; the guarded
    // pointer turns a late answer into a no-op.
    QPointer<RankViewController> self(this);
    Session::sharedSession()->readCachedEntry(kCacheSlot, square_->uid(), this, [self](const fnd::Value &stored) {
        if (!self || !self->square_)
            return;
        Square &board = *self->square_;
        if (stored.isDictionary())
            board.fromDict(stored);
        // The rows read this copy, so they stay valid when the refresh empties board.items, and
        // they remain if it fails.
        self->rankArray_ = board.items;
        if (self->rankTableView_)
            self->rankTableView_->reloadData();
        board.initWithObserver(self, [self](const fnd::KeyChange &change) {
            if (self)
                self->onStatus(int(change.newValue.toInt64()));
        });
        const bool empty = board.items.empty();   // a refresh empties the items first
        board.refresh();
        // The indicator appears only when there were no stored rows to look at meanwhile.
        if (empty)
            common::showActivityIndicator(self);
    });
}

void RankViewController::onStatus(int status) {
    if (status == 3) {
        rankArray_ = square_->items;
        if (rankTableView_)
            rankTableView_->reloadData();
        // Stored only on status 3, so a failed refresh leaves the previous board in the cache.
        Session::sharedSession()->setCacheObject(kCacheSlot, *square_);
        common::hideActvityIndicator(this);
    } else if (status == 4) {
        common::hideActvityIndicator(this);
        iVelum::makeText(ContextError::errorString(square_->error().code()))->show();
    }
}

void RankViewController::cancelRequest() {
    KBaseViewController::cancelRequest();
    if (square_)
        square_->cancelRequest();
}

void RankViewController::didReceiveMemoryWarning() {
    KBaseViewController::didReceiveMemoryWarning();
    // Cleared only while the view is off screen. Callbacks can still arrive afterwards, which is
    // why they test rankTableView_ before reloading; rankArray_ is kept.
    if (isViewLoaded() && !view()->window())
        rankTableView_ = nullptr;   // the view goes with the base's release
}

int RankViewController::numberOfRowsInSection(ui::TableView *, int) { return int(rankArray_.size()); }

double RankViewController::heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath) {
    // The first row is 77 high, 13 more than the 64 the cell is laid out for.
    return indexPath.row == 0 ? 77 : 64;
}

ui::TableViewCell *RankViewController::cellForRowAtIndexPath(ui::TableView *table, const ui::IndexPath &indexPath) {
    static const QString id = QStringLiteral("RankCell");
    auto *cell = qobject_cast<SingerClassCell *>(table->dequeueReusableCellWithIdentifier(id));
    if (!cell)
        cell = new SingerClassCell(id);
    const int row = indexPath.row;
    if (row < 0 || row >= int(rankArray_.size()))
        return cell;
    // The stripe depends on the row, not the item, so it is set here; cellForRadioItem leaves it
    // alone, and a reused cell would otherwise keep its former row's stripe.
    cell->colorImageView()->setImage(ui::Image::named(KSongTableView::stripeImage(row)));
    cell->cellForRadioItem(rankArray_[size_t(row)]);
    return cell;
}

void RankViewController::didSelectRowAtIndexPath(ui::TableView *table, const ui::IndexPath &indexPath) {
    if (indexPath.row >= 0 && indexPath.row < int(rankArray_.size()))
        pushRadioItemView(rankArray_[size_t(indexPath.row)]);
    // Deselects even when the row was out of range, so no row stays highlighted.
    table->deselectRowAtIndexPath(indexPath, true);
}
