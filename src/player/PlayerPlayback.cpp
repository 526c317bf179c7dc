/*
 * Keeps the player page in step with the shared player and the current item of the play list. A
 * source change or a detail reply leads to readCurrentPlay, which refreshes the page and lets
 * updatePlayer start the item unless the player already holds it. Load and playback notifications
 * then drive the spinner, the cover, the play button and the timer, whose ticks move the lyrics,
 * the slider and the labels. The state lives on the page: isHidenSignView_ records whether the
 * spinner should be hidden, and animationFinished_ whether events may show it yet. Delayed
 * closures hold the page or a view by QPointer, since either may be gone when they run.
 */
#include "PlayerPlayback.h"

#include "PlayerViewController.h"
#include "PlayerPostDisplay.h"

#include "AccompanyDownload.h"
#include "Account.h"
#include "ActivityIndicatorView.h"
#include "AnimationInfo.h"
#include "AppLog.h"
#include "Button.h"
#include "ContextError.h"
#include "CustomUIActionSheet.h"
#include "FileDownloadManager.h"
#include "Font.h"
#include "ImageView.h"
#include "KNViewController.h"
#include "Label.h"
#include "LikedTable.h"
#include "LyricScrollView.h"
#include "NotificationCenter.h"
#include "PhotoList.h"
#include "PhotoSlideshow.h"
#include "PlayItems.h"
#include "PlayList.h"
#include "SNSCenter.h"
#include "SNSContent.h"
#include "SVTallyxLog.h"
#include "Screen.h"
#include "ScreenCommon.h"
#include "ScreenFactory.h"
#include "ScreenRootView.h"
#include "ScrollView.h"
#include "Session.h"
#include "Slider.h"
#include "Song.h"
#include "SongQueue.h"
#include "StringDate.h"
#include "StringFrame.h"
#include "StudioText.h"
#include "TapGestureRecognizer.h"
#include "ThirdPlatformSnsLog.h"
#include "UIAsyncImageView.h"
#include "UIMenuBar.h"
#include "UIMenuBarItem.h"
#include "UserInfoViewController.h"
#include "UserRelation.h"
#include "WeiBo.h"
#include "WeiboDetailViewControllerV3.h"
#include "WorkShare.h"
#include "iVelum.h"

#include <QBuffer>
#include <QPointer>
#include <cmath>

namespace {

// A load state in which the player has what it needs to play: playable, not stalled.
bool playsWithoutWaiting(int load) {
    // Stalled outweighs the other bits: playable together with stalled still counts as waiting,
    // and so does 0, which applyPlaybackState uses when there is no player.
    return !(load & media::MoviePlayer::kLoadStalled) &&
           (load & (media::MoviePlayer::kLoadPlayable | media::MoviePlayer::kLoadPlaythroughOK)) != 0;
}

const QString kMainList = QStringLiteral("playlist.plist");
// Only the address matters: it marks the detail request's observation.
int kDetailContext;

// The movie player's notifications, then the shared player's own (a stop the app asked for too).
const QStringList &observedNames() {
    // Built once, on first use. enablePlayerObserver both adds and removes by this list, so a name
    // added here is also dropped when the page stops listening.
    static const QStringList names = media::MoviePlayer::notificationNames({QStringLiteral("kplayer_source_changed"), QStringLiteral("kplayer_stop_by_app")});
    return names;
}

}  // namespace

// Takes over the list's current item. A new item gets its album request, lyrics and playback; the
// same item again keeps its album and lyrics, but updatePlayer still runs, so it is started if the
// player holds something else by now.
void PlayerPlayback::readCurrentPlay() {
    if (!page_.hasViews())
        return;
    const PlayItem old = page_.playItem_.lock();
    const PlayItem current = PlayList::defaultPlayList()->currentItem();
    // Stored before the calls below, because updateLyricView and updatePlayer read the item from
    // the page and not from this local.
    page_.playItem_ = current;
    if (!current) {
        appLog(QStringLiteral("onPlayerEvent, current item is (null)"));
        return;
    }
    if (current == old) {
        updatePlayer();
        page_.updateView();
        startTimer();
        return;
    }
    page_.display_->showPhotoCount(0);   // the last work's album is not this one's
    // A video fills the picture area with the player's own view, so an album is requested only for
    // other works.
    if (!isVideoWeibo())
        page_.doAction(PlayerViewController::kAlbumRequest);
    page_.updateView();
    updateLyricView();
    updatePlayer();
    startTimer();
}

