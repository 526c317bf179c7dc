/*
 * Runs a local store in place of a real one: payments enter the queue as Purchasing, are settled
 * by policy or by complete(), and leave through finishTransaction(). Observers are told through
 * notify(), with new payments, restores and the re-offer of kept transactions put off by
 * zero-delay timers so that the calling code returns first. Settled transactions are written to a
 * JSON file at each settlement or removal, and the constructor reads them back. Policy, catalogue
 * and the may-pay flag are file-wide state outside the queue object, so they can be set before the
 * first defaultQueue() call. No locks are taken here, so everything belongs on one thread.
 */
#include "PaymentQueue.h"

#include "PaymentTransactionObserver.h"
#include "Files.h"
#include "Paths.h"
#include "Value.h"

#include <QDateTime>
#include <QMessageAuthenticationCode>
#include <QPointer>
#include <QRandomGenerator>
#include <QTimer>

namespace {
PaymentQueue *g_queue = nullptr;
bool g_canPay = true;
QList<StoreProduct> g_catalogue;
bool g_catalogueSet = false;   // a test's own catalogue, else the bundle's

// Looks at no more than the first 1,048,576 bytes of the file. Anything that does not parse to a
// dictionary becomes an empty one, so callers can look up keys without checking first.
fnd::Value storeConfig() {
    const QByteArray text = fnd::files::readAll(fnd::paths::bundleFile(QStringLiteral("store_config.json")));
    const fnd::Value config = fnd::Value::fromJson(text.left(1 << 20));
    return config.isDictionary() ? config : fnd::Value::dictionary();
}

// Each 64-bit half is padded with zeros to 16 hex digits, so an id has 35 characters whatever the
// numbers are; a half of 0x1f becomes "000000000000001f".
QString newTransactionId() {
    quint64 bits[2];
    QRandomGenerator::system()->fillRange(bits, 2);
    return QStringLiteral("sv-%1%2").arg(bits[0], 16, 16, QLatin1Char('0')).arg(bits[1], 16, 16, QLatin1Char('0'));
}

// The value is lowercased first, so "Approve" works too. An unset or unknown value falls through
// to Decline, which means payments are approved only on explicit request.
PaymentQueue::Policy initialPolicy() {
    const QByteArray configured = qgetenv("SV_STORE_POLICY").toLower();
    if (configured == "approve")
        return PaymentQueue::Approve;
    if (configured == "manual")
        return PaymentQueue::Manual;
    return PaymentQueue::Decline;
}
PaymentQueue::Policy g_policy = initialPolicy();
}  // namespace

PaymentQueue::PaymentQueue() { load(); }

QString PaymentQueue::storePath() { return fnd::paths::home() + QStringLiteral("/Library/Store/transactions.json"); }

void PaymentQueue::save() const {
    fnd::Value list = fnd::Value::array();
    for (const PaymentTransaction &t : transactions_) {
        if (t.transactionState == PaymentTransaction::Purchasing)
            continue;   // an answer still to come is not kept
        // JSON holds text, so the receipt bytes travel as Base64 and load() decodes them. The keys
        // and the state numbers must stay in step with load(), or files from earlier runs are
        // misread.
        list.append(fnd::Value{{"id", t.transactionIdentifier},
                               {"product", t.productIdentifier},
                               {"quantity", t.quantity},
                               {"state", t.transactionState},
                               {"receipt", QString::fromLatin1(t.transactionReceipt.toBase64())},
                               {"error", t.errorCode}});
    }
    fnd::files::createDirectories(fnd::paths::home() + QStringLiteral("/Library/Store"));
    fnd::files::writeAtomically(storePath(), list.toJson());
}

void PaymentQueue::load() {
    const fnd::Value list = fnd::Value::fromJson(fnd::files::readAll(storePath()));
    for (const fnd::Value &e : list.items()) {
        if (!e.isDictionary())
            continue;
        PaymentTransaction t;
        t.transactionIdentifier = e.QVMStringForKey(QStringLiteral("id"));
        t.productIdentifier = e.QVMStringForKey(QStringLiteral("product"));
        t.quantity = int(e.integerForKey(QStringLiteral("quantity")));
        t.transactionState = int(e.integerForKey(QStringLiteral("state")));
        t.transactionReceipt = QByteArray::fromBase64(e.QVMStringForKey(QStringLiteral("receipt")).toLatin1());
        t.errorCode = int(e.integerForKey(QStringLiteral("error")));
        // An entry without an id could never be finished by its caller, and a Purchasing one has
        // no timer left to answer it, so neither enters the queue.
        if (t.transactionIdentifier.isEmpty() || t.transactionState == PaymentTransaction::Purchasing)
            continue;
        transactions_ << t;
    }
}

