#pragma once
// The room's gifts: its catalogue (pictures and sounds), the banner queue at the bottom of the
// video area and the pop-up overlay over the whole screen. A gift message to the singer shows
// as a queued banner or as a pop-up with its sound, by the room's display rule and the
// listener's display flags; the caller lists the line it answers in the public chat.

#include <QObject>
#include <QPointer>
#include <QRectF>

#include <memory>

class GiftAnimationView;
class GiftBannerQueue;
class GiftBannerView;
class GiftShowRule;
class RoomGiftCatalogue;
class SVSocketMessage;
class SocketUser;
namespace ui {
class View;
}

class RoomGiftStage : public QObject {
    Q_OBJECT
public:
    // The banner goes on `bannerHost` at `bannerFrame`, the overlay over `screen` (the views own
    // what is added to them).
    RoomGiftStage(ui::View *screen, ui::View *bannerHost, const QRectF &bannerFrame, QObject *parent = nullptr);
    ~RoomGiftStage() override;

    // At load: the catalogue from the cache or the bundle at once, then room `rid`'s from the server.
    void loadCatalogue(const QString &rid);
    // The room's display rule, asked of the server.
    void doAPIGiftShowRule(const QString &rid);
    // A gift message (already made the gift list's line). Answers the public line to add, or
    // null when the gift is not for the singer or not shown.
    std::shared_ptr<SVSocketMessage> onGift(const SVSocketMessage &msg, const std::shared_ptr<SocketUser> &singer);
    // A rule the server pushed ("roomparam"): the display rule and the free-gift interval.
    void applyRule(const GiftShowRule &pushed);
    // Seconds between two free gifts as the room's rule and its pushes set it: what the
    // send-gift screen is given ("giftTimeLimit").
    int freeGiftInterval() const;
    // A new turn on the mic or leaving: queued banners go; leaving also stops every sound.
    void removeAllGiftQueue();
    void leave();
    // Drops the catalogue and rule requests under way.
    void cancelRequests();

    RoomGiftCatalogue *catalogue() const { return catalogue_; }
    GiftBannerQueue *queue() const { return queue_; }
    GiftBannerView *banner() const;
    GiftAnimationView *animationView() const;

private:
    RoomGiftCatalogue *catalogue_ = nullptr;   // owned (child)
    GiftBannerQueue *queue_ = nullptr;         // owned (child)
    // Views of the screen: they may go before the stage does.
    QPointer<QObject> banner_;
    QPointer<QObject> animation_;
};
