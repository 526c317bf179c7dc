// The live room screen, signalling dispatch: the observed notifications, chat lines and the messages of the room.
#include "VideoLivingViewController.h"
#include "VideoLivingViewController-internal.h"

#include "Account.h"
#include "AppLog.h"
#include "ChatTableView.h"
#include "ContextError.h"
#include "Dispatch.h"
#include "GiftShowRule.h"
#include "Label.h"
#include "LiveMicSong.h"
#include "LiveRoomMedia.h"
#include "MediaParameter.h"
#include "Notification.h"
#include "NotificationCenter.h"
#include "Room.h"
#include "RoomGiftStage.h"
#include "RoomLyricView.h"
#include "RoomTonePanel.h"
#include "SVSocketMessage.h"
#include "Scheduler.h"
#include "ScreenCommon.h"
#include "Session.h"
#include "SocketBanzou.h"
#include "SocketResult.h"
#include "SocketUser.h"
#include "Song.h"
#include "UIAsyncImageView.h"
#include "UserDefaults.h"
#include "VideoLivingSession.h"
#include "WaitMicViewController.h"
#include "iVelum.h"
#include <QPointer>
#include <algorithm>
#include <cmath>

using namespace livingroom;

namespace {
// What a listener sees while the singer's sound buffers; only this wait ends with the buffer.
const QString kBufferingText = QStringLiteral("加载中...");
}  // namespace

// ---------------------------------------------------------------- notifications

void VideoLivingViewController::removeNotificationObservers() { fnd::NotificationCenter::defaultCenter().removeObserver(this); }

void VideoLivingViewController::addNotificationObserver() {
    removeNotificationObservers();
    auto &center = fnd::NotificationCenter::defaultCenter();
    QPointer<VideoLivingViewController> self(this);
    auto on = [&](const char *name, std::function<void(VideoLivingViewController *, const fnd::Notification &)> f) {
        center.addObserver(this, QLatin1String(name), [self, f](const fnd::Notification &n) {
            if (self)
                f(self, n);
        });
    };
    on("notif_socket", [](VideoLivingViewController *s, const fnd::Notification &n) { s->receiveNotification(n); });
    on("socketEndEncountered", [](VideoLivingViewController *s, const fnd::Notification &) { s->receiveNetException(); });
    on("socketErrorOccurred", [](VideoLivingViewController *s, const fnd::Notification &) { s->receiveNetException(); });
    on("notif_socketConnected", [](VideoLivingViewController *s, const fnd::Notification &) { s->loginRoom(); });
    on("UIApplicationDidEnterBackgroundNotification",
       [](VideoLivingViewController *s, const fnd::Notification &) { s->receiveEnterBackGroundException(); });
    on("UIApplicationWillEnterForegroundNotification", [](VideoLivingViewController *s, const fnd::Notification &) { s->didBecomeActive(); });
    on("notif_audio_interrupt", [](VideoLivingViewController *s, const fnd::Notification &n) {
        s->receiveInteruptException(n.userInfo.boolForKey(QStringLiteral("state")));
    });
    on("notif_netWorkChanged", [](VideoLivingViewController *s, const fnd::Notification &) { s->netWorkChanged(); });
    on("notif_reqmic", [](VideoLivingViewController *s, const fnd::Notification &n) {
        // The poster's song rides as the object: the room shares it when it is shared, else copies it.
        auto *song = static_cast<Song *>(const_cast<void *>(n.object));
        std::shared_ptr<Song> held = song ? song->weak_from_this().lock() : nullptr;
        s->SendReqMic(held ? held : song ? song->copy() : nullptr);
    });
    on("notif_music_end", [](VideoLivingViewController *s, const fnd::Notification &) { s->SendMusicFinish(); });
    // The engine tells of its buffer from its own thread: the panel changes on the main thread.
    auto onMain = [&](const char *name, std::function<void(VideoLivingViewController *)> f) {
        center.addObserver(this, QLatin1String(name), [self, f](const fnd::Notification &) {
            fnd::mainAsync([self, f] {
                if (self && !self->isLeaveRoom_)
                    f(self);
            });
        });
    };
    onMain("notif_buffering", [](VideoLivingViewController *s) {
        // A listener hearing someone else's audio turn waits for the sound; before the singer
        // announces it (his count-down) the room waits for him, and says so.
        if (s->onMicUser_ && !s->onMicUser_->uid.isEmpty() && !s->iHoldTheMic() && s->mediaType_ == 2 && s->expireMs_ > 0)
            s->showLoadingView(kBufferingText);
    });
    onMain("notif_buffer_recieved", [](VideoLivingViewController *s) {
        // The turn's sound plays: nothing waits any more, whatever the panel says (a rejoin
        // into a turn begun meanwhile still shows "等待表演者"). During a count-down no song
        // runs yet, and the panel stays.
        if (s->expireMs_ > 0)
            s->hideLoadingView();
    });
}