bool PlayerPlayback::isVideoWeibo() {
    const auto source = page_.sourcePost();
    if (!source)
        return false;
    // Either sign is enough: a post whose content contains media=v counts as a video even when
    // isVideo() is false.
    return source->isVideo() || source->content().contains(QStringLiteral("media=v"));
}

// Calls initView before touching the lyric view, where its neighbours give up without views. With
// no item the lyric view is still called, with an empty address.
void PlayerPlayback::updateLyricView() {
    page_.initView();
    const PlayItem item = page_.playItem_.lock();
    page_.m_lyricView->loadLyric(item ? item->lycURL().toString() : QString());
}

// Sets up the picture area for a video or a song, then compares the address the player holds with
// the item's and calls play only when they differ, so coming back to a page does not restart its
// work. A downloaded copy is preferred to the network address.
void PlayerPlayback::updatePlayer() {
    if (!page_.hasViews())
        return;
    const PlayItem item = page_.playItem_.lock();
    if (!item)
        return;
    const QUrl local = FileDownloadManager::sharedManager()->urlForItem(item);
    media::MoviePlayer *mp = page_.moviePlayer();
    if (isVideoWeibo()) {
        page_.videoPreviewView_->setHidden(false);
        ui::View *movie = KPlayer::defaultPlayer()->view();
        movie->setFrame(page_.videoPreviewView_->bounds());
        if (mp)
            mp->setControlStyle(media::MoviePlayer::kControlNone);
        // The movie view belongs to the shared player, so it may be sitting elsewhere; it is added
        // only when it is not already in this page's preview.
        if (movie->superview() != page_.videoPreviewView_)
            page_.videoPreviewView_->addSubview(movie);
        if (const auto source = page_.sourcePost())
            page_.videoBackgroundView_->LoadImage(source->cover_url(), ui::Image::named(QStringLiteral("DareVizozu_background.jpg")));
    } else {
        page_.videoPreviewView_->setHidden(true);
        page_.videoBackgroundView_->setAlpha(0);
    }
    // Playing that began before the page listened sends no state change, so the button is set from
    // the present state.
    if (mp && mp->playbackState() == media::MoviePlayer::kStatePlaying)
        setPlayImage(true);
    QString remote;
    if (const auto source = page_.sourcePost())
        remote = source->getSongUrl();
    const QString content = mp ? mp->contentURL() : QString();
    const QUrl contentUrl = QUrl::fromUserInput(content);
    const bool contentIsFile = !content.isEmpty() && (content.startsWith(u'/') || contentUrl.isLocalFile());
    // A file matches only the item's download, a stream only the post's song address. A work that
    // is streaming therefore goes on streaming even if its download has finished meanwhile. An
    // empty address matches nothing.
    bool playing = false;
    if (contentIsFile)
        playing = !local.isEmpty() && QUrl::fromLocalFile(contentUrl.isLocalFile() ? contentUrl.toLocalFile() : content) == local;
    else
        playing = !content.isEmpty() && QUrl(content) == QUrl(remote);
    if (playing) {
        page_.processSlider_->setEnabled(true);
        return;
    }
    // Seeking waits for the new work: the duration notification or the playing state enables the
    // slider again.
    page_.processSlider_->setEnabled(false);
    KPlayer::defaultPlayer()->play(!local.isEmpty() ? local : item->songURL());
}

void PlayerPlayback::enablePlayerObserver(bool enable) {
    // A repeated call changes nothing. Without this check a second enable would register the page
    // twice and each event would be handled twice.
    if (enable == page_.isEnable_)
        return;
    page_.isEnable_ = enable;
    auto &nc = fnd::NotificationCenter::defaultCenter();
    if (!enable) {
        // Only the player's names: the page follows other news (a post's counts) while away.
        for (const QString &name : observedNames())
            nc.removeObserver(&page_, name);
        return;
    }
    QPointer<PlayerViewController> self(&page_);
    for (const QString &name : observedNames())
        nc.addObserver(&page_, name, [self](const fnd::Notification &n) {
            if (self)
                self->onPlayerEvent(n);
        });
}

