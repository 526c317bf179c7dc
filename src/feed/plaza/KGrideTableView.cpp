/*
 * Shows a table of three-tile rows that serves as its own data source and delegate, and passes on
 * what the user does to a listener found through kdelegate. A row takes its three items from
 * arrCellInfoOthers by position, fills the tiles according to type_, and hands each picture
 * address to lazyLoad. Tile taps come back through onAsyImageClick, which picks the listener
 * operation from the same type_, so the lists and type_ must be set before the table reloads.
 * Scroll events go to the base class first and then to the header and the tail, if they exist. The
 * tail and the end picture share the table's single footer place.
 */
#include "KGrideTableView.h"

#include "Account.h"
#include "BigImageCell.h"
#include "BigImageView.h"
#include "Image.h"
#include "ImageView.h"
#include "KGridTableViewDelegate.h"
#include "Label.h"
#include "Scheduler.h"
#include "UIAsyncImageView.h"
#include "WeiBo.h"

#include <QDateTime>

namespace {
constexpr double kRowHeight = 105;
}

// The table receives its own row and scroll callbacks, so a screen must not replace these two; it
// connects through setKdelegate instead.
KGrideTableView::KGrideTableView(const QRectF &frame) : UITableViewCustomer(frame) {
    arrCellInfoTop.reserve(10);
    arrCellInfoOthers.reserve(10);
    setDataSource(this);
    setDelegate(this);
    setSeparatorStyle(SeparatorStyleNone);
    setBackgroundColor(Qt::transparent);
}

// Null when no delegate is set and also when the delegate is of another kind, so callers test the
// result before using it.
KGridTableViewDelegate *KGrideTableView::listener() const { return dynamic_cast<KGridTableViewDelegate *>(kdelegate()); }

// ---- header and tail ----

void KGrideTableView::createPYXHead(QObject *delegate) {
    // A second call changes nothing, so the delegate given first stays in place.
    if (head_)
        return;
    // The header is as tall as the table and ends where the content starts: in a table 480 high it
    // spans -480 to 0 and shows only when the content is pulled down.
    const double h = bounds().height();
    head_ = new PYXRefreshTableHeaderView(QRectF(0, -h, frame().width(), h));
    // Without a delegate the table answers the header itself and forwards to the listener; with
    // one, the header speaks to that object directly.
    head_->setDelegate(delegate ? delegate : this);
    head_->setHidden(false);
    addSubview(head_);
    if (tableHeaderView())
        tableHeaderView()->setHidden(false);
}

void KGrideTableView::createPYXTail(QObject *delegate) {
    if (tail_)
        return;
    tail_ = new PYXMoreTableTailView(QRectF(0, 0, bounds().width(), 0));
    tail_->setDelegate(delegate ? delegate : this);
    tail_->setHidden(false);
    setTableFooterView(tail_);
}

// This takes the footer place from a tail without clearing tail_, so removePYXTail has to run
// first, as KGrideViewController::createRir does.
void KGrideTableView::createPYXEndTail() {
    const ui::Image end = ui::Image::named(QStringLiteral("TableEndPic.png"));
    auto *footer = new ui::View(QRectF(0, 0, bounds().width(), 0));
    auto *picture = new ui::ImageView(QRectF(0, 0, bounds().width(), end.size().height()));
    picture->setImage(end);
    footer->addSubview(picture);
    setTableFooterView(footer);
}

void KGrideTableView::removePYXHead() {
    if (head_)
        head_->removeFromSuperviewAndDelete();
    // Cleared here so that a following createPYXHead builds a new header.
    head_ = nullptr;
}

void KGrideTableView::removePYXTail() {
    if (tail_ && tableFooterView() == tail_)
        setTableFooterView(nullptr);
    else if (tail_)
        tail_->removeFromSuperviewAndDelete();
    tail_ = nullptr;
    // Runs even when there was no tail, and so also takes away an end picture set by
    // createPYXEndTail.
    setTableFooterView(nullptr);
}

