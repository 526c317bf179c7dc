#pragma once
// KGrideViewController: one whole list of posts, users or rooms as a picture grid (the detail
// grid), behind a header tile showing the picture of the block the user came from, which leads
// back. Pull down refreshes; lists that page load more on a pull up, the others end with the end
// picture. A post tile plays the work, a user tile opens the zone, a room tile enters the room.
//
// Screen types: 0 the given post list (pages), 1 the given user list (pages), 2 today's hot
// posts, 3 a user list, 4 the latest posts, 5 the rooms behind a block's address (pages).

#include "KBaseViewController.h"
#include "KGridTableViewDelegate.h"
#include "PYXMoreTableTailView.h"
#include "PYXRefreshTableHeaderView.h"

#include "Image.h"

#include <memory>

class RoomList;
class UserList;
class WeiBoList;
class kMainGrideDetailTableView;

class KGrideViewController : public KBaseViewController,
                             public KGridTableViewDelegate,
                             public PYXRefreshTableHeaderDelegate,
                             public PYXMoreTableTailDelegate {
    Q_OBJECT
public:
    explicit KGrideViewController(QObject *parent = nullptr);
    ~KGrideViewController() override;

    int type() const { return type_; }
    void setType(int t) { type_ = t; }
    void setImage(const ui::Image &image) { image_ = image; }
    void setWeiboList(std::unique_ptr<WeiBoList> list);
    void setUserList(std::unique_ptr<UserList> list);
    void setRoomList(std::unique_ptr<RoomList> list);
    WeiBoList *weiboList() const { return weiboList_.get(); }
    UserList *userList() const { return userList_.get(); }
    RoomList *roomList() const { return roomList_.get(); }
    kMainGrideDetailTableView *tableView() const { return tableView_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void cancelRequest() override;

    void getRefresh();
    void getMore();
    void getWeiboRefresh();
    void getWeiboMore();
    void getUserRefresh();
    void getUserMore();
    void getRoomRefresh();
    void getRoomMore();
    bool hasMoreData() const;
    bool isStarted() const;
    void createRir();

    // ---- pull header and tail ----
    bool pyxRefreshTableHeaderDataSourceIsLoading(PYXRefreshTableHeaderView *view) override;
    void pyxRefreshTableHeaderDidTriggerRefresh(PYXRefreshTableHeaderView *view) override;
    QDateTime pyxRefreshTableHeaderDataSourceLastUpdated(PYXRefreshTableHeaderView *view) override;
    bool pyxMoreTableTailDataSourceIsLoading(PYXMoreTableTailView *view) override;
    void pyxMoreTableTailDidTriggerMore(PYXMoreTableTailView *view) override;

    // ---- grid listener ----
    void onUserClick(ui::Control *view) override;
    void onWeiboClick(ui::Control *view) override;
    void onRoomClick(ui::Control *view) override;
    void asyncImageViewClicked(ui::Control *view) override;
    bool handlesBackButton() const override { return true; }
    void onBackButtonClick(ui::Control *view) override;
    void onAddPlayListIconClicked(ui::Control *view) override;
    ui::ViewController *viewController() override { return this; }

private:
    enum Token { PostRefresh, PostMore, UserRefresh, UserMore, RoomRefresh, RoomMore };
    void observe(class RequestObj *list, Token token);
    void onStatus(Token token, int status);
    void showPosts();
    void setPostListType();

    int type_ = 0;
    std::unique_ptr<WeiBoList> weiboList_;
    std::unique_ptr<UserList> userList_;
    std::unique_ptr<RoomList> roomList_;
    std::vector<std::shared_ptr<QObject>> arrWeiboList_, arrUserList_, arrRoomList_;
    ui::Image image_;
    kMainGrideDetailTableView *tableView_ = nullptr;
};
