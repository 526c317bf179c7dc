/*
 * Carries one payment order through two requests, with the answers landing in the object's own
 * fields. The constructor makes sure the class's two steps are registered with BaseAPI: one adds
 * parameters to a request, the other reads the reply. Both branch on the API key, so a new request
 * needs a case in each. Set subject, body and total_fee before getAlixPayOrder(), and payId before
 * checkAlixPayOrderStatus(). fillFromRecord also serves records that arrive inside a list.
 */
#include "AlixPayOrderSonvela.h"

#include "BaseAPI.h"
#include "KURL.h"
#include "ModelSupport.h"
#include "ParserItem.h"

AlixPayOrderSonvela::AlixPayOrderSonvela(QObject *parent) : RequestObj(parent) { installRow(); }

void AlixPayOrderSonvela::installRow() {
    // The static local makes the registration run once, however many orders are created. The steps
    // capture nothing and find their object through args.model, whose cast relies on the class
    // name given here.
    static const bool installed = BaseAPI::installSteps(
        QStringLiteral("AlixPayOrderSonvela"),
        [](ParseArgs &args) {
            auto *self = static_cast<AlixPayOrderSonvela *>(args.model);
            fnd::Value &q = args.request->getParameter;
            if (args.key == QLatin1String("content.live.trade_pay")) {
                ModelSupport::setIfSet(q, QStringLiteral("subject"), self->subject);
                ModelSupport::setIfSet(q, QStringLiteral("body"), self->body);
                ModelSupport::setIfSet(q, QStringLiteral("total_fee"), self->total_fee);
            } else if (args.key == QLatin1String("content.live.trade_get_order_status")) {
                ModelSupport::setIfSet(q, QStringLiteral("id"), self->payId);
            }
            // Runs for every key, including those that add no parameters above.
            ModelSupport::addAuth(args);
        },
        [](ParseArgs &args) { static_cast<AlixPayOrderSonvela *>(args.model)->fillFromReply(args.key, args.dict); });
    Q_UNUSED(installed);
}

// On an error the fields keep their earlier values, because the method returns before reading
// anything.
bool AlixPayOrderSonvela::fillFromReply(const QString &key, const fnd::Value &d) {
    if (d.contains(QStringLiteral("error")) && d.QVMStringForKey("error") != QLatin1String("0")) {
        BaseAPI::dealWithNormalError(this, d);
        return false;
    }
    if (key == QLatin1String("content.live.trade_pay")) {
        // For this key "result" is the order string itself, while for the status key it is a
        // dictionary.
        order = d.QVMStringForKey("result");
    } else if (key == QLatin1String("content.live.trade_get_order_status")) {
        const fnd::Value r = d.dictionaryForKey(QStringLiteral("result"));
        balance = r.QVMStringForKey("balance");
        uid = r.QVMStringForKey("uid");
        total_fee = r.QVMStringForKey("total_fee");
        pay_platform = r.QVMStringForKey("pay_platform");
        subject = r.QVMStringForKey("subject");
        body = r.QVMStringForKey("body");
        time = double(r.integerForKey("time"));
        status = int(r.integerForKey("status"));
        payId = r.QVMStringForKey("id");
        // Read from the outer reply, not from "result" like the fields before it.
        text = d.QVMStringForKey("text");
    } else {
        fillFromRecord(key, d);
    }
    return true;
}

// The key selects the record's shape. A trade-money record sets three fields and leaves the rest
// alone; any other key, such as "listEdit", reads the full order.
void AlixPayOrderSonvela::fillFromRecord(const QString &key, const fnd::Value &d) {
    if (key == QLatin1String("content.live.trade_get_trade_money")) {
        amount = d.QVMStringForKey("amount");
        total_fee = d.QVMStringForKey("total_fee");
        text = d.QVMStringForKey("text");
        return;
    }
    balance = d.QVMStringForKey("balance");
    uid = d.QVMStringForKey("uid");
    total_fee = d.QVMStringForKey("total_fee");
    pay_platform = d.QVMStringForKey("pay_platform");
    time = double(d.integerForKey("time"));
    status = int(d.integerForKey("status"));
    subject = d.QVMStringForKey("subject");
    body = d.QVMStringForKey("body");
    payId = d.QVMStringForKey("id");
    amount = d.QVMStringForKey("amount");
    text = d.QVMStringForKey("text");
}

void AlixPayOrderSonvela::getAlixPayOrder() { doAPI(QStringLiteral("content.live.trade_pay")); }
void AlixPayOrderSonvela::checkAlixPayOrderStatus() { doAPI(QStringLiteral("content.live.trade_get_order_status")); }
