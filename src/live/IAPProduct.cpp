/*
 * Hands a purchase receipt to the server and asks for its state. sendReceipt posts productReceipt,
 * and the reply's "id" becomes productSig; checkReceipt posts that as "sid", and the reply's
 * "status" becomes productStatus. So checkReceipt needs the reply to sendReceipt first.
 */
#include "IAPProduct.h"

#include "BaseAPI.h"
#include "KURL.h"
#include "ModelSupport.h"
#include "ParserItem.h"

IAPProduct::IAPProduct(QObject *parent) : RequestObj(parent) { installRow(); }

void IAPProduct::installRow() {
    static const bool installed = BaseAPI::installSteps(
        QStringLiteral("IAPProduct"),
        [](ParseArgs &args) {
            auto *self = static_cast<IAPProduct *>(args.model);
            if (args.key == QLatin1String("content.live.iap_send")) {
                ModelSupport::addAuth(args);
                ModelSupport::setIfSet(args.request->postParameter, QStringLiteral("receipt-data"), self->productReceipt);
            } else if (args.key == QLatin1String("content.live.iap_check")) {
                ModelSupport::addAuth(args);
                ModelSupport::setIfSet(args.request->postParameter, QStringLiteral("sid"), self->productSig);
            }
        },
        [](ParseArgs &args) {
            auto *self = static_cast<IAPProduct *>(args.model);
            self->fillFromRecord(args.key, args.dictForm ? args.dict : args.dict.dictionaryForKey(QStringLiteral("result")));
        });
    Q_UNUSED(installed);
}

void IAPProduct::fillFromRecord(const QString &key, const fnd::Value &d) {
    // The descriptive fields are assigned on each reply, whichever request it answers.
    productIcon = d.QVMStringForKey("productIcon");
    productId = d.QVMStringForKey("productID");
    productName = d.QVMStringForKey("produtName");
    productDesc = d.QVMStringForKey("productDescript");
    productPrice = d.QVMStringForKey("productPrice");
    productCoinCount = d.QVMStringForKey("productCoinCount");
    // Each key updates its own field: a check reply leaves productSig alone, so the check can be
    // repeated with the same id, and a send reply leaves the earlier productStatus in place.
    if (key == QLatin1String("content.live.iap_send"))
        productSig = d.QVMStringForKey("id");
    else if (key == QLatin1String("content.live.iap_check"))
        productStatus = int(d.integerForKey("status"));
}

void IAPProduct::sendReceipt() { doAPI(QStringLiteral("content.live.iap_send")); }
void IAPProduct::checkReceipt() { doAPI(QStringLiteral("content.live.iap_check")); }
