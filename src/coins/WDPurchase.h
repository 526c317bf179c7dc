#pragma once
// WDPurchase: the one in-app purchase object of the process (made by WDPurchaseManage). It asks
// the store for a product, adds payments, and hands every purchased transaction's receipt to the
// server ("content.live.iap_send"), then polls the check ("content.live.iap_check") at once and
// every 3 s until the server credits (1) or refuses (2) it; only then is the transaction finished.
// A failed hand-over is tried again 0.2 s later, 8 tries in all; 8 polls without a verdict give
// up with the "Purchasing" alert. What gives up stays unfinished in the store, which offers it
// again at the next start.
//
// Purchased transactions wait in arrival order: each is handed over and finished once, one at a
// time, and a transaction the store delivers again while it waits or after it was finished is
// not handed over twice. The retry and poll counter starts again with every hand-over. The
// delegate is weak. The receipt itself never reaches the log, only its length.

#include "PaymentTransactionObserver.h"
#include "ProductsRequestDelegate.h"
#include "StoreProduct.h"
#include "AlertViewDelegate.h"
#include "Scheduler.h"
#include "WeakRef.h"

#include <QObject>
#include <QPointer>
#include <QSet>

#include <optional>

class IAPProduct;
class WDPurchaseDelegate;

class WDPurchase : public QObject, public PaymentTransactionObserver, public ProductsRequestDelegate, public ui::AlertViewDelegate {
    Q_OBJECT
public:
    static constexpr int kMaxRetries = 7;
    static constexpr double kRetryDelay = 0.2;
    static constexpr double kPollInterval = 3.0;

    explicit WDPurchase(QObject *parent = nullptr);
    ~WDPurchase() override;

    WDPurchaseDelegate *delegate() const;
    void setDelegate(WDPurchaseDelegate *delegate);

    bool canMakePayment() const;
    bool requestProduct(const QString &identifier);
    bool purchaseProduct(const StoreProduct *product);
    bool restorePurchase();
    const StoreProduct *validProduct() const { return validProduct_ ? &*validProduct_ : nullptr; }
    // Standard Base64 (RFC 4648, "=" padding, no line breaks).
    static QString encode(const QByteArray &bytes);

    void checkIAPProduct();
    void getPurchaseStatus();
    void completeTransaction();
    void afterLogin();
    void showAlertView(const QString &message);
    void showLoginAlertView();

    // ---- state (tests) ----
    int counter() const { return counter_; }
    IAPProduct *product() const { return product_; }
    QString transactionOne() const;
    int waitingCount() const { return int(waiting_.size()); }
    bool isPolling() const { return timer_.isValid(); }

    // ---- the store ----
    void updatedTransactions(PaymentQueue *queue, const QList<PaymentTransaction> &transactions) override;
    void restoreCompletedTransactionsFinished(PaymentQueue *queue) override;
    void restoreCompletedTransactionsFailedWithError(PaymentQueue *, int code, const QString &description) override;
    void didReceiveResponse(ProductsRequest *request, const QList<StoreProduct> &products, const QStringList &invalid) override;
    void didFailWithError(ProductsRequest *request, int code, const QString &description) override;
    void clickedButtonAtIndex(ui::AlertView *alert, int buttonIndex) override;

private:
    void startNext();
    // The current transaction is settled (finished) or given up (left unfinished): the next one
    // in line goes.
    void releaseCurrent(bool finish);
    void onSendStatus(int status);
    void onCheckStatus(int status);
    void stopPolling();
    void prepareProduct();

    ui::WeakRef<WDPurchaseDelegate> delegate_;
    std::optional<StoreProduct> validProduct_;
    IAPProduct *product_ = nullptr;
    bool pendingLogin_ = false;
    bool busy_ = false;        // the front of waiting_ is being handed over or checked
    bool finalPoll_ = false;   // the poll limit passed: the next answer without a verdict gives up
    QList<PaymentTransaction> waiting_;
    QSet<QString> settled_;    // transactions finished in this run
    fnd::Timer timer_;
    QString reciptStr_;
    int counter_ = 0;
};
