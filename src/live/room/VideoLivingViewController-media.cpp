// The live room screen, media wiring: the live engine, the RTMP connections and the player observer.
#include "VideoLivingViewController.h"
#include "VideoLivingViewController-internal.h"

#include "AppLog.h"
#include "Button.h"
#include "Image.h"
#include "LiveRoomMedia.h"
#include "MediaParameter.h"
#include "RoomLyricView.h"
#include "RoomTonePanel.h"
#include "RoomUserBar.h"
#include "Scheduler.h"
#include "Session.h"
#include "SocketClient.h"
#include "SocketUser.h"
#include <QPointer>
#include <algorithm>
#include <cmath>

using namespace livingroom;

// ---------------------------------------------------------------- media

LiveRoomMedia &VideoLivingViewController::ensureMedia() {
    // The media object is made once and kept; later calls return the same one, so the callbacks
    // and the panel's tone below are installed a single time.
    if (media_)
        return *media_;
    media_ = LiveRoomMedia::make();
    // The callbacks hold a QPointer instead of this, so an event that arrives after the screen is
    // destroyed does nothing.
    QPointer<VideoLivingViewController> self(this);
    LiveRoomMedia::Events events;
    events.engineStatus = [self](int status) {
        if (self)
            self->doPlayerObserver(status);
    };
    events.videoStreamCreated = [self] {
        if (self && self->userBar_)
            self->userBar_->videoOffButton()->setEnabled(true);
    };
    media_->setEvents(std::move(events));
    // The panel's tone (the saved settings, or what the singer set before) goes to the new media.
    if (tonePanel_)
        tonePanel_->applyToEngine();
    return *media_;
}

// Puts the room into listening. In these methods mode_ 1 is a listener and 0 the singer.
// ensureMedia() guarantees media_ for the lines after it, and the superview test keeps a rejoin
// from inserting the picture twice.
void VideoLivingViewController::initLiveStream() {
    mode_ = 1;
    ensureMedia().startEngine(aport_, mode_);
    // The singer's pictures (or my camera) fill the video area, under the lyrics.
    if (ui::View *video = media_->videoView(); video && !video->superview() && initialised_)
        videoLivingView_->insertSubview(video, 0);
    createNetConnection();
}

// Replaces the running connection with one planned from the present state. mode_, mediaType_,
// hasVideoOpen_ and the stream URLs must be set before the call, since the plan is read from them
// here and does not follow later changes.
void VideoLivingViewController::createNetConnection() {
    if (!media_)
        return;
    // Closing first also stops the watch timer, so checkRTMPConnect() cannot take the gap between
    // the two connections for a loss.
    shutDownRTMP(0);
    const bool showVideo3G = Session::sharedSession()->cacheMemValue(QStringLiteral("showVideo3G")).toBool();
    const bool wifiOff = LiveMediaPlan::isWifiOff(showVideo3G, netStatus_);
    // A listener gets video by his own switch, a singer by the kind of his turn, and both need a
    // network that may carry it. With mode_ 1 and hasVideoOpen_ false, wanted is false even on
    // wifi.
    const bool wanted = mode_ == 1 ? hasVideoOpen_ && wifiOff : wifiOff && mediaType_ == 1;
    LiveMediaPlan plan;
    plan.mode = mode_;
    plan.connectionStatus = LiveMediaPlan::connectionStatusFor(mediaType_ == 1, streamAudioUrl_, streamVideoUrl_, wanted);
    const auto audio = LiveMediaPlan::splitUrl(streamAudioUrl_);
    const auto video = LiveMediaPlan::splitUrl(streamVideoUrl_);
    plan.audioBase = audio.base;
    plan.audioName = audio.name;
    plan.videoBase = video.base;
    plan.videoName = video.name;
    // The numbers arrive as text, so they are bounded before the plan takes them: a width of
    // "9000" becomes 4096, and "-5" or "abc" becomes 0. With no parameters the plan keeps its own
    // defaults.
    if (videoParameter_) {
        plan.width = std::clamp(videoParameter_->widthNum.toInt(), 0, 4096);
        plan.height = std::clamp(videoParameter_->heightNum.toInt(), 0, 4096);
        plan.fps = std::clamp(videoParameter_->fps.toInt(), 0, 60);
        plan.bitRate = std::max(0, videoParameter_->baudrate.toInt());
        plan.quality = videoParameter_->quality.toInt();
    }
    appLog(QStringLiteral("createNetConnection connectionStatus %1, streamAudioUrl %2, streamVideoUrl %3, m_mediaType %4, hasVideoOpen %5, netstatus %6, mode %7")
               .arg(plan.connectionStatus)
               .arg(streamAudioUrl_, streamVideoUrl_)
               .arg(mediaType_)
               .arg(int(hasVideoOpen_))
               .arg(netStatus_)
               .arg(mode_));
    // Audio is required, even when there is a video URL. The old connection is already down here
    // and no timer is started, so nothing retries until this method is called again.
    if (!audio.valid()) {
        appLog(QStringLiteral("createNetConnection: no usable audio URL \"%1\"").arg(streamAudioUrl_));
        return;
    }
    // Kept for checkRTMPConnect(), which reads it to know whether a second connection has to be
    // tested too.
    connectionStatus_ = plan.connectionStatus;
    media_->connect(plan);
    QPointer<VideoLivingViewController> self(this);
    rtmpTimer_->start(this, 5.0, true, [self] {
        if (self)
            self->checkRTMPConnect();
    });
}

