#pragma once
// The rows of the user rankings and of the fans and follows lists; its own delegate and data
// source. `type` is the row style: 0 bare names, 1 numbered names ("1. name"), 3 as 0 (fans and
// follows), 5 outside-platform friends with a button; other styles make no rows. A tap opens the
// user's zone (not for style 5); scrolling 20 points past the end asks the screen for more.

#include "TableViewDataSource.h"
#include "UITableViewCustomer.h"

#include <memory>
#include <vector>

class Account;
namespace ui {
class Control;
}

class UserTotalRankingTableView : public UITableViewCustomer, public ui::TableViewDataSource {
    Q_OBJECT
public:
    using AccountPtr = std::shared_ptr<Account>;
    static constexpr double kRowHeight = 83;

    explicit UserTotalRankingTableView(const QRectF &frame = QRectF());

    std::vector<AccountPtr> arrMutableUserList;
    int type = 0;
    bool isBusy = false;

    // The follow button of a style-5 row: that row is filled again.
    void updateCell(ui::Control *button);

    using ui::TableView::cellForRowAtIndexPath;
    using ui::TableView::numberOfRowsInSection;
    int numberOfSectionsInTableView(ui::TableView *) override { return 1; }
    int numberOfRowsInSection(ui::TableView *, int) override;
    ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *, const ui::IndexPath &path) override;
    double heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &) override { return kRowHeight; }
    double heightForHeaderInSection(ui::TableView *, int) override { return 0; }
    double heightForFooterInSection(ui::TableView *, int) override { return 0; }
    void didSelectRowAtIndexPath(ui::TableView *, const ui::IndexPath &path) override;
    void scrollViewDidScroll(ui::ScrollView *scrollView) override;
    void scrollViewDidEndDragging(ui::ScrollView *scrollView, bool decelerate) override;

private:
    bool hasRows() const { return type == 0 || type == 1 || type == 3 || type == 5; }
    void fill(ui::TableViewCell *cell, int row);
};
