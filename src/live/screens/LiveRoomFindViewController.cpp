/*
 * Runs one search screen in two modes, rooms or families, with isFamilyRoom_ picking the request,
 * the placeholder and the messages. A search empties the table and asks for the first page, and
 * scrolling to the end asks for further ones. Both go through request(), and the answer comes back
 * to onStatus(), which copies the rooms from roomListSearch_ into the table's own list. isLoading_
 * is set between the two and holds back paging meanwhile.
 */
#include "LiveRoomFindViewController.h"

#include "AppLog.h"
#include "Button.h"
#include "ContextError.h"
#include "Font.h"
#include "Image.h"
#include "LiveRoomSearchTableView.h"
#include "RequestStatus.h"
#include "Room.h"
#include "RoomList.h"
#include "ScreenCommon.h"
#include "ScreenFactory.h"
#include "ScrollView.h"
#include "TextField.h"
#include "Transition.h"
#include "iVelum.h"
#include "kUISearchBar.h"

using requeststatus::kFailed;
using requeststatus::kFinished;

LiveRoomFindViewController::LiveRoomFindViewController(QObject *parent) : KBaseViewController(parent) {}

LiveRoomFindViewController::~LiveRoomFindViewController() {
    // The RoomList is created by the first search, so a screen closed before that has nothing to
    // end.
    if (roomListSearch_)
        roomListSearch_->endRequests();
}

void LiveRoomFindViewController::registerMaker() {
    ScreenFactory::registerScreen(QStringLiteral("LiveRoomFindViewController"), [](const fnd::Value &setup) -> KBaseViewController * {
        auto *screen = new LiveRoomFindViewController;
        // The flag has to be set before viewDidLoad, which reads it once for the placeholder and
        // the table. Setting it later changes only the requests and the messages for an empty
        // result.
        screen->setIsFamilyRoom(setup.boolForKey(QStringLiteral("isFamilyRoom")));
        return screen;
    });
}

void LiveRoomFindViewController::viewDidLoad() {
    KBaseViewController::viewDidLoad();
    const double w = view()->bounds().width();
    const double h = view()->bounds().height();
    titleView_ = new ui::View(QRectF(0, 0, w - 20, 32));
    searchBarView_ = new kUISearchBar(QRectF(0, 0, w - 20, 32));
    titleView_->addSubview(searchBarView_);
    // The tap handler holds a guarded pointer, so a call after the screen is gone does nothing.
    QPointer<LiveRoomFindViewController> self(this);
    leftBtn_ = new ui::Button(QRectF(0, 0, 32, 32));
    leftBtn_->setImage(ui::Image::named(QStringLiteral("nav_back")));
    leftBtn_->addTarget(this, [self](ui::Control *) {
        if (self)
            self->cancel();
    }, ui::ControlEventTouchUpInside);
    searchBarView_->setLeftButton(leftBtn_);
    searchBarView_->layer()->setBorderWidth(0.5);
    searchBarView_->layer()->setBorderColor(QColor(192, 194, 207));
    searchBarView_->setBackgroundColor(Qt::white);
    ui::TextField *field = searchBarView_->textField();
    field->setBackgroundColor(Qt::white);
    field->setTextColor(Qt::black);
    field->setFont(ui::Font::systemFontOfSize(14));
    searchBarView_->setPlaceholder(isFamilyRoom_ ? QStringLiteral("输入房间的ID或家族名称") : QStringLiteral("输入房间的ID，名称，房主名称"));
    searchBarView_->setDelegate(this);

    findTableView_ = new LiveRoomSearchTableView(QRectF(0, 0, w, h));
    findTableView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    findTableView_->setBackgroundColor(QColor(238, 238, 240));
    findTableView_->setKdelegate(this);
    findTableView_->setRoomCellDelegate(this);
    findTableView_->setIsFamilyRoom(isFamilyRoom_);
    findTableView_->setHiddenTabBar(true);
    view()->addSubview(findTableView_);
}

void LiveRoomFindViewController::viewWillAppear(bool animated) {
    KBaseViewController::viewWillAppear(animated);
    common::hideTabBar(this, true);
    common::setNavBarTitle(this, titleView_);
    // Runs on each appearance, so the field also takes the focus again on the way back from a
    // room.
    if (searchBarView_)
        searchBarView_->becomeFirstResponder();
}

void LiveRoomFindViewController::search() {
    // The old results go before the request is sent, so they never stand under the new search text
    // while it loads.
    findTableView_->rooms().clear();
    findTableView_->reloadData();
    request(true);
    if (searchBarView_)
        searchBarView_->resignFirstResponder();
}