void VideoLivingViewController::receiveNotification(const fnd::Notification &n) {
    // Copied: a message may leave the room, and the batch must not change under the loop.
    const SVSocketMessageList batch = SVSocketMessage::messagesIn(n);
    for (const auto &msg : batch) {
        if (!msg)
            continue;
        doSocketMessage(msg);
        const QString &t = msg->fullType;
        if (t == QLatin1String("kSVSocketServerSendleave") || t == QLatin1String("kSVSocketServerSendmuteroom") ||
            t == QLatin1String("kSVSocketServerSendfamily_dissolve") || t == QLatin1String("kSVSocketServerSenderror") ||
            isLeaveRoom_)
            break;
    }
}

// ---------------------------------------------------------------- toasts and lines

void VideoLivingViewController::uninstallTips(const QString &text) {
    if (text.isEmpty())
        return;
    iVelum::makeText(text)->show();
    emit tipShown(text);
}

void VideoLivingViewController::errorTip(int code) { uninstallTips(ContextError::errorString(code)); }

void VideoLivingViewController::becomeSystemLine(SVSocketMessage &line, const QString &text) {
    line.uid = QLatin1String(ChatTableView::kSystemUid);
    line.nickName = QStringLiteral("系统消息");
    line.face = line.getSystemFace();
    line.text = text;
}

std::shared_ptr<SVSocketMessage> VideoLivingViewController::systemLine(const QString &text) const {
    auto line = std::make_shared<SVSocketMessage>();
    line->cmd = QStringLiteral("server");
    becomeSystemLine(*line, text);
    return line;
}

void VideoLivingViewController::addMessageToArray(ChatTableView *list, const std::shared_ptr<SVSocketMessage> &line) {
    if (!list || !line)
        return;
    if (list->tag() != hatView_->selectIndex()) {
        list->appendLine(line);
        return;
    }
    if (!list->isLastCell()) {
        // The user reads older lines: this list holds the line back until he is at the end again.
        list->park(line);
        return;
    }
    list->flushParked();
    list->appendLine(line);
    if (list == lists_[0]) {
        isPublicHasData_ = true;
        return;
    }
    list->reloadData();
    list->scrollToBottom(false);
}

void VideoLivingViewController::updateTableView() {
    ChatTableView *list = lists_[0];
    if (!list || !isPublicHasData_ || !list->isLastCell())
        return;
    appLog(QStringLiteral("publicChatTableView reloadData"));
    list->reloadData();
    list->scrollToBottom(false);
    isPublicHasData_ = false;
}

// ---------------------------------------------------------------- dispatch

