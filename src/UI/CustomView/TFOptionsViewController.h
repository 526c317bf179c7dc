#pragma once
// The options list of a choice row: one row per option, the chosen one checked; a tap makes the
// choice the row's value and runs `onChoose` (the form pops back and reloads the row). The row
// is held weakly: a form rebuilt meanwhile leaves nothing to write into.

#include "TableViewDataSource.h"
#include "TableViewDelegate.h"
#include "ViewController.h"

#include <QPointer>

#include <functional>

class TFRadioItem;
namespace ui {
class TableView;
}

class TFOptionsViewController : public ui::ViewController, public ui::TableViewDataSource, public ui::TableViewDelegate {
    Q_OBJECT
public:
    explicit TFOptionsViewController(TFRadioItem *item, std::function<void()> onChoose = nullptr, QObject *parent = nullptr);
    ui::TableView *tableView() const { return table_; }
    TFRadioItem *item() const { return item_; }

    void viewDidLoad() override;
    int numberOfSectionsInTableView(ui::TableView *) override { return 1; }
    int numberOfRowsInSection(ui::TableView *, int section) override;
    ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;

private:
    QPointer<TFRadioItem> item_;
    QStringList options_;
    std::function<void()> onChoose_;
    ui::TableView *table_ = nullptr;
};
