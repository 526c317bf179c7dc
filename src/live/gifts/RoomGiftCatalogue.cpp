/*
 * Loads the gift list from the server, the session cache or the app bundle, in that order of
 * preference, and plays gift sounds. getGiftList ends in loadGiftPic on success and on failure
 * alike; that fills the list, asks for the pictures and emits catalogueLoaded. Sounds are separate
 * from the list: each gets its own player in giftSounds_, which owns it until it ends, fails, is
 * pushed out by newer ones or everything is stopped.
 */
#include "RoomGiftCatalogue.h"

#include "AppLog.h"
#include "Gift.h"
#include "GiftList.h"
#include "MediaPlayer.h"
#include "ModelSupport.h"
#include "Paths.h"
#include "Scheduler.h"
#include "Session.h"
#include "UIAsyncImageView.h"
#include "Value.h"

#include <QFile>
#include <QPointer>
#include <QSet>

#include <map>

namespace {
int kRoomCatalogueContext;
constexpr double kSoundCheck = 0.25;
// 4 MiB; a larger file is refused before it is read into memory.
constexpr qint64 kMaxBundleList = 4 << 20;

// The bundle's own catalogue; empty when the file is missing, unreadable or no list.
fnd::Value bundleGifts() {
    QFile f(fnd::paths::bundleFile(QStringLiteral("gifts.plist")));
    // A missing file has size 0, so it passes the size test and fails at opening. One that is too
    // large is logged as unreadable.
    if (f.size() > kMaxBundleList || !f.open(QIODevice::ReadOnly)) {
        appLog(QStringLiteral("gifts.plist: %1").arg(f.exists() ? QStringLiteral("unreadable") : QStringLiteral("missing")));
        return fnd::Value::array();
    }
    QString error;
    const fnd::Value list = fnd::Value::fromPlist(f.readAll(), &error);
    if (!list.isArray()) {
        appLog(QStringLiteral("gifts.plist: no list (%1)").arg(error));
        return fnd::Value::array();
    }
    return list;
}
}  // namespace

RoomGiftCatalogue::RoomGiftCatalogue(QObject *parent) : QObject(parent) {}

// The request's observer is removed and the players are stopped while their owner still exists.
RoomGiftCatalogue::~RoomGiftCatalogue() {
    cancelRequest();
    stopAllGiftSounds();
}

// Without the observer a late state change no longer loads pictures or emits catalogueLoaded.
void RoomGiftCatalogue::cancelRequest() {
    if (glist_) {
        glist_->removeContextObserver(this);
        glist_->cancelRequest();
    }
}

void RoomGiftCatalogue::ensureList() {
    if (!glist_)
        glist_ = ModelSupport::makeModel<GiftList>();
}

void RoomGiftCatalogue::getGiftList(const QString &rid) {
    ensureList();
    glist_->allocContext(Session::sharedSession());
    QPointer<RoomGiftCatalogue> self(this);
    // The handler may run after this object is gone, hence the guarded pointer. States other than
    // 3 and 4 are passed over.
    glist_->initWithObserverContext(this, &kRoomCatalogueContext, [self](const fnd::KeyChange &c) {
        const int status = int(c.newValue.toInt64());
        if (!self)
            return;
        if (status == 3) {
            // Stored before loadGiftPic, which fills the list from this same slot.
            Session::sharedSession()->setCacheObject(kCacheSlot, *self->glist_);
            self->loadGiftPic();
        } else if (status == 4) {
            // After a failure the list comes from the cache or, if that leaves it empty, from the
            // bundle.
            self->loadGiftPic();
        }
    });
    glist_->rid = rid;
    glist_->getGiftList();
}

