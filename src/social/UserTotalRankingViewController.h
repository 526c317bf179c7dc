#pragma once
// One paged list of users: a ranking the server describes as an item (set-up {"radioType",
// "userList": {"type": 5, "directAPIPath", "accessType"}}), or the fans (type 0) or follows
// (type 1) of {"userList": {"user_id"}}. Pages of 20 load as the end is scrolled past; a list
// with sub-lists shows them on the title board, and choosing one shows it from its first page.
// A failed page says why and keeps the rows; a list the server holds nobody in says so.

#include "KBaseViewController.h"
#include "KTableDelegate.h"
#include "TitleBoard.h"

#include <QPointer>

#include <memory>

class BlankNotice;
class UserList;
class UserTotalRankingTableView;

class UserTotalRankingViewController : public KBaseViewController, public KTableDelegate, public TitleBoardDelegate {
    Q_OBJECT
public:
    static constexpr int kPageSize = 20;

    explicit UserTotalRankingViewController(QObject *parent = nullptr);
    ~UserTotalRankingViewController() override;

    UserList *userList() const { return userList_.get(); }
    void setRadioType(int type) { radioType_ = type; }
    int radioType() const { return radioType_; }
    bool isBusy() const { return isBusy_; }
    UserTotalRankingTableView *tableView() const;
    // Shown over the table while a loaded list has nobody in it.
    BlankNotice *blankNotice() const;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void didReceiveMemoryWarning() override;
    void cancelRequest() override;

    void doSearch();

    // KTableDelegate
    bool needMore(ui::TableView *table) override;
    void doMore(ui::TableView *table) override;
    ui::ViewController *viewController() override { return this; }
    // TitleBoardDelegate
    void didSelectAtIndex(const ui::IndexPath &indexPath) override;

private:
    void configure(const fnd::Value &setup);
    void pageFinished(int status);
    QString blankText() const;

    std::unique_ptr<UserList> userList_;
    bool isBusy_ = false;
    bool isRefresh_ = false;
    bool exhausted_ = false;
    int radioType_ = 0;
    QPointer<UserTotalRankingTableView> table_;
    QPointer<BlankNotice> blank_;
};
