// The live room screen, mic turn and singing view: asking for the mic, the count-down and the turn.
#include "VideoLivingViewController.h"
#include "VideoLivingViewController-internal.h"

#include "Account.h"
#include "ActionSheet.h"
#include "AlertView.h"
#include "Button.h"
#include "LiveCountDownView.h"
#include "LiveMicSong.h"
#include "LiveRoomMedia.h"
#include "LiveSheetChoice.h"
#include "MediaParameter.h"
#include "NotificationCenter.h"
#include "QuestionView.h"
#include "Room.h"
#include "RoomLyricView.h"
#include "RoomSingingView.h"
#include "RequestObj.h"
#include "RoomTonePanel.h"
#include "Scheduler.h"
#include "ScreenCommon.h"
#include "ScreenFactory.h"
#include "Session.h"
#include "SocketBanzou.h"
#include "SocketClient.h"
#include "SocketUser.h"
#include "Song.h"
#include <QPointer>
#include <algorithm>
#include <cmath>
#include <utility>

using namespace livingroom;

// ---------------------------------------------------------------- the mic

bool VideoLivingViewController::isWifiOff() const {
    // Read the result against the name: callers take true to mean that the network may carry
    // video, and show their wifi tips on false.
    return LiveMediaPlan::isWifiOff(Session::sharedSession()->cacheMemValue(QStringLiteral("showVideo3G")).toBool(), netStatus_);
}

// The network's name as the turn announcements send it; a status other than 1 or 2 gives an empty
// text.
QString VideoLivingViewController::netWord() const {
    if (netStatus_ == 1)
        return QStringLiteral("cellular");
    if (netStatus_ == 2)
        return QStringLiteral("wifi");
    return {};
}

// Takes one of three roads: a show-room singer changes the song within his turn, a room that
// allows video asks for video or audio first, and otherwise the request goes out at once with no
// media named.
void VideoLivingViewController::SendReqMic(const std::shared_ptr<Song> &song) {
    if (!song || isLeaveRoom_)
        return;
    if (isShowRoom() && iHoldTheMic()) {
        // A show-room singer keeps the mic and only changes the song.
        common::popToSelf(this, false);
        song_ = song;
        loadLyricByBzid(song->bzid(), 2);
        if (media_)
            media_->attachSong(song);
        // The running turn's mid goes with the new song, so the change belongs to this turn and no
        // new one is asked for.
        SocketClient::sendChangeSongBanzouMessage(myUid(), roomId(), song->bzid(), onMicUser_->mid);
        fnd::NotificationCenter::defaultCenter().post(QStringLiteral("WaitMicPopSelf"));
        return;
    }
    if (!isShowRoom() && videoRoom_->allowVideo && hasVideoPermisson()) {
        // The song waits here while the sheet is open; reqMicChoice() takes it out. A second
        // request before the answer replaces it.
        tempSong_ = song;
        if (!sheetChoice_) {
            QPointer<VideoLivingViewController> self(this);
            // Made once and owned by the screen, because the sheet is given just a raw pointer to
            // it. The tag test lets through answers from this kind of sheet alone.
            sheetChoice_ = std::make_unique<LiveSheetChoice>([self](ui::ActionSheet *sheet, int index) {
                if (self && sheet && sheet->tag() == kSheetReqMic)
                    self->reqMicChoice(index);
            });
        }
        // The order of the titles fixes the indexes reqMicChoice() reads: 视频直播 answers 0 and 音频直播
        // answers 1.
        auto *sheet = new ui::ActionSheet(QString(), sheetChoice_.get(), QStringLiteral("取消"), QStringLiteral("视频直播"),
                                          {QStringLiteral("音频直播")});
        sheet->setTag(kSheetReqMic);
        sheet->showInView(view());
        return;
    }
    sendReqMic(song, QString());
}

