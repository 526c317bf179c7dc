/*
 * Draws one block of the home page, either as a banner carousel or as a header square with five
 * picture tiles. cellForItem picks the form from the block's type, keeps a share of its list in
 * list_, and for tiles clears them all before a fill method loads a window of posts, users or
 * rooms. armTile ties each filled tile to its item, and onImageClick later uses that item to
 * choose the screen to open. The carousel instead asks this cell for its pages, which come from
 * adsDataArray_.
 */
#include "HomeTableCell.h"

#include "Account.h"
#include "BigImageView.h"
#include "Font.h"
#include "Image.h"
#include "ImageView.h"
#include "KBaseViewController.h"
#include "Label.h"
#include "PlayPost.h"
#include "RadioItemOpener.h"
#include "Room.h"
#include "RoomList.h"
#include "SVTallyxLog.h"
#include "ScreenCommon.h"
#include "ScreenFactory.h"
#include "ScrollView.h"
#include "SquareCategoryItem.h"
#include "UIAsyncImageView.h"
#include "UserList.h"
#include "WeiBo.h"
#include "WeiBoList.h"

#include <algorithm>

namespace {

// Six squares in two rows of three: the header picture takes the first, the five tiles the rest.
constexpr double kCellSide = 103, kCellGap = 3.5, kCellTop = 1;

// Places count from 0, left to right and then down. Place 4 is column 1 of row 1, so x = 3.5 +
// 106.5 = 110 and y = 1 + 106.5 = 107.5.
QRectF square(int place) {
    return QRectF(kCellGap + (place % 3) * (kCellSide + kCellGap), kCellTop + (place / 3) * (kCellSide + kCellGap), kCellSide, kCellSide);
}

void logHomeEvent(const char *event, const char *describe) {
    SVTallyxLog::mcEvent(3, QLatin1String(event), fnd::Value(QLatin1String(describe)));
}

ui::Label *homeOverlayLabel(double size) {
    auto *label = new ui::Label();
    label->setBackgroundColor(Qt::transparent);
    label->setTextColor(Qt::white);
    label->setFont(ui::Font::boldSystemFontOfSize(size));
    label->setShadowColor(QColor(0, 0, 0, 150));
    label->setShadowOffset(QPointF(0, 1));
    return label;
}

}  // namespace

// Both forms of the block are built here, one over the other, with the banner views hidden;
// hideAllExceptADs switches between them when the cell is filled. The carousel itself is left
// until a banner block first needs it.
HomeTableCell::HomeTableCell() : ui::TableViewCell(StyleDefault, identifier()) {
    setSelectionStyle(SelectionStyleNone);
    setBackgroundColor(Qt::transparent);
    ui::View *content = contentView();
    whiteView_ = new ui::View(QRectF(0, 0, 320, kBlockHeight - 3));
    whiteView_->setBackgroundColor(QColor(255, 255, 255, 30));
    content->addSubview(whiteView_);
    classButton_ = new UIAsyncImageView(square(0));
    classButton_->setImageLoadStype(UIAsyncImageView::StyleCropMiddle);
    content->addSubview(classButton_);
    for (int i = 0; i < kTiles; ++i) {
        tiles_[i] = new BigImageView(square(i + 1));
        tiles_[i]->setTag(i + 1);
        content->addSubview(tiles_[i]);
        // The live mark is a sibling of its tile, added after it so that it lies in front. Hiding
        // the tile therefore does not hide the mark, and each place that clears or hides tiles
        // must handle both.
        living_[i] = new ui::ImageView();
        living_[i]->setImage(ui::Image::named(QStringLiteral("mainpage_show")));
        living_[i]->setFrame(QRectF(square(i + 1).topLeft() + QPointF(3, 3), living_[i]->image().size()));
        living_[i]->setHidden(true);
        content->addSubview(living_[i]);
    }
    const QRectF header = square(0);
    // The block's own title over the header picture's top; the picture itself says where it leads.
    titleLabel_ = homeOverlayLabel(11);
    titleLabel_->setFrame(QRectF(header.x() + 6, header.y() + 4, header.width() - 40, 14));
    content->addSubview(titleLabel_);
    moreLabel_ = homeOverlayLabel(10);
    moreLabel_->setText(QStringLiteral("›"));
    moreLabel_->setTextAlignment(ui::TextAlignment::Right);
    moreLabel_->setFrame(QRectF(header.right() - 30, header.y() + 4, 24, 14));
    content->addSubview(moreLabel_);
    buttomShadow_ = new ui::ImageView(QRectF(0, kBlockHeight - 3, 320, 3));
    buttomShadow_->setBackgroundColor(QColor(0, 0, 0, 60));
    buttomShadow_->setHidden(true);
    content->addSubview(buttomShadow_);
    adsImageView_ = new UIAsyncImageView(QRectF(0, 0, 320, kBannerHeight));
    adsImageView_->setImage(ui::Image::named(QStringLiteral("mainpage_default_banner.jpg")));
    adsImageView_->setHidden(true);
    content->addSubview(adsImageView_);
    adsScrollView_ = new ui::ScrollView(QRectF(0, 0, 320, kBannerHeight));
    adsScrollView_->setHidden(true);
    content->addSubview(adsScrollView_);
}

