// The live room screen, timers and reconnection: the room clock, a lost connection, background and interruptions.
#include "VideoLivingViewController.h"
#include "VideoLivingViewController-internal.h"

#include "AlertView.h"
#include "Button.h"
#include "Image.h"
#include "Label.h"
#include "LiveRoomMedia.h"
#include "LiveServer.h"
#include "NotificationCenter.h"
#include "PhotoSlideshow.h"
#include "RoomLyricView.h"
#include "RoomUserBar.h"
#include "Scheduler.h"
#include "ScreenCommon.h"
#include "SocketBanzou.h"
#include "SocketClient.h"
#include "SocketUser.h"
#include <QPointer>
#include <algorithm>
#include <cmath>

using namespace livingroom;

// ---------------------------------------------------------------- timers

bool VideoLivingViewController::isTimerRunning() const { return roomTimer_->isValid(); }

void VideoLivingViewController::startTimer() {
    closeTimer();
    QPointer<VideoLivingViewController> self(this);
    roomTimer_->start(this, 1.0, true, [self] {
        if (self)
            self->onTimerUpdate();
    });
}

void VideoLivingViewController::closeTimer() {
    roomTimer_->invalidate();
    // The time of a turn that no longer runs would stand still in the title.
    songTimeLabel_->setText(QString());
}

void VideoLivingViewController::onTimerUpdate() {
    ++stage_;
    if (heartBeatInterval_ > 0 && stage_ % heartBeatInterval_ == 0 && iHoldTheMic())
        SocketClient::sendHeartBeatMessage(myUid(), roomId());
    const qint64 now = nowMs();
    const qint64 remaining = expireMs_ - now;
    const qint64 ms = isShowRoom() ? now - escapeMs_ : remaining;
    const QString text = timeText(std::max<qint64>(0, ms / 1000));
    songTimeLabel_->setText(text);
    // The singer's bar showed the song's length until the turn's clock runs; then it counts too.
    if (userBar_)
        userBar_->songTimeLabel()->setText(text);
    if (iHoldTheMic())
        micTimeLabel_->setText(text);
    if (stage_ % 5 == 0 && mediaType_ == 2 && photoShow_)
        photoShow_->performTransition();
    // A listener's lyric follows the singer's sound as the engine plays it (the packets carry the
    // song's time), so it waits when the sound waits. A turn whose song came without a length has
    // no time left to go by, and its lyric still follows the sound.
    const double length = onMicUser_ ? banzouMs(onMicUser_->banzou) : 0;
    if (lyricView_ && media_ && mode_ == 1 && onMicUser_ && !iHoldTheMic() && (remaining > 0 || length <= 0)) {
        double position = media_->currentTime();
        // A show room's clock counts from the turn's start, which may lie before the song's.
        if (isShowRoom())
            position -= double(expireMs_ - qint64(length) - escapeMs_) / 1000.0;
        lyricView_->setSchedule(int(std::max(0.0, position) * 1000));
    }
}

// ---------------------------------------------------------------- leaving

void VideoLivingViewController::cancelRequest() {
    // Every disappearance asks this too (a panel over the room): the room's own requests go only
    // when the room is left, and then nothing it asked for answers into a room that has gone.
    if (isLeaveRoom_) {
        if (videoRoom_)
            videoRoom_->cancelRequest();
        if (roomScore_)
            roomScore_->cancelRequest();
        if (liveServer_)
            liveServer_->cancelRequest();
        if (m_photoList)
            m_photoList->cancelRequest();
        if (giftStage_)
            giftStage_->cancelRequests();
    }
    KBaseViewController::cancelRequest();
}

// ---------------------------------------------------------------- connection loss

void VideoLivingViewController::receiveNetException() {
    if (isLeaveRoom_)
        return;
    isSocketConnect_ = false;
    common::popToSelf(this, false);
    forbiddenBottomButton(false);
    if (iHoldTheMic())
        cancelMicWithAction(1);
    removeNotificationObservers();
    QPointer<VideoLivingViewController> self(this);
    fnd::NotificationCenter::defaultCenter().addObserver(this, QStringLiteral("UIApplicationWillEnterForegroundNotification"),
                                                         [self](const fnd::Notification &) {
                                                             if (self)
                                                                 self->didBecomeActive();
                                                         });
    disconnectAll();
    showReconnectAlert();
}

void VideoLivingViewController::showReconnectAlert() {
    // One question at a time: a second loss while it is open asks nothing more.
    if (reconnectAlert_ && ui::AlertView::visibleAlerts().contains(reconnectAlert_.data()))
        return;
    auto *alert = new ui::AlertView(QString(), QStringLiteral("断开连接了, 是否要重连"), this, QStringLiteral("重连"), {QStringLiteral("取消")});
    alert->setTag(kAlertReconnect);
    reconnectAlert_ = alert;
    alert->show();
}

void VideoLivingViewController::netWorkChanged() {
    setNetStatusFromCache();
    if (isSocketConnect_)
        receiveNetException();
}

void VideoLivingViewController::disconnectAll() {
    closeTimer();
    shutDownRTMP(3);
    SocketClient::closeRoomSocket();
}

void VideoLivingViewController::reconnection() {
    addNotificationObserver();
    // Never the address and ticket of the last visit: the server there may have died and another
    // program taken its port. The API server hands them out again only once the peer at that
    // port has proved itself, so the login's ticket and the join's password go nowhere else.
    getSocketInitInfo();
}

void VideoLivingViewController::receiveEnterBackGroundException() {
    if (iHoldTheMic()) {
        if (isCountDownRunning())
            removeCountDownView();
        cancelMicWithAction(1);
    } else if (isVideoNow_ && media_) {
        // Nobody sees the pictures now: the video stream and the display stop, the sound goes on.
        media_->closeVideoStream();
        media_->stopCamera();
        if (ui::View *video = media_->videoView())
            video->setHidden(true);
    } else {
        removePhotoAsyImgages();
    }
    isInBackground_ = true;
}

void VideoLivingViewController::didBecomeActive() {
    isInBackground_ = false;
    const bool videoTurn = onMicUser_ && !onMicUser_->uid.isEmpty() && onMicUser_->isVideo();
    if (!videoTurn || !media_ || !hasVideoPermisson() || !hasVideoOpen_ || !isWifiOff()) {
        getCurrentAnchorPhotoes();
        return;
    }
    // Back to listening first (a turn given back on leaving already is): going there stops the
    // RTMP side, so the video stream comes after it.
    if (mode_ != 1)
        transformToAudienceMode();
    createVideoStream();
    startCapture(true);
    if (ui::View *video = media_->videoView())
        video->setHidden(false);
    isVideoNow_ = true;
    removePhotoAsyImgages();
    if (userBar_)
        userBar_->videoOffButton()->setImage(ui::Image::named(QStringLiteral("VideoRoom_closeVideo")));
}

void VideoLivingViewController::receiveInteruptException(bool began) {
    if (began) {
        if (iHoldTheMic())
            cancelMicWithAction(1);
        else if (media_)
            media_->stopEngine();
        return;
    }
    if (media_)
        media_->startEngine(aport_, mode_);
    QPointer<VideoLivingViewController> self(this);
    fnd::Scheduler::instance().afterDelay(this, 0.5, [self] {
        if (self)
            self->startTimer();
    });
}
