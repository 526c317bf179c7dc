#pragma once
// What a products request tells its delegate (on the main thread).

#include "StoreProduct.h"

#include <QList>
#include <QStringList>

class ProductsRequest;

class ProductsRequestDelegate {
public:
    virtual ~ProductsRequestDelegate() = default;
    virtual void didReceiveResponse(ProductsRequest *request, const QList<StoreProduct> &products, const QStringList &invalidIdentifiers) = 0;
    virtual void didFailWithError(ProductsRequest *, int /*code*/, const QString & /*description*/) {}
};
