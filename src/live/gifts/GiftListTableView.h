#pragma once
// The gift grid, three gifts a row. Type 0 is the purchasable catalogue of the send-gift screen
// (prices in coins; a tap on a picture hands the gift to `viewController`), type 1 the user's
// gift library on the coin pages (the count of each gift held; nothing tappable). The owner fills
// giftCountListArray and reloads.

#include "TableView.h"
#include "TableViewDataSource.h"
#include "TableViewDelegate.h"

#include <QPointer>

#include <memory>
#include <vector>

class Gift;

class GiftListTableView : public ui::TableView, public ui::TableViewDataSource, public ui::TableViewDelegate {
    Q_OBJECT
public:
    explicit GiftListTableView(const QRectF &frame = QRectF());

    std::vector<std::shared_ptr<Gift>> giftCountListArray;
    // A SendGiftDelegate; not retained.
    QPointer<QObject> viewController;
    int giftListTableType() const { return type_; }
    void setGiftListTableType(int type) { type_ = type; }

    using ui::TableView::cellForRowAtIndexPath;
    using ui::TableView::numberOfRowsInSection;
    int numberOfSectionsInTableView(ui::TableView *) override { return 1; }
    int numberOfRowsInSection(ui::TableView *, int) override;
    ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *, const ui::IndexPath &path) override;
    double heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &) override;
    double heightForHeaderInSection(ui::TableView *, int) override { return 0; }
    double heightForFooterInSection(ui::TableView *, int) override { return 0; }
    void didSelectRowAtIndexPath(ui::TableView *, const ui::IndexPath &path) override;

private:
    int type_ = 0;
};
