/*
 * Shows one list of rooms described by a dictionary, either as a grid or as rows. The maker
 * registered with ScreenFactory passes the dictionary to setRoomList(), and viewDidLoad() then
 * builds both tables, starts the first load and reveals the one that fits the list's view type.
 * Refreshes and next pages go through the same RoomList and end in onStatus(), which fills both
 * tables but reloads the shown one. isLoading_ spans each load and holds back further paging.
 */
#include "LiveRoomViewTypesController.h"

#include "AppLog.h"
#include "LiveRoomFriendTableView.h"
#include "LiveRoomGrideTableView.h"
#include "PYXHatRefreshTableHeaderView.h"
#include "RequestStatus.h"
#include "Room.h"
#include "RoomList.h"
#include "ScreenFactory.h"
#include "ScrollView.h"
#include "View.h"

#include <QPointer>

using requeststatus::kFailed;
using requeststatus::kFinished;

LiveRoomViewTypesController::LiveRoomViewTypesController(QObject *parent) : KBaseViewController(parent) {}

// Ends the running requests, which report to this object. The list is null if none was given and
// the view never loaded.
LiveRoomViewTypesController::~LiveRoomViewTypesController() {
    if (roomList_)
        roomList_->endRequests();
}

// The list is set before the screen is handed out, because viewDidLoad() reads it to choose the
// table, the title and the request.
void LiveRoomViewTypesController::registerMaker() {
    ScreenFactory::registerScreen(QStringLiteral("LiveRoomViewTypesController"), [](const fnd::Value &setup) -> KBaseViewController * {
        auto *screen = new LiveRoomViewTypesController;
        screen->setRoomList(setup.dictionaryForKey(QStringLiteral("roomList")));
        return screen;
    });
}

// Anything but a filled dictionary leaves the list as it was. With no list at all, the first
// refresh makes a plain one, and the screen shows the popular rooms in the grid.
void LiveRoomViewTypesController::setRoomList(const fnd::Value &d) {
    if (!d.isDictionary() || d.count() == 0)
        return;
    roomList_ = std::make_unique<RoomList>();
    roomList_->setDirectAPIPath(d.QVMStringForKey("directAPIPath"));
    roomList_->setAccessType(int(d.integerForKey(QStringLiteral("accessType"))));
    roomList_->setDataType(int(d.integerForKey(QStringLiteral("dataType"))));
    roomList_->setViewType(int(d.integerForKey(QStringLiteral("viewType"))));
    roomList_->setTitle(d.QVMStringForKey("title"));
}

// View type 3 means rows; every other type, and a missing list, means the grid.
TableViewPyx *LiveRoomViewTypesController::shownTable() const {
    if (roomList_ && roomList_->viewType == 3)
        return friendTabelView_;
    return hotTableView_;
}

void LiveRoomViewTypesController::viewDidLoad() {
    KBaseViewController::viewDidLoad();
    // The screen's own view: asking the bar anything (the title too) wraps it under the bar.
    ui::View *content = view();
    const QRectF frame = content->bounds();
    friendTabelView_ = new LiveRoomFriendTableView(frame);
    hotTableView_ = new LiveRoomGrideTableView(frame);
    for (TableViewPyx *t : {static_cast<TableViewPyx *>(friendTabelView_), static_cast<TableViewPyx *>(hotTableView_)}) {
        t->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
        t->setBackgroundColor(QColor(238, 238, 240));
        // Both tables start hidden, and the one chosen below is revealed.
        t->setHidden(true);
        content->addSubview(t);
    }
    isLoading_ = false;
    pyxTableView_ = new PYXHatRefreshTableHeaderView(QRectF(0, -150, 320, 150));
    pyxTableView_->setDelegate(this);
    // The request comes after the tables and the header are made, since onStatus() uses all three.
    // It also makes roomList_ if none was given.
    getRoomListPopularRefresh();

    TableViewPyx *shown = shownTable();
    shown->setHidden(false);
    // There is a single refresh header, so it goes to the shown table along with the paging
    // delegate. The hidden table gets neither.
    shown->setPyxView(pyxTableView_);
    shown->setKdelegate(this);
    friendTabelView_->setRoomCellDelegate(this);
    hotTableView_->setRoomCellDelegate(this);
    if (roomList_ && !roomList_->title.isEmpty())
        setTitle(roomList_->title);
}

// Needs a list, so both callers make one first. It runs before each request so that the status
// changes of that request are seen.
void LiveRoomViewTypesController::observeList() {
    QPointer<LiveRoomViewTypesController> self(this);
    roomList_->initWithObserver(this, [self](const fnd::KeyChange &c) {
        if (self)
            self->onStatus(int(c.newValue.toInt64()));
    });
}

