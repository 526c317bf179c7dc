#pragma once
// GiftTableView: the gift records of the gift screen's first two tabs, type 0 the gifts a user
// received, type 1 the people who spent coins on the user. A scroll 40 points past the end asks
// the owner for more (with a spinning footer); after one such check the table stays quiet until
// it is reloaded. A tap opens the record's user zone.

#include "KTableDelegate.h"
#include "TableView.h"
#include "TableViewDataSource.h"
#include "TableViewDelegate.h"

#include <QPointer>

#include <memory>
#include <vector>

class Gift;
class KBaseViewController;

using GiftTableDelegate = KTableDelegate;

class GiftTableView : public ui::TableView, public ui::TableViewDataSource, public ui::TableViewDelegate {
    Q_OBJECT
public:
    static constexpr double kMoreDistance = 40;
    explicit GiftTableView(const QRectF &frame = QRectF());

    std::vector<std::shared_ptr<Gift>> giftArray;
    int tableType = 0;
    GiftTableDelegate *giftTableDelegate = nullptr;   // the owning screen
    QPointer<KBaseViewController> viewController;
    bool isBusy() const { return busy_; }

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

private:
    bool busy_ = false;
};
