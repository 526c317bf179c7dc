/*
 * Requests the coin products and turns the reply into models. The first list constructed registers
 * two steps with BaseAPI, once per process: one adds authentication to the request, the other
 * parses the reply. refresh() takes no parameters from the object, and products changes only in
 * the parse step.
 */
#include "IAPProductList.h"

#include "BaseAPI.h"
#include "IAPProduct.h"
#include "ModelSupport.h"
#include "ParserItem.h"

IAPProductList::IAPProductList(QObject *parent) : RequestObj(parent) { installRow(); }

IAPProductList::~IAPProductList() = default;

void IAPProductList::installRow() {
    static const bool installed = BaseAPI::installSteps(
        QStringLiteral("IAPProductList"),
        [](ParseArgs &args) {
            if (args.key == QLatin1String("content.live.product"))
                ModelSupport::addAuth(args);
        },
        [](ParseArgs &args) {
            auto *self = static_cast<IAPProductList *>(args.model);
            const fnd::Value list = args.dict.arrayForKey(QStringLiteral("result"));
            if (list.count() == 0)
                return;
            std::vector<std::shared_ptr<IAPProduct>> products;
            for (const fnd::Value &e : list.items()) {
                if (!e.isDictionary())
                    continue;
                auto p = ModelSupport::makeModel<IAPProduct>();
                p->fillFromRecord(QStringLiteral("content.live.product"), e);
                products.push_back(p);
            }
            // Built aside and moved in whole. A non-empty array without a single dictionary entry
            // therefore leaves products empty.
            self->products = std::move(products);
        });
    Q_UNUSED(installed);
}

void IAPProductList::refresh() { doAPI(QStringLiteral("content.live.product")); }
