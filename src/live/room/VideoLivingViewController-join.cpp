// The live room screen, join and lifecycle: the join road, its refusals and alerts, and leaving.
#include "VideoLivingViewController.h"
#include "VideoLivingViewController-internal.h"

#include "Account.h"
#include "AlertView.h"
#include "AppLog.h"
#include "FeedBack.h"
#include "Label.h"
#include "LiveRoomPasswords.h"
#include "LiveServer.h"
#include "MediaParameter.h"
#include "NotificationCenter.h"
#include "RQAlertPrompt.h"
#include "Room.h"
#include "RoomGiftStage.h"
#include "RequestObj.h"
#include "SVSocketMessage.h"
#include "Scheduler.h"
#include "ScreenCommon.h"
#include "SendGiftViewController.h"
#include "Session.h"
#include "SocketBanzou.h"
#include "SocketClient.h"
#include "SocketResult.h"
#include "SocketUser.h"
#include "TextField.h"
#include "UserDefaults.h"
#include <QPointer>
#include <algorithm>
#include <cmath>
#include <utility>

using namespace livingroom;

// ---------------------------------------------------------------- the join road

void VideoLivingViewController::getRoomDetail() {
    QPointer<VideoLivingViewController> self(this);
    videoRoom_->initWithObserver(this, [self](const fnd::KeyChange &c) {
        if (!self)
            return;
        const int status = int(c.newValue.toInt64());
        if (status == kFinished && !self->roomId().isEmpty()) {
            self->getSocketInitInfo();
            // The view's load and appearance that asked had no room id for these.
            self->getCustomBackgroundImage();
            self->askGiftShowRule();
            if (self->giftStage_)
                self->giftStage_->loadCatalogue(self->roomId());
        } else if (status == kFinished)
            appLog(QStringLiteral("room detail without a room id"));
        else if (status == kFailed)
            self->errorTip(self->videoRoom_->error().code());
    });
    videoRoom_->refresh();
}

void VideoLivingViewController::getSocketInitInfo() {
    if (!liveServer_)
        liveServer_ = new LiveServer(this);
    QPointer<VideoLivingViewController> self(this);
    liveServer_->initWithObserver(this, [self](const fnd::KeyChange &c) {
        if (!self)
            return;
        const int status = int(c.newValue.toInt64());
        if (status == kFinished) {
            self->initNetworkConnection();
        } else if (status == kFailed) {
            const int code = self->liveServer_->error().code();
            // The room server is unavailable (down, busy, or not the one that proves itself): as
            // when its connection fails, the room offers to connect again, which asks again.
            if (code == kSignallingUnavailable) {
                self->receiveNetException();
                return;
            }
            if (code == 533 || code == 503 || code == 514)
                self->cancelPerformAndLeave();
            self->errorTip(code);
        }
    });
    liveServer_->rid = roomId();
    liveServer_->getLiveServerUrl();
}

void VideoLivingViewController::initNetworkConnection() {
    if (!liveServer_)
        return;
    SocketClient::getRoomSocket(liveServer_->address, liveServer_->port);
}

void VideoLivingViewController::loginRoom() {
    if (!liveServer_ || isLeaveRoom_)
        return;
    const bool anonymous = Session::sharedSession()->isAnonymous();
    // A new connection: what the last one was asked is answered no more.
    joinsAwaited_ = 0;
    SocketClient::sendLoginMessage(myUid(), liveServer_->sig);
    if (!anonymous && tempPassword_.isEmpty())
        tempPassword_ = LiveRoomPasswords::passwordFor(myUid(), roomId());
    sendJoin();
}

void VideoLivingViewController::sendJoin() {
    sentPassword_ = tempPassword_;
    ++joinsAwaited_;
    if (Session::sharedSession()->isAnonymous()) {
        SocketClient::sendJoinRoomMessage(QString(), QString(), roomId(), 0, QString(), tempPassword_, liveServer_->sig);
        return;
    }
    Account *a = Session::sharedSession()->account();
    SocketClient::sendJoinRoomMessage(myUid(), a->realNickName(), roomId(), a->gender() == 2 ? 2 : 1, a->face(), tempPassword_,
                                      liveServer_->sig);
}

