/*
 * Fills a fixed board from four lists and turns taps into listener calls. cellForRowAtIndexPath
 * takes a row cell and hands it to the virtual cellViewNormalThree, which resets the three tiles
 * and then picks block headers, posts or users by row number. The fill methods store the item in
 * the tile's customObject, and onMainAsyImageClick later chooses the listener call by that item's
 * class. Resetting must come before filling, because a fill method leaves the tile untouched when
 * the item has another type. A header tap goes through showAll, which adds the geometry for the
 * fly-out.
 */
#include "kMainGrideTableView.h"

#include "Account.h"
#include "BigImageCell.h"
#include "BigImageView.h"
#include "Image.h"
#include "ImageView.h"
#include "KGridTableViewDelegate.h"
#include "Label.h"
#include "MyUIImageView.h"
#include "Room.h"
#include "UIAsyncImageView.h"
#include "WeiBo.h"

namespace {

// Converts a method of this class to the base class type that setTapAction takes. The result may
// only be called on an object that really is a kMainGrideTableView. Virtual dispatch survives the
// cast, so a subclass's onAddPlayListIconClicked is the one that runs.
template <class Method>
void (KGrideTableView::*asBase(Method m))(ui::Control *) {
    return static_cast<void (KGrideTableView::*)(ui::Control *)>(m);
}

}  // namespace

kMainGrideTableView::kMainGrideTableView(const QRectF &frame) : KGrideTableView(frame) {}

int kMainGrideTableView::numberOfRowsInSection(ui::TableView *, int) { return 6; }

// Row 5 is the last of the six, which makes the board 5 * 105 + 110 = 635 high.
double kMainGrideTableView::heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath) {
    return indexPath.row == 5 ? 110 : 105;
}

// Tiles are addressed by tags 1 to 3, not from 0. The brightness is set here because resetTile
// does not touch it, and the virtual call lets the detail grid fill the same kind of cell its own
// way.
ui::TableViewCell *kMainGrideTableView::cellForRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath) {
    BigImageCell *cell = dequeueRowCell();
    for (int tag = 1; tag <= 3; ++tag)
        cell->tile(tag)->addToPlayListIconView->setBrightness(-0.5);
    cellViewNormalThree(cell, indexPath);
    return cell;
}

// Brings a reused tile back to its placeholder look. Whatever a fill method or header shows or
// sets has to be undone here, or it would reappear under another item. The address is emptied
// before the default image is set, so that an earlier download does not replace it.
void kMainGrideTableView::resetTile(BigImageView *tile) {
    tile->faceView->setUrl(QString());
    tile->faceView->setDefaultImage();
    tile->faceView->customObject = nullptr;
    tile->addToPlayListIconView->customObject = nullptr;
    tile->addToPlayListIconView->setHidden(true);
    tile->hechangIconView->setHidden(true);
    tile->genderIconView->setHidden(true);
    tile->countLabel->setHidden(true);
    tile->likeIconView->setHidden(true);
    tile->countNumberLabel->setHidden(true);
    tile->titleLabel->setText(QString());
    tile->nameLabel->setText(QString());
    tile->signLabel->setText(QString());
    tile->titleBgView->setHidden(true);
    tile->sendSubviewToBack(tile->defaultBGView);
}

// Does nothing for an empty item or one that is not a WeiBo, so the caller's reset decides what
// shows then. With lazy the picture goes through lazyLoad, otherwise it is requested directly.
void kMainGrideTableView::fillPost(BigImageView *tile, const GridItem &item, bool lazy) {
    auto *post = qobject_cast<WeiBo *>(item.get());
    if (!post)
        return;
    setHechangLabel(*post, tile->titleLabel);
    tile->nameLabel->setText(post->nickname());
    tile->titleBgView->setHidden(false);
    setHechangIcon(*post, tile->hechangIconView);
    if (lazy)
        lazyLoad(tile->faceView, post->face());
    else
        tile->faceView->LoadImage(post->face());
    tile->faceView->customObject = post;
    setTapAction(tile->faceView, asBase(&kMainGrideTableView::onMainAsyImageClick));
    UIAsyncImageView *corner = tile->addToPlayListIconView;
    corner->setImage(ui::Image::named(QStringLiteral("mainpage_add_to_play_list.png")));
    // The corner carries the post as well as the face does, because its tap passes the corner
    // itself to the listener.
    corner->customObject = post;
    // Earlier targets go first: the detail grid adds a touch-down target after each fill, and a
    // reused corner would otherwise gather one more every time.
    corner->removeTarget(this);
    setTapAction(corner, asBase(&kMainGrideTableView::onAddPlayListIconClicked));
    corner->setHidden(lazy);   // the detail grid keeps the corner hidden
}