void VideoLivingViewController::sendReqMic(const std::shared_ptr<Song> &song, const QString &media) {
    if (!song)
        return;
    // A valid address in ipodSongURL() marks a song from the phone itself. Its address, name and
    // length travel in the request; for other songs the ids are enough.
    const bool library = song->ipodSongURL().isValid() && !song->ipodSongURL().isEmpty();
    if (library) {
        // Encoding keeps the address's own separators from being read as part of the message: "a
        // b&c" becomes "a%20b%26c". The result is plain ASCII, so fromLatin1 loses nothing.
        const QString cdata = QString::fromLatin1(QUrl::toPercentEncoding(song->ipodSongURL().toString()));
        SocketClient::sendReqmicMessage(myUid(), roomId(), song->bzid(), cdata, song->name(), QStringLiteral("手机伴奏"), song->timeInfo(), media);
    } else {
        SocketClient::sendReqmicMessage(myUid(), roomId(), song->bzid(), song->uid(), media);
    }
    // Posted after either kind of request has gone out. A refusal in reqMicChoice() never gets
    // this far, so it posts nothing.
    fnd::NotificationCenter::defaultCenter().post(QStringLiteral("WaitMicPopSelf"));
}

void VideoLivingViewController::reqMicChoice(int buttonIndex) {
    // Emptied whatever the answer is, so a cancelled sheet leaves no song behind for a later one.
    const auto song = std::exchange(tempSong_, nullptr);
    if (buttonIndex == 0) {
        // Video needs camera, microphone and network, tested in that order; the first that is
        // lacking gives the single message shown, and no request is sent.
        if (!isCameraGranted_) {
            uninstallTips(QStringLiteral("您没有授权访问相机，不能视频演唱。您可以在 设置➔隐私➔相机 里面修改访问权限。"));
        } else if (!isMicphoneGranted_) {
            showMicrophoneAlert();
        } else if (!isWifiOff()) {
            uninstallTips(QStringLiteral("仅在Wifi环境下能排视频麦"));
        } else {
            sendReqMic(song, QStringLiteral("video"));
        }
    } else if (buttonIndex == 1) {
        if (isMicphoneGranted_)
            sendReqMic(song, QStringLiteral("audio"));
        else
            showMicrophoneAlert();
    }
}

void VideoLivingViewController::showMicrophoneAlert() {
    // The microphone's own setting is what the user has to change.
    auto *alert = new ui::AlertView(QString(), QStringLiteral("您没有授权访问麦克风，不能演唱。您可以在 设置➔隐私➔麦克风 里面修改访问权限。"), nullptr,
                                    QStringLiteral("知道了"), {});
    alert->show();
}

void VideoLivingViewController::showCountDownView() {
    // Nothing to confirm once the turn is gone or already announced and under way.
    if (isLeaveRoom_ || !initialised_ || !iHoldTheMic() || mode_ == 0)
        return;
    // The listening connection closes before the person chooses how to sing; startSinging() opens
    // the singer's own through initDarevizozu().
    shutDownRTMP(2);
    if (countDownView_)
        countDownView_->deleteLater();
    auto *panel = new LiveCountDownView(view()->bounds(), isShowRoom(), canPublishVideo() && isWifiOff());
    countDownView_ = panel;
    QPointer<VideoLivingViewController> self(this);
    panel->onButton = [self](int tag) {
        if (self)
            self->countDownBtnPress(tag);
    };
    panel->setAlpha(0);
    view()->addSubview(panel);
    // A toast still up (排麦成功) moves off its seconds.
    ui::questionShown(panel);
    QPointer<LiveCountDownView> shown(panel);
    ui::View::animate(0.3, [shown] {
        if (shown)
            shown->setAlpha(1);
    }, [self, shown](bool) {
        // The panel may have been answered, removed or replaced during the fade. Starting the
        // count then would run a clock for a panel that is no longer current.
        if (!self || !shown || self->countDownView_ != shown)
            return;
        // A give-up tap that was meant for the room behind must not end the turn at once.
        if (ui::Button *giveUp = shown->buttonWithTag(3)) {
            giveUp->setEnabled(false);
            QPointer<ui::Button> button(giveUp);
            fnd::Scheduler::instance().afterDelay(self, 1.5, [button] {
                if (button)
                    button->setEnabled(true);
            });
        }
        // The count starts when the fade is over, so the person sees all 15 seconds. The delay
        // carries the kCountDownTick name so that removeCountDownView() can cancel it.
        self->countDownNumber_ = kCountDownSeconds;
        shown->setSeconds(kCountDownSeconds);
        fnd::Scheduler::instance().afterDelay(self, 1.0, [self] {
            if (self)
                self->startCountDown();
        }, kCountDownTick);
    });
}

