#pragma once
// GiftTableView: the gift records of the gift screen's first two tabs, type 0 the gifts a user
// received, type 1 the people who spent coins on the user. A scroll or drag 40 points past the end
// asks the owner (kdelegate, a KTableDelegate) for more through the base table's next page, with a
// spinning footer until the page comes or fails. A tap opens the record's user zone.

#include "TableViewDataSource.h"
#include "UITableViewCustomer.h"

#include <QPointer>

#include <memory>
#include <vector>

class Gift;
class KBaseViewController;

class GiftTableView : public UITableViewCustomer, public ui::TableViewDataSource {
    Q_OBJECT
public:
    static constexpr double kMoreDistance = 40;
    explicit GiftTableView(const QRectF &frame = QRectF());

    std::vector<std::shared_ptr<Gift>> giftArray;
    int tableType = 0;
    QPointer<KBaseViewController> viewController;
    bool isBusy() const { return isAskingNextPage(); }

    void reloadData() override;

    using ui::TableView::cellForRowAtIndexPath;
    using ui::TableView::numberOfRowsInSection;
    int numberOfRowsInSection(ui::TableView *, int) override { return int(giftArray.size()); }
    ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath) override;
    double heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &) override;
    double heightForHeaderInSection(ui::TableView *, int) override { return 0; }
    double heightForFooterInSection(ui::TableView *, int) override { return 0; }
    void didSelectRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath) override;
    void scrollViewDidScroll(ui::ScrollView *scrollView) override;
    void scrollViewDidEndDragging(ui::ScrollView *scrollView, bool decelerate) override;

private:
    void askNextPageBelow();
};