// The call comes 0.05 seconds later, when the table or the header may be gone, so both are looked
// up again at that moment.
void KGrideTableView::finishPYXHead() {
    QPointer<KGrideTableView> self(this);
    fnd::Scheduler::instance().afterDelay(this, 0.05, [self] {
        if (self && self->head_)
            self->head_->pyxRefreshScrollViewDataSourceDidFinishedLoading(self);
    });
}

// The tail may have given way to the end picture within the delay; tail_ is null then and nothing
// happens.
void KGrideTableView::finishPYXTail() {
    QPointer<KGrideTableView> self(this);
    fnd::Scheduler::instance().afterDelay(this, 0.05, [self] {
        if (self && self->tail_)
            self->tail_->pyxMoreScrollViewDataSourceDidFinishedLoading(self);
    });
}

// ---- pictures ----

void KGrideTableView::lazyLoad(UIAsyncImageView *view, const QString &url) {
    if (!view)
        return;
    // The callbacks can run after the cell or the table has been deleted, hence the guarded
    // pointers instead of plain ones.
    QPointer<UIAsyncImageView> tile(view);
    QPointer<KGrideTableView> self(this);
    view->LoadImageIfCached(
        url,
        [tile, url](const ui::Image &image) {
            if (tile && tile->url() == url)
                tile->setImage(BigImageView::fitted(image, tile->bounds().size()));
        },
        [tile, self, url] {
            if (!tile || !self)
                return;
            // The address is recorded before the test for movement, so that a late picture for the
            // tile's former item fails the address comparison even if no new download starts.
            tile->setUrl(url);
            // While the list still moves the picture waits: the rows that stay in view ask again
            // when it stops.
            if (self->isMovingAfterFlick() || url.isEmpty())
                return;
            // Movement is tested again on arrival, because a download begun at rest can end during
            // a later flick; its picture is then not set.
            UIAsyncImageView::classLoadImage(
                url,
                [tile, self, url](const ui::Image &image) {
                    // A reused tile stands for another item now: the picture is not its own.
                    if (tile && self && tile->url() == url && !self->isMovingAfterFlick())
                        tile->setImage(BigImageView::fitted(image, tile->bounds().size()), true);
                },
                [](const ImageError &) {});
        });
}

void KGrideTableView::loadImagesForOnscreenRows() {
    for (ui::TableViewCell *cell : visibleCells())
        if (auto *row = qobject_cast<BigImageCell *>(cell))
            delayDisplayCell(row, indexPathForCell(row));
}

// A hook that does nothing here; a grid whose rows should ask again for their pictures after
// scrolling overrides it.
void KGrideTableView::delayDisplayCell(BigImageCell *, const ui::IndexPath &) {}

// ---- rows ----

int KGrideTableView::numberOfRowsInSection(ui::TableView *, int) {
    // Both lists count together: 12 top items and 9 others make 7 rows. With fewer than three
    // items there are still three rows, whose tiles stay without an item.
    const size_t n = arrCellInfoTop.size() + arrCellInfoOthers.size();
    return n >= 3 ? int(n / 3) : 3;
}

double KGrideTableView::heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &) { return kRowHeight; }

// A reused cell still carries the contents of its former row, which is why the filling code resets
// the tiles.
BigImageCell *KGrideTableView::dequeueRowCell() {
    auto *cell = qobject_cast<BigImageCell *>(dequeueReusableCellWithIdentifier(BigImageCell::identifier()));
    return cell ? cell : new BigImageCell();
}

ui::TableViewCell *KGrideTableView::cellForRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath) {
    BigImageCell *cell = dequeueRowCell();
    // Types 0, 1 and 4 leave row 0 unfilled here. With type 0, row 0 is returned as dequeued and
    // row 1 is filled; with type 3, filling starts at row 0.
    const bool bareFirstRow = indexPath.row == 0 && (type_ == 0 || type_ == 1 || type_ == 4);
    if (type_ >= 0 && type_ <= 3 && !bareFirstRow)
        cellViewNormalThree(cell, indexPath);
    return cell;
}

