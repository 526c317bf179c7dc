#include "WDPurchase.h"

#include "AlertView.h"
#include "AppLog.h"
#include "CoinText.h"
#include "IAPProduct.h"
#include "NotificationCenter.h"
#include "PaymentQueue.h"
#include "ProductsRequest.h"
#include "SVTallyxLog.h"
#include "Session.h"
#include "SongContext.h"
#include "WDPurchaseDelegate.h"

namespace {
int kSendContext;
int kCheckContext;

void iapEvent(const QString &event, const QString &describe) { SVTallyxLog::mcEvent(0, event, describe); }
}  // namespace

WDPurchase::WDPurchase(QObject *parent) : QObject(parent) {
    PaymentQueue::defaultQueue()->addTransactionObserver(this);
    fnd::NotificationCenter::defaultCenter().addObserver(this, QStringLiteral("notif_verification_login"),
                                                         [this](const fnd::Notification &) { afterLogin(); });
}

WDPurchase::~WDPurchase() {
    PaymentQueue::defaultQueue()->removeTransactionObserver(this);
    fnd::NotificationCenter::defaultCenter().removeObserver(this);
    if (product_)
        product_->removeContextObserver(this);
}

WDPurchaseDelegate *WDPurchase::delegate() const { return delegate_.get(); }
void WDPurchase::setDelegate(WDPurchaseDelegate *delegate) { delegate_ = delegate; }

bool WDPurchase::canMakePayment() const { return PaymentQueue::canMakePayments(); }

QString WDPurchase::encode(const QByteArray &bytes) { return QString::fromLatin1(bytes.toBase64()); }

QString WDPurchase::transactionOne() const {
    return busy_ && !waiting_.isEmpty() ? waiting_.front().transactionIdentifier : QString();
}

bool WDPurchase::requestProduct(const QString &identifier) {
    if (identifier.isEmpty())
        return false;
    if (!canMakePayment()) {
        showAlertView(CoinText::localized(QStringLiteral("Purchase Loacl Locked")));
        return false;
    }
    auto *request = new ProductsRequest({identifier}, this);
    request->setDelegate(this);
    request->start();
    return true;
}

bool WDPurchase::purchaseProduct(const StoreProduct *product) {
    if (!product || !canMakePayment())
        return false;
    PaymentQueue::defaultQueue()->addTransactionObserver(this);   // a second registration is ignored
    PaymentQueue::defaultQueue()->addPayment(product->productIdentifier);
    return true;
}

bool WDPurchase::restorePurchase() {
    if (!canMakePayment())
        return false;
    PaymentQueue::defaultQueue()->addTransactionObserver(this);
    PaymentQueue::defaultQueue()->restoreCompletedTransactions();
    return true;
}

void WDPurchase::didReceiveResponse(ProductsRequest *request, const QList<StoreProduct> &products, const QStringList &invalid) {
    appLog(QStringLiteral("IAP products: %1, invalid identifiers: %2").arg(products.size()).arg(invalid.join(u',')));
    for (const StoreProduct &p : products)
        appLog(QStringLiteral("IAP product %1 \"%2\" \"%3\" %4").arg(p.productIdentifier, p.localizedTitle, p.localizedDescription).arg(p.price));
    if (request)
        request->deleteLater();
    if (products.isEmpty()) {
        if (WDPurchaseDelegate *d = delegate())
            d->requestedProduct(this, QString(), QString(), QString(), QString());
        return;
    }
    validProduct_ = products.front();
    if (WDPurchaseDelegate *d = delegate())
        d->requestedProduct(this, validProduct_->productIdentifier, validProduct_->localizedTitle,
                            QString::number(validProduct_->price), validProduct_->localizedDescription);
}

void WDPurchase::didFailWithError(ProductsRequest *request, int code, const QString &description) {
    appLog(QStringLiteral("IAP product request failed: %1 %2").arg(code).arg(description));
    if (request)
        request->deleteLater();
    if (WDPurchaseDelegate *d = delegate())
        d->requestedProduct(this, QString(), QString(), QString(), QString());
}

