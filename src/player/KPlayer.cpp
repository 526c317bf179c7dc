/*
 * Keeps the one KPlayer in g_player and loads content through switchTo(), which play, stall, stop
 * and the track steps share; stop passes it an empty URL. songURL() decides which address an item
 * is played from. Notification observation is switched on when the player is made and is off only
 * while content changes.
 */
#include "KPlayer.h"

#include "Dispatch.h"
#include "FileDownloadManager.h"
#include "KPlayerNotification.h"
#include "MoviePlayer.h"
#include "MoviePlayerView.h"
#include "NotificationCenter.h"
#include "PlayList.h"
#include "SystemLog.h"

#include <QFileInfo>
#include <QPointer>

namespace {
KPlayer *g_player = nullptr;

}  // namespace

KPlayer *KPlayer::defaultPlayer() {
    if (g_player) return g_player;
    // mainSync waits for the main thread, so g_player is set when it returns; the main thread must
    // not be waiting for this worker meanwhile.
    if (!fnd::isMainThread()) {
        // Made where it lives: the main thread (a worker asks for it before stopping it).
        fnd::mainSync([] { defaultPlayer(); });
        return g_player;
    }
    return make(true);
}

void KPlayer::prepare() {
    if (!g_player && fnd::isMainThread())
        make(false);
}

KPlayer *KPlayer::make(bool start) {
    KPlayerNotification::enablePlayerObserver(true);
    // g_player is set before play(), so a defaultPlayer() call made during the start gets this
    // object instead of making a second one.
    g_player = new KPlayer;
    if (start)
        g_player->play();
    return g_player;
}

bool KPlayer::exists() { return g_player != nullptr; }

void KPlayer::resetForTests() {
    delete g_player;
    g_player = nullptr;
    KPlayerNotification::enablePlayerObserver(false);
}

KPlayer::KPlayer() : player_(std::make_unique<media::MoviePlayer>()) {}

KPlayer::~KPlayer() {
    // The view was given a bare pointer to the player, so it goes first. If a screen's hierarchy
    // has already deleted it, the QPointer is null and the delete does nothing.
    delete view_.data();
    player_.reset();
}

void KPlayer::setPlayer(std::unique_ptr<media::MoviePlayer> player) {
    player_ = std::move(player);
    if (view_) static_cast<ui::MoviePlayerView *>(view_.data())->setPlayer(player_.get());
}

ui::View *KPlayer::view() {
    if (!view_) view_ = new ui::MoviePlayerView(player_.get());
    return static_cast<ui::MoviePlayerView *>(view_.data());
}

QUrl KPlayer::songURL(const PlayItem &item) {
    if (!item) return QUrl();
    const QUrl url = item->songURL();
    if (!url.isLocalFile()) return url;
    // A local address whose file is gone falls back to the downloaded copy, or to an empty URL
    // when there is none. Remote addresses are returned unchecked.
    if (QFileInfo(url.toLocalFile()).isFile()) return url;
    return FileDownloadManager::sharedManager()->urlForItem(item);
}

void KPlayer::switchTo(const QUrl &url, bool stopFirst, bool start, const char *logText) {
    fnd::systemLog(QStringLiteral("%1 %2").arg(QLatin1String(logText)).arg(player_ ? player_->playbackState() : -1));
    KPlayerNotification::enablePlayerObserver(false);
    if (player_) {
        if (stopFirst) player_->stop();
        // Local files are passed as plain paths and other addresses as URL strings; an empty URL
        // clears the content.
        player_->setContentURL(url.isEmpty() ? QString() : (url.isLocalFile() ? url.toLocalFile() : url.toString()));
    }
    KPlayerNotification::enablePlayerObserver(true);
    // Starts after observation is back on, so the notifications of the new playback are heard.
    if (start && player_ && !url.isEmpty()) player_->play();
}

void KPlayer::play() { play(songURL(PlayList::defaultPlayList()->currentItem())); }

void KPlayer::play(const QUrl &url) {
    switchTo(url, true, true, "KPlayer play");
    fnd::systemLog(QStringLiteral("KPlayer play %1 %2").arg(player_ ? player_->playbackState() : -1).arg(url.toString()));
}

void KPlayer::stall() {
    switchTo(songURL(PlayList::defaultPlayList()->currentItem()), true, false, "KPlayer stall");
}

void KPlayer::stop() {
    if (!fnd::isMainThread()) {
        // The recording screen and the live room stop the player from a worker thread: the
        // player and its observers are main-thread objects.
        QPointer<KPlayer> self(this);
        // The caller goes on before the stop has happened. The QPointer covers a player deleted
        // before the queued call runs.
        fnd::mainAsync([self] {
            if (self) self->stopOnMain();
        });
        return;
    }
    stopOnMain();
}

void KPlayer::stopOnMain() {
    switchTo(QUrl(), true, false, "KPlayer stop");
    PlayItem current = PlayList::defaultPlayList()->currentItem();
    // Posted after the content is cleared, so observers find the player already emptied.
    fnd::NotificationCenter::defaultCenter().post(QStringLiteral("kplayer_stop_by_app"), current.get());
}

void KPlayer::pause() {
    if (!player_) return;
    const int state = player_->playbackState();
    if (state == media::MoviePlayer::kStatePaused)
        player_->play();
    else if (state == media::MoviePlayer::kStatePlaying)
        player_->pause();
}

void KPlayer::nextTrack() {
    // The old content is replaced without a stop() first. The change is posted even when the URL
    // is empty and nothing starts.
    switchTo(songURL(PlayList::defaultPlayList()->nextItem()), false, true, "onNextClick");
    fnd::NotificationCenter::defaultCenter().post(QStringLiteral("kplayer_source_changed"));
}

void KPlayer::prevTrack() {
    switchTo(songURL(PlayList::defaultPlayList()->prevItem()), false, true, "onPrevClick");
    fnd::NotificationCenter::defaultCenter().post(QStringLiteral("kplayer_source_changed"));
}
