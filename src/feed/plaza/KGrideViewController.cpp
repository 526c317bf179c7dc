/*
 * Runs a screen that loads posts, users or rooms page by page, collects them in its own arrays and
 * shows them in one grid table. The screen's type_ selects the list in getRefresh and getMore;
 * observe ties the request to a token, and onStatus uses that token to merge the answer, set the
 * table's type and lists, and reload. The screen's type_ and the table's type are separate
 * numberings: rooms are 5 here and 4 in the table. The pull header and the tail call back into the
 * same two loading methods. Taps read the item from the tapped picture, and the arrays supply the
 * owning pointer where a post is played or queued. viewDidLoad has to come first, since it creates
 * the table and any list not yet set.
 */
#include "KGrideViewController.h"

#include "Account.h"
#include "PlayItems.h"
#include "PlayList.h"
#include "PlayPost.h"
#include "Room.h"
#include "RoomList.h"
#include "ScreenCommon.h"
#include "Session.h"
#include "UIAsyncImageView.h"
#include "UserList.h"
#include "WeiBo.h"
#include "WeiBoList.h"
#include "kMainGrideDetailTableView.h"

#include <QDateTime>
#include <QPointer>

namespace {

// Only the addresses are used, as distinct observation contexts; the values are never read. A
// further Token value needs a further element.
int kTokens[6];   // the six observation tokens (post, user and room; refresh and more)

// Finds the shared pointer that already owns `raw`, so that no second, independent owner is made
// from a plain pointer. The result is empty when the object is not in the list.
template <class T>
std::shared_ptr<T> shared(T *raw, const std::vector<std::shared_ptr<T>> &from) {
    for (const auto &p : from)
        if (p.get() == raw)
            return p;
    return {};
}

}  // namespace

KGrideViewController::KGrideViewController(QObject *parent) : KBaseViewController(parent) {}

KGrideViewController::~KGrideViewController() {
    // The casts to the common base let three different list types stand in one loop. A list can be
    // null if viewDidLoad never ran.
    for (RequestObj *list : {static_cast<RequestObj *>(weiboList_.get()), static_cast<RequestObj *>(userList_.get()),
                             static_cast<RequestObj *>(roomList_.get())})
        if (list)
            list->cancelRequest();
}

// The three setters take ownership and release the list held before. A list set before viewDidLoad
// is kept, because only missing ones are created there.
void KGrideViewController::setWeiboList(std::unique_ptr<WeiBoList> list) { weiboList_ = std::move(list); }
void KGrideViewController::setUserList(std::unique_ptr<UserList> list) { userList_ = std::move(list); }
void KGrideViewController::setRoomList(std::unique_ptr<RoomList> list) { roomList_ = std::move(list); }

void KGrideViewController::viewDidLoad() {
    KBaseViewController::viewDidLoad();
    const fnd::Value setup = screenSetup();
    // Without a type in the setup, type_ keeps the value it had.
    if (setup.isDictionary() && setup.contains(QStringLiteral("type")))
        type_ = int(setup.integerForKey("type"));
    if (!weiboList_) {
        weiboList_ = std::make_unique<WeiBoList>();
        weiboList_->initWithPageCount(1, 21);
    }
    if (!userList_) {
        userList_ = std::make_unique<UserList>();
        userList_->initWithPageCount(1, 21);
    }
    if (!roomList_)
        roomList_ = std::make_unique<RoomList>();
    tableView_ = new kMainGrideDetailTableView(view()->bounds());
    tableView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    tableView_->setType(3);
    tableView_->setKdelegate(this);
    tableView_->image = image_;
    view()->addSubview(tableView_);
    // Needs both the lists and the table, whose type it may change, and so comes after their
    // creation.
    getRefresh();
    common::hideNavBar(this, true);
}

void KGrideViewController::viewWillAppear(bool animated) {
    common::hideTabBar(this, false);
    // Repeated on each appearance, since another screen may have shown the bar in the meantime.
    common::hideNavBar(this, true);
    KBaseViewController::viewWillAppear(animated);
}