void KGrideTableView::cellViewNormalThree(BigImageCell *cell, const ui::IndexPath &indexPath) {
    for (int tag = 1; tag <= 3; ++tag) {
        BigImageView *tile = cell->tile(tag);
        // Address, picture and item are cleared before anything can skip the tile, so a reused
        // tile left without an item neither shows nor opens its former one.
        tile->faceView->setUrl(QString());
        tile->faceView->setDefaultImage();
        tile->faceView->customObject = nullptr;
        // Tags count from 1 and items from 0: row 2, tag 3 gives 2 * 3 + 2 = 8, the ninth item.
        const size_t i = size_t(indexPath.row) * 3 + size_t(tag - 1);
        // A list of five items or fewer fills no tile at all; in a longer list, only positions
        // past its end stay blank.
        if (arrCellInfoOthers.size() <= 5 || i >= arrCellInfoOthers.size())
            continue;
        QObject *item = arrCellInfoOthers[i].get();
        // The item's class and type_ must agree. A user in a list of type 0, for example, matches
        // neither branch and leaves the tile without an item or a picture request.
        if (auto *post = qobject_cast<WeiBo *>(item); post && (type_ == 0 || type_ == 3)) {
            tile->titleLabel->setHidden(false);
            tile->titleLabel->setText(post->song_name());
            tile->nameLabel->setText(post->nickname());
            tile->countLabel->setHidden(true);
            tile->likeIconView->setHidden(true);
            tile->genderIconView->setHidden(false);
            tile->genderIconView->setImage(ui::Image::named(post->gender() == 1 ? QStringLiteral("mainpage_usergendermale")
                                                                                  : QStringLiteral("mainpage_usergenderfemale")));
            setHechangIcon(*post, tile->hechangIconView);
            lazyLoad(tile->faceView, post->face());
        } else if (auto *user = qobject_cast<Account *>(item); user && (type_ == 1 || type_ == 2)) {
            tile->titleLabel->setHidden(true);
            tile->titleLabel->setText(QString());
            tile->titleBgView->setHidden(true);
            tile->nameLabel->setText(user->nickName());
            tile->countLabel->setHidden(false);
            tile->likeIconView->setHidden(false);
            tile->countLabel->setText(user->likedCount());
            tile->genderIconView->setHidden(false);
            tile->genderIconView->setImage(ui::Image::named(user->isMale() ? QStringLiteral("mainpage_usergendermale")
                                                                           : QStringLiteral("mainpage_usergenderfemale")));
            tile->hechangIconView->setHidden(true);
            lazyLoad(tile->faceView, user->face());
        } else {
            continue;
        }
        // Set last, once the item is known to fit. The handlers read it back on a tap, while the
        // shared pointer in arrCellInfoOthers keeps the item alive.
        tile->faceView->customObject = item;
        setTapAction(tile->faceView, &KGrideTableView::onAsyImageClick);
    }
}

// ---- taps ----

QObject *KGrideTableView::itemOf(ui::Control *view) {
    auto *picture = qobject_cast<UIAsyncImageView *>(view);
    return picture ? picture->customObject.data() : nullptr;
}

void KGrideTableView::setTapAction(ui::Control *view, void (KGrideTableView::*action)(ui::Control *)) {
    // Tiles are filled again each time their cell is reused; without the removal, actions from
    // earlier uses could stay registered beside the new one.
    view->removeTarget(this, ui::ControlEventTouchUpInside);
    view->addTarget(this, action, ui::ControlEventTouchUpInside);
}

void KGrideTableView::onAsyImageClick(ui::Control *view) {
    KGridTableViewDelegate *l = listener();
    if (!l)
        return;
    // The numbers are the table's own types, not those of the screen. Rooms go straight to the
    // listener, while posts and users pass through the methods below.
    switch (type_) {
    case 0:
    case 3: onWeiboClick(view); break;
    case 1:
    case 2: onUserClick(view); break;
    case 4: l->onRoomClick(view); break;
    default: break;
    }
}

void KGrideTableView::onUserClick(ui::Control *view) {
    if (KGridTableViewDelegate *l = listener())
        l->onUserClick(view);
}