// Shows what a tap would do, not what is going on: the pause picture while playing, the play
// picture otherwise.
void PlayerPlayback::setPlayImage(bool playing) {
    page_.playOrPauseButton_->setImage(ui::Image::named(playing ? QStringLiteral("player_pause") : QStringLiteral("player_play")));
}

// Runs in two linked steps: the first shows the chosen symbol, the second fades the pause symbol
// out and brings the spinner to its recorded state. Each block checks the page again, because it
// may have closed since the step before.
void PlayerPlayback::fadeSymbolsAfterStop(bool offerPlay) {
    QPointer<PlayerViewController> self(&page_);
    ui::View::animate(
        0, 0.5, ui::AnimationOptionNone,
        [self, offerPlay] {
            if (!self || !self->hasViews())
                return;
            self->screenPlayImage_->setAlpha(offerPlay ? 1 : 0);
            self->screenPauseImage_->setAlpha(offerPlay ? 0 : 1);
        },
        [self](bool) {
            if (!self || !self->hasViews())
                return;
            ui::View::animate(
                0.5,
                [self] {
                    if (!self || !self->hasViews())
                        return;
                    self->screenPauseImage_->setAlpha(0);
                    // The flag is read when this block runs, not when the stop came, so a load
                    // event that arrived during the first step decides whether the spinner shows.
                    self->playerIndicatorView_->setHidden(self->isHidenSignView_);
                },
                [self](bool) {
                    if (!self || !self->hasViews())
                        return;
                    // From here on applyLoadState and applyPlaybackState may show the spinner
                    // themselves; until then they only record the need for it in isHidenSignView_.
                    self->animationFinished_ = true;
                    // A work that plays needs no spinner; one still loading to play keeps it.
                    media::MoviePlayer *mp = self->moviePlayer();
                    if (mp && mp->playbackState() == media::MoviePlayer::kStatePlaying && playsWithoutWaiting(mp->loadState()))
                        self->playerIndicatorView_->setHidden(true);
                });
        });
}

// Uncovers the movie once the work can play. The stopped state sets the cover back to full alpha.
void PlayerPlayback::fadeVideoCover() {
    QPointer<UIAsyncImageView> cover(page_.videoBackgroundView_);
    ui::View::animate(0.5, 0.5, ui::AnimationOptionNone, [cover] {
        if (cover)
            cover->setAlpha(0);
    });
}

// Sorts the notifications by name; a name without a branch is only logged. The load and playback
// branches ask the player for its present state instead of reading one from the notification, so
// the handlers act on what holds now.
void PlayerPlayback::onPlayerEvent(const fnd::Notification &notification) {
    if (!page_.hasViews())
        return;
    const QString &name = notification.name;
    appLog(QStringLiteral("PlayViewController onPlayerEvent %1").arg(name));
    media::MoviePlayer *mp = page_.moviePlayer();
    if (name == QLatin1String(media::MoviePlayer::kDurationAvailableNotification)) {
        startTimer();
        page_.processSlider_->setEnabled(true);
    } else if (name == QLatin1String(media::MoviePlayer::kLoadStateDidChangeNotification)) {
        applyLoadState(mp ? mp->loadState() : 0);
    } else if (name == QLatin1String(media::MoviePlayer::kPlaybackDidFinishNotification)) {
        page_.screenPlayImage_->setAlpha(1);
        // A work that cannot be played (gone from the server, unreadable, a server that did not
        // answer) says so, stops waiting for it and offers ▶, which asks for it again.
        if (notification.userInfo.value(QString::fromLatin1(media::MoviePlayer::kFinishReasonKey)).toInt64() ==
            media::MoviePlayer::kFinishError) {
            // The flag is set along with the view, or a symbol fade still running would show the
            // spinner again in its second step.
            page_.isHidenSignView_ = true;
            page_.playerIndicatorView_->setHidden(true);
            page_.toast(QStringLiteral("播放失败，请稍后再试"));
        }
    } else if (name == QLatin1String(media::MoviePlayer::kPlaybackStateDidChangeNotification)) {
        applyPlaybackState(mp ? mp->playbackState() : 0);
    } else if (name == QLatin1String("kplayer_source_changed")) {
        readCurrentPlay();
    }
}