void WDPurchase::updatedTransactions(PaymentQueue *queue, const QList<PaymentTransaction> &transactions) {
    for (const PaymentTransaction &t : transactions) {
        switch (t.transactionState) {
        case PaymentTransaction::Purchased: {
            appLog(QStringLiteral("IAP transaction %1 purchased").arg(t.transactionIdentifier));
            iapEvent(QStringLiteral("iap"), QStringLiteral("iapSKPaymentTransactionStatePurchased"));
            bool known = settled_.contains(t.transactionIdentifier);
            for (const PaymentTransaction &w : std::as_const(waiting_))
                known = known || w.transactionIdentifier == t.transactionIdentifier;
            if (known) {
                // Delivered again (a restart, a second registration): it is handed over once.
                if (settled_.contains(t.transactionIdentifier) && queue)
                    queue->finishTransaction(t.transactionIdentifier);
                break;
            }
            if (WDPurchaseDelegate *d = delegate())
                d->successfulPurchase(this, false, t.productIdentifier, t.transactionReceipt);
            waiting_ << t;
            break;
        }
        case PaymentTransaction::Failed:
            appLog(QStringLiteral("IAP transaction %1 failed: %2").arg(t.transactionIdentifier).arg(t.errorCode));
            iapEvent(QStringLiteral("iap"), QStringLiteral("iapSKPaymentTransactionStateFailed"));
            if (WDPurchaseDelegate *d = delegate())
                d->failedPurchase(this, t.errorCode, t.errorDescription);
            if (queue)
                queue->finishTransaction(t.transactionIdentifier);
            break;
        case PaymentTransaction::Restored:
            appLog(QStringLiteral("IAP transaction %1 restored").arg(t.transactionIdentifier));
            iapEvent(QStringLiteral("iap"), QStringLiteral("iapSKPaymentTransactionStateRestored"));
            if (WDPurchaseDelegate *d = delegate())
                d->successfulPurchase(this, true, t.productIdentifier, t.transactionReceipt);
            if (queue)
                queue->finishTransaction(t.transactionIdentifier);
            break;
        default:
            break;
        }
    }
    if (!busy_)
        startNext();
    else if (pendingLogin_ && !Session::sharedSession()->isAnonymous())
        afterLogin();   // signed in meanwhile without the verification notice
}

void WDPurchase::restoreCompletedTransactionsFinished(PaymentQueue *queue) {
    QList<PaymentTransaction> restored;
    for (const PaymentTransaction &t : queue ? queue->transactions() : QList<PaymentTransaction>())
        if (t.transactionState == PaymentTransaction::Restored)
            restored << t;
    WDPurchaseDelegate *d = delegate();
    if (!d)
        return;
    if (restored.isEmpty())
        d->incompleteRestore(this);
    for (const PaymentTransaction &t : restored)
        d->successfulPurchase(this, true, t.productIdentifier, t.transactionReceipt);
}

void WDPurchase::restoreCompletedTransactionsFailedWithError(PaymentQueue *, int code, const QString &description) {
    if (WDPurchaseDelegate *d = delegate())
        d->failedRestore(this, code, description);
}

void WDPurchase::startNext() {
    if (busy_ || waiting_.isEmpty())
        return;
    busy_ = true;
    counter_ = 0;   // every hand-over has its own tries and polls
    completeTransaction();
}

void WDPurchase::completeTransaction() {
    const PaymentTransaction &t = waiting_.front();
    reciptStr_ = encode(t.transactionReceipt);
    appLog(QStringLiteral("IAP receipt of %1: %2 characters").arg(t.transactionIdentifier).arg(reciptStr_.size()));
    if (reciptStr_.isEmpty()) {
        // Nothing to hand over: the store keeps the transaction for a later run.
        releaseCurrent(false);
        return;
    }
    if (Session::sharedSession()->isAnonymous()) {
        pendingLogin_ = true;
        showLoginAlertView();
        return;
    }
    checkIAPProduct();
}

void WDPurchase::afterLogin() {
    const bool pending = pendingLogin_;
    pendingLogin_ = false;
    if (pending && busy_) {
        counter_ = 0;
        checkIAPProduct();
    }
}

void WDPurchase::prepareProduct() {
    if (!product_)
        product_ = new IAPProduct(this);
}

void WDPurchase::checkIAPProduct() {
    prepareProduct();
    QPointer<WDPurchase> self(this);
    product_->initWithObserverContext(this, &kSendContext, [self](const fnd::KeyChange &c) {
        if (self)
            self->onSendStatus(int(c.newValue.toInt64()));
    });
    if (reciptStr_.isEmpty())
        return;
    product_->productReceipt = reciptStr_;
    product_->productSig.clear();
    product_->sendReceipt();
}

