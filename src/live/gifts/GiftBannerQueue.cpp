/*
 * Keeps two rules, the one in force and the one being asked for, and merges answers and pushes
 * into the former part by part, so that a late answer can't undo a newer push. offerGift filters a
 * gift by the rule in force, queues a copy and starts the loop if giftShow says it isn't running.
 * From then on addGiftPerformSelect schedules its own next round, takes one gift from the front,
 * plays its sound and chains the banner's three animations. Cancelling a request leaves the loop
 * and the queue as they are; the destructor ends both the timer and the request.
 */
#include "GiftBannerQueue.h"

#include "Gift.h"
#include "GiftBannerView.h"
#include "GiftShowRule.h"
#include "ModelSupport.h"
#include "RoomGiftCatalogue.h"
#include "Scheduler.h"
#include "Session.h"
#include "UIAsyncImageView.h"
#include "VideoLivingSession.h"

namespace {
// Only the address matters: it marks this class's observation of the rule request.
int kRuleContext;
const QString kRoundTag = QStringLiteral("addGiftPerformSelect");
constexpr int kSoundFlag = 1;

// The display rule and the free-gift interval of `from`.
void takeRule(GiftShowRule &to, const GiftShowRule &from) {
    // The room id is left out, because doAPIGiftShowRule sets it on both rules itself.
    to.ruleType = from.ruleType;
    to.showTime = from.showTime;
    to.moneyLimit = from.moneyLimit;
    to.freeGiftLimit = from.freeGiftLimit;
}
}  // namespace

GiftBannerQueue::GiftBannerQueue(GiftBannerView *banner, RoomGiftCatalogue *sounds, QObject *parent)
    : QObject(parent), banner_(banner), sounds_(sounds) {}

GiftBannerQueue::~GiftBannerQueue() {
    fnd::cancelPrevious(this);
    cancelRequest();
}

// The observer goes before the request is cancelled, so a state change caused by the cancelling
// can't reach the handler. With the flags reset, later pushes no longer count as made during a
// request.
void GiftBannerQueue::cancelRequest() {
    pushedWhileAsking_ = {};
    if (asking_) {
        asking_->removeContextObserver(this);
        asking_->cancelRequest();
    }
}

// Built on first use, so until an answer or a push arrives callers get the model's initial values.
GiftShowRule *GiftBannerQueue::getGiftShowRule() {
    if (!rule_)
        rule_ = ModelSupport::makeModel<GiftShowRule>();
    return rule_.get();
}

bool GiftBannerQueue::isQueueMode() { return getGiftShowRule()->ruleType == kQueueMode; }

void GiftBannerQueue::doAPIGiftShowRule(const QString &rid) {
    // The answer fills a rule of its own (on the parse queue): the rule in force stays in force,
    // gifts keep queueing by it, until the answer has come and replaces it.
    if (!asking_)
        asking_ = ModelSupport::makeModel<GiftShowRule>();
    GiftShowRule *asking = asking_.get();
    GiftShowRule *rule = getGiftShowRule();
    // A reply fills only the parts it carries: the others stay as they are in force.
    if (!pushedWhileAsking_.awaiting) {
        // Starting from the rule in force makes a part missing in the reply come back unchanged. A
        // second call while an answer is still awaited skips this and keeps the flags, so a push
        // received before that call still wins.
        takeRule(*asking, *rule);
        pushedWhileAsking_ = {};
    }
    pushedWhileAsking_.awaiting = true;
    asking->rid = rid;
    rule->rid = rid;
    asking->allocContext(Session::sharedSession());
    QPointer<GiftBannerQueue> self(this);
    // Registered before the request is sent, so no state is missed. State 3 merges the answer and
    // 4 only ends the waiting; the others are ignored.
    asking->initWithObserverContext(this, &kRuleContext, [self](const fnd::KeyChange &c) {
        if (!self || (c.newValue.toInt64() != 3 && c.newValue.toInt64() != 4))
            return;
        if (c.newValue.toInt64() == 4) {
            self->pushedWhileAsking_ = {};
            return;
        }
        // A change pushed while the answer was on its way is newer than the answer: it stays.
        GiftShowRule *rule = self->getGiftShowRule();
        const GiftShowRule &answer = *self->asking_;
        if (!self->pushedWhileAsking_.display) {
            rule->ruleType = answer.ruleType;
            rule->showTime = answer.showTime;
            rule->moneyLimit = answer.moneyLimit;
        }
        if (!self->pushedWhileAsking_.freeGifts) {
            rule->freeGiftLimit = answer.freeGiftLimit;
            self->showFreeGiftLimt = answer.freeGiftLimit;
        }
        self->pushedWhileAsking_ = {};
    });
    asking->getGiftShowRule();
}

