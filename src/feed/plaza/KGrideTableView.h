#pragma once
// KGrideTableView: a list whose rows show three square picture tiles (posts, users or rooms).
// It owns what its concrete grids share: the BigImageCell rows, a pull-to-refresh header and a
// load-more tail (or the end picture), picture loading that holds back downloads while the list
// still moves after a flick, and the routing of taps to its listener (kdelegate, a
// KGridTableViewDelegate).
//
// Pictures: a tile asks the image cache first; a missing picture is downloaded only while the
// list rests, and shown only if the tile still stands for that address. When scrolling ends,
// every pending download is cancelled and the visible rows ask again (delayDisplayCell).

#include "PYXMoreTableTailView.h"
#include "PYXRefreshTableHeaderView.h"
#include "TableViewDataSource.h"
#include "UITableViewCustomer.h"

#include <QPointer>

#include <memory>
#include <vector>

class BigImageCell;
class KGridTableViewDelegate;
class UIAsyncImageView;
class WeiBo;
namespace ui {
class Control;
class ImageView;
class Label;
}

using GridItem = std::shared_ptr<QObject>;
using GridItems = std::vector<GridItem>;

class KGrideTableView : public UITableViewCustomer,
                        public ui::TableViewDataSource,
                        public PYXRefreshTableHeaderDelegate,
                        public PYXMoreTableTailDelegate {
    Q_OBJECT
public:
    explicit KGrideTableView(const QRectF &frame = QRectF());

    // 0 and 3 posts, 1 and 2 users, 4 rooms.
    int type() const { return type_; }
    void setType(int t) { type_ = t; }
    GridItems arrCellInfoTop;
    GridItems arrCellInfoOthers;
    PYXRefreshTableHeaderView *pyxRefreshHeadView() const { return head_; }
    PYXMoreTableTailView *pyxMoreTailView() const { return tail_; }
    KGridTableViewDelegate *listener() const;

    // ---- header and tail ----
    void createPYXHead(QObject *delegate = nullptr);
    void createPYXTail(QObject *delegate = nullptr);
    void createPYXEndTail();
    void removePYXHead();
    void removePYXTail();
    void finishPYXHead();
    void finishPYXTail();

    // ---- pictures ----
    void lazyLoad(UIAsyncImageView *view, const QString &url);
    void loadImagesForOnscreenRows();
    virtual void delayDisplayCell(BigImageCell *cell, const ui::IndexPath &indexPath);
    // Whether the list still moves after a flick (no downloads start then).
    virtual bool isMovingAfterFlick() const { return isDecelerating(); }

    // ---- rows ----
    int numberOfRowsInSection(ui::TableView *table, int section) override;
    ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *table, const ui::IndexPath &indexPath) override;
    double heightForRowAtIndexPath(ui::TableView *table, const ui::IndexPath &indexPath) override;
    virtual void cellViewNormalThree(BigImageCell *cell, const ui::IndexPath &indexPath);
    BigImageCell *dequeueRowCell();

    // ---- taps ----
    void onAsyImageClick(ui::Control *view);
    void onUserClick(ui::Control *view);
    void onWeiboClick(ui::Control *view);

    // ---- chorus decorations ----
    static void setHechangIcon(const WeiBo &post, ui::ImageView *badge);
    static void setHechangLabel(const WeiBo &post, ui::Label *label);

    // ---- header and tail delegate ----
    bool pyxRefreshTableHeaderDataSourceIsLoading(PYXRefreshTableHeaderView *view) override;
    void pyxRefreshTableHeaderDidTriggerRefresh(PYXRefreshTableHeaderView *view) override;
    QDateTime pyxRefreshTableHeaderDataSourceLastUpdated(PYXRefreshTableHeaderView *view) override;
    bool pyxMoreTableTailDataSourceIsLoading(PYXMoreTableTailView *view) override;
    void pyxMoreTableTailDidTriggerMore(PYXMoreTableTailView *view) override;

    // ---- scrolling ----
    void scrollViewDidScroll(ui::ScrollView *scrollView) override;
    void scrollViewDidEndDragging(ui::ScrollView *scrollView, bool decelerate) override;
    void scrollViewDidEndDecelerating(ui::ScrollView *scrollView) override;

protected:
    // The item a tile stands for (its custom object), kept alive by the grid's lists.
    static QObject *itemOf(ui::Control *view);
    // Puts `action` on touch-up-inside of `view`, removing what was there first.
    void setTapAction(ui::Control *view, void (KGrideTableView::*action)(ui::Control *));

private:
    int type_ = 0;
    QPointer<PYXRefreshTableHeaderView> head_;
    QPointer<PYXMoreTableTailView> tail_;
};