PaymentQueue *PaymentQueue::defaultQueue() {
    // The constructor reads the kept transactions, so the file is loaded at the first call. The
    // same object is then returned until resetForTests() deletes it.
    if (!g_queue)
        g_queue = new PaymentQueue;
    return g_queue;
}

bool PaymentQueue::canMakePayments() { return g_canPay; }
void PaymentQueue::setCanMakePayments(bool can) { g_canPay = can; }
void PaymentQueue::setPolicy(Policy policy) { g_policy = policy; }
PaymentQueue::Policy PaymentQueue::policy() { return g_policy; }
void PaymentQueue::setCatalogue(const QList<StoreProduct> &products) {
    g_catalogue = products;
    // A separate flag lets a test set an empty list, meaning a store with no products, without
    // falling back to the bundle's file.
    g_catalogueSet = true;
}

QList<StoreProduct> PaymentQueue::catalogue() {
    if (g_catalogueSet)
        return g_catalogue;
    // The file is read and parsed again at each call. Entries without an identifier are dropped,
    // and a price that is not a number becomes 0.
    QList<StoreProduct> products;
    const fnd::Value list = storeConfig().arrayForKey(QStringLiteral("products"));
    for (const fnd::Value &e : list.items()) {
        StoreProduct p;
        p.productIdentifier = e.QVMStringForKey(QStringLiteral("productIdentifier"));
        p.localizedTitle = e.QVMStringForKey(QStringLiteral("localizedTitle"));
        p.localizedDescription = e.QVMStringForKey(QStringLiteral("localizedDescription"));
        p.price = e.QVMStringForKey(QStringLiteral("price")).toDouble();
        if (!p.productIdentifier.isEmpty())
            products << p;
    }
    return products;
}

QByteArray PaymentQueue::receiptKey() {
    const QByteArray configured = qgetenv("SV_STORE_KEY");
    if (!configured.isEmpty())
        return configured;
    return storeConfig().QVMStringForKey(QStringLiteral("receipt key")).toUtf8();
}

QByteArray PaymentQueue::makeReceipt(const PaymentTransaction &t) {
    const QByteArray info = fnd::Value{{"transaction-id", t.transactionIdentifier},
                                       {"product-id", t.productIdentifier},
                                       {"quantity", t.quantity},
                                       {"purchase-date", QDateTime::currentSecsSinceEpoch()}}
                                .toJson();
    // The signature covers the exact bytes of `info`, and the same bytes are sent as Base64. A
    // checker can therefore verify them as received, without rebuilding the JSON in the same key
    // order and spacing.
    const QByteArray signature =
        QMessageAuthenticationCode::hash(info, receiptKey(), QCryptographicHash::Sha256).toHex();
    return fnd::Value{{"purchase-info", QString::fromLatin1(info.toBase64())}, {"signature", QString::fromLatin1(signature)}}
        .toJson();
}

void PaymentQueue::addTransactionObserver(PaymentTransactionObserver *observer) {
    if (!observer || observers_.contains(observer))
        return;
    observers_ << observer;
    if (offeredAgain_ || transactions_.isEmpty())
        return;
    // The offer is made once per queue object. It goes through notify() on a later turn, so it
    // reaches all observers registered by then, not just this one.
    offeredAgain_ = true;
    QList<PaymentTransaction> kept;
    for (const PaymentTransaction &t : transactions_) {
        if (t.transactionState != PaymentTransaction::Purchasing)
            kept << t;
    }
    QPointer<PaymentQueue> self(this);
    QTimer::singleShot(0, this, [self, kept] {
        if (self && !kept.isEmpty())
            self->notify(kept);
    });
}

