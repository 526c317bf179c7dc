#pragma once
// What the family's application and member lists share: the family (`currentRoom`, from the
// opener's "currentRoom"), the list table, the list request with its pages (the server counts
// them from 0), the row sheet, which a disappearance dismisses, and the user card. A sheet acts
// on the user its row showed when tapped, kept by uid: a reload meanwhile cannot turn it onto
// somebody else.

#include "KBaseViewController.h"
#include "WaitMicTableView.h"

#include <QPointer>
#include <QStringList>

#include <memory>

class LiveUser;
class LiverUserList;
class Room;
namespace ui {
class ActionSheet;
}

class FamilyListViewController : public KBaseViewController,
                                 public WaitMicTableViewDelegate {
    Q_OBJECT
public:
    ~FamilyListViewController() override;

    Room *currentRoom() const { return currentRoom_.get(); }
    WaitMicTableView *tableView() const { return table_; }
    // The row sheet while it is up (the screen is its delegate, as for every sheet it shows).
    ui::ActionSheet *sheet() const;
    // Its buttons' titles, in index order (the cancel button last).
    QStringList sheetTitles() const;
    // Closes it as its cancel button would.
    void dismissSheet(bool animated);
    // The uid the shown sheet acts on.
    QString sheetUid() const { return sheetUid_; }
    bool isLoading() const;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    KBaseViewController *viewController() override { return this; }
    bool needMore(WaitMicTableView *table) override;
    void doMore(WaitMicTableView *table) override;
    void showHeadView(const QString &uid);
    // First page again.
    void loadList();

protected:
    // `apiType`: 7 members, 8 applications; `tableType` the table's row kind.
    FamilyListViewController(int apiType, int tableType, QObject *parent);
    // A page arrived (rows already in the table) or failed.
    virtual void listLoaded(bool ok) = 0;
    // The row's user, or null.
    std::shared_ptr<LiveUser> userAt(int row) const;
    // Shows a sheet over the screen for `uid`.
    void showSheet(ui::ActionSheet *sheet, const QString &uid);
    LiverUserList *list() const { return list_.get(); }

    std::shared_ptr<Room> currentRoom_;
    WaitMicTableView *table_ = nullptr;
    QPointer<ui::ActionSheet> sheet_;
    QString sheetUid_;

private:
    void onListStatus(int status);

    int apiType_, tableType_;
    std::unique_ptr<LiverUserList> list_;
};