// One tick of the count, which schedules the next. Cancelling the pending tick first keeps a
// single chain running, so seconds are not counted twice.
void VideoLivingViewController::startCountDown() {
    fnd::Scheduler::instance().cancelPrevious(this, kCountDownTick);
    if (!countDownView_)
        return;
    // From 15 the first tick shows 14. The fifteenth takes 1 to 0 and, with no further tick
    // scheduled, falls through to give the turn back.
    if (countDownNumber_ > 0) {
        --countDownNumber_;
        countDownView_->setSeconds(countDownNumber_);
        if (countDownNumber_ > 0) {
            QPointer<VideoLivingViewController> self(this);
            fnd::Scheduler::instance().afterDelay(this, 1.0, [self] {
                if (self)
                    self->startCountDown();
            }, kCountDownTick);
            return;
        }
    }
    // Time is up: the turn goes back once (only a turn that is still mine).
    if (iHoldTheMic())
        cancelMicWithAction(1);
    removeCountDownView();
}

// The tags are the panel's buttons: 1 and 2 announce the turn, 3 gives it up. Other tags do
// nothing.
void VideoLivingViewController::countDownBtnPress(int tag) {
    switch (tag) {
    case 1:
        EnterAudioModel();
        break;
    case 2:
        EnterVideoModel();
        break;
    case 3:
        cancelLiving();
        break;
    default:
        break;
    }
}

void VideoLivingViewController::EnterAudioModel() {
    // A turn that went meanwhile (cut, given back) is announced no more.
    if (iHoldTheMic()) {
        // The same test the panel was built with picks the message, and it is made again at the
        // tap because the network may have changed since.
        if (canPublishVideo() && isWifiOff())
            SocketClient::sendVideoMessage(myUid(), roomId(), netWord());
        else
            SocketClient::sendAudionMessage(myUid(), roomId(), netWord());
    }
    removeCountDownView();
}

void VideoLivingViewController::EnterVideoModel() {
    if (iHoldTheMic())
        SocketClient::sendVideoMessage(myUid(), roomId(), netWord());
    removeCountDownView();
}

// The number covers the fade-out, when countDownView_ is already null. A panel removed at 9 still
// counts as running until the fade ends and the number returns to 15; one removed at 15, before
// the first tick, stops counting at once.
bool VideoLivingViewController::isCountDownRunning() const { return countDownView_ || countDownNumber_ <= 14; }

void VideoLivingViewController::cancelLiving() {
    if (iHoldTheMic())
        cancelMicWithAction(1);
    removeCountDownView();
}

// Every way out of the count-down ends here. The tick is cancelled and countDownView_ cleared at
// once, so nothing counts on or finds the old panel while it fades; the local pointer carries it
// to its deletion.
void VideoLivingViewController::removeCountDownView() {
    fnd::Scheduler::instance().cancelPrevious(this, kCountDownTick);
    QPointer<LiveCountDownView> panel = countDownView_;
    countDownView_ = nullptr;
    QPointer<VideoLivingViewController> self(this);
    if (!panel) {
        countDownNumber_ = kCountDownSeconds;
        return;
    }
    ui::View::animate(0.3, [panel] {
        if (panel)
            panel->setAlpha(0);
    }, [self, panel](bool) {
        if (self)
            self->countDownNumber_ = kCountDownSeconds;
        if (panel) {
            panel->removeFromSuperview();
            panel->deleteLater();
        }
    });
}