// The bits are tested in order, stalled first, so playable with stalled takes the stalled branch,
// in agreement with playsWithoutWaiting. A load with none of the three bits leaves the page as it
// is.
void PlayerPlayback::applyLoadState(int load) {
    if (!page_.hasViews())
        return;
    appLog(QStringLiteral("PlayViewController onPlayerEvent loadState %1").arg(load));
    if (load & media::MoviePlayer::kLoadStalled) {
        setPlayImage(false);
        page_.playOrPauseButton_->setEnabled(false);
        // During the symbols' fade the spinner is held back; the flag cleared below makes the
        // fade's second step show it.
        if (page_.animationFinished_)
            page_.playerIndicatorView_->setHidden(false);
        page_.isHidenSignView_ = false;
    } else if (load & media::MoviePlayer::kLoadPlayable) {
        page_.playOrPauseButton_->setEnabled(true);
        page_.playerIndicatorView_->setHidden(true);
        page_.isHidenSignView_ = true;
        fadeVideoCover();
    } else if (load & media::MoviePlayer::kLoadPlaythroughOK) {
        page_.playerIndicatorView_->setHidden(true);
        page_.isHidenSignView_ = true;
        fadeVideoCover();
    }
}

void PlayerPlayback::followLoadState(int load, bool playing) {
    // Load events tell only changes: a page that opens on a work the player has already loaded
    // hears none, so it starts from what the player holds; one that opens on a work still
    // loading to play spins until it plays or fails.
    const bool loaded = playsWithoutWaiting(load);
    page_.isHidenSignView_ = loaded;
    // Three cases: a loaded work hides the spinner, an unloaded one that is to play shows it, and
    // an unloaded one that is not to play leaves it untouched.
    if (loaded || playing)
        page_.playerIndicatorView_->setHidden(loaded);
}

void PlayerPlayback::applyPlaybackState(int state) {
    if (!page_.hasViews())
        return;
    appLog(QStringLiteral("PlayViewController onPlayerEvent playbackState %1").arg(state));
    switch (state) {
    case media::MoviePlayer::kStateStopped:
        // The timer goes first, so that no later tick overwrites the slider and the label reset
        // below.
        closeTimer();
        setPlayImage(false);
        page_.processSlider_->setValue(page_.processSlider_->minimumValue());
        page_.songTimeLabel_->setText(QStringLiteral("00:00"));
        page_.videoBackgroundView_->setAlpha(1);
        fadeSymbolsAfterStop();
        break;
    case media::MoviePlayer::kStatePlaying: {
        startTimer();
        setPlayImage(true);
        page_.processSlider_->setEnabled(true);
        page_.screenPlayImage_->setAlpha(0);
        // Playing what was loaded before the page listened brings no load event: the spinner and
        // the cover go as that event would have made them go. Playing what is still loading
        // waits for it with the spinner turning (once the symbols' fade has ended).
        media::MoviePlayer *mp = page_.moviePlayer();
        const int load = mp ? mp->loadState() : 0;
        if (playsWithoutWaiting(load)) {
            // This load has passed playsWithoutWaiting, so the call ends in the playable or the
            // playthrough branch and not in the stalled one.
            applyLoadState(load);
        } else {
            page_.isHidenSignView_ = false;
            if (page_.animationFinished_)
                page_.playerIndicatorView_->setHidden(false);
        }
        break;
    }
    case media::MoviePlayer::kStatePaused:
    case media::MoviePlayer::kStateInterrupted:
        // The slider and the labels keep their place; the playing state starts the timer again.
        closeTimer();
        break;
    case media::MoviePlayer::kStateSeekingForward:
    case media::MoviePlayer::kStateSeekingBackward:
        // Only the record changes here: a spinner already on screen is not touched, but a symbol
        // fade still running will leave it hidden.
        page_.isHidenSignView_ = true;
        break;
    default:
        break;
    }
}