void VideoLivingViewController::doSocketMessage(const std::shared_ptr<SVSocketMessage> &msg) {
    if (!msg || isLeaveRoom_)
        return;
    const QString &t = msg->fullType;
    logIfMask4("%s fullType %s", "doSocketMessage", t.toUtf8().constData());
    auto post = [&] {
        // A value tree cannot carry the message: it rides as the object, "msg" names its type.
        fnd::NotificationCenter::defaultCenter().post(t, msg.get(), fnd::Value{{"msg", t}});
    };
    if (t == QLatin1String("socketEndEncountered") || t == QLatin1String("socketErrorOccurred")) {
        receiveNetException();
    } else if (t == QLatin1String("kSVSocketClientSendtalk")) {
        onTalk(msg, false);
    } else if (t == QLatin1String("kSVSocketClientSendtalkto")) {
        onTalk(msg, true);
        post();
    } else if (t == QLatin1String("kSVSocketClientSendjoin")) {
        // A join the server never answered (reported by the connection) is awaited no more.
        if (msg->errorCode == 599 && !msg->isAck() && !msg->isBroadCast()) {
            joinsAwaited_ = std::max(0, joinsAwaited_ - 1);
            return;
        }
        if (msg->uid == myUid() && !msg->isAck()) {
            // My own entry (this account on another device too): my avatar may have changed, so
            // the cached one goes and loads again.
            if (Account *a = Session::sharedSession()->account(); a && !a->face().isEmpty())
                UIAsyncImageView::removeCache(a->face());
            return;
        }
        if (msg->isBroadCast())
            onJoinBroadcast(msg);
        else if (msg->isAck())
            onJoinAnswer(*msg);
    } else if (t == QLatin1String("kSVSocketClientSendreqmic")) {
        if (msg->isBroadCast() && msg->errorCode == 0) {
            const QString name = msg->sockerUser ? msg->sockerUser->name : msg->nickName;
            addMessageToArray(lists_[0], systemLine(isShowRoom() ? QStringLiteral("%1开始排麦").arg(name)
                                                               : QStringLiteral("%1点播了%2").arg(name, msg->socketBanzou()->name)));
        } else if (msg->isAck() && msg->errorCode != 0 && !queuePanelShown()) {
            // The queue panel tells its own requests' answers; one made elsewhere (the singing
            // bar's song request) is told here, or it would fail without a word.
            uninstallTips(WaitMicViewController::refusalText(msg->errorCode, isShowRoom()));
        }
        post();
    } else if (t == QLatin1String("kSVSocketClientSendcancelmic")) {
        if (msg->errorCode != 0) {
            errorTip(msg->errorCode);
            updateUserInfoView();
        } else if (msg->isBroadCast()) {
            const QString name = msg->sockerUser ? msg->sockerUser->name : msg->nickName;
            if (msg->socketCancelType == 9)
                addMessageToArray(lists_[0], systemLine(QStringLiteral("管理员取消了%1的排麦").arg(name)));
            else if (msg->socketCancelType == 8)
                addMessageToArray(lists_[0], systemLine(QStringLiteral("%1取消了自己的排麦").arg(name)));
        }
        post();
    } else if (t == QLatin1String("kSVSocketServerSendgift")) {
        if (msg->errorCode == 0)
            onGift(msg);
    } else if (t == QLatin1String("kSVSocketClientSendkick")) {
        if (msg->isBroadCast() && msg->errorCode == 0) {
            const QString name = msg->sockerUserTo && !msg->sockerUserTo->name.isEmpty() ? msg->sockerUserTo->name : msg->nickName;
            addMessageToArray(lists_[0], systemLine(QStringLiteral("%1被管理员请出了房间").arg(name)));
        }
    } else if (t == QLatin1String("kSVSocketClientSendleave")) {
        if (msg->isBroadCast()) {
            const int count = msg->hasRoom() ? msg->socketResult()->room()->userCount : videoRoom_->userCount;
            userCountLabel_->setText(QStringLiteral("%1人").arg(count));
            ajustUserInfoView();
            if (isPositiveNumber(msg->uid) && roomOwnerUser_ && msg->uid == roomOwnerUser_->uid)
                addMessageToArray(lists_[0], systemLine(QStringLiteral("管理员离开了房间")));
            videoRoom_->userCount = count;
        }
    } else if (t == QLatin1String("kSVSocketServerSendleave")) {
        leaveWithTip(QStringLiteral("管理员不让你玩了， 一会儿再来吧"));
    } else if (t == QLatin1String("kSVSocketServerSendopenmic")) {
        onOpenMic(*msg);
    } else if (t == QLatin1String("kSVSocketServerSendchangemic")) {
        onChangeMic(msg);
        post();
    } else if (t == QLatin1String("kSVSocketClientSendmedia")) {
        if (msg->errorCode != 0) {
            errorTip(msg->errorCode);
        } else if (msg->isAck()) {
            startSinging();
            startTimer();
            if (tonePanel_)
                tonePanel_->startUnmuted();
        } else {
            onSingerMedia(*msg);
        }
    } else if (t == QLatin1String("kSVSocketServerSendclosemic")) {
        if (mode_ == 0)
            transformToAudienceMode();
        post();
    } else if (t == QLatin1String("kSVSocketServerSendmuteroom")) {
        leaveWithTip(QStringLiteral("此房间由于违禁操作，所以被封。"));
    } else if (t == QLatin1String("kSVSocketServerSendfamily_dissolve")) {
        leaveWithTip(QStringLiteral("该家族被解散"));
    } else if (t == QLatin1String("kSVSocketServerSenderror")) {
        common::popToSelf(this, false);
        cancelPerformAndLeave();
        errorTip(msg->errorCode);
    } else if (t == QLatin1String("kSVSocketServerSendsystem")) {
        auto line = systemLine(msg->text);
        if (msg->panel == QLatin1String("talkto")) {
            line->nickName = msg->msgType;
            addMessageToArray(lists_[1], line);
            addBadge(1);
        } else {
            addMessageToArray(lists_[0], line);
        }
    } else if (t == QLatin1String("kSVSocketClientSendadjustmic")) {
        if (msg->isBroadCast())
            addMessageToArray(lists_[0], systemLine(msg->text));
        post();
    } else if (t == QLatin1String("kSVSocketClientSendbanzou")) {
        if (msg->isAck()) {
            if (msg->errorCode != 0)
                errorTip(msg->errorCode);
        } else if (onMicUser_ && !iHoldTheMic()) {
            onMicUser_->banzou = msg->socketBanzou();
            leftMs_ = std::max(0.0, banzouMs(msg->socketBanzou()) - wireMs(msg->escape));
            expireMs_ = nowMs() + qint64(leftMs_);
            updateUserInfoView();
            loadLyricByBzid(msg->socketBanzou()->bzid);
        }
    } else if (t == QLatin1String("kSVSocketServerSendroomupdate")) {
        onRoomUpdate(*msg);
    } else if (t == QLatin1String("kSVSocketServerSendroommodify")) {
        onRoomModify(*msg);
    } else if (t == QLatin1String("kSVSocketServerSendfamily")) {
        onFamily(msg);
    } else if (t == QLatin1String("kSVSocketServerSendtoast")) {
        uninstallTips(msg->toastMsg);
    } else if (t == QLatin1String("kSVSocketServerSendroomparam")) {
        onRoomParam(*msg);
    }
}

