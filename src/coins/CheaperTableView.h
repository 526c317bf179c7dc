#pragma once
// CheaperTableView: the discount lines of the recharge screens, one 67-point row each; the table
// is its own data source and delegate.

#include "Cheap.h"
#include "TableView.h"
#include "TableViewDataSource.h"
#include "TableViewDelegate.h"

#include <vector>

class CheaperTableView : public ui::TableView, public ui::TableViewDataSource, public ui::TableViewDelegate {
    Q_OBJECT
public:
    static constexpr double kRowHeight = 67;

    explicit CheaperTableView(const QRectF &frame = QRectF());

    std::vector<Cheap> cheapers;

    // Shows `lines` at `origin`, as tall as its rows of `rowHeight` (less the last row's 2-point
    // gap), and makes itself visible.
    void showLines(const std::vector<Cheap> &lines, const QPointF &origin, double rowHeight);

    int numberOfRowsInSection(ui::TableView *, int) override;
    ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath) override;
    double heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &) override { return kRowHeight; }
};
