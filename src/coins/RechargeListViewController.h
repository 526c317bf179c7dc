#pragma once
// RechargeListViewController ("交易明细"): the older single list of the user's gift purchases,
// asked afresh every time the screen appears and paged at the list's end. Nothing opens it; it
// is registered so a link by class name finds it.

#include "KBaseViewController.h"
#include "ScrollViewDelegate.h"

#include <memory>

class AlixPayOrderSonvelaList;
class RechargeListTableView;

class RechargeListViewController : public KBaseViewController, public ui::ScrollViewDelegate {
    Q_OBJECT
public:
    explicit RechargeListViewController(QObject *parent = nullptr);
    ~RechargeListViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void scrollViewDidScroll(ui::ScrollView *scrollView) override;
    void doMore();

    bool isLoading = false;
    RechargeListTableView *rechargeListTableView() const { return table_; }

private:
    void load(bool first);
    void onStatus(bool first, int status);

    std::shared_ptr<AlixPayOrderSonvelaList> list_;
    RechargeListTableView *table_ = nullptr;
};