// Stops the running requests only; the lists and the items already shown stay, so a later refresh
// can use them again.
void KGrideViewController::cancelRequest() {
    KBaseViewController::cancelRequest();
    if (weiboList_)
        weiboList_->cancelRequest();
    if (userList_)
        userList_->cancelRequest();
    if (roomList_)
        roomList_->cancelRequest();
}

// ---- loading ----

void KGrideViewController::getRefresh() {
    // Types 0, 2 and 4 load posts, 1 and 3 load users, and 5 loads rooms. getMore has to keep the
    // same grouping, or a further page would come from another list than the first.
    switch (type_) {
    case 4:
        tableView_->setType(3);
        getWeiboRefresh();
        break;
    case 0: getWeiboRefresh(); break;
    case 2:
        tableView_->setType(0);
        getWeiboRefresh();
        break;
    case 3:
        tableView_->setType(2);
        getUserRefresh();
        break;
    case 1: getUserRefresh(); break;
    case 5: getRoomRefresh(); break;
    default: break;
    }
}

void KGrideViewController::getMore() {
    switch (type_) {
    case 1:
    case 3: getUserMore(); break;
    case 5: getRoomMore(); break;
    case 0:
    case 2:
    case 4: getWeiboMore(); break;
    default: break;
    }
}

// Called before each request starts, so that no status change is missed. The token is captured to
// tell onStatus which request the change belongs to, and the guarded pointer covers a screen
// deleted before the answer.
void KGrideViewController::observe(RequestObj *list, Token token) {
    QPointer<KGrideViewController> self(this);
    list->initWithObserverContext(this, &kTokens[token], [self, token](const fnd::KeyChange &change) {
        if (self)
            self->onStatus(token, int(change.newValue.toInt64()));
    });
}

// Runs before both the first and further pages, so that they ask for the same kind of posts. For
// other values of type_ the list keeps the type it has.
void KGrideViewController::setPostListType() {
    if (type_ == 4) {
        weiboList_->setType(4);
    } else if (type_ == 2) {
        weiboList_->setType(12);
        tableView_->setType(0);
    }
}

void KGrideViewController::getWeiboRefresh() {
    // A starting value that setPostListType may replace: with type_ 2 the table goes to 3 here and
    // then to 0 before the request starts.
    tableView_->setType(3);
    if (!weiboList_)
        weiboList_ = std::make_unique<WeiBoList>();
    setPostListType();
    observe(weiboList_.get(), PostRefresh);
    weiboList_->refresh(Session::sharedSession());
}

void KGrideViewController::getWeiboMore() {
    // The tail was already triggered by the user, so it must be told to finish even though no
    // request is made.
    if (!weiboList_ || !weiboList_->hasMoreData()) {
        tableView_->finishPYXTail();
        return;
    }
    setPostListType();
    observe(weiboList_.get(), PostMore);
    weiboList_->gotoNextPage(Session::sharedSession());
}

// Relies on userList_ being set, which viewDidLoad sees to; unlike getWeiboRefresh it creates no
// list of its own.
void KGrideViewController::getUserRefresh() {
    observe(userList_.get(), UserRefresh);
    userList_->refresh(Session::sharedSession());
}

void KGrideViewController::getUserMore() {
    if (!userList_->hasMoreData()) {
        tableView_->finishPYXTail();
        return;
    }
    observe(userList_.get(), UserMore);
    userList_->gotoNextPage(Session::sharedSession());
}

void KGrideViewController::getRoomRefresh() {
    // Chosen before each refresh; getRoomMore leaves it as it is and continues from there.
    roomList_->apiType = 3;
    observe(roomList_.get(), RoomRefresh);
    roomList_->refresh();
}

void KGrideViewController::getRoomMore() {
    if (!roomList_->hasMoreData()) {
        tableView_->finishPYXTail();
        return;
    }
    observe(roomList_.get(), RoomMore);
    roomList_->getDirectUrlMore();
}

// A list that is not set counts as having no more data.
bool KGrideViewController::hasMoreData() const {
    switch (type_) {
    case 0: return weiboList_ && weiboList_->hasMoreData();
    case 1: return userList_ && userList_->hasMoreData();
    case 5: return roomList_ && roomList_->hasMoreData();
    default: return false;
    }
}