void VideoLivingViewController::takeStreamUrls(const SVSocketMessage &msg, const QString &fallback) {
    streamAudioUrl_ = msg.rtmpUrlAudio;
    streamVideoUrl_ = msg.rtmpUrlVideo;
    if (streamAudioUrl_.isEmpty() && streamVideoUrl_.isEmpty())
        streamAudioUrl_ = fallback;
}

void VideoLivingViewController::onJoinAnswer(const SVSocketMessage &msg) {
    joinsAwaited_ = std::max(0, joinsAwaited_ - 1);
    if (msg.errorCode != 0) {
        onJoinRefused(msg.errorCode);
        return;
    }
    setNetStatusFromCache();
    std::shared_ptr<Room> answerRoom = msg.socketResult()->room();
    if (!answerRoom)
        return;
    if (!tempPassword_.isEmpty() && !Session::sharedSession()->isAnonymous())
        LiveRoomPasswords::store(myUid(), answerRoom->rid.isEmpty() ? roomId() : answerRoom->rid, tempPassword_);
    takeStreamUrls(msg, msg.rtmpUrlaud);
    // A turn is opened on the connection that asked for it: none on this new one yet.
    myTurnMid_.clear();
    onMicUser_ = answerRoom->anchorSocketUser;
    const bool videoShow = onMicUser_ && onMicUser_->isVideo();
    // The device could show the picture but the network may not carry it: say why only audio plays.
    if (videoShow && hasVideoPermisson() && !isWifiOff())
        uninstallTips(QStringLiteral("在2G/3G网络环境下，暂不支持视频功能"));
    // A video show this listener cannot play is heard as an audio turn, with the singer's photos.
    mediaType_ = videoShow && canPlayVideo() ? 1 : 2;
    videoParameter_ = msg.mediaParameter ? msg.mediaParameter : std::make_shared<MediaParameter>();
    initLiveStream();
    forbiddenBottomButton(true);

    heartBeatInterval_ = std::max(0, answerRoom->heartBeatInterval);
    // The join answer's room replaces the one we opened with (it carries the owner and settings).
    const QString rid = answerRoom->rid.isEmpty() ? roomId() : answerRoom->rid;
    Room &r = *videoRoom_;
    const Room &a = *answerRoom;
    r.rid = rid;
    r.name = a.name;
    r.roomtype = a.roomtype;
    r.userCount = a.userCount;
    r.maxUser = a.maxUser;
    r.fid = a.fid;
    r.familyOwner = a.familyOwner;
    r.needPwd = a.needPwd;
    r.isOnline = a.isOnline;
    r.allowMic = a.allowMic;
    r.allowVideo = a.allowVideo;
    r.heartBeatInterval = a.heartBeatInterval;
    r.talkFreq = a.talkFreq;
    r.freeGiftFreq = a.freeGiftFreq;
    r.levelRestrict = a.levelRestrict;
    r.admins = a.admins;
    r.owner = a.owner;
    r.ownerSocketUser = a.ownerSocketUser;
    r.anchorSocketUser = a.anchorSocketUser;
    roomOwnerUser_ = answerRoom->ownerSocketUser;
    if (onMicUser_)
        onMicUser_->banzou = msg.socketBanzou();

    const qint64 now = nowMs();
    escapeMs_ = now - qint64(wireMs(msg.totalEscape));
    leftMs_ = std::max(0.0, banzouMs(onMicUser_ ? onMicUser_->banzou : nullptr) - wireMs(msg.escape));
    expireMs_ = now + qint64(leftMs_);

    if (!family_)
        family_ = new Room(this);
    if (!answerRoom->fid.isEmpty()) {
        family_->fid = answerRoom->fid;
        family_->familyOwner = answerRoom->familyOwner;
    }
    family_->admins = answerRoom->admins;

    if (onMicUser_ && !onMicUser_->uid.isEmpty()) {
        startTimer();
        loadLyricByBzid(onMicUser_->banzou ? onMicUser_->banzou->bzid : QString());
        isVideoNow_ = mediaType_ == 1;
        setVideoViewHidden(!isVideoNow_);
        if (isVideoNow_)
            removePhotoAsyImgages();
        else
            getCurrentAnchorPhotoes();
    } else {
        // Nobody sings (a rejoin after the turn we saw ended): its lyric, photos and picture go.
        if (lyricView_)
            lyricView_->clear();
        removePhotoAsyImgages();
        isVideoNow_ = false;
        setVideoViewHidden(true);
    }
    updateUserInfoView();
    isSocketConnect_ = true;
    initRommInfo();
    showMoreButtonBadge();
}

