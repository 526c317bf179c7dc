#include "RechargeListTableView.h"

#include "AppLog.h"
#include "PYXHatRefreshTableHeaderView.h"
#include "RechargeListCell.h"
#include "ScrollViewDelegate.h"

RechargeListTableView::RechargeListTableView(const QRectF &frame) : TableViewPyx(frame) {
    setDataSource(this);
    setDelegate(this);
    setRowHeight(RechargeListCell::kRowHeight);
    setSeparatorStyle(SeparatorStyleNone);
}

RechargeListTableView::~RechargeListTableView() = default;

int RechargeListTableView::numberOfRowsInSection(ui::TableView *, int) {
    if (rechargeTableViewType == 1)
        return int(rechargeList.size());
    if (rechargeTableViewType == 2)
        return int(purchaseList.size());
    return 0;
}

double RechargeListTableView::heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &) { return RechargeListCell::kRowHeight; }

ui::TableViewCell *RechargeListTableView::cellForRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath) {
    auto *cell = qobject_cast<RechargeListCell *>(dequeueReusableCellWithIdentifier(QStringLiteral("RechargeListCell")));
    if (!cell)
        cell = new RechargeListCell;
    const int rows = numberOfRowsInSection(this, 0);
    const int row = indexPath.row;
    appLog(QStringLiteral("recharge list row %1 of %2").arg(row).arg(rows));
    cell->rechargeListType = rechargeTableViewType;
    if (row >= 0 && row < rows) {
        if (rechargeTableViewType == 1 && rechargeList[size_t(row)])
            cell->drawRechargeCell(*rechargeList[size_t(row)]);
        else if (rechargeTableViewType == 2)
            cell->drawPresentCell(purchaseList[size_t(row)]);
    }
    cell->rechargeLineShadow()->setHidden(row != rows - 1);
    return cell;
}

void RechargeListTableView::didSelectRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath) {
    deselectRowAtIndexPath(indexPath, true);
}

void RechargeListTableView::scrollViewDidScroll(ui::ScrollView *scrollView) {
    TableViewPyx::scrollViewDidScroll(scrollView);
    if (auto *owner = dynamic_cast<ui::ScrollViewDelegate *>(kdelegate()))
        owner->scrollViewDidScroll(scrollView);
}
