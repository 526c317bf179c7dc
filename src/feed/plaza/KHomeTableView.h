#pragma once
// KHomeTableView: the list of the older home page, one HomeTableCell per board block (a banner
// block 140 pt high, a recommendation block 210 pt, 5 pt more for the last row), or three 210 pt
// placeholder blocks while there are none. Each recommendation block shows its own window of
// items (rangeData); tapping a block's header picture opens the whole list in the grid list
// screen with the header flying out of place. A pull-to-refresh header sits above the rows.

#include "PYXRefreshTableHeaderView.h"
#include "SquareCategoryItem.h"
#include "TableViewDataSource.h"
#include "UITableViewCustomer.h"

#include <QPointer>

#include <vector>

class HomeTableDelegate;
class KBaseViewController;
namespace ui {
class Control;
class View;
}  // namespace ui

class KHomeTableView : public UITableViewCustomer, public ui::TableViewDataSource, public PYXRefreshTableHeaderDelegate {
    Q_OBJECT
public:
    // A block's window of items: `length` items from `location`.
    struct Range {
        int location = 0;
        int length = 0;
    };
    static constexpr int kPlaceholderRows = 3;

    explicit KHomeTableView(const QRectF &frame = QRectF());

    std::vector<SquareCategoryItem> sourceData;
    std::vector<Range> rangeData;
    // Whether a banner row has been built: the recommendation rows then count their header
    // pictures from the row after it.
    int showADV = 0;
    HomeTableDelegate *homeDelegate = nullptr;

    // "mainpage_top_weibo", "mainpage_top_user", "mainpage_latest_upload_weibo".
    static QString headerImageName(int k);

    KBaseViewController *viewController() const;
    PYXRefreshTableHeaderView *pyxRefreshHeadView() const { return head_; }

    // ---- rows ----
    int numberOfRowsInSection(ui::TableView *table, int section) override;
    ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *table, const ui::IndexPath &indexPath) override;
    double heightForRowAtIndexPath(ui::TableView *table, const ui::IndexPath &indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView *table, const ui::IndexPath &indexPath) override;

    // A block's header picture was tapped: its tag is the row.
    void toNextVC(ui::Control *header);
    fnd::Value animationInfoForView(ui::View *view) const;

    // ---- pull header ----
    void createPYXHead();
    void createPYXHead(QObject *delegate);
    void removePYXHead();
    void finishPYXHead();
    bool pyxRefreshTableHeaderDataSourceIsLoading(PYXRefreshTableHeaderView *view) override;
    void pyxRefreshTableHeaderDidTriggerRefresh(PYXRefreshTableHeaderView *view) override;
    QDateTime pyxRefreshTableHeaderDataSourceLastUpdated(PYXRefreshTableHeaderView *view) override;
    void scrollViewDidScroll(ui::ScrollView *scrollView) override;
    void scrollViewDidEndDragging(ui::ScrollView *scrollView, bool decelerate) override;

private:
    QPointer<PYXRefreshTableHeaderView> head_;
};