// Pushed values take effect at once. If moneyLimit goes from 100 to 200 by a push during a request
// and the answer then says 100, the display flag keeps it at 200. The flags add up over several
// pushes, and a push outside a request sets none.
void GiftBannerQueue::applyPushedRule(const GiftShowRule &pushed) {
    GiftShowRule *rule = getGiftShowRule();
    const bool asking = pushedWhileAsking_.awaiting;
    pushedWhileAsking_.display = pushedWhileAsking_.display || (asking && pushed.giftShowRestrictChange);
    pushedWhileAsking_.freeGifts = pushedWhileAsking_.freeGifts || (asking && pushed.giftFreeRestrictChange);
    if (pushed.giftShowRestrictChange) {
        rule->ruleType = pushed.ruleType;
        rule->showTime = pushed.showTime;
        rule->moneyLimit = pushed.moneyLimit;
    }
    if (pushed.giftFreeRestrictChange) {
        rule->freeGiftLimit = pushed.freeGiftLimit;
        showFreeGiftLimt = pushed.freeGiftLimit;
    }
}

void GiftBannerQueue::offerGift(const Gift &gift, const QString &senderNickname) {
    // A price that isn't a number counts as 0, so it passes only when the limit is 0 or less.
    if (!isQueueMode() || gift.price.toInt() < getGiftShowRule()->moneyLimit)
        return;
    // The sender's name is written into the gift, so each offer needs a copy of its own; the
    // caller's gift stays untouched.
    std::shared_ptr<Gift> copy(gift.copyGift());
    copy->getGiftNickName = senderNickname;
    addGiftToQuene(copy);
    // The loop keeps re-arming even with nothing to show, so later gifts only have to be queued.
    // Starting it for each gift would run rounds ahead of their time.
    if (!giftShow) {
        giftShow = true;
        addGiftPerformSelect();
    }
}

void GiftBannerQueue::addGiftToQuene(std::shared_ptr<Gift> gift) {
    if (gift && isQueueMode())
        giftQueue_.push_back(std::move(gift));
}

// The timer isn't touched: the coming rounds find an empty queue and only re-arm.
void GiftBannerQueue::removeAllGiftQueue() {
    if (isQueueMode())
        giftQueue_.clear();
}

void GiftBannerQueue::addGiftPerformSelect() {
    // Read once, so the timer and the hold below agree even if a push changes the rule in between.
    // With 3 s the next round comes after 3.5 s, while the banner needs 0.25 + 3 + 0.2 = 3.45 s
    // and is gone by then. A negative time counts as 0.
    const double showTime = std::max(0.0f, getGiftShowRule()->showTime);
    QPointer<GiftBannerQueue> self(this);
    fnd::afterDelay(this, showTime + kRoundGap, [self] {
        if (self)
            self->addGiftPerformSelect();
    }, kRoundTag);
    if (giftQueue_.empty())
        return;
    const std::shared_ptr<Gift> gift = giftQueue_.front();
    giftQueue_.pop_front();
    if (VideoLivingSession::showConfigRestrictKey(kSoundFlag) && sounds_)
        sounds_->playGiftSound(gift.get());
    // By now the gift has left the queue and its sound has been asked for, so without a banner it
    // is used up, not kept for later.
    GiftBannerView *banner = banner_;
    if (!banner)
        return;
    banner->setNickname(gift->getGiftNickName);
    if (gift->amount > getGiftShowRule()->moneyLimit)
        return;
    ++bannersShown_;
    // The completions run later, when the room may have destroyed the banner, so they check this
    // guarded pointer first.
    QPointer<GiftBannerView> view(banner);
    const QString icon = gift->iconPath_s;
    ui::View::animate(0.25, [banner, icon] {
        banner->setAlpha(1);
        banner->giftHeadView()->LoadImage(icon, banner->giftHeadView()->defaultImage());
    }, [view, showTime](bool) {
        if (!view)
            return;
        // The hold is itself an animation, from alpha 1 to 0.95 over showTime, and its completion
        // starts the fade out.
        ui::View::animate(showTime, 0, ui::AnimationOptionNone, [view] { view->setAlpha(0.95); }, [view](bool) {
            if (!view)
                return;
            view->setAlpha(0.9);
            ui::View::animate(0.2, [view] { view->setAlpha(0); });
        });
    });
}
