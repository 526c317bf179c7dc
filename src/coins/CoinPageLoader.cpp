/*
 * Runs two requests for a recharge screen, each created on first use and kept for later loads.
 * Each load installs a handler and then sends; the handler ignores status changes until 3 or 4,
 * then toasts the error or passes the result on.
 */
#include "CoinPageLoader.h"

#include "AccountUi.h"
#include "CheapIcon.h"
#include "ContextError.h"
#include "Gift.h"

#include <QPointer>

namespace {
// Only the addresses of these two variables matter: they serve as distinct observer contexts.
int kLoaderBalanceContext;
int kLoaderDiscountContext;
// The request's status of a change: 3 answered, 4 failed (others are steps on the way).
int loaderStatus(const fnd::KeyChange &c) { return int(c.newValue.toInt64()); }
}  // namespace

CoinPageLoader::CoinPageLoader(QObject *parent) : QObject(parent) {}

CoinPageLoader::~CoinPageLoader() {
    // The requests are shared objects that may outlive the loader, so it takes itself off them
    // here.
    if (gift_)
        gift_->removeContextObserver(this);
    if (cheapIcon_)
        cheapIcon_->removeContextObserver(this);
}

void CoinPageLoader::loadBalance(std::function<void(int)> shown) {
    if (!gift_)
        gift_ = RequestObj::makeShared<Gift>();
    QPointer<CoinPageLoader> self(this);
    // The observer is in place before the send, so an early answer is not missed.
    gift_->initWithObserverContext(this, &kLoaderBalanceContext, [self, shown = std::move(shown)](const fnd::KeyChange &c) {
        const int status = loaderStatus(c);
        if (!self || (status != 3 && status != 4))
            return;
        // On failure `shown` is not called, so the screen keeps whatever balance it displayed.
        if (status == 4) {
            AccountUi::toast(ContextError::errorString(self->gift_->error().code()));
            return;
        }
        if (shown)
            shown(self->gift_->balance);
    });
    gift_->SendGetMyBalance();
}

void CoinPageLoader::loadDiscounts(std::function<void()> answered, std::function<void(const std::vector<Cheap> &)> shown) {
    if (!cheapIcon_)
        cheapIcon_ = RequestObj::makeShared<CheapIcon>();
    QPointer<CoinPageLoader> self(this);
    cheapIcon_->initWithObserverContext(this, &kLoaderDiscountContext,
                                        [self, answered = std::move(answered), shown = std::move(shown)](const fnd::KeyChange &c) {
        const int status = loaderStatus(c);
        if (!self || (status != 3 && status != 4))
            return;
        if (answered)
            answered();
        // `answered` is the screen's code and may have destroyed the loader, so `self` is tested
        // again before cheapIcon_ is touched.
        if (!self)
            return;
        if (status == 4) {
            AccountUi::toast(ContextError::errorString(self->cheapIcon_->error().code()));
            return;
        }
        // A copy: the screen may start another load from its callback.
        const std::vector<Cheap> lines = self->cheapIcon_->cheaperArray;
        // An empty answer counts as success but does not call `shown`; only `answered` tells the
        // screen that loading ended.
        if (!lines.empty() && shown)
            shown(lines);
    });
    cheapIcon_->refresh();
}