// Here the corner is a gender mark and not a button, so targets left from a post are removed and
// no new action is set. It is shown in both grids, unlike the post's corner.
void kMainGrideTableView::fillUser(BigImageView *tile, const GridItem &item, bool lazy) {
    auto *user = qobject_cast<Account *>(item.get());
    if (!user)
        return;
    tile->titleLabel->setText(user->nickName());
    tile->signLabel->setText(QString());
    tile->titleBgView->setHidden(false);
    if (lazy)
        lazyLoad(tile->faceView, user->face());
    else
        tile->faceView->LoadImage(user->face());
    tile->faceView->customObject = user;
    setTapAction(tile->faceView, asBase(&kMainGrideTableView::onMainAsyImageClick));
    UIAsyncImageView *corner = tile->addToPlayListIconView;
    corner->removeTarget(this);
    corner->setImage(ui::Image::named(user->isMale() ? QStringLiteral("mainpage_male") : QStringLiteral("mainpage_female")));
    corner->setHidden(false);
}

// The picture is always loaded lazily, so there is no flag for it. The corner serves as a lock
// mark, visible only for rooms that need a password, and takes no taps.
void kMainGrideTableView::fillRoom(BigImageView *tile, const GridItem &item) {
    auto *room = qobject_cast<Room *>(item.get());
    if (!room)
        return;
    tile->titleLabel->setText(room->name);
    tile->signLabel->setText(QString());
    tile->titleBgView->setHidden(false);
    lazyLoad(tile->faceView, room->imgpathNormal);
    tile->faceView->customObject = room;
    setTapAction(tile->faceView, asBase(&kMainGrideTableView::onMainAsyImageClick));
    UIAsyncImageView *corner = tile->addToPlayListIconView;
    corner->removeTarget(this);
    corner->setImage(ui::Image::named(QStringLiteral("roomList_lock")));
    corner->setHidden(!room->needPwd);
    tile->countNumberLabel->setHidden(false);
    // A userCount of 12 reads "12人".
    tile->countNumberLabel->setText(QStringLiteral("%1人").arg(room->userCount));
}

// block indexes both tables without a check, so it must be 0, 1 or 2, and the two tables must keep
// the same order. No item is stored: the header relies on resetTile having cleared customObject.
void kMainGrideTableView::showBlockHeader(BigImageView *tile, int block) {
    static const QString headers[] = {QStringLiteral("mainpage_top_weibo"), QStringLiteral("mainpage_top_user"),
                                      QStringLiteral("mainpage_latest_upload_weibo")};
    void (KGrideTableView::*actions[])(ui::Control *) = {asBase(&kMainGrideTableView::onTopWeiboClick),
                                                         asBase(&kMainGrideTableView::onTopUserClick),
                                                         asBase(&kMainGrideTableView::onTopLastUploadWeiboClick)};
    tile->faceView->setImage(ui::Image::named(headers[block]));
    const auto action = actions[block];
    tile->titleBgView->setHidden(true);
    tile->signLabel->setText(QString());
    tile->addToPlayListIconView->setHidden(true);
    setTapAction(tile->faceView, action);
}

void kMainGrideTableView::cellViewNormalThree(BigImageCell *cell, const ui::IndexPath &indexPath) {
    for (int tag = 1; tag <= 3; ++tag)
        resetTile(cell->tile(tag));
    // Each block uses items 0 to 4, hence at least five per list. topRooms counts too, though no
    // row of this board draws it, so a short room list keeps the whole board on placeholders.
    const bool filled = lastestUploadWeiboes.size() > 4 && topUsers.size() > 4 && topWeiboes.size() > 4 && topRooms.size() > 4;
    if (!filled) {
        showDefaultCell(cell, indexPath);
        return;
    }
    const int row = indexPath.row;
    // Rows 2 and 3 take topUsers in the lambda below and ignore this choice; it matters for rows 0
    // and 1 (topWeiboes) and 4 and 5 (lastestUploadWeiboes).
    const GridItems &posts = row < 2 ? topWeiboes : lastestUploadWeiboes;
    auto fill = [&](int tag, size_t i) {
        if (row == 2 || row == 3)
            fillUser(cell->tile(tag), topUsers[i], false);
        else
            fillPost(cell->tile(tag), posts[i], false);
    };
    // Even rows open a block, odd rows continue it. Row 2 gives header 1 with users 0 and 1, and
    // row 3 gives users 2, 3 and 4.
    if (row % 2 == 0) {
        showBlockHeader(cell->tile(1), row / 2);
        fill(2, 0);
        fill(3, 1);
    } else {
        fill(1, 2);
        fill(2, 3);
        fill(3, 4);
    }
}