void PaymentQueue::removeTransactionObserver(PaymentTransactionObserver *observer) { observers_.removeAll(observer); }

void PaymentQueue::notify(const QList<PaymentTransaction> &changed) {
    // An observer may add or remove observers from inside its callback. Looping over a copy keeps
    // the iteration valid, the membership test skips those removed meanwhile, and those added wait
    // for the next change.
    const QList<PaymentTransactionObserver *> observers = observers_;
    for (PaymentTransactionObserver *o : observers) {
        if (observers_.contains(o))
            o->updatedTransactions(this, changed);
    }
}

QString PaymentQueue::addPayment(const QString &productIdentifier, int quantity) {
    PaymentTransaction t;
    t.transactionIdentifier = newTransactionId();
    t.productIdentifier = productIdentifier;
    t.quantity = quantity;
    transactions_ << t;
    const QString id = t.transactionIdentifier;
    QPointer<PaymentQueue> self(this);
    // The id is returned before any observer hears of the payment, so the caller can store it
    // first. Observers then see Purchasing, followed under Approve or Decline by the settled
    // state. The policy is read when the timer fires, so a change made right after addPayment()
    // still counts; Manual leaves the payment waiting for complete().
    QTimer::singleShot(0, this, [self, t, id] {
        if (!self)
            return;
        self->notify({t});
        if (g_policy == Approve)
            self->complete(id, PaymentTransaction::Purchased);
        else if (g_policy == Decline)
            self->complete(id, PaymentTransaction::Failed, 0);
    });
    return id;
}

bool PaymentQueue::complete(const QString &transactionIdentifier, int state, int errorCode) {
    for (PaymentTransaction &t : transactions_) {
        // Only a Purchasing transaction can be settled, so a second call for the same id finds no
        // match and returns false.
        if (t.transactionIdentifier != transactionIdentifier || t.transactionState != PaymentTransaction::Purchasing)
            continue;
        t.transactionState = state;
        if (state == PaymentTransaction::Purchased) {
            t.transactionReceipt = makeReceipt(t);
            // This separate copy outlives finishTransaction(), which is how a finished purchase
            // can still be restored.
            finishedPurchases_ << t;
        } else {
            t.errorCode = errorCode;
            t.errorDescription = errorCode == 2 ? QStringLiteral("The payment was cancelled.")
                                                : QStringLiteral("Cannot connect to the store.");
        }
        // An observer will often call finishTransaction() from its callback, which removes the
        // entry `t` refers to. Hence the copy, the save before the notice, and the return straight
        // after it.
        const PaymentTransaction copy = t;
        save();
        notify({copy});
        return true;
    }
    return false;
}

void PaymentQueue::finishTransaction(const QString &transactionIdentifier) {
    for (int i = 0; i < transactions_.size(); ++i) {
        // A payment still being purchased stays in the queue, and an unknown id changes nothing.
        if (transactions_[i].transactionIdentifier == transactionIdentifier &&
            transactions_[i].transactionState != PaymentTransaction::Purchasing) {
            transactions_.removeAt(i);
            save();
            return;
        }
    }
}

void PaymentQueue::restoreCompletedTransactions() {
    QPointer<PaymentQueue> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        QList<PaymentTransaction> restored;
        // The loop variable is a copy, so the stored purchases keep their Purchased state and can
        // be restored again. Restored entries keep their original ids but are not added to
        // transactions_.
        for (PaymentTransaction t : self->finishedPurchases_) {
            t.transactionState = PaymentTransaction::Restored;
            restored << t;
        }
        if (!restored.isEmpty())
            self->notify(restored);
        const QList<PaymentTransactionObserver *> observers = self->observers_;
        for (PaymentTransactionObserver *o : observers)
            o->restoreCompletedTransactionsFinished(self);
    });
}

void PaymentQueue::resetForTests(bool keepStore) {
    if (!keepStore)
        fnd::files::removeRecursively(storePath());
    // Deleting the queue also drops its pending timers, since it is their context object. The next
    // defaultQueue() call then loads whatever the file still holds, and the policy is taken from
    // the environment again.
    delete g_queue;
    g_queue = nullptr;
    g_canPay = true;
    g_catalogue.clear();
    g_catalogueSet = false;
    g_policy = initialPolicy();
}