void VideoLivingViewController::onTalk(const std::shared_ptr<SVSocketMessage> &msg, bool privateLine) {
    if (msg->errorCode == 513) {
        uninstallTips((privateLine ? QStringLiteral("最多能输入%1个字") : QStringLiteral("最多%1个字符")).arg(msg->max));
        return;
    }
    if (msg->errorCode != 0) {
        errorTip(msg->errorCode);
        return;
    }
    ChatTableView *list = lists_[privateLine ? 1 : 0];
    const bool addressed = msg->sockerUserTo && !msg->sockerUserTo->uid.isEmpty();
    const QString toName = addressed ? msg->sockerUserTo->name : QString();
    if (msg->isAck()) {
        Account *a = Session::sharedSession()->account();
        msg->face = a ? a->face() : QString();
        msg->nickName = addressed || privateLine ? QStringLiteral("我 对 %1 说:").arg(toName) : QStringLiteral("我");
        msg->uid = myUid();
        addMessageToArray(list, msg);
        return;
    }
    const QString fromUid = msg->sockerUserFrom && !msg->sockerUserFrom->uid.isEmpty() ? msg->sockerUserFrom->uid : msg->uid;
    const QString fromName = msg->sockerUserFrom && !msg->sockerUserFrom->name.isEmpty() ? msg->sockerUserFrom->name : msg->nickName;
    if (!privateLine && !msg->isBroadCast())
        return;
    // The server relays a line to everybody but the connection that said it, which lists it from
    // its acknowledgement: a relayed line of my own uid is my account's on another device, and is
    // listed as mine.
    if (VideoLivingSession::isForbidden(fromUid))
        return;
    msg->face = msg->sockerUserFrom && !msg->sockerUserFrom->face.isEmpty() ? msg->sockerUserFrom->face : msg->face;
    if (privateLine)
        msg->nickName = QStringLiteral("%1 对 我 说:").arg(fromName);
    else
        msg->nickName = addressed ? QStringLiteral("%1 对 %2 说:").arg(fromName, toName) : fromName;
    msg->uid = fromUid;
    addMessageToArray(list, msg);
    if (privateLine)
        addBadge(1);
}

void VideoLivingViewController::onJoinBroadcast(const std::shared_ptr<SVSocketMessage> &msg) {
    if (isPositiveNumber(msg->uid)) {
        QString text;
        if (roomOwnerUser_ && msg->uid == roomOwnerUser_->uid)
            text = QStringLiteral("管理员进入了房间");
        else if (!msg->levelName.isEmpty())
            text = QStringLiteral("%1 %2进入了房间").arg(msg->levelName, msg->nickName);
        else
            text = QStringLiteral("%1 进入了房间").arg(msg->nickName);
        msg->text = text;
        addMessageToArray(lists_[0], msg);
    }
    if (msg->hasRoom())
        userCountLabel_->setText(QStringLiteral("%1人").arg(msg->socketResult()->room()->userCount));
    ajustUserInfoView();
}

