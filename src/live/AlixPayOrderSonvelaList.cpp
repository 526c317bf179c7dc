/*
 * Fetches three kinds of lists through one object: orders, presents and coin offers. Each public
 * getter sets action, clears old rows and calls doAPI with its key. The registered steps then add
 * paging and sign-in parameters, and sort the reply by that same key. Orders and offers share the
 * orders vector, so it holds whichever was asked for last, while presents have their own.
 */
#include "AlixPayOrderSonvelaList.h"

#include "AlixPayOrderSonvela.h"
#include "BaseAPI.h"
#include "KURL.h"
#include "LivePaging.h"
#include "ModelSupport.h"
#include "ParserItem.h"

namespace {
// Each key is used both to send a request and to recognise its reply. kMoney must also equal the
// text tested in AlixPayOrderSonvela::fillFromRecord, or offers would be read as full orders.
const QString kOrders = QStringLiteral("content.live.trade_get_user_order");
const QString kPresents = QStringLiteral("content.live.trade_get_user_present");
const QString kMoney = QStringLiteral("content.live.trade_get_trade_money");
}  // namespace

AlixPayOrderSonvelaList::AlixPayOrderSonvelaList(QObject *parent) : RequestObj(parent) { installRow(); }

AlixPayOrderSonvelaList::~AlixPayOrderSonvelaList() = default;

void AlixPayOrderSonvelaList::installRow() {
    // Registered once for the class; the steps reach the current list through args.model.
    static const bool installed = BaseAPI::installSteps(
        QStringLiteral("AlixPayOrderSonvelaList"),
        [](ParseArgs &args) {
            auto *self = static_cast<AlixPayOrderSonvelaList *>(args.model);
            LivePaging::pageParameter(args.request->getParameter, self->action, self->page_next);
            ModelSupport::addAuth(args);
        },
        [](ParseArgs &args) {
            auto *self = static_cast<AlixPayOrderSonvelaList *>(args.model);
            const fnd::Value &d = args.dict;
            const fnd::Value r = d.dictionaryForKey(QStringLiteral("result"));
            LivePaging::read(*self, r, true);
            // Appends without clearing, so the getters have to empty the vector beforehand. The
            // key passed on tells fillFromRecord which shape to read.
            auto addOrder = [&](const QString &key, const fnd::Value &e) {
                auto o = ModelSupport::makeModel<AlixPayOrderSonvela>();
                o->fillFromRecord(key, e);
                self->orders.push_back(o);
            };
            if (args.key == kOrders) {
                // Elements that are not dictionaries are skipped, so the vector can be shorter
                // than the array in the reply.
                for (const fnd::Value &e : r.arrayForKey(QStringLiteral("orders")).items())
                    if (e.isDictionary())
                        addOrder(QStringLiteral("listEdit"), e);
            } else if (args.key == kPresents) {
                for (const fnd::Value &e : r.arrayForKey(QStringLiteral("present")).items()) {
                    if (!e.isDictionary())
                        continue;
                    PresentHistoryOne p;
                    p.uid = e.QVMStringForKey("uid");
                    p.toUid = e.QVMStringForKey("toUid");
                    p.gid = e.QVMStringForKey("gid");
                    p.giftcount = e.QVMStringForKey("giftcount");
                    p.recvtime = e.QVMStringForKey("recvtime");
                    p.mesg = e.QVMStringForKey("mesg");
                    p.money = e.QVMStringForKey("money");
                    p.type = e.QVMStringForKey("type");
                    p.giftname = e.QVMStringForKey("giftname");
                    p.amount = e.QVMStringForKey("amount");
                    self->presents.push_back(p);
                }
            } else if (args.key == kMoney) {
                // The offers are an array directly under "result", so they are read from d and not
                // from the dictionary r.
                for (const fnd::Value &e : d.arrayForKey(QStringLiteral("result")).items())
                    if (e.isDictionary())
                        addOrder(kMoney, e);
            }
        });
    Q_UNUSED(installed);
}

// action 1 asks for a fresh list and 0 for the next page; the parameter step reads it together
// with page_next.
void AlixPayOrderSonvelaList::getUserOrdersRefresh() {
    action = 1;
    orders.clear();
    doAPI(kOrders);
}

void AlixPayOrderSonvelaList::getUserOrdersMore() {
    action = 0;
    // The next page replaces the rows instead of extending them, so a caller that shows a growing
    // list must keep the earlier pages itself.
    orders.clear();
    doAPI(kOrders);
}

// Empties orders too, although this reply fills only presents; orders or offers fetched before are
// gone after this call.
void AlixPayOrderSonvelaList::getUserPurchasesRefresh() {
    action = 1;
    orders.clear();
    presents.clear();
    doAPI(kPresents);
}

void AlixPayOrderSonvelaList::getUserPurchasesMore() {
    action = 0;
    orders.clear();
    presents.clear();
    doAPI(kPresents);
}

void AlixPayOrderSonvelaList::getTradeMoney() {
    // The offers are one list: asked as a next page from `page_next`, "0" on a new list.
    action = 0;
    orders.clear();
    doAPI(kMoney);
}

// Resets the paging numbers only; orders, presents and action keep their values. page_count starts
// at 1, the others at 0.
void AlixPayOrderSonvelaList::reset() {
    total = 0;
    page_count = 1;
    page_previous = page_next = page = 0;
}