// A new item, the duration notification and the playing state can each call this for one work, so
// it has to bear being called while the timer runs.
void PlayerPlayback::startTimer() { TimerSwap::startTimer(page_.m_timer, page_.m_swap); }

void PlayerPlayback::closeTimer() { TimerSwap::closeTimer(page_.m_timer); }

void PlayerPlayback::onTimerUpdate(fnd::Timer *) {
    if (!page_.hasViews())
        return;
    media::MoviePlayer *mp = page_.moviePlayer();
    const double t = mp ? mp->currentPlaybackTime() : std::nan("");
    // The lyrics count in whole milliseconds: 12.3456 s becomes 12345. An unknown time, NaN, which
    // also stands for no player, becomes 0.
    page_.m_lyricView->setSchedule(std::isnan(t) ? 0 : int(std::trunc(t * 1000)));
    const double duration = mp ? mp->duration() : 0;
    // A duration of 0 or NaN, not known yet, leaves the slider and labels alone and keeps the
    // division below from dividing by zero.
    if (duration > 0) {
        const double now = std::isnan(t) ? 0 : t;
        // While a finger holds the slider the tick must not pull it back; the labels still follow
        // the playback. Otherwise 30 s of 120 s sets it to 0.25.
        if (!page_.processSlider_->isTouchInside())
            page_.processSlider_->setValue(now / duration);
        page_.songTimeLabel_->setText(PlayerViewController::timeText(int(now)));
        // Despite its name this label gets the whole duration, not the time left.
        page_.songRestTimeLabel_->setText(PlayerViewController::timeText(int(duration)));
        page_.playTimeLabel_->setText(page_.songTimeLabel_->text() + QStringLiteral(" / ") + page_.songRestTimeLabel_->text());
    }
    // Ticks are counted even without a duration, so the slideshow also moves on while a stream has
    // none. It halts when the timer is closed.
    ++page_.stage_;
    if (page_.stage_ % PlayerViewController::kSlideshowTicks == 0)
        page_.performTransition();
}

void PlayerPlayback::sliderValueChanged() {
    media::MoviePlayer *mp = page_.moviePlayer();
    if (!mp)
        return;
    const double duration = mp->duration();
    const double value = page_.processSlider_->value();
    // The value is a share of the work, as onTimerUpdate sets it. The label uses the duration cut
    // to whole seconds, the seek uses all of it: 0.5 of 200.8 s shows 100 and seeks to 100.4.
    page_.songTimeLabel_->setText(PlayerViewController::timeText(int(value * int(duration))));
    mp->setCurrentPlaybackTime(duration * value);
}

// The schedule goes to the player unchanged, so it must be in seconds, unlike the slider's share
// or the milliseconds given to the lyric view.
void PlayerPlayback::onUIEventSeek(QObject *, double schedule) {
    if (media::MoviePlayer *mp = page_.moviePlayer())
        mp->setCurrentPlaybackTime(schedule);
}

void PlayerPlayback::handleTap() { controlPlayOrPause(); }