void VideoLivingViewController::onGift(const std::shared_ptr<SVSocketMessage> &msg) {
    const QString toName = msg->sockerUserTo ? msg->sockerUserTo->name : QString();
    if (msg->sockerUserFrom && !msg->sockerUserFrom->uid.isEmpty()) {
        msg->uid = msg->sockerUserFrom->uid;
        msg->nickName = msg->sockerUserFrom->name;
    }
    msg->text = msg->text.isEmpty() ? QStringLiteral("送给 %1 一件礼物, 转换为%2经验").arg(toName, msg->content)
                                     : QStringLiteral("送给 %1 一件礼物, %2, 转换为%3经验").arg(toName, msg->text, msg->content);
    addMessageToArray(lists_[2], msg);
    onGiftLine(*msg);
    if (msg->sockerUserTo && msg->sockerUserTo->uid == myUid())
        addBadge(2);
}

void VideoLivingViewController::onChangeMic(const std::shared_ptr<SVSocketMessage> &msg) {
    // The turn the singer was asked about is over.
    dropLeaveMicQuestion();
    removeAllGiftQueue();
    std::shared_ptr<SocketUser> up = msg->sockerUserUp;
    std::shared_ptr<SocketUser> down = msg->sockerUserDown;
    if (up && !up->uid.isEmpty()) {
        up->banzou = msg->socketBanzou();
        onMicUser_ = up;
        leftMs_ = banzouMs(msg->socketBanzou());
    } else {
        onMicUser_.reset();
        leftMs_ = 0;
    }
    expireMs_ = 0;
    // The last song's lyric goes with its turn; the next singer's loads below.
    if (lyricView_)
        lyricView_->clear();
    // The turn that ended was this device's (its mid names it) or another's, my account's other
    // device's included.
    const bool myTurnEnded = isMyTurn(down.get());
    if (!isMyTurn(up.get()))
        myTurnMid_.clear();
    // My account's score, whichever of its devices sang: only a turn sung is scored (one given up
    // at its count-down comes down without a score, and has no panel).
    if (videoRoom_->isMatchRoom() && down && !down->uid.isEmpty() && down->uid == myUid() && !down->score.isEmpty())
        getRoomScoreInfo(myUid());

    const bool show = isShowRoom();
    const QString name = down ? down->name : QString();
    const QString score = down ? down->score : QString();
    auto withScore = [&](const QString &bare, const QString &scored) { return score.isEmpty() ? bare : scored; };
    QString text;
    const int action = msg->socketCancelType;
    switch (action) {
    case 0:
    case 1:
        if (action == 0 && (!down || down->uid.isEmpty()))
            break;
        text = show ? withScore(QStringLiteral("%1下麦了").arg(name), QStringLiteral("%1下麦了, %2").arg(name, score))
                    : withScore(QStringLiteral("%1结束了自己的演唱").arg(name), QStringLiteral("%1结束了自己的演唱, %2").arg(name, score));
        break;
    case 4:
        text = QStringLiteral("%1上麦失败！").arg(name);
        break;
    case 3:
        text = show ? withScore(QStringLiteral("管理员让%1下麦了").arg(name), QStringLiteral("管理员让%1下麦了, %2").arg(name, score))
                    : withScore(QStringLiteral("管理员结束了%1的演唱").arg(name), QStringLiteral("管理员结束了%1的演唱, %2").arg(name, score));
        // The admin took the mic during my count-down: the panel goes with its tick (which would
        // give back the next singer's turn) and the room keeps listening.
        if (isCountDownRunning() && !iHoldTheMic()) {
            removeCountDownView();
            transformToAudienceMode();
        }
        break;
    case 2:
        // My network failed (the message's user is me) unless the one who came down is my
        // account's turn on another device.
        if (msg->uid == myUid() && !(down && down->uid == myUid() && !myTurnEnded)) {
            text = show ? withScore(QStringLiteral("网络不好，已下麦"), QStringLiteral("网络不好，已下麦, %1").arg(score))
                        : withScore(QStringLiteral("网络不好，已结束你的演唱"), QStringLiteral("网络不好，已结束你的演唱, %1").arg(score));
            break;
        }
        // Someone else's lost connection reads as actions 5 and 6 do.
        [[fallthrough]];
    case 5:
    case 6:
        text = show ? withScore(QStringLiteral("表演者连接异常，已下麦"), QStringLiteral("表演者连接异常，已下麦, %1").arg(score))
                    : withScore(QStringLiteral("表演者连接异常，已结束演唱"), QStringLiteral("表演者连接异常，已结束演唱, %1").arg(score));
        break;
    case 7:
        text = show ? withScore(QStringLiteral("%1已下麦").arg(name), QStringLiteral("%1已下麦, %2").arg(name, score))
                    : withScore(QStringLiteral("%1完成了演唱").arg(name), QStringLiteral("%1完成了演唱, %2").arg(name, score));
        break;
    default:
        break;
    }
    if (!text.isEmpty()) {
        // The message itself becomes the line (the mic-queue panel gets the same object).
        becomeSystemLine(*msg, text);
        addMessageToArray(lists_[0], msg);
    }

    if (iHoldTheMic()) {
        hideLoadingView();
        // The last singer's photos go with his turn: my count-down stands over the bare room.
        removePhotoAsyImgages();
        if (mode_ != 0) {
            closeTimer();
            // The last singer's picture does not stand frozen behind my count-down.
            setVideoViewHidden(true);
            isVideoNow_ = false;
        }
        return;
    }
    setScreenWithUser(onMicUser_ ? onMicUser_ : roomOwnerUser_);
    shutDownRTMP(1);
    closeTimer();
    removePhotoAsyImgages();
    // The last show's picture goes with it: no frozen frame over the next turn.
    setVideoViewHidden(true);
    isVideoNow_ = false;
    // The room's bars come back (mine went with my turn) and show who is next.
    updateUserInfoView();
    if (onMicUser_) {
        showLoadingView(QStringLiteral("等待表演者"));
        takeStreamUrls(*msg, msg->rtmpUrlaud);
        videoParameter_ = msg->mediaParameter ? msg->mediaParameter : std::make_shared<MediaParameter>();
        loadLyricByBzid(msg->socketBanzou()->bzid);
    } else {
        hideLoadingView();
    }
}

