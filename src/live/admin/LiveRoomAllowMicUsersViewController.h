#pragma once
// The allow-mic white list of a room: its users a page at a time (further pages as the list
// reaches its end), titled with the server's total; a row's delete asks first and then removes
// the user the row showed when it was tapped (kept by uid, so a reload meanwhile cannot make it
// remove someone else); the search button opens the user search with the listed uids. Pulling
// the list down reloads it.

#include "AlertViewDelegate.h"
#include "AllowMicCellDelegate.h"
#include "KBaseViewController.h"
#include "PYXRefreshTableHeaderView.h"

#include <QPointer>

#include <memory>
#include <vector>

class LiveRoomAllowMicTableView;
class LiveUser;
class LiverUserList;
class PYXHatRefreshTableHeaderView;
class Room;
namespace ui {
class Button;
}

class LiveRoomAllowMicUsersViewController : public KBaseViewController,
                                            public AllowMicCellDelegate,
                                            public PYXRefreshTableHeaderDelegate,
                                            public ui::AlertViewDelegate {
    Q_OBJECT
public:
    explicit LiveRoomAllowMicUsersViewController(QObject *parent = nullptr);
    ~LiveRoomAllowMicUsersViewController() override;

    Room *room() const { return room_.get(); }
    LiveRoomAllowMicTableView *whiteListTableView() const { return table_; }
    PYXHatRefreshTableHeaderView *pyxView() const { return pyxView_; }
    ui::Button *searchButton() const { return searchButton_; }
    const std::vector<std::shared_ptr<LiveUser>> &rows() const { return rows_; }
    bool isLoading() const;
    bool isChanging() const;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // First page again; the next page when there is one and nothing is loading.
    void getWhiteList();
    void loadNextPage();
    // A row's delete button: asks, then removes that row's user.
    void deleteButtonTapped(int row);
    void delFromWhiteList(const QString &uid);
    void onButtonClicked();

    void allowMicCellButtonClicked(const fnd::Value &event) override;
    void allowMicListDidScroll(ui::ScrollView *scrollView) override;
    void pyxRefreshTableHeaderDidTriggerRefresh(PYXRefreshTableHeaderView *) override { getWhiteList(); }
    bool pyxRefreshTableHeaderDataSourceIsLoading(PYXRefreshTableHeaderView *) override { return isLoading(); }
    QDateTime pyxRefreshTableHeaderDataSourceLastUpdated(PYXRefreshTableHeaderView *) override;
    void clickedButtonAtIndex(ui::AlertView *alert, int buttonIndex) override;

private:
    void onListStatus(int status);
    void onUserStatus(int status);
    void updateTitle();

    std::unique_ptr<Room> room_;
    std::unique_ptr<LiverUserList> list_;
    std::unique_ptr<LiveUser> user_;
    std::vector<std::shared_ptr<LiveUser>> rows_;
    int total_ = 0;
    bool morePages_ = false;
    QString pendingUid_;
    QPointer<ui::AlertView> confirm_;
    LiveRoomAllowMicTableView *table_ = nullptr;
    PYXHatRefreshTableHeaderView *pyxView_ = nullptr;
    ui::Button *searchButton_ = nullptr;
};
