// The live room screen, timers and reconnection: the room clock, a lost connection, background and interruptions.
#include "VideoLivingViewController.h"
#include "VideoLivingViewController-internal.h"

#include "Account.h"
#include "ActionSheet.h"
#include "ActionSheetBadge.h"
#include "AlertView.h"
#include "Application.h"
#include "AppLog.h"
#include "Button.h"
#include "Font.h"
#include "ChatTableView.h"
#include "ContextError.h"
#include "DeviceAccess.h"
#include "DeviceInformation.h"
#include "FeedBack.h"
#include "GiftAnimationView.h"
#include "GiftBannerView.h"
#include "GiftShowRule.h"
#include "Image.h"
#include "ImageView.h"
#include "Label.h"
#include "LiveCountDownView.h"
#include "LiveMicSong.h"
#include "LiveRoomMedia.h"
#include "LiveRoomPasswords.h"
#include "LiveSheetChoice.h"
#include "LiveUser.h"
#include "LiveServer.h"
#include "MediaParameter.h"
#include "ModelSupport.h"
#include "Notification.h"
#include "NotificationCenter.h"
#include "NowPlaying.h"
#include "PhotoList.h"
#include "PhotoSlideshow.h"
#include "RQAlertPrompt.h"
#include "Room.h"
#include "RoomChatInput.h"
#include "RoomGiftStage.h"
#include "RoomInvitation.h"
#include "RoomLyricView.h"
#include "RequestObj.h"
#include "RoomTonePanel.h"
#include "RoomMenu.h"
#include "RoomTalkRules.h"
#include "RoomUserBar.h"
#include "SNSCenter.h"
#include "SNSContent.h"
#include "SVSocketMessage.h"
#include "ScoreShowView.h"
#include "Scheduler.h"
#include "ScreenCommon.h"
#include "ScreenFactory.h"
#include "ScrollView.h"
#include "SendGiftViewController.h"
#include "Session.h"
#include "SocketBanzou.h"
#include "SocketClient.h"
#include "SocketResult.h"
#include "SocketUser.h"
#include "Song.h"
#include "TapGestureRecognizer.h"
#include "TextField.h"
#include "Window.h"
#include "UIAsyncImageView.h"
#include "UIMenuBar.h"
#include "UserHeadViewController.h"
#include "UIViewBadgeView.h"
#include "UserDefaults.h"
#include "VideoLivingSession.h"
#include "iVelum.h"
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
    qint64 ms = isShowRoom() ? now - escapeMs_ : expireMs_ - now;
    const QString text = timeText(std::max<qint64>(0, ms / 1000));
    songTimeLabel_->setText(text);
    if (iHoldTheMic())
        micTimeLabel_->setText(text);
    if (stage_ % 5 == 0 && mediaType_ == 2 && photoShow_)
        photoShow_->performTransition();
    // A listener's lyric follows the time since the song began. Not its length less the time left:
    // a song from the singer's downloads comes without a length, and its lyric would stand still.
    if (lyricView_ && !iHoldTheMic() && onMicUser_) {
        qint64 position = std::max<qint64>(0, now - songStartMs_);
        if (const double length = banzouMs(onMicUser_->banzou); length > 0)
            position = std::min(position, qint64(length));
        lyricView_->setSchedule(int(position));
    }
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
    if (liveServer_ && !liveServer_->address.isEmpty() && !liveServer_->port.isEmpty())
        initNetworkConnection();
    else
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