// Can also be called without a request, since it creates the list itself when needed.
void RoomGiftCatalogue::loadGiftPic() {
    ensureList();
    Session::sharedSession()->fillWithCache(kCacheSlot, *glist_);
    if (glist_->gifts.empty()) {
        std::vector<std::shared_ptr<Gift>> gifts = Gift::decodeGiftArrayCacehFile(bundleGifts());
        std::map<QString, std::shared_ptr<Gift>> dict;
        fnd::Value published = fnd::Value::dictionary();
        for (const std::shared_ptr<Gift> &g : gifts) {   // a later duplicate id wins
            // Only the dictionaries drop duplicates: two entries with one id stay two in the list,
            // while both dictionaries keep the second.
            dict[g->gid] = g;
            published.set(g->gid, g->toDict());
        }
        glist_->gifts = std::move(gifts);
        glist_->giftDict = std::move(dict);
        // Published for lookups by gift id outside this class; it is done only when the bundle's
        // list is used.
        Session::sharedSession()->setCacheMemValue(QStringLiteral("gift_dict"), published);
    }
    // Only the image cache is filled: chat lines and animations then show pictures at once. A
    // picture is asked for once however many entries share its id.
    QSet<QString> asked;
    for (const std::shared_ptr<Gift> &g : glist_->gifts) {
        const QString url = g->getGiftImageUrlByGid(g->gid, 1);
        if (url.isEmpty() || asked.contains(url))
            continue;
        asked.insert(url);
        ++prefetches_;
        UIAsyncImageView::classLoadImage(url, [](const ui::Image &) {}, [](const ImageError &) {});
    }
    // Sent even if the list is still empty, and without waiting for the pictures.
    emit catalogueLoaded();
}

void RoomGiftCatalogue::playGiftSound(const Gift *gift) {
    if (!gift)
        return;
    // A gift without a sound file gives an empty path and is passed over silently.
    const QString path = gift->getSoundFilePath();
    if (path.isEmpty())
        return;
    auto player = std::make_unique<media::MediaPlayer>(path.toStdString());
    // A player that can't play is freed on return and never joins giftSounds_, so it can't push
    // out a sound that is playing.
    if (player->itemStatus() != media::MediaPlayer::kItemReadyToPlay) {
        appLog(QStringLiteral("gift sound %1 cannot be opened").arg(path));
        return;
    }
    if (int(giftSounds_.size()) > kSoundCapacity) {
        giftSounds_.front()->pause();
        giftSounds_.pop_front();
    }
    // The player has no end callback: a check while it plays finds its end, and the removal
    // waits for the check to return.
    QPointer<RoomGiftCatalogue> self(this);
    // Checked every 0.25 s. Erasing the player right here would destroy it inside its own
    // callback, so the removal is put off to a call of its own, and the object is checked again
    // when that runs.
    player->addPeriodicTimeObserver(kSoundCheck, this, [self](media::MediaPlayer::Time) {
        if (self)
            fnd::afterDelay(self, 0, [self] {
                if (self)
                    self->dropFinished();
            }, QStringLiteral("dropFinished"));
    });
    player->play();
    // From here the deque owns the player; several sounds may play at the same time.
    giftSounds_.push_back(std::move(player));
}

// One pass removes all players that are done, not just the one whose check asked for it. Failed
// ones count too, as they would never reach an end.
void RoomGiftCatalogue::dropFinished() {
    for (auto it = giftSounds_.begin(); it != giftSounds_.end();) {
        if ((*it)->reachedEnd() || (*it)->itemStatus() == media::MediaPlayer::kItemFailed)
            it = giftSounds_.erase(it);
        else
            ++it;
    }
}

void RoomGiftCatalogue::stopAllGiftSounds() {
    for (const auto &p : giftSounds_)
        p->pause();
    giftSounds_.clear();
}

// An index out of range gives null. The pointer is only borrowed and ends with the sound's
// removal.
media::MediaPlayer *RoomGiftCatalogue::soundAt(int index) const {
    return index >= 0 && index < int(giftSounds_.size()) ? giftSounds_[size_t(index)].get() : nullptr;
}
