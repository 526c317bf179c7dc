/*
 * Looks up each requested identifier in the payment queue's catalogue on a later event loop turn,
 * then gives the delegate the matches and the unknown identifiers in one call, both in request
 * order.
 */
#include "ProductsRequest.h"

#include "PaymentQueue.h"
#include "ProductsRequestDelegate.h"

#include <QPointer>
#include <QTimer>

ProductsRequest::ProductsRequest(const QStringList &identifiers, QObject *parent) : QObject(parent), identifiers_(identifiers) {}

void ProductsRequest::start() {
    cancelled_ = false;
    QPointer<ProductsRequest> self(this);
    QTimer::singleShot(0, this, [self] {
        // These are read when the timer fires, so a cancel() or a delegate change made after
        // start() still counts.
        if (!self || self->cancelled_ || !self->delegate_)
            return;
        QList<StoreProduct> found;
        QStringList invalid;
        for (const QString &id : self->identifiers_) {
            bool known = false;
            for (const StoreProduct &p : PaymentQueue::catalogue()) {
                if (p.productIdentifier == id) {
                    found << p;
                    known = true;
                    break;
                }
            }
            if (!known)
                invalid << id;
        }
        self->delegate_->didReceiveResponse(self, found, invalid);
    });
}

void ProductsRequest::cancel() { cancelled_ = true; }