void VideoLivingViewController::onJoinRefused(int code) {
    if (code == 509) {
        // The person answered the prompt meanwhile: the join with his password answers him.
        if (joinsAwaited_ > 0)
            return;
        // A join that carried no password (a rejoin before anything was typed) had nothing wrong
        // to say so about.
        if (!isFirstTime_ && !sentPassword_.isEmpty())
            uninstallTips(QStringLiteral("密码错误"));
        isFirstTime_ = false;
        alertActionPwd();
        return;
    }
    if (code == 533 || code == 503 || code == 514) {
        cancelPerformAndLeave();
        errorTip(code);
        return;
    }
    errorTip(code);
}

void VideoLivingViewController::initRommInfo() {
    roomNameLabel_->setText(videoRoom_->name);
    roomIdLabel_->setText(QStringLiteral("ID:%1").arg(roomId()));
    userCountLabel_->setText(QStringLiteral("%1人").arg(videoRoom_->userCount));
    fnd::UserDefaults::standard().setObject(fnd::Value(isShowRoom() ? 2 : 1), QStringLiteral("isLivingVC"));
    isDisconnect_ = false;
    setScreenWithUser(onMicUser_ && !onMicUser_->uid.isEmpty() ? onMicUser_ : roomOwnerUser_);
    ajustUserInfoView();
    initFamily();
    if (faceEntered_)
        return;
    // Once a visit (a rejoin after a lost connection is the same visit): a fresh free-gift
    // interval. The catalogue came at load; the background and the gift rule at each appearance.
    faceEntered_ = true;
    SendGiftViewController::clearLastTime();
}

void VideoLivingViewController::alertActionPwd() {
    // One prompt at a time: a refusal while it is open (a rejoin after a lost connection) leaves
    // the person typing where he is, and its 取消 is the only one that leaves the room.
    if (passwordPrompt_ && ui::AlertView::visibleAlerts().contains(passwordPrompt_.data()))
        return;
    auto *prompt = new RQAlertPrompt(QStringLiteral("请输入房间密码"), this, QStringLiteral("确定"), QStringLiteral("取消"));
    prompt->setTag(kPromptPassword);
    passwordPrompt_ = prompt;
    prompt->show();
}

void VideoLivingViewController::rejoinAfterLogin() {
    common::popToSelf(this, false);
    if (isLeaveRoom_)
        return;
    // The visit so far was anonymous: the room joins again as the user who just logged in.
    removeNotificationObservers();
    disconnectAll();
    isSocketConnect_ = false;
    isDisconnect_ = true;
    tempPassword_.clear();
    forbiddenBottomButton(false);
    addNotificationObserver();
    getSocketInitInfo();
    getFamilyRelationShipWithUid(myUid());
}

void VideoLivingViewController::hasNotLogin() {
    auto *alert = new ui::AlertView(QString(), QStringLiteral("您还没有登录，不能进行任何操作，去登录"), this, QStringLiteral("确定"),
                                    {QStringLiteral("取消")});
    alert->setTag(kAlertLogin);
    alert->show();
}

