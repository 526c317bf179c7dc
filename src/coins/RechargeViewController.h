#pragma once
// RechargeViewController ("充值"): the user's coin balance, the coin products the server sells
// (bought through the store and the purchase object), the server's discount lines under them, and
// the way to the coin records. An anonymous user sees the login prompt and nothing is asked until
// the login brings the user back.

#include "KBaseViewController.h"
#include "LoginButton.h"
#include "TableViewDataSource.h"
#include "TableViewDelegate.h"
#include "WDPurchaseDelegate.h"

#include <QPointer>

#include <memory>

class CheaperTableView;
class CoinPageLoader;
class IAPProductList;
class ProgressBox;
namespace ui {
class Button;
class Label;
class ScrollView;
class TableView;
class View;
}

class RechargeViewController : public KBaseViewController,
                               public WDPurchaseDelegate,
                               public ui::TableViewDataSource,
                               public ui::TableViewDelegate,
                               public loginDelegate {
    Q_OBJECT
public:
    static constexpr double kProductRow = 52;
    static constexpr double kCheaperRow = 67;
    static constexpr double kGapBelowProducts = 20;
    static constexpr double kPageBottom = 44;

    explicit RechargeViewController(QObject *parent = nullptr);
    ~RechargeViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void prepareForBalance();
    void drawSomething();
    void sendGetBalance();
    void sendIAPGetProducts();
    void sendCheaperInfo();
    void purchaseProduct();
    void reachabilityChanged();
    void onRechargeHistoryBtnClicked();
    void onLoginButtonClicked();

    // ---- the purchase object ----
    void requestedProduct(WDPurchase *, const QString &identifier, const QString &name, const QString &price,
                          const QString &description) override;
    void successfulPurchase(WDPurchase *, bool restored, const QString &identifier, const QByteArray &receipt) override;
    void failedPurchase(WDPurchase *, int code, const QString &message) override;
    void incompleteRestore(WDPurchase *) override;
    void failedRestore(WDPurchase *, int code, const QString &message) override;
    void checkPurchaseFromServer(int verdict) override;

    // ---- the product table ----
    int numberOfRowsInSection(ui::TableView *, int) override;
    ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath) override;
    double heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &) override { return kProductRow; }
    void didSelectRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath) override;
    void fullScreenLoginButtonClicked(LoginButton *) override { onLoginButtonClicked(); }

    // ---- outlets (tests read them) ----
    ui::Label *userNameLabel() const { return userNameLabel_; }
    ui::Label *balanceLabel() const { return balanceLabel_; }
    ui::ScrollView *backgroundScrollView() const { return backgroundScrollView_; }
    ui::Button *rechargeHistoryBtn() const { return rechargeHistoryBtn_; }
    ui::TableView *iapOrderTableView() const { return iapOrderTableView_; }
    CheaperTableView *cheaperTableView() const { return cheaperTableView_; }
    LoginButton *loginButton() const { return loginButton_; }
    IAPProductList *products() const { return products_.get(); }
    // The text of the progress box on show (empty when none).
    QString progressText() const;

private:
    ui::View *contentView();
    void showProgress(const QString &text);
    void removeProgress();
    static void alert(const QString &title, const QString &message, const QString &button);

    CoinPageLoader *loader_ = nullptr;   // a child
    std::shared_ptr<IAPProductList> products_;
    ui::Label *userNameLabel_ = nullptr;
    ui::Label *balanceLabel_ = nullptr;
    ui::ScrollView *backgroundScrollView_ = nullptr;
    ui::Button *rechargeHistoryBtn_ = nullptr;
    ui::TableView *iapOrderTableView_ = nullptr;
    CheaperTableView *cheaperTableView_ = nullptr;
    LoginButton *loginButton_ = nullptr;
    QPointer<ProgressBox> progress_;
};
