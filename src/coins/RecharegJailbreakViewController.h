#pragma once
// RecharegJailbreakViewController ("充值"): buys coins through the payment app. It shows the
// balance and the amounts the server offers; a chosen amount becomes an order on the server,
// the signed order goes to the payment app, and when the app comes back with success the
// server is asked whether the order was paid. One order object serves every purchase and the
// status check, so the check always asks about the last order made.

#include "AlertViewDelegate.h"
#include "KBaseViewController.h"
#include "TableViewDataSource.h"
#include "TableViewDelegate.h"

#include <QPointer>

#include <memory>

class AlixPayOrderSonvela;
class AlixPayOrderSonvelaList;
class CoinPageLoader;
class CheaperTableView;
class ProgressBox;
namespace ui {
class AlertView;
class Button;
class Label;
class TableView;
class View;
}

class RecharegJailbreakViewController : public KBaseViewController,
                                        public ui::TableViewDataSource,
                                        public ui::TableViewDelegate,
                                        public ui::AlertViewDelegate {
    Q_OBJECT
public:
    static constexpr double kCheaperRow = 66;
    static constexpr double kPriceTableMax = 300;
    static constexpr int kInstallAlertTag = 123;
    static constexpr int kResultAlertTag = 1002;

    explicit RecharegJailbreakViewController(QObject *parent = nullptr);
    ~RecharegJailbreakViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void sendGetBalance();
    void getTradeMoneys();
    void getCheaperInfo();
    void alixPay();
    void showAlixPayApp(const QString &order);
    void rechargeFinished(const fnd::Value &status);
    void checkoutAlixPay();
    void onRecharge1Clicked();
    void hiddenTableView();
    void rechargeHistoryBtnClicked();
    // The order id of an order string: its out_trade_no without quotation marks, else the whole.
    static QString orderIdOf(const QString &order);

    // ---- the amounts table ----
    int numberOfRowsInSection(ui::TableView *, int) override;
    ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath) override;
    double heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &) override { return 36; }
    double heightForHeaderInSection(ui::TableView *, int) override { return 38; }
    ui::View *viewForHeaderInSection(ui::TableView *, int) override { return sectionHeader_; }
    void didSelectRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath) override;

    void clickedButtonAtIndex(ui::AlertView *alert, int buttonIndex) override;

    // ---- outlets (tests read them) ----
    ui::Label *nickName() const { return nickName_; }
    ui::Label *coinCount() const { return coinCount_; }
    ui::TableView *priceTableView() const { return priceTableView_; }
    ui::View *priceView() const { return priceView_; }
    CheaperTableView *cheaperTable() const { return cheaperTable_; }
    AlixPayOrderSonvela *order() const { return alixSonvela_.get(); }
    AlixPayOrderSonvelaList *prices() const { return alixPayPriceList_.get(); }
    QString progressText() const;

private:
    void showProgress(const QString &text);
    void removeProgress();
    void fitPriceTable();
    void onOrder(int status);
    void onOrderStatus(int status);

    ui::Label *nickName_ = nullptr;
    ui::Label *coinCount_ = nullptr;
    ui::TableView *priceTableView_ = nullptr;
    ui::View *sectionHeader_ = nullptr;
    ui::Button *rechargeHistory_ = nullptr;
    ui::View *priceView_ = nullptr;
    CheaperTableView *cheaperTable_ = nullptr;
    int selectRow_ = 0;
    std::shared_ptr<AlixPayOrderSonvela> alixSonvela_;
    CoinPageLoader *loader_ = nullptr;   // a child
    std::shared_ptr<AlixPayOrderSonvelaList> alixPayPriceList_;
    QPointer<ProgressBox> progress_;
};
