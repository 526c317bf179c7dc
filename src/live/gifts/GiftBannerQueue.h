#pragma once
// The room's gift rule and, in queue mode, the banner loop: gifts wait in a queue and the banner
// shows one every showTime + 0.5 s (fade in 0.25 s, hold showTime, fade out 0.2 s). Outside queue
// mode the queue takes nothing; the room then pops gifts up on its animation view. A gift whose
// amount is above the rule's money limit leaves the queue without a banner (its sound still plays).

#include <QObject>
#include <QPointer>

#include <deque>
#include <memory>

class Gift;
class GiftBannerView;
class GiftShowRule;
class RoomGiftCatalogue;

class GiftBannerQueue : public QObject {
    Q_OBJECT
public:
    static constexpr double kRoundGap = 0.5;
    static constexpr int kQueueMode = 1;

    // `banner` and `sounds` are the room's (not owned; either may go first).
    GiftBannerQueue(GiftBannerView *banner, RoomGiftCatalogue *sounds, QObject *parent = nullptr);
    ~GiftBannerQueue() override;

    // Asks the room's rule ("content.live.roomparam"); on success the answer becomes the rule in
    // force and showFreeGiftLimt takes its free-gift interval, a failure changes nothing. Until
    // the answer comes the rule known before stays in force; the parts a push changes meanwhile
    // keep the push's values.
    void doAPIGiftShowRule(const QString &rid);
    // Drops the rule request under way (the room is left).
    void cancelRequest();
    // The rule in force (never null): what the last answer and the pushes since made it.
    GiftShowRule *getGiftShowRule();
    // The request of the last doAPIGiftShowRule (null before the first).
    GiftShowRule *ruleRequest() const { return asking_.get(); }
    bool isQueueMode();
    // The changes a "roomparam" push carries: the display rule (money limit, show time, mode)
    // and the free-gift interval, each only when the push changes it.
    void applyPushedRule(const GiftShowRule &pushed);
    // Seconds between two free gifts, for the send-gift screen: the room's rule, then its pushes.
    int freeGiftInterval() const { return showFreeGiftLimt; }

    // The room's rule for a gift to the singer in queue mode: one priced at least moneyLimit is
    // copied with the sender's name and queued; the first one starts the loop.
    void offerGift(const Gift &gift, const QString &senderNickname);
    void addGiftToQuene(std::shared_ptr<Gift> gift);
    void removeAllGiftQueue();
    // One round of the loop (it re-arms itself first).
    void addGiftPerformSelect();

    bool giftShow = false;
    int showFreeGiftLimt = 0;
    int queueLength() const { return int(giftQueue_.size()); }
    // Rounds that showed a banner (tests count them).
    int bannersShown() const { return bannersShown_; }

private:
    QPointer<GiftBannerView> banner_;
    QPointer<RoomGiftCatalogue> sounds_;
    std::shared_ptr<GiftShowRule> rule_;     // in force
    std::shared_ptr<GiftShowRule> asking_;   // the request whose answer replaces it
    // While a request's answer is awaited: the parts of the rule a push changed meanwhile, which
    // its answer leaves as pushed.
    struct Pushed {
        bool awaiting = false;
        bool display = false, freeGifts = false;
    };
    Pushed pushedWhileAsking_;
    std::deque<std::shared_ptr<Gift>> giftQueue_;
    int bannersShown_ = 0;
};