HomeTableCell::~HomeTableCell() {
    // The carousel may outlive this cell for a moment in the view tree: it must not ask us again
    // nor advance on its own.
    if (adsCycleScrollview_) {
        adsCycleScrollview_->setDatasource(nullptr);
        adsCycleScrollview_->setDelegate(nullptr);
        adsCycleScrollview_->cancelPerform();
    }
}

// Only the backing and the bottom line follow the cell's width; the header picture and the tiles
// keep the fixed squares they got in the constructor.
void HomeTableCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    const double w = contentView()->bounds().width();
    whiteView_->setFrame(QRectF(0, 0, w, kBlockHeight - 3));
    buttomShadow_->setFrame(QRectF(0, contentView()->bounds().height() - 3, w, 3));
}

// Runs first in each cellForItem, before the block is looked at, so a reused cell drops the tile
// pictures of its former block whichever branch follows.
void HomeTableCell::customInit() {
    for (BigImageView *t : tiles_)
        t->faceView->setDefaultImage();
}

// Returns a tile to its blank state. Without this, a list with fewer items than tiles would leave
// the former block's texts and marks in the unused tiles. The click target and customObject go
// too, so a blank tile opens nothing, and the cleared URL makes lazyLoad drop a picture that is
// still on its way.
void HomeTableCell::resetTile(int i) {
    BigImageView *t = tiles_[i];
    t->faceView->removeTarget(this, ui::ControlEventTouchUpInside);
    t->faceView->setUrl(QString());
    t->faceView->setDefaultImage();
    t->faceView->customObject = nullptr;
    t->titleLabel->setText(QString());
    t->nameLabel->setText(QString());
    t->titleBgView->setHidden(true);
    t->countNumberLabel->setHidden(true);
    t->addToPlayListIconView->setHidden(true);
    t->genderIconView->setHidden(true);
    t->hechangIconView->setHidden(true);
    living_[i]->setHidden(true);
}

// Switches between the banner form (true) and the tile form (false). The live marks are only ever
// hidden here: showing the tiles must not reveal them, since only fillRooms knows which tiles hold
// a room.
void HomeTableCell::hideAllExceptADs(bool adsOnly) {
    for (int i = 0; i < kTiles; ++i) {
        BigImageView *t = tiles_[i];
        t->setHidden(adsOnly);
        if (adsOnly)
            living_[i]->setHidden(true);
    }
    classButton_->setHidden(adsOnly);
    titleLabel_->setHidden(adsOnly);
    moreLabel_->setHidden(adsOnly);
    whiteView_->setHidden(adsOnly);
    adsImageView_->setHidden(!adsOnly);
    adsScrollView_->setHidden(!adsOnly);
    if (adsCycleScrollview_)
        adsCycleScrollview_->setHidden(!adsOnly);
}

