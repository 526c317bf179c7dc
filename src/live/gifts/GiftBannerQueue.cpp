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
int kRuleContext;
const QString kRoundTag = QStringLiteral("addGiftPerformSelect");
constexpr int kSoundFlag = 1;
}  // namespace

GiftBannerQueue::GiftBannerQueue(GiftBannerView *banner, RoomGiftCatalogue *sounds, QObject *parent)
    : QObject(parent), banner_(banner), sounds_(sounds) {}

GiftBannerQueue::~GiftBannerQueue() {
    fnd::cancelPrevious(this);
    cancelRequest();
}

void GiftBannerQueue::cancelRequest() {
    if (rule_) {
        rule_->removeContextObserver(this);
        rule_->cancelRequest();
    }
}

GiftShowRule *GiftBannerQueue::getGiftShowRule() {
    if (!rule_)
        rule_ = ModelSupport::makeModel<GiftShowRule>();
    return rule_.get();
}

bool GiftBannerQueue::isQueueMode() {
    // While the rule's request runs, its reply may be filling it on the parse queue: the queue
    // stays off until the rule has come (a fresh rule is not in queue mode either).
    const GiftShowRule *rule = getGiftShowRule();
    return !rule->isStarted() && rule->ruleType == kQueueMode;
}

void GiftBannerQueue::doAPIGiftShowRule(const QString &rid) {
    GiftShowRule *rule = getGiftShowRule();
    rule->rid = rid;
    rule->allocContext(Session::sharedSession());
    QPointer<GiftBannerQueue> self(this);
    rule->initWithObserverContext(this, &kRuleContext, [self](const fnd::KeyChange &c) {
        if (self && c.newValue.toInt64() == 3)
            self->showFreeGiftLimt = self->rule_->freeGiftLimit;
    });
    rule->getGiftShowRule();
}

void GiftBannerQueue::applyPushedRule(const GiftShowRule &pushed) {
    GiftShowRule *rule = getGiftShowRule();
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
    if (!isQueueMode() || gift.price.toInt() < rule_->moneyLimit)
        return;
    std::shared_ptr<Gift> copy(gift.copyGift());
    copy->getGiftNickName = senderNickname;
    addGiftToQuene(copy);
    if (!giftShow) {
        giftShow = true;
        addGiftPerformSelect();
    }
}

void GiftBannerQueue::addGiftToQuene(std::shared_ptr<Gift> gift) {
    if (gift && isQueueMode())
        giftQueue_.push_back(std::move(gift));
}

void GiftBannerQueue::removeAllGiftQueue() {
    if (isQueueMode())
        giftQueue_.clear();
}

void GiftBannerQueue::addGiftPerformSelect() {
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
    GiftBannerView *banner = banner_;
    if (!banner)
        return;
    banner->setNickname(gift->getGiftNickName);
    if (gift->amount > rule_->moneyLimit)
        return;
    ++bannersShown_;
    QPointer<GiftBannerView> view(banner);
    const QString icon = gift->iconPath_s;
    ui::View::animate(0.25, [banner, icon] {
        banner->setAlpha(1);
        banner->giftHeadView()->LoadImage(icon, banner->giftHeadView()->defaultImage());
    }, [view, showTime](bool) {
        if (!view)
            return;
        ui::View::animate(showTime, 0, ui::AnimationOptionNone, [view] { view->setAlpha(0.95); }, [view](bool) {
            if (!view)
                return;
            view->setAlpha(0.9);
            ui::View::animate(0.2, [view] { view->setAlpha(0); });
        });
    });
}