// Toggles by the player's state, with seeking counted as playing. Pausing swaps the lyrics for the
// time view and playing swaps them back; the timer is left to the playback notification that
// follows. A state in neither group is only logged.
void PlayerPlayback::controlPlayOrPause() {
    media::MoviePlayer *mp = page_.moviePlayer();
    if (!mp)
        return;
    const int state = mp->playbackState();
    logIfMask4("onPlayClick %d", state);
    if (state == media::MoviePlayer::kStatePlaying || state == media::MoviePlayer::kStateSeekingForward ||
        state == media::MoviePlayer::kStateSeekingBackward) {
        mp->pause();
        page_.event(QStringLiteral("Pausesong"), QStringLiteral("playerVC_pausesong"));
        page_.m_lyricView->setHidden(true);
        page_.playTimeView_->setHidden(false);
        QPointer<ui::ImageView> play(page_.screenPlayImage_);
        ui::View::animate(0.5, [play] {
            if (play)
                play->setAlpha(1);
        });
    } else if (state == media::MoviePlayer::kStateStopped || state == media::MoviePlayer::kStatePaused ||
               state == media::MoviePlayer::kStateInterrupted) {
        // Comes before the load state is read, because play may ask for the work again and so
        // change that state.
        mp->play();
        // A work not loaded (its load failed, so play asked for it again) waits for it again.
        if (!playsWithoutWaiting(mp->loadState())) {
            page_.isHidenSignView_ = false;
            page_.playerIndicatorView_->setHidden(false);
        }
        page_.event(QStringLiteral("Playsong"), QStringLiteral("playerVC_playsong"));
        page_.m_lyricView->setHidden(false);
        page_.playTimeView_->setHidden(true);
        page_.screenPlayImage_->setAlpha(0);
        // The pause symbol fades in and then out. Only the image view is captured, and it is
        // checked in both steps because the page may close between them.
        QPointer<ui::ImageView> pause(page_.screenPauseImage_);
        ui::View::animate(
            0.5,
            [pause] {
                if (pause)
                    pause->setAlpha(1);
            },
            [pause](bool) {
                ui::View::animate(0.5, [pause] {
                    if (pause)
                        pause->setAlpha(0);
                });
            });
    }
}

void PlayerPlayback::stopPlayer() {
    if (media::MoviePlayer *mp = page_.moviePlayer()) {
        mp->stop();
        // With the address cleared, updatePlayer finds no match and starts the work afresh, even
        // if it is the same one.
        mp->setContentURL(QString());
    }
}

// Notes which item is current as the request goes out, so that onDetailStatus can drop a reply
// that comes after the list has moved on.
void PlayerPlayback::getWeiboDetail() {
    if (!page_.weiboAPI_) {
        page_.weiboAPI_ = RequestObj::makeShared<WeiBo>();
        page_.weiboAPI_->setTid(page_.weiboId_);
    }
    const PlayItem current = PlayList::defaultPlayList()->currentItem();
    page_.detailSentOn_ = current;
    page_.detailSentOnNothing_ = !current;
    QPointer<PlayerViewController> self(&page_);
    // Observed before refresh(), so that a status change during that call is not missed.
    page_.weiboAPI_->initWithObserverContext(&page_, &kDetailContext, [self](const fnd::KeyChange &c) {
        if (self)
            self->playback_->onDetailStatus(PlayerViewController::statusOf(c));
    });
    page_.weiboAPI_->refresh();
}

void PlayerPlayback::onDetailStatus(int status) {
    // Other statuses are passed over: 3 brings the post, 4 reports a failure.
    if (status != 3 && status != 4)
        return;
    const PlayItem current = PlayList::defaultPlayList()->currentItem();
    const PlayItem sentOn = page_.detailSentOn_.lock();
    // Sent while A was current and B is current now: the reply is dropped, so it cannot push B out
    // of the one-item list. Sent on nothing with still nothing current: the reply is used.
    if (current != sentOn && !(page_.detailSentOnNothing_ && !current)) {
        appLog(QStringLiteral("PlayViewController detail reply for an item no longer current"));
        return;
    }
    if (status == 3 && page_.weiboAPI_) {
        PlayListRef list = PlayList::pushPlayList(kMainList);
        list->setLimit(1);
        const PlayItem item = PlayItems::fromWeiBo(page_.weiboAPI_);
        list->insertItemBelowCurrent(item);
        // readCurrentPlay below asks the list for its current item, so the new one must be made
        // current first.
        list->setCurrentItem(item);
    } else if (status == 4) {
        page_.toast(QStringLiteral("Operatioin failed"));
    }
    // The list has been filled by now even if the page has lost its views; only the page's refresh
    // is skipped.
    if (!page_.hasViews())
        return;
    readCurrentPlay();
    if (auto *container = qobject_cast<WeiboDetailViewControllerV3 *>(page_.rootViewController()))
        container->changePlayerTitle();
}
