#pragma once
// RankViewController: the ranking board ("content.category.toplist") as a list of coloured rows.
// The stored board (cache slot 26) shows at once; a refresh replaces it and is stored again; a
// failed refresh keeps the rows and says why.

#include "KBaseViewController.h"
#include "KTableDelegate.h"
#include "RadioItem.h"
#include "TableViewDataSource.h"
#include "TableViewDelegate.h"

#include <memory>
#include <vector>

class Square;
class UITableViewCustomer;

class RankViewController : public KBaseViewController, public KTableDelegate, public ui::TableViewDataSource, public ui::TableViewDelegate {
    Q_OBJECT
public:
    static constexpr int kCacheSlot = 26;

    explicit RankViewController(QObject *parent = nullptr);
    ~RankViewController() override;

    UITableViewCustomer *rankTableView() const { return rankTableView_; }
    Square *square() const { return square_.get(); }
    const std::vector<RadioItem> &rankArray() const { return rankArray_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void didReceiveMemoryWarning() override;
    void cancelRequest() override;

    int numberOfRowsInSection(ui::TableView *table, int section) override;
    ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *table, const ui::IndexPath &indexPath) override;
    double heightForRowAtIndexPath(ui::TableView *table, const ui::IndexPath &indexPath) override;
    double heightForHeaderInSection(ui::TableView *, int) override { return 0; }
    double heightForFooterInSection(ui::TableView *, int) override { return 0; }
    void didSelectRowAtIndexPath(ui::TableView *table, const ui::IndexPath &indexPath) override;

    bool needMore(ui::TableView *) override { return false; }
    void doMore(ui::TableView *) override {}
    ui::ViewController *viewController() override { return this; }

private:
    void onStatus(int status);

    UITableViewCustomer *rankTableView_ = nullptr;
    std::unique_ptr<Square> square_;
    std::vector<RadioItem> rankArray_;
};
