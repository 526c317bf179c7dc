#pragma once
// The chat's bubble table: bubbles from its data source, sorted by time and grouped into
// sections of messages that follow each other within `snapInterval` seconds; the first bubble of
// each group carries a time header. Every text is measured once per reload on a template cell.
// A tap on a bubble reports that bubble to the delegate; an optional pull header loads older
// messages.

#include "NSQuellDataInternal.h"
#include "TableView.h"
#include "TableViewDataSource.h"
#include "TableViewDelegate.h"
#include "WeakRef.h"

#include <map>
#include <memory>
#include <vector>

class PYXRefreshTableHeaderView;
class UIQuellTableView;
class UIQuellTableViewCell;

class UIQuellTableViewDataSource {
public:
    virtual ~UIQuellTableViewDataSource() = default;
    virtual int rowsForQuellTable(UIQuellTableView *table) = 0;
    virtual NSQuellDataPtr quellTableViewDataForRow(UIQuellTableView *table, int row) = 0;
};

class UIQuellTableViewDelegate {
public:
    virtual ~UIQuellTableViewDelegate() = default;
    virtual void delegateMessagesForIndexPath(const NSQuellDataPtr &bubble) = 0;
    virtual void scrollViewDidScroll(ui::ScrollView *) {}
};

class UIQuellTableView : public ui::TableView, public ui::TableViewDataSource, public ui::TableViewDelegate {
    Q_OBJECT
public:
    // Always the plain style.
    explicit UIQuellTableView(const QRectF &frame = QRectF());
    ~UIQuellTableView() override;

    void setQuellDataSource(UIQuellTableViewDataSource *ds) { quellDataSource_ = ds; }
    void setQuellDelegate(UIQuellTableViewDelegate *d) { quellDelegate_ = d; }
    double snapInterval() const { return snapInterval_; }
    void setSnapInterval(double seconds) { snapInterval_ = seconds; }

    void reloadData() override;
    void cancelLoad() {}
    PYXRefreshTableHeaderView *pyxView() const { return pyxView_; }
    // Takes the header (its parent becomes this table); null removes pulling.
    void setPyxView(PYXRefreshTableHeaderView *header);

    // The sections: keys are the date-order index of each section's first bubble, ascending.
    const std::map<int, std::vector<NSQuellDataInternal>> &quellDictionary() const { return sections_; }
    // The row a path names (null when there is none).
    const NSQuellDataInternal *rowAt(const ui::IndexPath &path) const;
    UIQuellTableViewCell *templateCell() const { return templateCell_.get(); }

    int numberOfSectionsInTableView(ui::TableView *) override;
    int numberOfRowsInSection(ui::TableView *, int section) override;
    ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *, const ui::IndexPath &path) override;
    double heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &path) override;
    double heightForHeaderInSection(ui::TableView *, int) override { return 0; }
    double heightForFooterInSection(ui::TableView *, int) override { return 0; }
    void didSelectRowAtIndexPath(ui::TableView *, const ui::IndexPath &path) override;
    void scrollViewDidScroll(ui::ScrollView *scrollView) override;
    void scrollViewDidEndDragging(ui::ScrollView *scrollView, bool decelerate) override;

private:
    const std::vector<NSQuellDataInternal> *section(int index) const;

    ui::WeakRef<UIQuellTableViewDataSource> quellDataSource_;
    ui::WeakRef<UIQuellTableViewDelegate> quellDelegate_;
    double snapInterval_ = 60;
    std::map<int, std::vector<NSQuellDataInternal>> sections_;
    std::unique_ptr<UIQuellTableViewCell> templateCell_;
    PYXRefreshTableHeaderView *pyxView_ = nullptr;
};