// Fills the cell from one block; location and length choose the part of a tile list to show. It
// may be called again and again on the same cell as rows are reused.
void HomeTableCell::cellForItem(const SquareCategoryItem *block, int location, int length) {
    customInit();
    const RadioRequestObj *list = block ? block->rrobj.get() : nullptr;
    // A missing block and a block without a list are treated alike: the share of the old list is
    // given up and the tiles go blank.
    if (!list) {
        list_.reset();
        titleLabel_->setText(QString());
        moreLabel_->setHidden(true);
        for (int i = 0; i < kTiles; ++i)
            resetTile(i);
        return;
    }
    if (block->type == 1 && !list->items.empty()) {
        list_ = block->rrobj;
        hideAllExceptADs(true);
        // The carousel is made for the first banner block and reused for later ones, so the cell
        // never stacks up several of them.
        if (!adsCycleScrollview_) {
            adsCycleScrollview_ = new ZMCycleScrollView(QRectF(0, 0, 320, kBannerHeight));
            adsCycleScrollview_->setDatasource(this);
            adsCycleScrollview_->setDelegate(this);
            contentView()->addSubview(adsCycleScrollview_);
        }
        // The pages are read from adsDataArray_ through numberOfPages and pageAtIndex, so it must
        // be filled before the reload.
        adsDataArray_ = list->items;
        adsCycleScrollview_->reloadData();
        setFrame(QRectF(frame().topLeft(), QSizeF(frame().width(), kBannerHeight)));
        return;
    }
    if (block->type != 3)
        return;
    // The tiles keep only plain pointers to their items. This share of the list keeps those items
    // alive while the tiles can still be clicked.
    list_ = block->rrobj;
    hideAllExceptADs(false);
    titleLabel_->setText(list->title);
    for (int i = 0; i < kTiles; ++i)
        resetTile(i);
    // The window is [from, to), with negative values cut off. Location 5 and length 5 give 5 to
    // 10; location -2 and length 5 give 0 to 3. The fill methods also stop at the list's end, so
    // with 8 items the first window fills three tiles and leaves two blank.
    const int from = std::max(0, location);
    const int to = std::max(from, location + std::max(0, length));
    // The list's real class decides how its items are read. A list of another class leaves the
    // tiles blank, as resetTile has just left them.
    if (qobject_cast<const WeiBoList *>(list))
        fillPosts(*list, from, to);
    else if (qobject_cast<const UserList *>(list))
        fillUsers(*list, from, to);
    else if (qobject_cast<const RoomList *>(list))
        fillRooms(*list, from, to);
    contentView()->bringSubviewToFront(titleLabel_);
    contentView()->bringSubviewToFront(moreLabel_);
    setFrame(QRectF(frame().topLeft(), QSizeF(frame().width(), kBlockHeight)));
}

// The last step for a filled tile: it shows the strip, starts the picture load and makes the
// picture clickable. The old target is removed before the new one is added, so one click gives one
// call even when no reset came before.
void HomeTableCell::armTile(int i, QObject *item, const QString &picture) {
    BigImageView *t = tiles_[i];
    t->titleBgView->setHidden(false);
    lazyLoad(t->faceView, picture);
    t->faceView->customObject = item;
    t->faceView->removeTarget(this, ui::ControlEventTouchUpInside);
    t->faceView->addTarget(this, &HomeTableCell::onImageClick, ui::ControlEventTouchUpInside);
}

void HomeTableCell::fillPosts(const RadioRequestObj &list, int from, int to) {
    // The cast is unchecked and relies on cellForItem having just matched the class with
    // qobject_cast; the same holds in fillUsers and fillRooms.
    const auto &posts = static_cast<const WeiBoList &>(list).weiboList();
    const int end = std::min<int>(to, int(posts.size()));
    // k walks the list from the window's start while i walks the tiles from 0, so item 5 of a
    // window starting at 5 lands in the first tile.
    for (int k = from, i = 0; k < end && i < kTiles; ++k, ++i) {
        WeiBo *post = posts[size_t(k)].get();
        BigImageView *t = tiles_[i];
        t->addToPlayListIconView->setImage(ui::Image::named(QStringLiteral("mainpage_add_to_play_list.png")));
        t->addToPlayListIconView->setHidden(false);
        t->titleLabel->setText(post->songName());
        armTile(i, post, post->face());
    }
}

void HomeTableCell::fillUsers(const RadioRequestObj &list, int from, int to) {
    const auto &users = static_cast<const UserList &>(list).userList;
    const int end = std::min<int>(to, int(users.size()));
    for (int k = from, i = 0; k < end && i < kTiles; ++k, ++i) {
        Account *user = users[size_t(k)].get();
        BigImageView *t = tiles_[i];
        // The corner view that carries the play-list mark for posts shows the gender here;
        // genderIconView stays hidden.
        t->addToPlayListIconView->setImage(
            ui::Image::named(user->isFemale() ? QStringLiteral("mainpage_female.png") : QStringLiteral("mainpage_male.png")));
        t->addToPlayListIconView->setHidden(false);
        t->titleLabel->setText(user->nickName());
        armTile(i, user, user->face());
    }
}

