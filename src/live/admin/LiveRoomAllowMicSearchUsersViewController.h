#pragma once
// The user search of the allow-mic white list: users by nick name, 20 a page (further pages as
// the list reaches its end, a new search replacing the rows and scrolling up); users already
// listed (or added here) show the in-list label, the others an add button that puts the user
// the row showed on the room's white list.

#include "AllowMicCellDelegate.h"
#include "KBaseViewController.h"
#include "SearchBarDelegate.h"

#include <QSet>

#include <memory>
#include <vector>

class Account;
class KTableViewButton;
class LiveRoomAllowMicTableView;
class LiveUser;
class Room;
class UserList;
class kUISearchBar;

class LiveRoomAllowMicSearchUsersViewController : public KBaseViewController,
                                                  public ui::SearchBarDelegate,
                                                  public AllowMicCellDelegate {
    Q_OBJECT
public:
    explicit LiveRoomAllowMicSearchUsersViewController(QObject *parent = nullptr);
    ~LiveRoomAllowMicSearchUsersViewController() override;

    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

    void setSearch(const QString &text);
    void doSearch();
    // A row's add button: the user that row shows goes on the white list.
    void addButtonTapped(int row);
    void addToWhiteList(const QString &uid);

    Room *room() const { return room_.get(); }
    kUISearchBar *searchBar() const { return searchBar_; }
    LiveRoomAllowMicTableView *peopleTableView() const { return table_; }
    KTableViewButton *cancelBtn() const { return cancelBtn_; }
    // The bar's title view: the field and the cancel button.
    ui::View *searchView() const { return searchView_; }
    const std::vector<std::shared_ptr<Account>> &rows() const { return rows_; }
    bool isListed(const QString &uid) const { return listed_.contains(uid); }
    bool isNeedSearch() const { return isNeedSearch_; }
    bool isBusy() const;

    void searchBarSearchButtonClicked(ui::SearchBar *bar) override;
    void searchBarCancelButtonClicked(ui::SearchBar *bar) override;
    void textDidChange(ui::SearchBar *bar, const QString &text) override;
    void allowMicCellButtonClicked(const fnd::Value &event) override;
    void allowMicListDidScroll(ui::ScrollView *scrollView) override { scrollViewDidScroll(scrollView); }
    void scrollViewDidScroll(ui::ScrollView *scrollView);

private:
    void onSearchStatus(int status);
    void onAddStatus(int status);
    void showRows();

    std::unique_ptr<Room> room_;
    std::unique_ptr<UserList> searchUserList_;
    std::unique_ptr<LiveUser> adder_;
    std::vector<std::shared_ptr<Account>> rows_;
    QSet<QString> listed_;
    QString searchKeywords_, addingUid_;
    bool isNeedSearch_ = false;
    kUISearchBar *searchBar_ = nullptr;
    LiveRoomAllowMicTableView *table_ = nullptr;
    KTableViewButton *cancelBtn_ = nullptr;
    ui::View *searchView_ = nullptr;
};
