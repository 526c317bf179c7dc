#pragma once
// The allow-mic white list of a room: its users a page at a time (further pages as the list
// reaches its end), titled with the server's total; a row's delete asks first and then removes
// the user the row showed when it was tapped (kept by uid, so a reload meanwhile cannot make it
// remove someone else); the search button opens the user search with the listed uids.

#include "AlertViewDelegate.h"
#include "KBaseViewController.h"
#include "TableViewDataSource.h"
#include "TableViewDelegate.h"

#include <QPointer>

#include <memory>
#include <vector>

class LiveUser;
class LiverUserList;
class Room;
namespace ui {
class Button;
class TableView;
}

class LiveRoomAllowMicUsersViewController : public KBaseViewController,
                                            public ui::TableViewDataSource,
                                            public ui::TableViewDelegate,
                                            public ui::AlertViewDelegate {
    Q_OBJECT
public:
    explicit LiveRoomAllowMicUsersViewController(QObject *parent = nullptr);
    ~LiveRoomAllowMicUsersViewController() override;

    Room *room() const { return room_.get(); }
    ui::TableView *whiteListTableView() const { return table_; }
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

    int numberOfSectionsInTableView(ui::TableView *) override { return 1; }
    int numberOfRowsInSection(ui::TableView *, int section) override;
    ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
    double heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &) override { return 58; }
    void scrollViewDidScroll(ui::ScrollView *scrollView) override;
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
    ui::TableView *table_ = nullptr;
    ui::Button *searchButton_ = nullptr;
};