// Tests the main connection, then the second one if the plan has it. The first that is down
// decides what happens and ends the round, so one check makes at most one reconnection or one mic
// cancel.
void VideoLivingViewController::checkRTMPConnect() {
    if (!media_)
        return;
    for (bool backup : {false, true}) {
        // The video has a connection of its own whenever there is a second stream (1 or 2).
        if (backup && connectionStatus_ == 0)
            break;
        if (media_->isConnected(backup))
            continue;
        // A listener just connects again with the same URLs. A singer loses the turn instead:
        // cancelMicWithAction() takes the room back to listening, which also stops this timer.
        if (mode_ == 1) {
            createNetConnection();
        } else {
            cancelMicWithAction(2);
        }
        return;
    }
}

// The level goes to the media unchanged; callers here use 0 before a reconnection and 2 when the
// room changes roles. The timer must stop as well, or its next check would answer a deliberate
// close with a reconnection or a mic cancel.
void VideoLivingViewController::shutDownRTMP(int level) {
    rtmpTimer_->invalidate();
    if (media_)
        media_->shutDown(level);
}

// Ends the singer's side. mode_ changes first, so an engine status that arrives during the
// shutdown is handled as a listener's. No new connection is planned here.
void VideoLivingViewController::transformToAudienceMode() {
    mode_ = 1;
    shutDownRTMP(2);
    if (media_)
        media_->setEngineMode(aport_, 1);
    listenAtFullVolume();
}

// The tone panel writes to these same two buses while singing, so a level turned down there would
// otherwise stay on what the listener hears.
void VideoLivingViewController::listenAtFullVolume() {
    if (!media_)
        return;
    media_->setVolume(0, 1.0f);
    media_->setVolume(1, 1.0f);
}

void VideoLivingViewController::setVideoViewHidden(bool hidden) {
    if (ui::View *video = media_ ? media_->videoView() : nullptr)
        video->setHidden(hidden);
}

// Switches a listener's video on or off, whatever the name suggests. The refusals come before
// hasVideoOpen_ is flipped, so a refused tap leaves the state as it was.
void VideoLivingViewController::closeVideoMode() {
    if (mode_ != 1)
        return;
    if (!hasVideoPermisson()) {
        uninstallTips(QStringLiteral("该机型暂不支持视频，敬请期待"));
        return;
    }
    if (!isWifiOff()) {
        uninstallTips(QStringLiteral("3G下不能进行视频直播"));
        return;
    }
    ui::Button *button = userBar_ ? userBar_->videoOffButton() : nullptr;
    ui::View *video = media_ ? media_->videoView() : nullptr;
    hasVideoOpen_ = !hasVideoOpen_;
    if (!hasVideoOpen_) {
        if (video)
            video->setHidden(true);
        // Just the video stream and the camera stop; the audio connection stays. With mediaType_
        // at 2, a later reconnection is planned as an audio turn.
        if (media_) {
            media_->closeVideoStream();
            media_->stopCamera();
        }
        isVideoNow_ = false;
        mediaType_ = 2;
        getCurrentAnchorPhotoes();
        if (button)
            button->setImage(ui::Image::named(QStringLiteral("VideoRoom_openVideo")));
        return;
    }
    removePhotoAsyImgages();
    if (video)
        video->setHidden(false);
    // One tap at a time: the button comes back when the video stream stands.
    if (button)
        button->setEnabled(false);
    // A video turn before the stream is made: a reconnection it may need then carries video too.
    mediaType_ = 1;
    createVideoStream();
    startCapture(true);
    isVideoNow_ = true;
    if (button)
        button->setImage(ui::Image::named(QStringLiteral("VideoRoom_closeVideo")));
}

