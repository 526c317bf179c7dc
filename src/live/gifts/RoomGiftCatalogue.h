#pragma once
// The live room's gift catalogue: asked of the server at each visit, else taken from the session
// cache, else from the bundle's "gifts.plist"; published process-wide as "gift_dict" so chat lines
// and animations look gifts up by id, with every gift's big picture fetched ahead of need. Also
// plays gift sounds: at most 6 at once, a seventh stops the oldest; leaving the room stops all.

#include <QObject>

#include <deque>
#include <memory>

class Gift;
class GiftList;
namespace media {
class MediaPlayer;
}

class RoomGiftCatalogue : public QObject {
    Q_OBJECT
public:
    static constexpr int kCacheSlot = 27;
    static constexpr int kSoundCapacity = 5;

    explicit RoomGiftCatalogue(QObject *parent = nullptr);
    ~RoomGiftCatalogue() override;

    // Asks the server for room `rid`'s catalogue; a reply is cached and loaded, a failure loads
    // what the cache or the bundle has.
    void getGiftList(const QString &rid);
    // Drops the catalogue request under way (the room is left).
    void cancelRequest();
    void loadGiftPic();
    void playGiftSound(const Gift *gift);
    void stopAllGiftSounds();

    GiftList *glist() const { return glist_.get(); }
    int soundCount() const { return int(giftSounds_.size()); }
    // The player at `index`, oldest first (tests watch them).
    media::MediaPlayer *soundAt(int index) const;

    // Gift pictures asked for ahead of need since start (tests count them).
    int prefetchCount() const { return prefetches_; }

signals:
    // loadGiftPic filled "gift_dict" (after the server's answer too).
    void catalogueLoaded();

private:
    void ensureList();
    void dropFinished();

    std::shared_ptr<GiftList> glist_;
    std::deque<std::unique_ptr<media::MediaPlayer>> giftSounds_;
    int prefetches_ = 0;
};