void VideoLivingViewController::didDismissWithButtonIndex(ui::AlertView *alert, int buttonIndex) {
    if (alert && alert->tag() == kPromptReport) {
        ui::TextField *field = alert->textFieldAtIndex(0);
        if (buttonIndex != alert->cancelButtonIndex() && field)
            reportUser(field->text());
        return;
    }
    if (!alert || alert->tag() != kPromptPassword)
        return;
    if (buttonIndex == 0) {
        ui::TextField *field = alert->textFieldAtIndex(0);
        tempPassword_ = field ? field->text() : QString();
        if (liveServer_)
            sendJoin();
    } else {
        cancelPerformAndLeave();
    }
}

void VideoLivingViewController::clickedButtonAtIndex(ui::AlertView *alert, int buttonIndex) {
    if (!alert)
        return;
    switch (alert->tag()) {
    case kAlertLogin:
        if (buttonIndex == 0) {
            QPointer<VideoLivingViewController> self(this);
            pushLoginView([self] {
                if (self)
                    self->rejoinAfterLogin();
            });
        }
        break;
    case kAlertLeaveMic:
        if (buttonIndex == 0 && iHoldTheMic()) {
            cancelMicWithAction(1);
            onMicUser_.reset();
            closeTimer();
            removePhotoAsyImgages();
            updateUserInfoView();
        }
        break;
    case kAlertReconnect:
        if (buttonIndex == 0) {
            reconnection();
        } else {
            common::popToSelf(this, false);
            backToPreview();
        }
        break;
    case kAlertLeaveRoom:
        if (buttonIndex == 0)
            backToPreview();
        break;
    case kAlertQuitFamily:
        if (buttonIndex == 0)
            quitFromFaimly();
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------- leaving

void VideoLivingViewController::leaveWithTip(const QString &text) {
    uninstallTips(text);
    common::popToSelf(this, false);
    cancelPerformAndLeave();
}

void VideoLivingViewController::backButtonPressed() {
    auto *alert = new ui::AlertView(QStringLiteral("温馨提示"), QStringLiteral("确认离开房间吗"), this, QStringLiteral("确定"), {QStringLiteral("取消")});
    alert->setTag(kAlertLeaveRoom);
    alert->show();
}

void VideoLivingViewController::backToPreview() {
    if (Session::sharedSession()->account() && !roomId().isEmpty())
        SocketClient::sendLeaveRoomMessage(myUid(), roomId());
    cancelPerformAndLeave();
}

void VideoLivingViewController::cancelPerformAndLeave() {
    if (isLeaveRoom_)
        return;
    running_ = false;
    isLeaveRoom_ = true;
    tableViewTimer_->invalidate();
    cancelRequest();
    removeNotificationObservers();
    disconnectAll();
    fnd::Scheduler::instance().cancelPrevious(this, QStringLiteral("hideTitle"));
    // A password prompt still open (the room was left from the reconnect question over it, or by
    // the server) goes with the room, unanswered.
    if (QPointer<ui::AlertView> prompt = std::exchange(passwordPrompt_, nullptr)) {
        prompt->setDelegate(nullptr);
        prompt->dismissWithClickedButtonIndex(prompt->cancelButtonIndex(), false);
    }
    if (giftStage_)
        giftStage_->leave();
    if (feedBack_)
        feedBack_->cancelRequest();
    // A panel over the room goes with it: popping only the top would leave a dead room below.
    common::popToSelf(this, false);
    common::popView(this);
}

const SVSocketMessage *VideoLivingViewController::postedMessage(const fnd::Notification &n) {
    if (!n.name.startsWith(QLatin1String("kSVSocket")) || n.userInfo.QVMStringForKey(QStringLiteral("msg")) != n.name)
        return nullptr;
    return static_cast<const SVSocketMessage *>(n.object);
}
