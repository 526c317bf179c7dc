/*
 * Drives a paged list of recommended users through one LiverUserList. The first load, a pull on
 * the header and a scroll to the end meet in APIGetRoomListMyFollow(), which watches the list's
 * status and starts the request; pageFinished() then moves the users into the table and settles
 * the header, footer and activity indicator. The running state of the list is what keeps scrolling
 * from asking for a second page meanwhile.
 */
#include "RecomViewController.h"

#include "LiveRoomFriendTableView.h"
#include "LiveUser.h"
#include "LiverUserList.h"
#include "PYXHatRefreshTableHeaderView.h"
#include "Room.h"
#include "ScreenCommon.h"
#include "Session.h"
#include "StatusWatch.h"

#include <QDateTime>

namespace {
constexpr int kRecommendedSingers = 4;   // the list kind of "content.live.interest"
}

RecomViewController::RecomViewController(QObject *parent) : KBaseViewController(parent) {}

RecomViewController::~RecomViewController() {
    // Stops a running request before the list it fills is freed.
    if (lUserList_)
        lUserList_->cancelRequest();
}

LiveRoomFriendTableView *RecomViewController::friendsTableView() const { return friendsTableView_; }
PYXHatRefreshTableHeaderView *RecomViewController::pyxView() const { return pyxView_; }

void RecomViewController::viewDidLoad() {
    KBaseViewController::viewDidLoad();
    ui::View *root = view();
    friendsTableView_ = new LiveRoomFriendTableView(root->bounds());
    friendsTableView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    friendsTableView_->setBackgroundColor(QColor(238, 238, 240));
    root->addSubview(friendsTableView_);
    // Sits just above the first row, from -480 to 0, so it comes into sight only when the table is
    // pulled down.
    pyxView_ = new PYXHatRefreshTableHeaderView(QRectF(0, -480, 320, 480));
    pyxView_->setDelegate(this);
    friendsTableView_->setPyxView(pyxView_);
    setTitle(QStringLiteral("推荐歌友"));
    friendsTableView_->setKdelegate(this);
    friendsTableView_->setRoomCellDelegate(this);
    // Comes last, so the table and its delegates are in place when the answer arrives.
    APIGetRoomListMyFollow(true);
}

void RecomViewController::cancelRequest() {
    if (lUserList_)
        lUserList_->cancelRequest();
    KBaseViewController::cancelRequest();
}

void RecomViewController::APIGetRoomListMyFollow(bool refresh) {
    // Leaves before the list is created and the indicator is shown. A screen that never had a
    // signed-in user so keeps a null list, which the other methods test for.
    if (Session::sharedSession()->isAnonymous())
        return;
    if (!lUserList_)
        lUserList_ = std::make_unique<LiverUserList>();
    // Gives the list a new context for this request, so the watch has to be set again each time
    // and before the request starts.
    social::watchStatus(*lUserList_, this, &RecomViewController::pageFinished);
    lUserList_->apiType = kRecommendedSingers;
    if (refresh) {
        lUserList_->reset();
        lUserList_->refresh();
    } else {
        lUserList_->gotoNextPage();
    }
    common::showActivityIndicatorWithTime(this, 10);
}

// Acts on two statuses only: 3 brings a page of users, 4 ends the request without one. Others are
// passed over and leave the indicator running.
void RecomViewController::pageFinished(int status) {
    if (status != 3 && status != 4)
        return;
    LiveRoomFriendTableView *table = friendsTableView_;
    if (status == 3 && table) {
        // Action 1 replaces the rows; any other action appends the page below them. With 20 rows
        // shown and 20 users arriving, the table ends with 20 or 40.
        if (lUserList_->action == 1)
            table->setUsers(lUserList_->userList);
        else
            for (const auto &user : lUserList_->userList)
                if (user)
                    table->items().push_back(LiveRoomFriendTableView::Item{nullptr, user});
        table->reloadData();
        if (pyxView_)
            pyxView_->pyxRefreshScrollViewDataSourceDidFinishedLoading(table);
        // Chosen after the rows have changed, so an empty first page gets -1 and not the end
        // picture.
        showTableViewTailView(table->items().empty() ? -1 : 1);
    } else if (table) {
        if (pyxView_)
            pyxView_->pyxRefreshScrollViewDataSourceDidFinishedLoading(table);
        // The loading spinner goes; an end picture already there stays.
        if (!table->items().empty())
            showTableViewTailView(1);
        else
            showTableViewTailView(-1);
        table->reloadData();
    }
    // Outside both branches, so the indicator goes even when the table no longer exists.
    common::hideActvityIndicator(this);
}

void RecomViewController::showTableViewTailView(int style) {
    if (friendsTableView_)
        friendsTableView_->setTailViewWithStyle(style);
}

bool RecomViewController::needMore(ui::TableView *table) {
    return table == friendsTableView_ && lUserList_ && lUserList_->hasMoreData();
}

void RecomViewController::doMore(ui::TableView *table) {
    if (table == friendsTableView_)
        APIGetRoomListMyFollow(false);
}

void RecomViewController::scrollViewDidScroll(ui::ScrollView *scrollView) {
    LiveRoomFriendTableView *table = friendsTableView_;
    // Scroll calls come in quick succession; the isStarted() test keeps them from asking for
    // another page while one is loading.
    if (!table || scrollView != table || !lUserList_ || lUserList_->isStarted())
        return;
    // The end is reached when the offset is at least the content height less the table height:
    // with 1000 and 416, from 584 on.
    if (table->contentOffset().y() < table->contentSize().height() - table->height())
        return;
    if (needMore(table)) {
        // The footer spinner is set before the request; pageFinished() replaces it with 1 or -1.
        showTableViewTailView(0);
        doMore(table);
    }
}

void RecomViewController::roomCellClicked(QObject *, const std::shared_ptr<Room> &room) {
    // A row whose user is in no room does nothing.
    if (room)
        pushVideoLivingRoom(room->toDict());
}

void RecomViewController::pyxRefreshTableHeaderDidTriggerRefresh(PYXRefreshTableHeaderView *) { APIGetRoomListMyFollow(true); }

bool RecomViewController::pyxRefreshTableHeaderDataSourceIsLoading(PYXRefreshTableHeaderView *) {
    return lUserList_ && lUserList_->isStarted();
}

QDateTime RecomViewController::pyxRefreshTableHeaderDataSourceLastUpdated(PYXRefreshTableHeaderView *) {
    return QDateTime::currentDateTime();
}