// The order matters: the clock is set and the lyric asked for before initDarevizozu() makes this
// the singer's side, and the camera comes last because startCapture() passes on the mode_ set
// there.
void VideoLivingViewController::startSinging() {
    // The server took my media: the turn is confirmed, whichever way the command went.
    if (countDownView_)
        removeCountDownView();
    showSingingView(true);
    // My turn's clock: the whole song from now (the server tells the others, not me).
    if (onMicUser_) {
        // The accompaniment's length comes first, the chosen song's own length second. With now at
        // 1000000 and 240000 ms to sing, expireMs_ is 1240000 and escapeMs_ 1000000. With neither
        // length known, leftMs_ stays 0 and the lyric below may supply it.
        const qint64 now = nowMs();
        leftMs_ = banzouMs(onMicUser_->banzou);
        if (leftMs_ <= 0 && song_)
            leftMs_ = LiveMicSong::lengthMs(*song_);
        expireMs_ = now + qint64(leftMs_);
        escapeMs_ = now;
    }
    // My own song's lyric comes from its file. A song whose length nothing told runs until its
    // lyric's last line ends.
    if (lyricView_) {
        // Set before the lyric is loaded, so that an end time reported during the load is not
        // missed.
        QPointer<VideoLivingViewController> self(this);
        lyricView_->onTimedLyric = [self](double endMs) {
            if (!self || !self->iHoldTheMic() || self->leftMs_ > 0)
                return;
            // Counted from the turn's start, not from now, so the time the lyric took to load is
            // not added: a start at 1000000 and an end at 200000 give 1200000. A length already
            // known wins, as does the first one reported.
            self->leftMs_ = clampMs(endMs);
            self->expireMs_ = self->escapeMs_ + qint64(self->leftMs_);
        };
        lyricView_->loadLyricFromLocal(song_ ? song_->getLyrcURL() : QString(), song_ ? song_->bzid() : QString());
    }
    initDarevizozu();
    if (media_ && canPublishVideo() && isWifiOff()) {
        // Stills of the camera go to the host the API's URL table names for them.
        RequestObj request;
        request.allocContext(Session::sharedSession());
        const QUrl sendUrl(request.doAPI(QStringLiteral("content.url.udpsendImage")));
        Account *me = Session::sharedSession()->account();
        // port(0) gives 0 when the address names no port, and a missing account sends an empty
        // nickname.
        media_->setImageSend(sendUrl.host(), sendUrl.port(0),
                             QStringLiteral("rid=%1&uid=%2&nickname=%3&usercount=%4")
                                 .arg(roomId(), onMicUser_ ? onMicUser_->uid : myUid(), me ? me->nickName() : QString())
                                 .arg(videoRoom_->userCount));
        setVideoViewHidden(false);
        startCapture(true);
        isVideoNow_ = true;
        removePhotoAsyImgages();
        singingView_->setCameraSwitchShown(true);
    } else {
        // A turn without video: a camera still running from before is stopped and the picture area
        // hidden, so nothing of it stays on screen.
        isVideoNow_ = false;
        if (media_)
            media_->stopCamera();
        setVideoViewHidden(true);
        singingView_->setCameraSwitchShown(false);
    }
}

// mode_ must be 0 before createNetConnection(), which would otherwise plan a listener's
// connection. The song is attached before the engine starts, and ensureMedia() makes media_ usable
// in the lines below.
void VideoLivingViewController::initDarevizozu() {
    mode_ = 0;
    ensureMedia();
    createNetConnection();
    media_->setEngineMode(aport_, 0);
    media_->attachSong(song_);
    media_->startEngine(aport_, 0);
}

