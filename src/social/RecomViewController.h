#pragma once
// "推荐歌友": the room users the server recommends to the signed-in user, each with the room he
// is in; touching a row enters that room. Pulling down loads the first page again (it replaces
// the rows), the end of the list loads the next page below; the end picture shows under the rows
// once there are any. Nobody signed in: nothing is asked. A failed page says nothing and keeps
// the rows.

#include "KBaseViewController.h"
#include "KTableDelegate.h"
#include "PYXRefreshTableHeaderView.h"
#include "RoomCellDelegate.h"
#include "ScrollViewDelegate.h"

#include <QPointer>

#include <memory>

class LiveRoomFriendTableView;
class LiverUserList;
class PYXHatRefreshTableHeaderView;

class RecomViewController : public KBaseViewController,
                            public KTableDelegate,
                            public PYXRefreshTableHeaderDelegate,
                            public RoomCellDelegate,
                            public ui::ScrollViewDelegate {
    Q_OBJECT
public:
    explicit RecomViewController(QObject *parent = nullptr);
    ~RecomViewController() override;

    LiveRoomFriendTableView *friendsTableView() const;
    LiverUserList *lUserList() const { return lUserList_.get(); }
    PYXHatRefreshTableHeaderView *pyxView() const;

    void viewDidLoad() override;
    void cancelRequest() override;

    // The first page again (`refresh`) or the next page.
    void APIGetRoomListMyFollow(bool refresh);
    // The table's footer: 0 the loading spinner, 1 the end picture.
    void showTableViewTailView(int style);

    // KTableDelegate
    bool needMore(ui::TableView *table) override;
    void doMore(ui::TableView *table) override;
    ui::ViewController *viewController() override { return this; }
    // RoomCellDelegate
    void roomCellClicked(QObject *cell, const std::shared_ptr<Room> &room) override;
    void roomCellFaceClicked(QObject *, const std::shared_ptr<Room> &) override {}
    // The table's scrolls: the end of the list loads the next page.
    void scrollViewDidScroll(ui::ScrollView *scrollView) override;
    // PYXRefreshTableHeaderDelegate
    void pyxRefreshTableHeaderDidTriggerRefresh(PYXRefreshTableHeaderView *header) override;
    bool pyxRefreshTableHeaderDataSourceIsLoading(PYXRefreshTableHeaderView *header) override;
    QDateTime pyxRefreshTableHeaderDataSourceLastUpdated(PYXRefreshTableHeaderView *header) override;

private:
    void pageFinished(int status);

    std::unique_ptr<LiverUserList> lUserList_;
    QPointer<LiveRoomFriendTableView> friendsTableView_;
    QPointer<PYXHatRefreshTableHeaderView> pyxView_;
};