void VideoLivingViewController::onOpenMic(const SVSocketMessage &msg) {
    // The count-down must be seen: nothing of the room stays over it.
    common::popToSelf(this, true);
    dropLeaveMicQuestion();
    // A user's card goes too (its album first): once the count-down closes it would cover the
    // lyric and the singer's own buttons.
    if (UserHeadViewController *card = userHeadVC()) {
        card->dismissPhotoViewController();
        card->removeMySelf();
    }
    hideKeyBord();
    // The mic is mine before the room hears of the change: the last singer's photos go now, not
    // behind my count-down.
    removePhotoAsyImgages();
    auto me = msg.sockerUser ? msg.sockerUser : std::make_shared<SocketUser>();
    me->banzou = msg.socketBanzou();
    me->mid = msg.mid;
    onMicUser_ = me;
    // This device's turn: my account's other devices in the room are not given it.
    myTurnMid_ = msg.mid;
    takeStreamUrls(msg, msg.rtmpUrlpub);
    mediaType_ = msg.isVideo() ? 1 : 2;
    song_ = LiveMicSong::fromOpenMic(msg.cdata);
    videoParameter_ = msg.mediaParameter ? msg.mediaParameter : std::make_shared<MediaParameter>();
    QPointer<VideoLivingViewController> self(this);
    fnd::Scheduler::instance().afterDelay(this, 0.1, [self] {
        if (self)
            self->showCountDownView();
    });
}

void VideoLivingViewController::onSingerMedia(const SVSocketMessage &msg) {
    if (!onMicUser_)
        onMicUser_ = std::make_shared<SocketUser>();
    onMicUser_->media = msg.media;
    onMicUser_->uid = msg.uid;
    onMicUser_->banzou = msg.socketBanzou();
    updateUserInfoView();
    leftMs_ = banzouMs(onMicUser_->banzou);
    const qint64 now = nowMs();
    expireMs_ = now + qint64(leftMs_);
    escapeMs_ = now;
    if (onMicUser_->uid.isEmpty())
        return;
    // Another's media, my account's on another device included: this device listens.
    if (!iHoldTheMic()) {
        startTimer();
        if (media_)
            media_->startEngine(aport_, 1);
        // A video show this listener cannot play is heard as an audio turn, with the photos.
        isVideoNow_ = msg.isVideo() && canPlayVideo();
        mediaType_ = isVideoNow_ ? 1 : 2;
        if (isVideoNow_) {
            setVideoViewHidden(false);
            removePhotoAsyImgages();
        }
        createNetConnection();
        hideLoadingView();
        listenAtFullVolume();
    }
    if (!isVideoNow_) {
        setVideoViewHidden(true);
        getCurrentAnchorPhotoes();
    }
}