bool KGrideViewController::isStarted() const {
    switch (type_) {
    case 0: return weiboList_ && weiboList_->isStarted();
    case 1: return userList_ && userList_->isStarted();
    case 5: return roomList_ && roomList_->isStarted();
    default: return false;
    }
}

// Runs after every successful load. Making a header or tail that exists already does nothing, so
// repeated calls do not pile up views.
void KGrideViewController::createRir() {
    tableView_->createPYXHead(this);
    if (hasMoreData()) {
        tableView_->createPYXTail(this);
    } else {
        // The order matters: removePYXTail empties the footer place, so it would also take away an
        // end picture set before it.
        tableView_->removePYXTail();
        tableView_->createPYXEndTail();
    }
}

// The table gets copies of the shared pointers, so its items live on when arrWeiboList_ changes
// before the next call.
void KGrideViewController::showPosts() {
    tableView_->arrCellInfoOthers = arrWeiboList_;
    tableView_->topWeiboes = arrWeiboList_;
}

void KGrideViewController::onStatus(Token token, int status) {
    // Status 4 ends the loading display at once and leaves the arrays and the table's contents
    // untouched. Of the other values only 3 has its result taken in.
    if (status == 4) {
        if (tableView_->pyxRefreshHeadView())
            tableView_->pyxRefreshHeadView()->pyxRefreshScrollViewDataSourceDidFinishedLoading(tableView_);
        if (tableView_->pyxMoreTailView())
            tableView_->pyxMoreTailView()->pyxMoreScrollViewDataSourceDidFinishedLoading(tableView_);
        return;
    }
    if (status != 3)
        return;
    // Both calls act after a short delay, when createRir may already have removed the tail;
    // finishPYXTail then does nothing.
    auto finish = [this] {
        tableView_->finishPYXHead();
        tableView_->finishPYXTail();
    };
    switch (token) {
    case PostRefresh: {
        // Copied into pointers to QObject, the element type that the table's lists share for
        // posts, users and rooms.
        std::vector<std::shared_ptr<QObject>> fresh(weiboList_->weiboList().begin(), weiboList_->weiboList().end());
        // With limit() 21, a total_new() of 21 keeps the shown posts below the new ones, while 22
        // clears them, since a page could not close the gap between new and old. With any other
        // accessType the answer replaces everything.
        if (weiboList_->accessType == 3) {
            // New posts go on top of those shown, unless more came than a page holds.
            if (weiboList_->total_new() > weiboList_->limit())
                arrWeiboList_.clear();
            arrWeiboList_.insert(arrWeiboList_.begin(), fresh.begin(), fresh.end());
        } else {
            arrWeiboList_ = fresh;
        }
        createRir();
        showPosts();
        // Replaces the type set while loading. It has to be in place before reloadData, because
        // the rows are built according to it.
        tableView_->setType(0);
        finish();
        break;
    }
    case PostMore:
        // A further page goes to the end, and the table keeps the type that the refresh gave it.
        arrWeiboList_.insert(arrWeiboList_.end(), weiboList_->weiboList().begin(), weiboList_->weiboList().end());
        createRir();
        showPosts();
        finish();
        break;
    case UserRefresh:
    case UserMore:
        // Only a refresh starts over; a further page is added to the users already held. Rooms
        // below work the same way.
        if (token == UserRefresh)
            arrUserList_.clear();
        arrUserList_.insert(arrUserList_.end(), userList_->userList.begin(), userList_->userList.end());
        createRir();
        finish();
        if (token == UserRefresh)
            tableView_->setType(2);
        tableView_->arrCellInfoOthers = arrUserList_;
        tableView_->topUsers = arrUserList_;
        break;
    case RoomRefresh:
    case RoomMore:
        if (token == RoomRefresh)
            arrRoomList_.clear();
        arrRoomList_.insert(arrRoomList_.end(), roomList_->roomList.begin(), roomList_->roomList.end());
        createRir();
        finish();
        if (token == RoomRefresh)
            tableView_->setType(4);
        tableView_->arrCellInfoOthers = arrRoomList_;
        tableView_->topRooms = arrRoomList_;
        break;
    }
    // Reloading comes last, when lists and type are both new; earlier, row count and tiles would
    // come from the previous state.
    tableView_->reloadData();
}

