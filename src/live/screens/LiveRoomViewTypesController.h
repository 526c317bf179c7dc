#pragma once
// One server-described list of live rooms (a board item or a push of data type 13): the row
// list for view type 3, the three-room grid for every other, with pull-to-refresh and further
// pages at the end. A tapped room (or cover) enters the room. Without an address of its own the
// list shows the hot rooms.

#include "KBaseViewController.h"
#include "KTableDelegate.h"
#include "PYXRefreshTableHeaderView.h"
#include "RoomCellDelegate.h"
#include "ScrollViewDelegate.h"

#include <memory>

class LiveRoomFriendTableView;
class LiveRoomGrideTableView;
class PYXHatRefreshTableHeaderView;
class RoomList;
class TableViewPyx;

class LiveRoomViewTypesController : public KBaseViewController,
                                    public KTableDelegate,
                                    public PYXRefreshTableHeaderDelegate,
                                    public RoomCellDelegate,
                                    public ui::ScrollViewDelegate {
    Q_OBJECT
public:
    explicit LiveRoomViewTypesController(QObject *parent = nullptr);
    ~LiveRoomViewTypesController() override;

    static void registerMaker();

    // The list to show, before the view loads: {"directAPIPath", "accessType", "dataType",
    // "viewType", "title"}; an empty value leaves a plain list of the hot rooms.
    void setRoomList(const fnd::Value &description);
    RoomList *roomList() const { return roomList_.get(); }

    void viewDidLoad() override;

    void getRoomListPopularRefresh();
    void getRoomListPopularMore();
    bool isLoading() const { return isLoading_; }

    LiveRoomFriendTableView *friendTabelView() const { return friendTabelView_; }
    LiveRoomGrideTableView *hotTableView() const { return hotTableView_; }
    // The table the list's view type shows.
    TableViewPyx *shownTable() const;
    PYXHatRefreshTableHeaderView *pyxTableView() const { return pyxTableView_; }

    // KTableDelegate
    bool needMore(ui::TableView *table) override;
    void doMore(ui::TableView *table) override;
    ui::ViewController *viewController() override { return this; }
    // RoomCellDelegate
    void roomCellClicked(QObject *cell, const std::shared_ptr<Room> &room) override;
    void roomCellFaceClicked(QObject *cell, const std::shared_ptr<Room> &room) override;
    // The shown table's scrolls: the end of the list loads the next page.
    void scrollViewDidScroll(ui::ScrollView *scrollView) override;
    void scrollViewDidEndDragging(ui::ScrollView *scrollView, bool decelerate) override;
    // PYXRefreshTableHeaderDelegate
    void pyxRefreshTableHeaderDidTriggerRefresh(PYXRefreshTableHeaderView *header) override;
    bool pyxRefreshTableHeaderDataSourceIsLoading(PYXRefreshTableHeaderView *header) override;
    QDateTime pyxRefreshTableHeaderDataSourceLastUpdated(PYXRefreshTableHeaderView *header) override;

private:
    void observeList();
    void onStatus(int status);
    void enterRoom(const std::shared_ptr<Room> &room, const char *what);

    std::unique_ptr<RoomList> roomList_;
    bool isLoading_ = false;
    LiveRoomFriendTableView *friendTabelView_ = nullptr;
    LiveRoomGrideTableView *hotTableView_ = nullptr;
    PYXHatRefreshTableHeaderView *pyxTableView_ = nullptr;
};