void VideoLivingViewController::onRoomUpdate(const SVSocketMessage &msg) {
    for (const fnd::Value &change : msg.roomTypeChanges) {
        const QString key = change.QVMStringForKey(QStringLiteral("key"));
        const QString value = change.QVMStringForKey(QStringLiteral("new"));
        if (key == QLatin1String("type")) {
            videoRoom_->roomtype = value;
            if (isShowRoom())
                song_.reset();
            fnd::UserDefaults::standard().setObject(fnd::Value(isShowRoom() ? 2 : 1), QStringLiteral("isLivingVC"));
        } else if (key == QLatin1String("roomname")) {
            videoRoom_->name = value;
            roomNameLabel_->setText(value);
            updateUserInfoView();
        } else if (key == QLatin1String("allowvideo")) {
            videoRoom_->allowVideo = change.boolForKey(QStringLiteral("new"));
            updateUserInfoView();
        }
    }
}

void VideoLivingViewController::onRoomModify(const SVSocketMessage &msg) {
    if (!msg.hasRoom())
        return;
    const auto r = msg.socketResult()->room();
    for (Room *target : {family_, videoRoom_.get()}) {
        if (!target)
            continue;
        target->allowVideo = r->allowVideo;
        target->admins = r->admins;
        target->talkFreq = r->talkFreq;
        target->freeGiftFreq = r->freeGiftFreq;
        target->levelRestrict = r->levelRestrict;
    }
}

void VideoLivingViewController::onRoomParam(const SVSocketMessage &msg) {
    if (!msg.giftShowRule)
        return;
    // A free-gift change sets the free-gift interval only; the talk interval is its own setting.
    if (msg.giftShowRule->giftFreeRestrictChange)
        videoRoom_->freeGiftFreq = QString::number(msg.giftShowRule->freeGiftLimit);
    // The gift rule keeps the interval the send-gift screen is given.
    if (giftStage_)
        giftStage_->applyRule(*msg.giftShowRule);
}

void VideoLivingViewController::onFamily(const std::shared_ptr<SVSocketMessage> &msg) {
    const QString op = msg->familyModifyStr;
    appLog(QStringLiteral("msg.op is %1").arg(op));
    if (op == QLatin1String("apply")) {
        // One more application to the family waits: the room menu's badge counts it.
        ++Notification::sharedNotification()->intNewApplyFamilyCount;
        showMoreButtonBadge();
        return;
    }
    const bool mine = msg->uid == myUid();
    QString text;
    auto relation = [&](int r) {
        if (mine && family_)
            family_->familyRelationType = r;
    };
    if (op == QLatin1String("apply_result")) {
        if (msg->familyResult == QLatin1String("allow")) {
            relation(2);
        } else if (msg->familyResult == QLatin1String("deny")) {
            relation(0);
            text = mine ? QStringLiteral("很抱歉，您未被允许加入 %1 。再去别的家族试试吧").arg(msg->familyName)
                        : QStringLiteral("%1 没有被管理员允许加入 %2 ").arg(msg->nickName, msg->familyName);
        }
    } else if (op == QLatin1String("join")) {
        relation(2);
    } else if (op == QLatin1String("leave")) {
        relation(0);
        if (msg->familySrc == QLatin1String("user"))
            text = QStringLiteral("%1 已退出家族").arg(msg->nickName);
        else if (msg->familySrc == QLatin1String("admin"))
            text = mine ? QStringLiteral("您被 %1 家族解除了家族关系").arg(msg->familyName)
                        : QStringLiteral("%1 被 %2 家族解除了家族关系").arg(msg->nickName, msg->familyName);
    } else if (op == QLatin1String("dissolve")) {
        relation(3);
    }
    auto line = systemLine(text.isEmpty() ? msg->text : text);
    if (msg->panel == QLatin1String("talkto")) {
        addMessageToArray(lists_[1], line);
        addBadge(1);
    } else {
        addMessageToArray(lists_[0], line);
    }
}
