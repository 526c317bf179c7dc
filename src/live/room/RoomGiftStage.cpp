/*
 * Turns a gift message into what the room shows: a queued banner, or a pop-up with a sound, plus a
 * chat line handed back to the caller. The stage holds no gift state of its own; it builds a Gift
 * from the cached dictionary and passes it to the queue, the catalogue or the overlay. The queue
 * decides which of the two ways applies.
 */
#include "RoomGiftStage.h"

#include "Gift.h"
#include "GiftAnimationView.h"
#include "GiftBannerQueue.h"
#include "GiftBannerView.h"
#include "GiftShowRule.h"
#include "ModelSupport.h"
#include "RoomGiftCatalogue.h"
#include "SVSocketMessage.h"
#include "Session.h"
#include "SocketUser.h"
#include "VideoLivingSession.h"
#include "View.h"

namespace {
// Keys for showConfigRestrictKey; a true answer is read here as permission to show or play.
constexpr int kShowFreeGifts = 0;
constexpr int kPlayGiftSounds = 1;
}  // namespace

RoomGiftStage::RoomGiftStage(ui::View *screen, ui::View *bannerHost, const QRectF &bannerFrame, QObject *parent) : QObject(parent) {
    catalogue_ = new RoomGiftCatalogue(this);
    auto *banner = new GiftBannerView(bannerFrame);
    banner->setAlpha(0);
    bannerHost->addSubview(banner);
    // Held in a QPointer, so the accessor answers null once the host view has deleted the banner.
    banner_ = banner;
    auto *animation = new GiftAnimationView(screen->bounds());
    // The overlay covers the whole screen, so it must let touches through to the views below.
    animation->setUserInteractionEnabled(false);
    screen->addSubview(animation);
    animation_ = animation;
    // The queue takes the banner and the catalogue, so both have to exist by now.
    queue_ = new GiftBannerQueue(banner, catalogue_, this);
}

RoomGiftStage::~RoomGiftStage() = default;

GiftBannerView *RoomGiftStage::banner() const { return static_cast<GiftBannerView *>(banner_.data()); }

GiftAnimationView *RoomGiftStage::animationView() const { return static_cast<GiftAnimationView *>(animation_.data()); }

void RoomGiftStage::loadCatalogue(const QString &rid) {
    catalogue_->loadGiftPic();
    catalogue_->getGiftList(rid);
}

void RoomGiftStage::doAPIGiftShowRule(const QString &rid) { queue_->doAPIGiftShowRule(rid); }

std::shared_ptr<SVSocketMessage> RoomGiftStage::onGift(const SVSocketMessage &msg, const std::shared_ptr<SocketUser> &singer) {
    const auto &to = msg.sockerUserTo;
    // An empty uid is refused before the comparison, otherwise a receiver and a singer both
    // without one would match.
    if (!to || !singer || to->uid.isEmpty() || to->uid != singer->uid)
        return nullptr;
    // The catalogue's record when it knows the id; an unknown id still shows, by its id alone.
    auto gift = ModelSupport::makeModel<Gift>();
    const fnd::Value known = Session::sharedSession()->cacheMemValue(QStringLiteral("gift_dict")).dictionaryForKey(msg.gid);
    if (known.isDictionary() && known.count() > 0)
        gift->fromDict(known);
    // Set after fromDict so that the message's id stands whatever the record holds.
    gift->gid = msg.gid;
    gift->toNickName = to->name;
    const QString face = msg.sockerUserFrom && !msg.sockerUserFrom->face.isEmpty() ? msg.sockerUserFrom->face : msg.face;
    gift->getGiftUserFace = face;
    gift->getGiftUserId = msg.uid;

    // Read once, so the banner, sound and pop-up choices for this message all follow the same
    // mode.
    const bool queueMode = queue_->isQueueMode();
    if (queueMode)
        queue_->offerGift(*gift, msg.nickName);
    else if (VideoLivingSession::showConfigRestrictKey(kPlayGiftSounds))
        catalogue_->playGiftSound(gift.get());

    // By now the gift has been offered to the queue or its sound handled; hiding free gifts holds
    // back the pop-up and the chat line. A price that does not read as a number counts as 0, hence
    // as free.
    if (!VideoLivingSession::showConfigRestrictKey(kShowFreeGifts) && gift->price.toInt() <= 0)
        return nullptr;
    if (!queueMode && animationView())
        animationView()->showGiftAnimation(*gift, msg.nickName, to->name, true);
    auto line = std::make_shared<SVSocketMessage>();
    line->text = QStringLiteral("送给 %1 一个%2").arg(to->name, gift->name);
    line->face = face;
    line->nickName = msg.nickName;
    line->uid = msg.uid;
    line->gid = msg.gid;
    return line;
}

void RoomGiftStage::applyRule(const GiftShowRule &pushed) { queue_->applyPushedRule(pushed); }

int RoomGiftStage::freeGiftInterval() const { return queue_->freeGiftInterval(); }

void RoomGiftStage::removeAllGiftQueue() { queue_->removeAllGiftQueue(); }

void RoomGiftStage::cancelRequests() {
    catalogue_->cancelRequest();
    queue_->cancelRequest();
}

void RoomGiftStage::leave() {
    queue_->removeAllGiftQueue();
    catalogue_->stopAllGiftSounds();
}