void LiveRoomFindViewController::cancel() {
    if (searchBarView_)
        searchBarView_->setText(QString());
    common::popWithAnimation(this, ui::Transition::make(ui::Transition::Fade, ui::Transition::FromRight, 0.3));
}

void LiveRoomFindViewController::request(bool first) {
    if (!roomListSearch_)
        roomListSearch_ = std::make_unique<RoomList>();
    // A fresh context for every request: a reply to an earlier text is dropped with its context.
    QPointer<LiveRoomFindViewController> self(this);
    roomListSearch_->initWithObserver(this, [self](const fnd::KeyChange &c) {
        if (self)
            self->onStatus(int(c.newValue.toInt64()));
    });
    // Only a first page reads the field. Further pages leave searchText alone, so text typed since
    // the search does not mix another query into the list.
    if (first) {
        roomListSearch_->searchText = searchBarView_ ? searchBarView_->text().trimmed() : QString();
        roomListSearch_->reset();
        isFamilyRoom_ ? roomListSearch_->getFamilySearchRefresh() : roomListSearch_->getRoomSearchRefresh();
    } else {
        isFamilyRoom_ ? roomListSearch_->getFamilySearchMore() : roomListSearch_->getRoomSearchMore();
    }
    // Stays set until onStatus sees an end status; until then needMore answers false and the
    // scroll handlers ask for no page.
    isLoading_ = true;
    common::showActivityIndicator(this);
}

void LiveRoomFindViewController::onStatus(int status) {
    // Other statuses are passed over, which leaves isLoading_ and the activity indicator on.
    if (status != kFinished && status != kFailed)
        return;
    // An action of 1 marks the answer to a first page: it replaces the list, while other answers
    // are appended.
    const bool first = roomListSearch_->action == 1;
    auto &rooms = findTableView_->rooms();
    if (status == kFinished) {
        if (first)
            rooms.clear();
        rooms.insert(rooms.end(), roomListSearch_->roomList.begin(), roomListSearch_->roomList.end());
        if (first && rooms.empty())
            iVelum::makeText(isFamilyRoom_ ? QStringLiteral("家族搜索结果为空") : QStringLiteral("房间搜索结果为空"))->show();
        appLog(first ? QStringLiteral("kSearchRoomsRefresh finish") : QStringLiteral("kSearchRoomsMore finish"));
    } else if (first) {
        rooms.clear();
        iVelum::makeText(ContextError::errorStringFromError(roomListSearch_->error()))->show();
        appLog(QStringLiteral("kSearchRoomsRefresh error"));
    } else {
        // A failed further page keeps the rooms already shown and gives no message here; the error
        // goes to the table below.
        appLog(QStringLiteral("kSearchRoomsMore error"));
    }
    if (status == kFailed)
        findTableView_->nextPageFailed(roomListSearch_->error());
    else
        findTableView_->nextPageArrived();
    findTableView_->setTailViewWithStyle(-1);
    findTableView_->reloadData();
    // Cleared after the reload, so a scroll callback or a needMore call made during it still
    // counts as loading.
    isLoading_ = false;
    common::hideActvityIndicator(this);
}

bool LiveRoomFindViewController::needMore(ui::TableView *) {
    // False before the first search too, when there is no RoomList to page through.
    return !isLoading_ && roomListSearch_ && roomListSearch_->hasMoreData();
}

// Does not check for a running request itself, so needMore has to be asked first.
void LiveRoomFindViewController::doMore(ui::TableView *) { request(false); }

void LiveRoomFindViewController::scrollViewDidScroll(ui::ScrollView *scrollView) {
    if (scrollView != findTableView_)
        return;
    // With 900 pt of content in a 500 pt view the end is reached at offset 400. Content shorter
    // than the view gives a negative limit, so offset 0 already counts as the end.
    const bool atEnd = findTableView_->contentOffset().y() >= findTableView_->contentSize().height() - findTableView_->height();
    // Scrolling closes the keyboard, except at the end of the list while a page is loading.
    if (!(atEnd && isLoading_) && searchBarView_)
        searchBarView_->resignFirstResponder();
    if (atEnd && !isLoading_)
        findTableView_->askNextPage(-1);
}

void LiveRoomFindViewController::scrollViewDidEndDragging(ui::ScrollView *scrollView, bool) {
    if (scrollView == findTableView_ && !isLoading_)
        findTableView_->askNextPageAtEnd(0, -1);
}

void LiveRoomFindViewController::roomCellClicked(QObject *, const std::shared_ptr<Room> &room) {
    if (!room)
        return;
    appLog(QStringLiteral("roomCellClicked room id is %1").arg(room->rid));
    pushVideoLivingRoom(room->toDict());
}

void LiveRoomFindViewController::roomCellFaceClicked(QObject *cell, const std::shared_ptr<Room> &room) { roomCellClicked(cell, room); }
