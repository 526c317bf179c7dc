#pragma once
// The user's Alipay orders, gift purchases and the coin offers. Every call empties the lists
// before it asks, so after an answer they hold only the page just received: the screens collect
// the pages.

#include "PresentHistoryOne.h"
#include "RequestObj.h"

#include <memory>
#include <vector>

class AlixPayOrderSonvela;

class AlixPayOrderSonvelaList : public RequestObj {
    Q_OBJECT
public:
    explicit AlixPayOrderSonvelaList(QObject *parent = nullptr);
    ~AlixPayOrderSonvelaList() override;

    int action = 0, page = 0, page_next = 0, page_previous = 0, limit = 0, offset = 0, page_count = 0, count = 0;
    int total = 0;
    std::vector<std::shared_ptr<AlixPayOrderSonvela>> orders;
    std::vector<PresentHistoryOne> presents;

    void getUserOrdersRefresh();
    void getUserOrdersMore();
    void getUserPurchasesRefresh();
    void getUserPurchasesMore();
    void getTradeMoney();
    void reset();
    bool hasMoreData() const { return page != page_next; }

private:
    static void installRow();
};
