/*
 * Declares the lobby controller, which is itself the delegate of its tables, tab strip, refresh
 * headers, room cells and login button. Their calls carry no tab, so the private helpers pick the
 * table and list from tab_, while request() and onStatus() take the tab as an argument because a
 * result may arrive after a switch. The views exist from viewDidLoad() on; the lists appear with
 * the first request for their tab.
 */
#pragma once
// The room lobby "现场大厅": two tabs over the popular rooms (a grid) and the rooms of followed
// users (rows), a search button and a my-room button. No screen opens it; it is registered by
// name. An account request that fails is asked again after 2 s, doubling up to 60 s, and never
// while the lobby is off screen.

#include "HatRefreshHeadView.h"
#include "KBaseViewController.h"
#include "KTableDelegate.h"
#include "LoginButton.h"
#include "PYXRefreshTableHeaderView.h"
#include "RoomCellDelegate.h"
#include "ScrollViewDelegate.h"

#include <memory>

class Account;
class LiveRoomFriendTableView;
class LiveRoomGrideTableView;
class PYXHatRefreshTableHeaderView;
class RoomList;
class TableViewPyx;
namespace ui {
class Button;
}

class LiveRoomViewController : public KBaseViewController,
                               public KTableDelegate,
                               public PYXRefreshTableHeaderDelegate,
                               public HatRefreshHeadDelegate,
                               public RoomCellDelegate,
                               public loginDelegate,
                               public ui::ScrollViewDelegate {
    Q_OBJECT
public:
    // Both in seconds: the first wait after a failed account request and the limit of the
    // doubling.
    static constexpr double kFirstRetry = 2, kLastRetry = 60;

    explicit LiveRoomViewController(QObject *parent = nullptr);
    ~LiveRoomViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    int selectedTab() const { return tab_; }
    bool isLoading() const { return isLoading_; }
    // Each is null until its tab has been requested once. The controller keeps ownership, so
    // callers must not delete them.
    RoomList *roomListPopular() const { return roomListPopular_.get(); }
    RoomList *roomListFriend() const { return roomListFriend_.get(); }
    // The view getters return null before viewDidLoad() has run.
    LiveRoomGrideTableView *hotTableView() const { return hotTableView_; }
    LiveRoomFriendTableView *friendTabelView() const { return friendTabelView_; }
    HatRefreshHeadView *hatView() const { return hatView_; }
    LoginButton *loginButton() const { return loginButton_; }
    ui::View *blankView() const { return blankView_; }
    ui::Button *myLiveBtn() const { return myLiveBtn_; }
    ui::Button *searchLiveBtn() const { return searchLiveBtn_; }
    // The wait before the next account request after a failure (0 when none is due).
    double accountRetryDelay() const { return retryDelay_; }

    // Reloads the tab that is showing. On the followed tab it does nothing for a signed-out user.
    void requestFirstPage();
    void onMyLiveBtnClicked();
    void onSearchLiveBtnClicked();

    void HatRefreshHeadButtonClicked(HatRefreshHeadView *view, int index) override;
    bool needMore(ui::TableView *table) override;
    void doMore(ui::TableView *table) override;
    ui::ViewController *viewController() override { return this; }
    void roomCellClicked(QObject *cell, const std::shared_ptr<Room> &room) override;
    void roomCellFaceClicked(QObject *cell, const std::shared_ptr<Room> &room) override;
    void fullScreenLoginButtonClicked(LoginButton *button) override;
    void scrollViewDidScroll(ui::ScrollView *scrollView) override;
    void scrollViewDidEndDragging(ui::ScrollView *scrollView, bool decelerate) override;
    void pyxRefreshTableHeaderDidTriggerRefresh(PYXRefreshTableHeaderView *header) override;
    bool pyxRefreshTableHeaderDataSourceIsLoading(PYXRefreshTableHeaderView *header) override;
    QDateTime pyxRefreshTableHeaderDataSourceLastUpdated(PYXRefreshTableHeaderView *header) override;

private:
    TableViewPyx *shownTable() const;
    RoomList *shownList() const;
    void request(int tab, bool first);
    void onStatus(int tab, int status);
    void refreshAccount();
    void onAccountStatus(int status);
    void takeAccount();
    void enterRoom(const std::shared_ptr<Room> &room, const char *what);

    // 0 is the popular tab and 1 the followed one. No other value is stored.
    int tab_ = 0;
    // Shared by both tabs: set when either starts a load and cleared by its final status.
    bool isLoading_ = false;
    // True between viewWillAppear() and viewWillDisappear(); account retries are scheduled and run
    // only while it is set.
    bool onScreen_ = false;
    std::unique_ptr<RoomList> roomListPopular_;
    std::unique_ptr<RoomList> roomListFriend_;
    // A copy of the session's account, replaced on login, logout, cache flush and each signed-in
    // appearance. Null when the session has none.
    std::shared_ptr<Account> account_;
    LiveRoomGrideTableView *hotTableView_ = nullptr;
    LiveRoomFriendTableView *friendTabelView_ = nullptr;
    HatRefreshHeadView *hatView_ = nullptr;
    LoginButton *loginButton_ = nullptr;
    ui::View *blankView_ = nullptr;
    ui::Button *searchLiveBtn_ = nullptr;
    ui::Button *myLiveBtn_ = nullptr;
    PYXHatRefreshTableHeaderView *pyxHot_ = nullptr;
    PYXHatRefreshTableHeaderView *pyxFriend_ = nullptr;
    // The shown table's last scroll offset, with -1000 standing for none known yet.
    double m_offsetBefore = -1000;
    // The distance scrolled since the tab was chosen, taken off the blank note's y.
    double m_offsetAlready = 0;
    // Doubles with each failed account request and returns to 0 on success.
    double retryDelay_ = 0;
};