// Tries to add video to the media as it stands. When that fails the whole connection is rebuilt,
// audio included, from the flags closeVideoMode() has already set.
void VideoLivingViewController::createVideoStream() {
    if (!media_)
        return;
    if (!media_->createVideoStream())
        createNetConnection();
}

// Follows the engine's status: 3 stops the turn's clock and the lyric timer, 2 starts the one the
// present mode needs. The isValid() tests keep a repeated 2 from restarting a running timer.
void VideoLivingViewController::doPlayerObserver(int status) {
    if (status == 3) {
        closeTimer();
        lyricTimer_->invalidate();
    } else if (status == 2 && mode_ == 1 && expireMs_ > 0 && onMicUser_ && !onMicUser_->uid.isEmpty() && !iHoldTheMic() &&
               !roomTimer_->isValid()) {
        // A listener's engine that starts again during a turn brings the turn's clock back.
        startTimer();
    } else if (status == 2 && mode_ == 0 && !lyricTimer_->isValid()) {
        QPointer<VideoLivingViewController> self(this);
        lyricTimer_->start(this, 0.1, true, [self] {
            if (self)
                self->updateSchedule();
        });
    }
}

bool VideoLivingViewController::isLyricTimerRunning() const { return lyricTimer_->isValid(); }

// The lyric view takes whole milliseconds: a currentTime() of 12.5 is passed as 12500.
void VideoLivingViewController::updateSchedule() {
    if (lyricView_ && media_)
        lyricView_->setSchedule(int(media_->currentTime() * 1000));
}

// userBar_ and tonePanel_ must exist before this call. Each setter looks media_ up when it runs,
// as the media may be made later; ensureMedia() then hands over what the panel was set to
// meanwhile.
void VideoLivingViewController::wireMediaControls() {
    QPointer<VideoLivingViewController> self(this);
    userBar_->videoOffButton()->addTarget(this, [self](ui::Control *) {
        if (self)
            self->closeVideoMode();
    }, ui::ControlEventTouchUpInside);
    RoomTonePanel::Engine &engine = tonePanel_->engine;
    engine.setVolume = [self](int bus, float volume) {
        if (self && self->media_)
            self->media_->setVolume(bus, volume);
    };
    engine.setBassLevel = [self](float level) {
        if (self && self->media_)
            self->media_->setBassLevel(level);
    };
    engine.enableEffect = [self](bool on) {
        if (self && self->media_)
            self->media_->enableEffect(on);
    };
    engine.setEffectParam = [self](const SingingSettings::ReverbPreset &preset) {
        if (self && self->media_)
            self->media_->setEffectParam(preset);
    };
}

// Asks the server to end the turn but leaves onMicUser_ in place for the caller. Action 1 goes out
// when the singer gives up or the count-down runs out, 2 when his connection is lost, 7 when the
// song ends.
void VideoLivingViewController::cancelMicWithAction(int action) {
    if (!onMicUser_ || onMicUser_->uid.isEmpty())
        return;
    // The copy keeps the same user and mid for the message, even if onMicUser_ is replaced while
    // the room changes mode.
    const auto user = onMicUser_;
    // My own turn: the room listens again before the server hears the mic is given back.
    if (user->uid == myUid() && mode_ == 0)
        transformToAudienceMode();
    SocketClient::sendCancelmicMessage(myUid(), roomId(), user->mid, myUid(), action);
}