void KGrideTableView::onWeiboClick(ui::Control *view) {
    // A post tap arrives at the listener as asyncImageViewClicked, not as its onWeiboClick, so a
    // listener has to handle posts there.
    if (KGridTableViewDelegate *l = listener())
        l->asyncImageViewClicked(view);
}

// ---- chorus decorations ----

void KGrideTableView::setHechangIcon(const WeiBo &post, ui::ImageView *badge) {
    // A post that is both together and invited gets the first badge. Each branch sets the
    // visibility, because the badge of a reused tile may be in either state.
    if (post.isTogether()) {
        badge->setImage(ui::Image::named(QStringLiteral("mainPage_hechang")));
        badge->setHidden(false);
    } else if (post.isInvited()) {
        badge->setImage(ui::Image::named(QStringLiteral("mainPage_yaoqing")));
        badge->setHidden(false);
    } else {
        badge->setHidden(true);
    }
}

// Follows the same precedence as setHechangIcon, so label and badge agree for one post.
void KGrideTableView::setHechangLabel(const WeiBo &post, ui::Label *label) {
    if (post.isTogether())
        label->setText(QStringLiteral("(合)  %1").arg(post.song_name()));
    else if (post.isInvited())
        label->setText(QStringLiteral("(邀) %1").arg(post.song_name()));
    else
        label->setText(post.song_name());
}

// ---- header and tail delegate ----

bool KGrideTableView::pyxRefreshTableHeaderDataSourceIsLoading(PYXRefreshTableHeaderView *) {
    // This and the other header and tail answers are used when the table was made their delegate;
    // without a listener nothing counts as loading.
    KGridTableViewDelegate *l = listener();
    return l && l->shouldPyxHeadLoading(this);
}

void KGrideTableView::pyxRefreshTableHeaderDidTriggerRefresh(PYXRefreshTableHeaderView *) {
    if (KGridTableViewDelegate *l = listener())
        l->triggerPyxHead(this);
}

QDateTime KGrideTableView::pyxRefreshTableHeaderDataSourceLastUpdated(PYXRefreshTableHeaderView *) {
    // No time of the last load is kept: the answer is the moment of asking.
    return QDateTime::currentDateTime();
}

bool KGrideTableView::pyxMoreTableTailDataSourceIsLoading(PYXMoreTableTailView *) {
    KGridTableViewDelegate *l = listener();
    return l && l->shouldPyxTailLoading(this);
}

void KGrideTableView::pyxMoreTableTailDidTriggerMore(PYXMoreTableTailView *) {
    if (KGridTableViewDelegate *l = listener())
        l->triggerPyxTail(this);
}

// ---- scrolling ----

void KGrideTableView::scrollViewDidScroll(ui::ScrollView *scrollView) {
    UITableViewCustomer::scrollViewDidScroll(scrollView);
    if (head_)
        head_->pyxRefreshScrollViewDidScroll(scrollView);
    if (tail_)
        tail_->pyxMoreScrollViewDidScroll(scrollView);
}

void KGrideTableView::scrollViewDidEndDragging(ui::ScrollView *scrollView, bool decelerate) {
    UITableViewCustomer::scrollViewDidEndDragging(scrollView, decelerate);
    // A release without a flick brings no deceleration, so the pictures are asked for here;
    // otherwise scrollViewDidEndDecelerating does it.
    if (!decelerate) {
        // Cancelling has to come before the new requests, or it would drop them as well.
        UIAsyncImageView::cancel();
        loadImagesForOnscreenRows();
    }
    if (head_)
        head_->pyxRefreshScrollViewDidEndDragging(scrollView);
    if (tail_)
        tail_->pyxMoreScrollViewDidEndDragging(scrollView);
}

void KGrideTableView::scrollViewDidEndDecelerating(ui::ScrollView *scrollView) {
    UITableViewCustomer::scrollViewDidEndDecelerating(scrollView);
    // The rows that went by while the list moved ask for nothing; the visible ones ask again.
    UIAsyncImageView::cancel();
    // Called after the base class has handled the end of the movement and after the cancelling, so
    // that only requests made from here on remain.
    loadImagesForOnscreenRows();
}