void HomeTableCell::fillRooms(const RadioRequestObj &list, int from, int to) {
    const auto &rooms = static_cast<const RoomList &>(list).roomList;
    const int end = std::min<int>(to, int(rooms.size()));
    for (int k = from, i = 0; k < end && i < kTiles; ++k, ++i) {
        Room *room = rooms[size_t(k)].get();
        BigImageView *t = tiles_[i];
        // Rooms are the only items that show the live mark; the corner icon stays hidden and the
        // strip gets the number of users instead, for example "12人".
        living_[i]->setHidden(false);
        t->titleLabel->setText(room->name);
        t->countNumberLabel->setHidden(false);
        t->countNumberLabel->setText(QStringLiteral("%1人").arg(room->userCount));
        armTile(i, room, room->imgpathNormal);
    }
}

// Tries the cache first and loads the picture only on a miss. The view's URL serves as the ticket:
// each callback compares it with the URL it was started for, so when a tile has moved from A to B,
// the late picture of A is dropped. On a failed load the view keeps what it shows.
void HomeTableCell::lazyLoad(UIAsyncImageView *view, const QString &url) {
    if (!view)
        return;
    view->setUrl(url);
    if (url.isEmpty())
        return;
    // The callbacks may run after the cell and its views are gone; the guarded pointer turns null
    // then and they do nothing.
    QPointer<UIAsyncImageView> tile(view);
    view->LoadImageIfCached(
        url,
        [tile, url](const ui::Image &image) {
            if (tile && tile->url() == url)
                tile->setImage(image);
        },
        [tile, url] {
            UIAsyncImageView::classLoadImage(
                url,
                [tile, url](const ui::Image &image) {
                    // A reused cell stands for another item now: the picture is not its own.
                    if (tile && tile->url() == url)
                        tile->setImage(image, true);
                },
                [](const ImageError &) {});
        });
}

void HomeTableCell::onImageClick(ui::Control *control) {
    static const char *const events[][2] = {{"song_recommand_click", "enter_play_view"},
                                            {"account_recommand_click", "enter_account_view"},
                                            {"song_lastest_click", "enter_play_view"}};
    // The cell's row selects the event pair, so row 1 logs the account event. Rows outside 0 to 2
    // log nothing but still open their item.
    if (row >= 0 && row < 3)
        logHomeEvent(events[row][0], events[row][1]);
    auto *tile = qobject_cast<UIAsyncImageView *>(control);
    QObject *item = tile ? tile->customObject.data() : nullptr;
    KBaseViewController *screen = viewController;
    if (!item || !screen)
        return;
    // The item's class picks the screen. A post is looked up in list_ by its address, and one that
    // is no longer there opens nothing.
    if (auto *post = qobject_cast<WeiBo *>(item)) {
        // The list owns the post; the player needs a share of it.
        if (const auto *posts = qobject_cast<WeiBoList *>(list_.get()))
            for (const auto &p : posts->weiboList())
                if (p.get() == post) {
                    PlayPost::play(screen, p);
                    return;
                }
    } else if (auto *user = qobject_cast<Account *>(item)) {
        screen->pushUserZoneViewWithUid(user->uid());
    } else if (auto *room = qobject_cast<Room *>(item)) {
        screen->pushVideoLivingRoom(room->toDict());
    }
}

// ---- carousel ----

int HomeTableCell::numberOfPages() { return int(adsDataArray_.size()); }

// Builds a new page on each call. The default banner shows until lazyLoad brings the item's own
// picture, and stays when the index is out of range or the item has no picture URL.
ui::View *HomeTableCell::pageAtIndex(int index) {
    auto *page = new ui::View(QRectF(0, 0, 320, kBannerHeight));
    page->setBackgroundColor(Qt::transparent);
    auto *picture = new UIAsyncImageView(QRectF(0, 0, 320, kBannerHeight));
    picture->setImageLoadStype(UIAsyncImageView::StyleCropMiddle);
    picture->setImage(ui::Image::named(QStringLiteral("mainpage_default_banner.jpg")));
    picture->customTag = index;
    page->addSubview(picture);
    if (index >= 0 && size_t(index) < adsDataArray_.size())
        lazyLoad(picture, adsDataArray_[size_t(index)].image);
    return page;
}

// The click is logged before the index is checked, so it counts even when there is no item to
// open.
void HomeTableCell::didClickPage(ZMCycleScrollView *, int index) {
    logHomeEvent("banner_click", "banner_home_cell");
    if (index >= 0 && size_t(index) < adsDataArray_.size())
        openBannerItem(adsDataArray_[size_t(index)]);
}

void HomeTableCell::openBannerItem(const RadioItem &item) { RadioItemOpener::open(viewController, item); }