// Loads the first page again. A list with a direct path is read from that path, and one without
// falls back to the popular rooms. getRoomListPopularMore() makes the same choice, so all pages
// come from one source.
void LiveRoomViewTypesController::getRoomListPopularRefresh() {
    isLoading_ = true;
    if (!roomList_)
        roomList_ = std::make_unique<RoomList>();
    observeList();
    roomList_->reset();
    if (!roomList_->directAPIPath().isEmpty())
        roomList_->getDirectUrlRefresh();
    else
        roomList_->getRoomHotRefresh();
}

// Unlike a refresh this does not reset the list, which has to remember how far it has read.
void LiveRoomViewTypesController::getRoomListPopularMore() {
    isLoading_ = true;
    if (!roomList_)
        roomList_ = std::make_unique<RoomList>();
    observeList();
    if (!roomList_->directAPIPath().isEmpty())
        roomList_->getDirectUrlMore();
    else
        roomList_->getRoomHotMore();
}

// Only the two final states count. A first page replaces the rows of both tables and a next page
// is added to both, so they hold the same rooms whichever is shown.
void LiveRoomViewTypesController::onStatus(int status) {
    if (status != kFinished && status != kFailed)
        return;
    const bool first = roomList_->action == 1;
    if (status == kFinished) {
        if (first) {
            hotTableView_->rooms() = roomList_->roomList;
            friendTabelView_->setRooms(roomList_->roomList);
        } else {
            auto &rooms = hotTableView_->rooms();
            rooms.insert(rooms.end(), roomList_->roomList.begin(), roomList_->roomList.end());
            friendTabelView_->appendRooms(roomList_->roomList);
        }
        shownTable()->nextPageArrived();
        shownTable()->setTailViewWithStyle(-1);
        shownTable()->reloadData();
        appLog(first ? QStringLiteral("kRoomPopularRefresh finish") : QStringLiteral("kRoomPopularMore finish"));
    } else {
        // A failure changes no row: it is only logged, and the next pull or scroll tries again
        // (the list has put a failed next page back). A next page that failed is said.
        shownTable()->nextPageFailed(roomList_->error());
        shownTable()->setTailViewWithStyle(-1);
        appLog(first ? QStringLiteral("kRoomPopularRefresh error") : QStringLiteral("kRoomPopularMore error"));
    }
    // Reached after success and failure alike. Without it needMore() would go on refusing and the
    // header would stay in its loading state.
    isLoading_ = false;
    pyxTableView_->pyxRefreshScrollViewDataSourceDidFinishedLoading(friendTabelView_);
    pyxTableView_->pyxRefreshScrollViewDataSourceDidFinishedLoading(hotTableView_);
}

bool LiveRoomViewTypesController::needMore(ui::TableView *) { return !isLoading_ && roomList_ && roomList_->hasMoreData(); }

void LiveRoomViewTypesController::doMore(ui::TableView *) { getRoomListPopularMore(); }

// Scrolls of the hidden table are ignored, and so are those during a load, as the end of the list
// is about to move.
void LiveRoomViewTypesController::scrollViewDidScroll(ui::ScrollView *scrollView) {
    TableViewPyx *table = shownTable();
    if (scrollView == table && !isLoading_)
        table->askNextPageAtEnd(0, -1);
}

// A drag can end at the bottom without a further scroll event, so the end is checked here too.
void LiveRoomViewTypesController::scrollViewDidEndDragging(ui::ScrollView *scrollView, bool) {
    TableViewPyx *table = shownTable();
    if (scrollView == table && !isLoading_)
        table->askNextPageAtEnd(0, -1);
}

// Taps on a cell and on its face both come here, and a null room opens nothing.
void LiveRoomViewTypesController::enterRoom(const std::shared_ptr<Room> &room, const char *what) {
    if (!room)
        return;
    appLog(QStringLiteral("%1 room id is %2").arg(QLatin1String(what), room->rid));
    pushVideoLivingRoom(room->toDict());
}

void LiveRoomViewTypesController::roomCellClicked(QObject *, const std::shared_ptr<Room> &room) { enterRoom(room, "roomCellClicked"); }

void LiveRoomViewTypesController::roomCellFaceClicked(QObject *, const std::shared_ptr<Room> &room) {
    enterRoom(room, "roomCellFaceClicked");
}

void LiveRoomViewTypesController::pyxRefreshTableHeaderDidTriggerRefresh(PYXRefreshTableHeaderView *) { getRoomListPopularRefresh(); }

bool LiveRoomViewTypesController::pyxRefreshTableHeaderDataSourceIsLoading(PYXRefreshTableHeaderView *) { return isLoading_; }

// The time of the last load is not stored, so the answer is the present moment.
QDateTime LiveRoomViewTypesController::pyxRefreshTableHeaderDataSourceLastUpdated(PYXRefreshTableHeaderView *) {
    return QDateTime::currentDateTime();
}
