#pragma once
// RechargeListTableView: the list of a user's coin records: type 1 shows recharge orders, type 2
// gift purchases, any other type no rows. 58-point rows; a tap only deselects. Every scroll goes
// on to the owner (kdelegate) when it listens to scrolls, after the base table's own handling.

#include "AlixPayOrderSonvela.h"
#include "PYXHatRefreshTableHeaderView.h"   // the base table keeps a guarded pointer to it
#include "PresentHistoryOne.h"
#include "TableViewDataSource.h"
#include "TableViewPyx.h"

#include <memory>
#include <vector>

class RechargeListTableView : public TableViewPyx, public ui::TableViewDataSource {
    Q_OBJECT
public:
    explicit RechargeListTableView(const QRectF &frame = QRectF());
    ~RechargeListTableView() override;

    std::vector<std::shared_ptr<AlixPayOrderSonvela>> rechargeList;
    std::vector<PresentHistoryOne> purchaseList;
    int rechargeTableViewType = 0;

    int numberOfRowsInSection(ui::TableView *, int) override;
    ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath) override;
    double heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &) override;
    double heightForHeaderInSection(ui::TableView *, int) override { return 0; }
    double heightForFooterInSection(ui::TableView *, int) override { return 0; }
    void didSelectRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath) override;
    void scrollViewDidScroll(ui::ScrollView *scrollView) override;
};