// ---- pull header and tail ----

bool KGrideViewController::pyxRefreshTableHeaderDataSourceIsLoading(PYXRefreshTableHeaderView *view) {
    // The answer counts only for the header this table currently holds; a header since replaced
    // gets false.
    return view == tableView_->pyxRefreshHeadView() && isStarted();
}

void KGrideViewController::pyxRefreshTableHeaderDidTriggerRefresh(PYXRefreshTableHeaderView *view) {
    if (view == tableView_->pyxRefreshHeadView())
        getRefresh();
}

QDateTime KGrideViewController::pyxRefreshTableHeaderDataSourceLastUpdated(PYXRefreshTableHeaderView *view) {
    // Another header gets a null date, not the current time.
    return view == tableView_->pyxRefreshHeadView() ? QDateTime::currentDateTime() : QDateTime();
}

bool KGrideViewController::pyxMoreTableTailDataSourceIsLoading(PYXMoreTableTailView *view) {
    return view == tableView_->pyxMoreTailView() && isStarted();
}

void KGrideViewController::pyxMoreTableTailDidTriggerMore(PYXMoreTableTailView *view) {
    if (view == tableView_->pyxMoreTailView())
        getMore();
}

// ---- taps ----

void KGrideViewController::onWeiboClick(ui::Control *view) {
    auto *picture = qobject_cast<UIAsyncImageView *>(view);
    auto *post = picture ? qobject_cast<WeiBo *>(picture->customObject.data()) : nullptr;
    if (!post)
        return;
    // The tile gives only a plain pointer, so the owning one is looked up in arrWeiboList_. The
    // cast back to WeiBo holds because qobject_cast has just confirmed the class.
    std::shared_ptr<QObject> owned = shared<QObject>(post, arrWeiboList_);
    PlayPost::play(this, std::static_pointer_cast<WeiBo>(owned));
}

void KGrideViewController::onUserClick(ui::Control *view) {
    auto *picture = qobject_cast<UIAsyncImageView *>(view);
    // A tap on another kind of view, or on a tile with no user, is ignored.
    if (auto *user = picture ? qobject_cast<Account *>(picture->customObject.data()) : nullptr)
        pushUserZoneViewWithUid(user->uid());
}

void KGrideViewController::onRoomClick(ui::Control *view) {
    auto *picture = qobject_cast<UIAsyncImageView *>(view);
    if (auto *room = picture ? qobject_cast<Room *>(picture->customObject.data()) : nullptr)
        pushVideoLivingRoom(room->toDict());
}

void KGrideViewController::asyncImageViewClicked(ui::Control *view) {
    // Post taps from the table arrive here. The choice follows the screen's type_, so rooms are 5,
    // not the table's 4.
    switch (type_) {
    case 0: onWeiboClick(view); break;
    case 1: onUserClick(view); break;
    case 5: onRoomClick(view); break;
    default: break;
    }
}

void KGrideViewController::onAddPlayListIconClicked(ui::Control *view) {
    auto *picture = qobject_cast<UIAsyncImageView *>(view);
    auto *post = picture ? qobject_cast<WeiBo *>(picture->customObject.data()) : nullptr;
    std::shared_ptr<QObject> owned = post ? shared<QObject>(post, arrWeiboList_) : nullptr;
    // A post no longer in arrWeiboList_ has no owner to share and is not queued.
    if (owned)
        PlayList::defaultPlayList()->insertItemBelowCurrent(PlayItems::fromWeiBo(std::static_pointer_cast<WeiBo>(owned)));
}

void KGrideViewController::onBackButtonClick(ui::Control *view) {
    fnd::Value info{{"type", 3}};
    // The position is added only when there is a view to take it from; otherwise the animation
    // gets the type alone.
    if (view) {
        const QPointF origin = view->convertPointToView(QPointF(0, 0), nullptr);
        info.set(QStringLiteral("x0"), origin.x());
        info.set(QStringLiteral("y0"), origin.y());
    }
    common::popControllerWithAnimation(this, AnimationInfo(info));
}