// What follows the song's end depends on the room. A show-room singer keeps the mic and the song
// is set to id "0"; elsewhere the turn is given back.
void VideoLivingViewController::SendMusicFinish() {
    if (!iHoldTheMic() || isLeaveRoom_)
        return;
    if (isShowRoom()) {
        SocketClient::sendChangeSongBanzouMessage(myUid(), roomId(), QStringLiteral("0"), onMicUser_->mid);
        loadLyricByBzid(QStringLiteral("0"));
        return;
    }
    dropLeaveMicQuestion();
    // The room already listens when cancelMicWithAction() runs, so its own switch to listening is
    // skipped and the shutdown happens once.
    transformToAudienceMode();
    cancelMicWithAction(7);
}

void VideoLivingViewController::dropLeaveMicQuestion() {
    // The member is cleared before the dialog closes, so nothing that runs during the dismissal
    // finds it again. A dialog already destroyed reads as null here.
    QPointer<ui::AlertView> alert = std::exchange(leaveMicAlert_, nullptr);
    if (!alert)
        return;
    // No answer reaches the room: its "确定" would end whatever turn holds the mic now.
    alert->setDelegate(nullptr);
    alert->dismissWithClickedButtonIndex(alert->firstOtherButtonIndex(), false);
}

// Answers the singing view's buttons, not the tone button alone.
void VideoLivingViewController::showToneView(int tag) {
    switch (tag) {
    case RoomSingingView::kTone:
        tonePanel_->isTongViewShow(!tonePanel_->isToneViewHasShown());
        break;
    case RoomSingingView::kLeaveMic: {
        auto *alert = new ui::AlertView(QString(), QStringLiteral("确定下麦吗"), this, QStringLiteral("确定"), {QStringLiteral("取消")});
        alert->setTag(kAlertLeaveMic);
        // An older question has to go before the new one is stored, since dropLeaveMicQuestion()
        // closes whichever alert leaveMicAlert_ holds.
        dropLeaveMicQuestion();
        leaveMicAlert_ = alert;
        alert->show();
        break;
    }
    case RoomSingingView::kSongRequest:
        common::pushView(this, ScreenFactory::create(QStringLiteral("VideoDiangeViewController"),
                                                     fnd::Value{{"nib", QString("VideoDiangeViewController")}, {"room", videoRoom_->toDict()}}));
        break;
    case RoomSingingView::kCameraSwitch: {
        ui::Button *button = singingView_->button(RoomSingingView::kCameraSwitch);
        if (!isVideoNow_ || !button->isEnabled())
            break;
        // The camera takes a moment to turn: one switch at a time.
        button->setEnabled(false);
        // Starts the camera again facing the other way; startCapture() stores the new side, so the
        // next tap turns it back.
        startCapture(!cameraFront_);
        QPointer<VideoLivingViewController> self(this);
        fnd::Scheduler::instance().afterDelay(this, 2.0, [self] {
            if (self)
                self->enableCameraBtn();
        }, QStringLiteral("enableCameraBtn"));
        break;
    }
    default:
        break;
    }
}

void VideoLivingViewController::enableCameraBtn() {
    // The singing view may be gone by the time the delay ends.
    if (singingView_)
        singingView_->button(RoomSingingView::kCameraSwitch)->setEnabled(true);
}

// Without media nothing is started and cameraFront_ keeps its value, so the flag follows what was
// last asked of the camera.
void VideoLivingViewController::startCapture(bool front) {
    if (!media_)
        return;
    cameraFront_ = front;
    // Bounds the wire's text as createNetConnection() does: "1280" stays 1280, "99999" becomes
    // 4096, and a negative number or plain words become 0.
    auto number = [](const QString &text, int most) { return std::clamp(text.toInt(), 0, most); };
    const auto p = videoParameter_ ? videoParameter_ : std::make_shared<MediaParameter>();
    media_->startCamera(mode_, front, number(p->widthNum, 4096), number(p->heightNum, 4096), number(p->fps, 60));
}
