#pragma once
// The coin products on offer ("content.live.product"); an empty reply keeps the previous list.

#include "RequestObj.h"

#include <memory>
#include <vector>

class IAPProduct;

class IAPProductList : public RequestObj {
    Q_OBJECT
public:
    explicit IAPProductList(QObject *parent = nullptr);
    ~IAPProductList() override;

    std::vector<std::shared_ptr<IAPProduct>> products;

    void refresh();

private:
    static void installRow();
};
