#pragma once
// The friend picker: the user's friends in nickname order with a name filter. The cached list
// shows at once and the server's list replaces it when it comes; a tap closes the picker and
// hands the chosen Account to the opener (the message centre to start a chat, the composer for a
// mention). Leaving without a choice answers nothing.

#include "KBaseViewController.h"
#include "KDataDelegate.h"
#include "SearchBarDelegate.h"
#include "TableViewDataSource.h"
#include "TableViewDelegate.h"

#include <QPointer>

#include <memory>
#include <vector>

class Account;
class UserList;
class kUISearchBar;
namespace ui {
class Label;
class TableView;
class View;
}

class MyFriendsViewController : public KBaseViewController,
                                public KDataSource,
                                public ui::SearchBarDelegate,
                                public ui::TableViewDataSource,
                                public ui::TableViewDelegate {
    Q_OBJECT
public:
    using AccountPtr = std::shared_ptr<Account>;
    // The session cache slot of the friend list.
    static constexpr int kCacheSlot = 20;

    explicit MyFriendsViewController(QObject *parent = nullptr);
    ~MyFriendsViewController() override;

    // Held weakly: an opener that is gone is not answered.
    void setDataDelegate(KDataDelegate *delegate) override;

    const std::vector<AccountPtr> &searchArray() const { return searchArray_; }
    const std::vector<AccountPtr> &friendsArray() const { return friendsArray_; }
    UserList *list() const { return list_.get(); }
    ui::TableView *friendsTableView() const;
    kUISearchBar *nameSearchBar() const;
    ui::View *blankView() const;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void refresh();
    void Cancel();
    // The order every list of this screen shows: by nickname as the user's language sorts it,
    // without the empty entries a reply may carry.
    static void sortByNickname(std::vector<AccountPtr> &users);

    void textDidChange(ui::SearchBar *, const QString &text) override;
    void searchBarSearchButtonClicked(ui::SearchBar *) override;
    void searchBarTextDidBeginEditing(ui::SearchBar *) override;

    int numberOfRowsInSection(ui::TableView *, int) override { return int(friendsArray_.size()); }
    ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *, const ui::IndexPath &path) override;
    double heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &) override;
    void didSelectRowAtIndexPath(ui::TableView *, const ui::IndexPath &path) override;
    void scrollViewDidScroll(ui::ScrollView *) override;

private:
    void showFriends(std::vector<AccountPtr> users);
    void refreshFinished(int status);
    void updateBlank();
    void keyboardChanged(double height);

    QPointer<QObject> delegate_;
    std::vector<AccountPtr> searchArray_, friendsArray_;
    std::unique_ptr<UserList> list_;
    QPointer<ui::TableView> friendsTableView_;
    QPointer<kUISearchBar> nameSearchBar_;
    QPointer<ui::View> searchBarView_, blankView_;
};
