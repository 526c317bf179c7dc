#pragma once
// SongSubCategoryViewController: the items of one category of sub-categories, as a plain list;
// a tap opens the item through the item dispatcher.

#include "KBaseViewController.h"
#include "RadioItem.h"
#include "TableView.h"
#include "TableViewDataSource.h"
#include "TableViewDelegate.h"

#include <memory>
#include <vector>

class Square;

class SongSubCategoryViewController : public KBaseViewController, public ui::TableViewDataSource, public ui::TableViewDelegate {
    Q_OBJECT
public:
    explicit SongSubCategoryViewController(QObject *parent = nullptr);
    ~SongSubCategoryViewController() override;

    // The list to show (the opener sets it before the screen loads); the screen takes it.
    void setCategory(std::unique_ptr<Square> category);
    Square *category() const { return category_.get(); }
    const std::vector<RadioItem> &mDatas() const { return mDatas_; }
    ui::TableView *tableView() const { return table_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void cancelRequest() override;

    int numberOfRowsInSection(ui::TableView *, int section) override;
    ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath) override;
    double heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath) override;

private:
    std::unique_ptr<Square> category_;
    std::vector<RadioItem> mDatas_;
    QPointer<ui::TableView> table_;
};