void WDPurchase::onSendStatus(int status) {
    if (!busy_ || (status != 3 && status != 4))
        return;
    // A reply without the check's id can't be polled: it counts as a failed hand-over.
    if (status == 3 && !product_->productSig.isEmpty()) {
        appLog(QStringLiteral("IAP receipt accepted, check %1").arg(product_->productSig));
        stopPolling();
        counter_ = 0;
        finalPoll_ = false;
        getPurchaseStatus();
        QPointer<WDPurchase> self(this);
        timer_.start(this, kPollInterval, true, [self] {
            if (self)
                self->getPurchaseStatus();
        });
        iapEvent(QStringLiteral("iap"), QStringLiteral("iapSendReceiptDataToServerSuccess"));
        return;
    }
    appLog(QStringLiteral("和服务器通讯失败，请重试"));
    iapEvent(QStringLiteral("iapSendReceiptDataToServerError"),
             status == 4 ? product_->error().description() : QStringLiteral("no check id"));
    if (counter_ < kMaxRetries) {
        ++counter_;
        fnd::afterDelay(this, kRetryDelay, [this] { checkIAPProduct(); }, QStringLiteral("iapRetry"));
        return;
    }
    counter_ = 0;
    showAlertView(CoinText::localized(QStringLiteral("Purchasing")));
    if (WDPurchaseDelegate *d = delegate())
        d->checkPurchaseFromServer(0);
    releaseCurrent(false);
}

void WDPurchase::getPurchaseStatus() {
    if (!busy_)
        return;
    if (counter_ > kMaxRetries) {
        showAlertView(CoinText::localized(QStringLiteral("Purchasing")));
        stopPolling();
        counter_ = 0;
        finalPoll_ = true;
    }
    prepareProduct();
    QPointer<WDPurchase> self(this);
    product_->initWithObserverContext(this, &kCheckContext, [self](const fnd::KeyChange &c) {
        if (self)
            self->onCheckStatus(int(c.newValue.toInt64()));
    });
    product_->checkReceipt();
    // Read when a request is sent: every later request of the product model waits 2 s at most.
    product_->setTimeout(2);
    ++counter_;
}

void WDPurchase::onCheckStatus(int status) {
    if (!busy_ || (status != 3 && status != 4))
        return;
    if (status == 4) {
        appLog(QStringLiteral("验证服务器时间超时"));
        if (WDPurchaseDelegate *d = delegate())
            d->checkPurchaseFromServer(0);
        iapEvent(QStringLiteral("iapCheckStatusError"), product_->error().description());
        if (finalPoll_)
            releaseCurrent(false);
        return;
    }
    switch (product_->productStatus) {
    case 1:
    case 2: {
        const bool credited = product_->productStatus == 1;
        appLog(credited ? QStringLiteral("IAP支付成功") : QStringLiteral("IAP支付失败"));
        counter_ = 11;
        stopPolling();
        releaseCurrent(true);
        showAlertView(CoinText::localized(credited ? QStringLiteral("Purchase Success") : QStringLiteral("Purchase Failed")));
        iapEvent(QStringLiteral("iap"), credited ? QStringLiteral("iapCheckStatusSuccess") : QStringLiteral("iapCheckStatusError"));
        if (WDPurchaseDelegate *d = delegate())
            d->checkPurchaseFromServer(credited ? 1 : 2);
        break;
    }
    case 0:
        appLog(QStringLiteral("IAP支付处理中"));
        if (counter_ >= kMaxRetries || finalPoll_) {
            if (WDPurchaseDelegate *d = delegate())
                d->checkPurchaseFromServer(0);
        }
        if (finalPoll_)
            releaseCurrent(false);
        break;
    default:
        break;
    }
}

void WDPurchase::releaseCurrent(bool finish) {
    if (!busy_ || waiting_.isEmpty())
        return;
    const PaymentTransaction t = waiting_.takeFirst();
    if (finish) {
        settled_.insert(t.transactionIdentifier);
        PaymentQueue::defaultQueue()->finishTransaction(t.transactionIdentifier);
    }
    busy_ = false;
    finalPoll_ = false;
    pendingLogin_ = false;
    reciptStr_.clear();
    fnd::cancelPrevious(this, QStringLiteral("iapRetry"));
    // The next one starts on a later turn, after the callers of this step are done with it.
    QPointer<WDPurchase> self(this);
    fnd::afterDelay(this, 0, [self] {
        if (self)
            self->startNext();
    });
}

void WDPurchase::stopPolling() { timer_.invalidate(); }

void WDPurchase::showAlertView(const QString &message) {
    auto *alert = new ui::AlertView(QStringLiteral("提示"), message, nullptr, QStringLiteral("确定"));
    alert->setTag(1001);
    alert->show();
}

void WDPurchase::showLoginAlertView() {
    auto *alert = new ui::AlertView(QStringLiteral("温馨提示"), QStringLiteral("Sonvela检测到您有未完成的订单，请登录您要充值的账号"),
                                    this, QStringLiteral("取消"), {QStringLiteral("登录")});
    alert->setTag(1002);
    alert->show();
}

void WDPurchase::clickedButtonAtIndex(ui::AlertView *alert, int buttonIndex) {
    if (alert && alert->tag() == 1002 && buttonIndex == 1)
        fnd::NotificationCenter::defaultCenter().post(QStringLiteral("iapLogin"), this);
}