void kMainGrideTableView::showDefaultCell(BigImageCell *cell, const ui::IndexPath &indexPath) {
    const int row = indexPath.row;
    // Only the block headers are drawn, so a whole list can be opened before the board has its
    // data. The other tiles stay as resetTile left them.
    if (row % 2 == 0 && row <= 4) {
        showBlockHeader(cell->tile(1), row / 2);
    }
}

// The header taps differ only in the listener method, passed as a member pointer. The geometry is
// taken at the moment of the tap, and without a listener nothing is computed.
void kMainGrideTableView::showAll(ui::Control *view, void (KGridTableViewDelegate::*operation)(const AnimationInfo &)) {
    if (KGridTableViewDelegate *l = listener())
        (l->*operation)(animationInfoForView(view));
}

void kMainGrideTableView::onTopWeiboClick(ui::Control *view) { showAll(view, &KGridTableViewDelegate::showAllTopWeiboes); }
void kMainGrideTableView::onTopUserClick(ui::Control *view) { showAll(view, &KGridTableViewDelegate::showAllTopUsers); }
void kMainGrideTableView::onTopLastUploadWeiboClick(ui::Control *view) {
    showAll(view, &KGridTableViewDelegate::showAllLastUploadWeiboes);
}
void kMainGrideTableView::onTopLastUploadRoomClick(ui::Control *view) { showAll(view, &KGridTableViewDelegate::showAllTopRooms); }

// The item's class decides the call, but the listener receives the tapped view and not the item. A
// tile without an item is ignored.
void kMainGrideTableView::onMainAsyImageClick(ui::Control *view) {
    KGridTableViewDelegate *l = listener();
    QObject *item = itemOf(view);
    if (!l || !item)
        return;
    if (qobject_cast<Account *>(item))
        l->onUserClick(view);
    else if (qobject_cast<WeiBo *>(item))
        l->onWeiboClick(view);
    else if (qobject_cast<Room *>(item))
        l->onRoomClick(view);
}

void kMainGrideTableView::onAddPlayListIconClicked(ui::Control *view) {
    if (KGridTableViewDelegate *l = listener())
        l->onAddPlayListIconClicked(view);
}

// A null view gives an empty record. Otherwise two positions are recorded: the real one in the
// window, and one that leaves out the row's own offset in the table.
AnimationInfo kMainGrideTableView::animationInfoForView(ui::View *view) const {
    if (!view)
        return {};
    const QPointF origin = view->convertPointToView(QPointF(0, 0), nullptr);
    // The tile's place inside its row cell (its third ancestor), as a point of the table's
    // superview taken into the window.
    ui::View *row = view->superview() ? view->superview()->superview() : nullptr;
    row = row ? row->superview() : nullptr;
    QPointF inRow = row ? view->convertPointToView(QPointF(0, 0), row) : QPointF();
    // A tile at (105, 0) in its row, with the table's superview at (0, 64) in the window, gives x1
    // = 105 and y1 = 64 for whichever row it is in. If the ancestors are missing, the point in the
    // row counts as (0, 0).
    const QPointF inWindow = superview() ? superview()->convertPointToView(inRow, nullptr) : inRow;
    AnimationInfo info(fnd::Value{{"type", 3},          {"x0", origin.x()},           {"y0", origin.y()},
                                  {"x1", inWindow.x()}, {"y1", inWindow.y()},         {"width", view->bounds().width()},
                                  {"height", view->bounds().height()}});
    // The picture that flies out: the tile's own.
    if (auto *tile = qobject_cast<UIAsyncImageView *>(view))
        info.image = tile->image().isNull() ? tile->m_pImageView()->image() : tile->image();
    else if (auto *picture = qobject_cast<ui::ImageView *>(view))
        info.image = picture->image();
    return info;
}
