#pragma once
// Room search (by id, name or owner) or family search (by id or family name): the results page
// through the server's search and a tapped result enters the room. Opened by the lobby's search
// button and the find-friends tab's room and family entries ({"isFamilyRoom": true}).

#include "KBaseViewController.h"
#include "KTableDelegate.h"
#include "RoomCellDelegate.h"
#include "ScrollViewDelegate.h"
#include "SearchBarDelegate.h"
#include "kUISearchBar.h"

#include <QPointer>

#include <memory>

class LiveRoomSearchTableView;
class RoomList;
namespace ui {
class Button;
}

class LiveRoomFindViewController : public KBaseViewController,
                                   public KTableDelegate,
                                   public RoomCellDelegate,
                                   public ui::ScrollViewDelegate,
                                   public ui::SearchBarDelegate {
    Q_OBJECT
public:
    explicit LiveRoomFindViewController(QObject *parent = nullptr);
    ~LiveRoomFindViewController() override;

    static void registerMaker();

    bool isFamilyRoom() const { return isFamilyRoom_; }
    void setIsFamilyRoom(bool f) { isFamilyRoom_ = f; }
    bool isLoading() const { return isLoading_; }
    RoomList *roomListSearch() const { return roomListSearch_.get(); }
    LiveRoomSearchTableView *findTableView() const { return findTableView_; }
    kUISearchBar *searchBarView() const { return searchBarView_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // The search field's text, first page.
    void search();
    void cancel();

    // KTableDelegate
    bool needMore(ui::TableView *table) override;
    void doMore(ui::TableView *table) override;
    ui::ViewController *viewController() override { return this; }
    // RoomCellDelegate
    void roomCellClicked(QObject *cell, const std::shared_ptr<Room> &room) override;
    void roomCellFaceClicked(QObject *cell, const std::shared_ptr<Room> &room) override;
    void scrollViewDidScroll(ui::ScrollView *scrollView) override;
    void scrollViewDidEndDragging(ui::ScrollView *scrollView, bool decelerate) override;
    void searchBarSearchButtonClicked(ui::SearchBar *) override { search(); }
    void searchBarCancelButtonClicked(ui::SearchBar *) override { cancel(); }

private:
    void request(bool first);
    void onStatus(int status);

    bool isFamilyRoom_ = false;
    bool isLoading_ = false;
    std::unique_ptr<RoomList> roomListSearch_;
    LiveRoomSearchTableView *findTableView_ = nullptr;
    QPointer<kUISearchBar> searchBarView_;
    ui::Button *leftBtn_ = nullptr;
    ui::View *titleView_ = nullptr;
};
