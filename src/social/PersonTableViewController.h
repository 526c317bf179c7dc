#pragma once
// One screen for several lists of people, chosen by tableType before the view loads:
//   0  the users of one user (keywords: a user id),   2  users found by nickname (keywords),
//   1  singers grouped by index letter (keywords: the list's address),   3  the own black list.
// Set-up {"tableType", "search", "type"}: "type" is the user list kind for 0, 2 and 3. The user
// lists page forward 20 at a time; a black-list row asks before removing that user. Pages and
// removals are separate requests, so a failed removal never stops later pages from merging. A
// list that loads with nobody in it says so.

#include "AlertViewDelegate.h"
#include "KBaseViewController.h"
#include "Singer.h"
#include "TableViewDataSource.h"
#include "TableViewDelegate.h"

#include <QHash>
#include <QPointer>
#include <QStringList>

#include <memory>
#include <vector>

class Account;
class BlackList;
class BlankNotice;
class SingerList;
class UserList;
namespace ui {
class Label;
class TableView;
class View;
}

class PersonTableViewController : public KBaseViewController,
                                  public ui::TableViewDataSource,
                                  public ui::TableViewDelegate,
                                  public ui::AlertViewDelegate {
    Q_OBJECT
public:
    using AccountPtr = std::shared_ptr<Account>;
    enum TableType { Users = 0, Singers = 1, Search = 2, BlackListType = 3 };
    static constexpr int kPageSize = 20;
    static constexpr int kRemoveAlertTag = 12;

    explicit PersonTableViewController(QObject *parent = nullptr);
    ~PersonTableViewController() override;

    void setTableType(int type) { tableType_ = type; }
    int tableType() const { return tableType_; }
    void setSearch(const QString &keywords, int type);

    // Section titles in display order (singers only) and the rows.
    const QStringList &charList() const { return charList_; }
    const std::vector<Singer> &singersOf(const QString &letter) const;
    const std::vector<AccountPtr> &users() const { return users_; }
    UserList *userList() const { return userList_.get(); }
    BlackList *blackList() const { return blackList_.get(); }
    ui::TableView *tableView() const;
    // Shown over the table while a loaded list has nobody in it.
    BlankNotice *blankNotice() const;
    ui::View *viewCharter() const;
    bool isNeedSearch() const { return isNeedSearch_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void doSearch();
    void removeBlackList();
    void pushZone(const QString &uid);
    void hideViewCharter();

    int numberOfSectionsInTableView(ui::TableView *) override;
    int numberOfRowsInSection(ui::TableView *, int section) override;
    ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *table, const ui::IndexPath &path) override;
    QStringList sectionIndexTitlesForTableView(ui::TableView *) override;
    int sectionForSectionIndexTitle(ui::TableView *, const QString &title, int index) override;
    double heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &) override;
    double heightForHeaderInSection(ui::TableView *, int) override;
    double heightForFooterInSection(ui::TableView *, int) override { return 0; }
    ui::View *viewForHeaderInSection(ui::TableView *, int section) override;
    void didSelectRowAtIndexPath(ui::TableView *table, const ui::IndexPath &path) override;
    void clickedButtonAtIndex(ui::AlertView *alert, int index) override;

private:
    void singersFinished(int status);
    void pageFinished(int status);
    // Shows the blank notice when the list, once loaded, holds nobody.
    void updateBlank();
    void removalFinished(int status);
    void generateDict(const std::vector<Singer> &singers);

    int tableType_ = Users;
    QString searchKeywords_;
    int searchType_ = 0;
    bool isNeedSearch_ = false;
    QStringList charList_;
    QHash<QString, std::vector<Singer>> charDict_;
    std::vector<AccountPtr> users_;
    AccountPtr selectAccount_;
    std::unique_ptr<UserList> userList_;
    std::unique_ptr<SingerList> singerList_;
    std::unique_ptr<BlackList> blackList_;
    QPointer<ui::TableView> table_;
    QPointer<ui::View> viewCharter_;
    QPointer<BlankNotice> blank_;
};
