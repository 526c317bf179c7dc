#pragma once
// Asks the store for products by identifier. The answer comes from the store stand-in's
// catalogue (PaymentQueue::setCatalogue) on a later turn of the main loop.

#include <QObject>
#include <QStringList>

class ProductsRequestDelegate;

class ProductsRequest : public QObject {
    Q_OBJECT
public:
    explicit ProductsRequest(const QStringList &identifiers, QObject *parent = nullptr);
    void setDelegate(ProductsRequestDelegate *delegate) { delegate_ = delegate; }
    ProductsRequestDelegate *delegate() const { return delegate_; }
    void start();
    void cancel();

private:
    QStringList identifiers_;
    ProductsRequestDelegate *delegate_ = nullptr;
    bool cancelled_ = false;
};
