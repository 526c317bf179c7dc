#pragma once
// rechargeHistoryJailbreakViewController ("交易明细"): the coin records on two tabs, the recharge
// orders ("充值记录") and the gift purchases ("消费记录"), each paged from its own list; one page
// loads at a time, the next when the list's end comes into view.

#include "HatRefreshHeadView.h"
#include "KBaseViewController.h"
#include "KTableDelegate.h"
#include "ScrollViewDelegate.h"

#include <memory>

class AlixPayOrderSonvelaList;
class RechargeListTableView;
namespace ui {
class Label;
class View;
}

class rechargeHistoryJailbreakViewController : public KBaseViewController,
                                               public HatRefreshHeadDelegate,
                                               public KTableDelegate,
                                               public ui::ScrollViewDelegate {
    Q_OBJECT
public:
    explicit rechargeHistoryJailbreakViewController(QObject *parent = nullptr);
    ~rechargeHistoryJailbreakViewController() override;

    // Opens the records from a recharge screen's history button.
    static void pushFrom(KBaseViewController *from);

    void viewDidLoad() override;

    void refreshList();
    void moreList();
    bool needMore(ui::TableView *) override;
    void doMore(ui::TableView *) override { moreList(); }
    ui::ViewController *viewController() override { return this; }
    void HatRefreshHeadButtonClicked(HatRefreshHeadView *, int index) override;
    void scrollViewDidScroll(ui::ScrollView *scrollView) override;

    bool isLoading = false;
    RechargeListTableView *rechargeListTableView() const { return rechargeTable_; }
    RechargeListTableView *purchaseListTableView() const { return purchaseTable_; }
    HatRefreshHeadView *hatView() const { return hatView_; }
    ui::View *blankView() const { return blankView_; }
    ui::Label *blankText() const { return blankText_; }

private:
    bool onPurchases() const;
    void load(bool first);
    void onStatus(bool purchases, bool first, int status);

    std::shared_ptr<AlixPayOrderSonvelaList> rechargeList_, purchaseList_;
    RechargeListTableView *rechargeTable_ = nullptr;
    RechargeListTableView *purchaseTable_ = nullptr;
    HatRefreshHeadView *hatView_ = nullptr;
    ui::View *blankView_ = nullptr;
    ui::Label *blankText_ = nullptr;
};
