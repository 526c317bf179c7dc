#pragma once
// KPyxTableView: a plain table with a refresh header at (0, -150, 320, 150) and a load-more slot
// that stays empty. As the header's delegate it always reports loading, so pulling never
// refreshes.

#include "PYXMoreTableTailView.h"
#include "PYXRefreshTableHeaderView.h"
#include "TableView.h"
#include "TableViewDelegate.h"

class KPyxTableView : public ui::TableView,
                      public ui::TableViewDelegate,
                      public PYXRefreshTableHeaderDelegate,
                      public PYXMoreTableTailDelegate {
    Q_OBJECT
public:
    explicit KPyxTableView(const QRectF &frame = QRectF(), Style style = Plain);

    PYXRefreshTableHeaderView *refreshHeaderView() const { return header_; }
    PYXMoreTableTailView *moreTailView() const { return tail_; }

    void scrollViewDidScroll(ui::ScrollView *scrollView) override;
    void scrollViewDidEndDragging(ui::ScrollView *scrollView, bool decelerate) override;
    void pyxRefreshTableHeaderDidTriggerRefresh(PYXRefreshTableHeaderView *) override {}
    bool pyxRefreshTableHeaderDataSourceIsLoading(PYXRefreshTableHeaderView *) override { return true; }
    QDateTime pyxRefreshTableHeaderDataSourceLastUpdated(PYXRefreshTableHeaderView *) override;
    void pyxMoreTableTailDidTriggerMore(PYXMoreTableTailView *) override {}
    bool pyxMoreTableTailDataSourceIsLoading(PYXMoreTableTailView *) override { return true; }

private:
    PYXRefreshTableHeaderView *header_ = nullptr;
    PYXMoreTableTailView *tail_ = nullptr;
};
