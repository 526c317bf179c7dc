#include "VideoLivingViewController.h"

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

namespace {
// Statuses of a request's context.
constexpr int kFinished = 3;
constexpr int kFailed = 4;
constexpr int kAlertLogin = 1;
constexpr int kAlertLeaveMic = 2;
constexpr int kAlertReconnect = 3;
constexpr int kAlertLeaveRoom = 4;
constexpr int kSheetReqMic = 10;
constexpr int kCountDownSeconds = 15;
const QString kCountDownTick = QStringLiteral("countDown");
constexpr int kAlertQuitFamily = 5;
constexpr int kPromptPassword = 101;   // the password prompt (tag 1 among prompts)
constexpr int kPromptReport = 102;     // the report reason (tag 2 among prompts)

// A song length from the wire: milliseconds, however the number came; nonsense gives 0 and
// anything above a day is cut to a day, so no timer or label overflows.
double clampMs(double ms) {
    if (!std::isfinite(ms) || ms < 0)
        return 0;
    return std::min(ms, 24.0 * 3600 * 1000);
}

double banzouMs(const std::shared_ptr<SocketBanzou> &b) { return b ? clampMs(b->bztime) : 0; }

// Elapsed milliseconds the server reports ("escaped", "t_escaped"): text that may be anything.
double wireMs(const QString &text) {
    bool ok = false;
    const double v = text.toDouble(&ok);
    return ok ? clampMs(v) : 0;
}

bool isPositiveNumber(const QString &uid) {
    bool ok = false;
    return uid.toLongLong(&ok) > 0 && ok;
}
}  // namespace

bool VideoLivingViewController::running_ = false;

VideoLivingViewController::VideoLivingViewController(QObject *parent)
    : KBaseViewController(parent), tableViewTimer_(std::make_unique<fnd::Timer>()), roomTimer_(std::make_unique<fnd::Timer>()),
      rtmpTimer_(std::make_unique<fnd::Timer>()), lyricTimer_(std::make_unique<fnd::Timer>()) {
    videoRoom_ = new Room(this);
}

VideoLivingViewController::~VideoLivingViewController() {
    fnd::Scheduler::instance().cancelPrevious(this);
    tableViewTimer_->invalidate();
    roomTimer_->invalidate();
    rtmpTimer_->invalidate();
    lyricTimer_->invalidate();
    removeNotificationObservers();
    // The invitation menu lies over the window, not this screen's view: it goes with the screen.
    delete menuBar_.data();
    for (size_t i = 0; i < lists_.size(); ++i)
        if (listAlive_[i])
            lists_[i]->setChatTableDelegate(nullptr);
    running_ = false;
    // Streams go before the connections that carry them, and both before the client thread stops:
    // the media's shutDown keeps that order.
    if (media_)
        media_->shutDown(1);
    media_.reset();
    if (liveServer_)
        liveServer_->endRequests();
    if (videoRoom_)
        videoRoom_->endRequests();
}

bool VideoLivingViewController::isRunning() { return running_; }

void VideoLivingViewController::registerMaker() {
    ScreenFactory::registerScreen(QStringLiteral("VideoLivingViewController"), [](const fnd::Value &setup) -> KBaseViewController * {
        auto *screen = new VideoLivingViewController;
        screen->videoRoom_->fromDict(setup.dictionaryForKey(QStringLiteral("videoRoom")));
        if (screen->videoRoom_->rid.isEmpty())
            screen->videoRoom_->rid = setup.dictionaryForKey(QStringLiteral("videoRoom")).QVMStringForKey(QStringLiteral("rid"));
        return screen;
    });
    ScreenFactory::isLiveRoomRunning = [] { return VideoLivingViewController::isRunning(); };
}

qint64 VideoLivingViewController::nowMs() { return qint64(std::floor(fnd::Scheduler::instance().wallTime() * 1000.0)); }

QString VideoLivingViewController::timeText(qint64 seconds) {
    seconds = std::max<qint64>(0, seconds);
    if (seconds < 3600)
        return QString::asprintf("%02d:%02d", int(seconds / 60), int(seconds % 60));
    return QString::asprintf("%02lld:%02d:%02d", seconds / 3600, int(seconds % 3600 / 60), int(seconds % 60));
}

QString VideoLivingViewController::myUid() const {
    Account *a = Session::sharedSession()->account();
    return a ? a->uid() : QString();
}

QString VideoLivingViewController::roomId() const { return videoRoom_ ? videoRoom_->rid : QString(); }

bool VideoLivingViewController::isShowRoom() const { return videoRoom_ && videoRoom_->isShowRoom(); }

bool VideoLivingViewController::iHoldTheMic() const {
    return onMicUser_ && !onMicUser_->uid.isEmpty() && onMicUser_->uid == myUid() && !Session::sharedSession()->isAnonymous();
}

void VideoLivingViewController::setNetStatusFromCache() {
    netStatus_ = int(Session::sharedSession()->cacheMemValue(QStringLiteral("netWork")).toInt64());
}

// ---------------------------------------------------------------- lifecycle

void VideoLivingViewController::viewDidLoad() {
    KBaseViewController::viewDidLoad();
    VideoLivingSession::clearSession();
    setNetStatusFromCache();
    const fnd::Value videoModel = fnd::UserDefaults::standard().objectForKey(QStringLiteral("VideoModel"));
    hasVideoOpen_ = LiveMediaPlan::canOpenVideo(int(videoModel.toInt64()),
                                                Session::sharedSession()->cacheMemValue(QStringLiteral("showVideo3G")).toBool(), netStatus_);
    if (initialised_)
        return;
    Session::sharedSession()->setCacheMemValue(QStringLiteral("disableloopapi"), true);
    running_ = true;
    aport_ = -2;
    mode_ = 1;
    isDisconnect_ = true;
    badge_ = {0, 0, 0};
    timeDelta_ = 3000;
    countDownNumber_ = 15;
    // Read here, on the main thread, before anything asks whether this device may do video.
    deviceCores_ = DeviceInformation().deviceCores();

    ui::View *content = view();
    // The video area: the singer's picture or photos go here; dark until then.
    videoLivingView_ = new ui::View(QRectF(0, 0, 320, 270));
    videoLivingView_->setBackgroundColor(QColor(34, 34, 40));
    content->addSubview(videoLivingView_);
    roomNameLabel_ = new ui::Label(QRectF(60, 24, 200, 20));
    roomNameLabel_->setTextColor(Qt::white);
    roomNameLabel_->setTextAlignment(ui::TextAlignment::Center);
    content->addSubview(roomNameLabel_);
    roomIdLabel_ = new ui::Label(QRectF(60, 44, 200, 16));
    roomIdLabel_->setTextColor(QColor(200, 200, 200));
    roomIdLabel_->setTextAlignment(ui::TextAlignment::Center);
    content->addSubview(roomIdLabel_);
    userCountLabel_ = new ui::Label(QRectF(250, 44, 64, 16));
    userCountLabel_->setTextColor(QColor(200, 200, 200));
    content->addSubview(userCountLabel_);
    songTimeLabel_ = new ui::Label(QRectF(250, 24, 64, 16));
    songTimeLabel_->setTextColor(QColor(200, 200, 200));
    content->addSubview(songTimeLabel_);
    micTimeLabel_ = new ui::Label(QRectF(6, 24, 64, 16));
    micTimeLabel_->setTextColor(QColor(200, 200, 200));
    micTimeLabel_->setHidden(true);
    content->addSubview(micTimeLabel_);
    // The way out of the room, under the title (leaving asks first).
    backButton_ = new ui::Button(QRectF(4, 62, 44, 36));
    backButton_->setTitle(QStringLiteral("‹"));
    backButton_->setTitleColor(Qt::white);
    backButton_->setFont(ui::Font::boldSystemFontOfSize(30));
    backButton_->addTarget(this, [this](ui::Control *) { backButtonPressed(); }, ui::ControlEventTouchUpInside);
    content->addSubview(backButton_);

    addHatView();
    initChatTable();
    initScrollview();
    initFace();
    addNotificationObserver();
    QPointer<VideoLivingViewController> self(this);
    tableViewTimer_->start(this, 1.0, true, [self] {
        if (self)
            self->updateTableView();
    });
    isFirstTime_ = true;
    initialised_ = true;
}

void VideoLivingViewController::viewWillAppear(bool animated) {
    KBaseViewController::viewWillAppear(animated);
    common::hideNavBar(this, true);
    common::hideTabBar(this, true);
    QPointer<VideoLivingViewController> self(this);
    DeviceAccess::accessMicphontFinishedBlock([self](bool granted) {
        if (self)
            self->isMicphoneGranted_ = granted;
    });
    DeviceAccess::accessCamaraFinishBlock([self](bool granted) {
        if (self)
            self->isCameraGranted_ = granted;
    });
    if (isDisconnect_ && !isLeaveRoom_) {
        if (!roomId().isEmpty())
            getSocketInitInfo();
        else
            getRoomDetail();
    }
    showMoreButtonBadge();
}

void VideoLivingViewController::viewDidAppear(bool animated) { KBaseViewController::viewDidAppear(animated); }

void VideoLivingViewController::viewWillDisappear(bool animated) { KBaseViewController::viewWillDisappear(animated); }

void VideoLivingViewController::viewDidDisappear(bool animated) {
    KBaseViewController::viewDidDisappear(animated);
    if (!isLeaveRoom_)
        return;
    Session::sharedSession()->setCacheMemValue(QStringLiteral("disableloopapi"), false);
    if (tonePanel_)
        tonePanel_->store();
}

// ---------------------------------------------------------------- views

void VideoLivingViewController::addHatView() {
    hatView_ = new HatRefreshHeadView(QRectF(0, 270, 320, 36));
    QList<ui::Button *> items;
    const QStringList titles{QStringLiteral("大家说"), QStringLiteral("悄悄话"), QStringLiteral("礼物")};
    for (int i = 0; i < 3; ++i) {
        auto *b = new ui::Button(QRectF(i * 320.0 / 3, 0, 320.0 / 3, 36));
        b->setTitle(titles[i]);
        b->setFont(ui::Font::fontWithName(QStringLiteral("Helvetica"), 13));
        b->setTitleColor(QColor(106, 102, 107));   // the tab bar is light: white titles were unreadable
        b->setTag(i);
        hatView_->addSubview(b);
        items << b;
    }
    hatView_->setItems(items);
    hatView_->setDelegate(this);
    hatView_->setUp();
    view()->addSubview(hatView_);
}

void VideoLivingViewController::initChatTable() {
    for (int i = 0; i < 3; ++i) {
        lists_[size_t(i)] = new ChatTableView(QRectF(320.0 * i, 0, 320, 220), i);
        lists_[size_t(i)]->setChatTableDelegate(this);
        listAlive_[size_t(i)] = lists_[size_t(i)];
    }
}

void VideoLivingViewController::initScrollview() {
    chatScroll_ = new ui::ScrollView(QRectF(0, 306, 320, 220));
    chatScroll_->setContentSize(QSizeF(320 * 3, 220));
    chatScroll_->setPagingEnabled(true);
    for (ChatTableView *list : lists_)
        chatScroll_->addSubview(list);
    view()->addSubview(chatScroll_);
}

void VideoLivingViewController::HatRefreshHeadButtonClicked(HatRefreshHeadView *, int index) {
    if (index < 0 || index > 2)
        return;
    hatView_->setSelectIndex(index);
    chatScroll_->setContentOffset(QPointF(320.0 * index, 0), true);
    // Lines held back while the user read older ones go into their own lists (none is dropped),
    // and the pending flush is no longer needed.
    fnd::Scheduler::instance().cancelPrevious(this, QStringLiteral("scrollToEnd"));
    for (ChatTableView *list : lists_)
        if (list->flushParked())
            list->reloadData();
    if (index > 0) {
        badge_[size_t(index)] = 0;
        badgeView::hideBadgeView(hatView_->items().value(index));
    }
    ChatTableView *list = lists_[size_t(index)];
    list->reloadData();
    list->scrollToBottom(false);
}

QString VideoLivingViewController::badgeText(int tab) const {
    if (tab < 1 || tab > 2 || badge_[size_t(tab)] <= 0)
        return {};
    return badge_[size_t(tab)] > 99 ? QStringLiteral("99+") : QString::number(badge_[size_t(tab)]);
}

void VideoLivingViewController::addBadge(int tab) {
    if (hatView_->selectIndex() == tab)
        return;
    ++badge_[size_t(tab)];
    if (ui::Button *item = hatView_->items().value(tab))
        badgeView::showBadgeView(item, badgeText(tab), QRectF(item->frame().width() - 35, item->frame().top() - 4, 40, 20));
}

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

// ---------------------------------------------------------------- the join road

void VideoLivingViewController::getRoomDetail() {
    QPointer<VideoLivingViewController> self(this);
    videoRoom_->initWithObserver(this, [self](const fnd::KeyChange &c) {
        if (!self)
            return;
        const int status = int(c.newValue.toInt64());
        if (status == kFinished && !self->roomId().isEmpty())
            self->getSocketInitInfo();
        else if (status == kFinished)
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
    SocketClient::sendLoginMessage(myUid(), liveServer_->sig);
    if (!anonymous && tempPassword_.isEmpty())
        tempPassword_ = LiveRoomPasswords::passwordFor(myUid(), roomId());
    sendJoin();
}

void VideoLivingViewController::sendJoin() {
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
    onMicUser_ = answerRoom->anchorSocketUser;
    mediaType_ = onMicUser_ && onMicUser_->isVideo() ? 1 : 2;
    const bool showVideo3G = Session::sharedSession()->cacheMemValue(QStringLiteral("showVideo3G")).toBool();
    if (mediaType_ == 1 && isCameraGranted_ && !LiveMediaPlan::isWifiOff(showVideo3G, netStatus_))
        uninstallTips(QStringLiteral("在2G/3G网络环境下，暂不支持视频功能"));
    videoParameter_ = msg.mediaParameter ? msg.mediaParameter : std::make_shared<MediaParameter>();
    initLiveStream();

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
        isVideoNow_ = false;
        if (mediaType_ != 1) {
            mediaType_ = 2;
            getCurrentAnchorPhotoes();
        }
    }
    updateUserInfoView();
    isSocketConnect_ = true;
    initRommInfo();
    showMoreButtonBadge();
}

void VideoLivingViewController::onJoinRefused(int code) {
    if (code == 509) {
        if (!isFirstTime_)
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
    // Once a visit (a rejoin after a lost connection is the same visit): the background, the
    // gift catalogue and rule, and a fresh free-gift interval.
    faceEntered_ = true;
    getCustomBackgroundImage();
    SendGiftViewController::clearLastTime();
    if (giftStage_)
        giftStage_->enterRoom(roomId());
}

void VideoLivingViewController::alertActionPwd() {
    auto *prompt = new RQAlertPrompt(QStringLiteral("请输入房间密码"), this, QStringLiteral("确定"), QStringLiteral("取消"));
    prompt->setTag(kPromptPassword);
    prompt->show();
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
        if (buttonIndex == 0)
            pushLoginView();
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

// ---------------------------------------------------------------- toasts and lines

void VideoLivingViewController::uninstallTips(const QString &text) {
    if (text.isEmpty())
        return;
    iVelum::makeText(text)->show();
    emit tipShown(text);
}

void VideoLivingViewController::errorTip(int code) { uninstallTips(ContextError::errorString(code)); }

std::shared_ptr<SVSocketMessage> VideoLivingViewController::systemLine(const QString &text) const {
    auto line = std::make_shared<SVSocketMessage>();
    line->uid = QLatin1String(ChatTableView::kSystemUid);
    line->nickName = QStringLiteral("系统消息");
    line->text = text;
    line->cmd = QStringLiteral("server");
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
        if (msg->uid == myUid() && !msg->isAck())
            return;
        if (msg->isBroadCast())
            onJoinBroadcast(msg);
        else if (msg->isAck())
            onJoinAnswer(*msg);
    } else if (t == QLatin1String("kSVSocketClientSendreqmic")) {
        if (msg->isBroadCast() && msg->errorCode == 0) {
            const QString name = msg->sockerUser ? msg->sockerUser->name : msg->nickName;
            addMessageToArray(lists_[0], systemLine(isShowRoom() ? QStringLiteral("%1开始排麦").arg(name)
                                                               : QStringLiteral("%1点播了%2").arg(name, msg->socketBanzou()->name)));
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
        line->face = msg->getSystemFace();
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
        } else if (onMicUser_ && onMicUser_->uid != myUid()) {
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
    // My own line comes back as a broadcast too: it is listed once, from its acknowledgement.
    if (VideoLivingSession::isForbidden(fromUid) || fromUid == myUid())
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
    if (videoRoom_->isMatchRoom() && down && !down->uid.isEmpty() && down->uid == myUid())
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
        if (countDownNumber_ <= 14) {
            countDownNumber_ = 15;
            transformToAudienceMode();
        }
        break;
    case 2:
        if (msg->uid == myUid()) {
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
        msg->uid = QLatin1String(ChatTableView::kSystemUid);
        msg->nickName = QStringLiteral("系统消息");
        msg->face = msg->getSystemFace();
        msg->text = text;
        addMessageToArray(lists_[0], msg);
    }

    if (onMicUser_ && onMicUser_->uid == myUid()) {
        if (mode_ != 0)
            closeTimer();
        return;
    }
    setScreenWithUser(onMicUser_ ? onMicUser_ : roomOwnerUser_);
    shutDownRTMP(1);
    closeTimer();
    removePhotoAsyImgages();
    isVideoNow_ = false;
    if (onMicUser_) {
        takeStreamUrls(*msg, msg->rtmpUrlaud);
        videoParameter_ = msg->mediaParameter ? msg->mediaParameter : std::make_shared<MediaParameter>();
        loadLyricByBzid(msg->socketBanzou()->bzid);
    } else {
        updateUserInfoView();
    }
}

void VideoLivingViewController::onOpenMic(const SVSocketMessage &msg) {
    common::popToSelf(this, true);
    auto me = msg.sockerUser ? msg.sockerUser : std::make_shared<SocketUser>();
    me->banzou = msg.socketBanzou();
    me->mid = msg.mid;
    onMicUser_ = me;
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
    if (onMicUser_->uid != myUid()) {
        startTimer();
        mediaType_ = msg.isVideo() ? 1 : 2;
        isVideoNow_ = false;
        if (media_)
            media_->startEngine(aport_, 1);
        createNetConnection();
    }
    if (!isVideoNow_)
        getCurrentAnchorPhotoes();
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
    for (Room *target : {family_, videoRoom_}) {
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
    if (msg.giftShowRule->giftFreeRestrictChange) {
        showFreeGiftLimt_ = msg.giftShowRule->freeGiftLimit;
        videoRoom_->freeGiftFreq = QString::number(showFreeGiftLimt_);
    }
    if (giftStage_)
        giftStage_->applyRule(*msg.giftShowRule);
}

void VideoLivingViewController::onFamily(const std::shared_ptr<SVSocketMessage> &msg) {
    const QString op = msg->familyModifyStr;
    appLog(QStringLiteral("msg.op is %1").arg(op));
    if (op == QLatin1String("apply")) {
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
    line->face = msg->getSystemFace();
    if (msg->panel == QLatin1String("talkto")) {
        addMessageToArray(lists_[1], line);
        addBadge(1);
    } else {
        addMessageToArray(lists_[0], line);
    }
}

// ---------------------------------------------------------------- media

LiveRoomMedia &VideoLivingViewController::ensureMedia() {
    if (media_)
        return *media_;
    media_ = LiveRoomMedia::make();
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

void VideoLivingViewController::initLiveStream() {
    mode_ = 1;
    ensureMedia().startEngine(aport_, mode_);
    // The singer's pictures (or my camera) show over the video area, under the room's labels.
    if (ui::View *video = media_->videoView(); video && !video->superview() && initialised_)
        view()->insertSubview(video, 1);
    createNetConnection();
}

void VideoLivingViewController::createNetConnection() {
    if (!media_)
        return;
    shutDownRTMP(0);
    const bool showVideo3G = Session::sharedSession()->cacheMemValue(QStringLiteral("showVideo3G")).toBool();
    const bool wifiOff = LiveMediaPlan::isWifiOff(showVideo3G, netStatus_);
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
    if (!audio.valid()) {
        appLog(QStringLiteral("createNetConnection: no usable audio URL \"%1\"").arg(streamAudioUrl_));
        return;
    }
    connectionStatus_ = plan.connectionStatus;
    media_->connect(plan);
    QPointer<VideoLivingViewController> self(this);
    rtmpTimer_->start(this, 5.0, true, [self] {
        if (self)
            self->checkRTMPConnect();
    });
}

void VideoLivingViewController::checkRTMPConnect() {
    if (!media_)
        return;
    for (bool backup : {false, true}) {
        if (backup && connectionStatus_ != 2)
            break;
        if (media_->isConnected(backup))
            continue;
        if (mode_ == 1) {
            createNetConnection();
        } else {
            cancelMicWithAction(2);
        }
        return;
    }
}

void VideoLivingViewController::shutDownRTMP(int level) {
    rtmpTimer_->invalidate();
    if (media_)
        media_->shutDown(level);
}

void VideoLivingViewController::transformToAudienceMode() {
    mode_ = 1;
    shutDownRTMP(2);
    if (media_)
        media_->setEngineMode(aport_, 1);
}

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

void VideoLivingViewController::createVideoStream() {
    if (!media_)
        return;
    if (!media_->createVideoStream())
        createNetConnection();
}

void VideoLivingViewController::doPlayerObserver(int status) {
    if (status == 3) {
        closeTimer();
        lyricTimer_->invalidate();
    } else if (status == 2 && mode_ == 0 && !lyricTimer_->isValid()) {
        QPointer<VideoLivingViewController> self(this);
        lyricTimer_->start(this, 0.1, true, [self] {
            if (self)
                self->updateSchedule();
        });
    }
}

bool VideoLivingViewController::isLyricTimerRunning() const { return lyricTimer_->isValid(); }

void VideoLivingViewController::updateSchedule() {
    if (lyricView_ && media_)
        lyricView_->setSchedule(int(media_->currentTime() * 1000));
}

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

void VideoLivingViewController::cancelMicWithAction(int action) {
    if (!onMicUser_ || onMicUser_->uid.isEmpty())
        return;
    const auto user = onMicUser_;
    // My own turn: the room listens again before the server hears the mic is given back.
    if (user->uid == myUid() && mode_ == 0)
        transformToAudienceMode();
    SocketClient::sendCancelmicMessage(myUid(), roomId(), user->mid, myUid(), action);
}

// ---------------------------------------------------------------- the mic

bool VideoLivingViewController::isWifiOff() const {
    return LiveMediaPlan::isWifiOff(Session::sharedSession()->cacheMemValue(QStringLiteral("showVideo3G")).toBool(), netStatus_);
}

QString VideoLivingViewController::netWord() const {
    if (netStatus_ == 1)
        return QStringLiteral("cellular");
    if (netStatus_ == 2)
        return QStringLiteral("wifi");
    return {};
}

void VideoLivingViewController::SendReqMic(const std::shared_ptr<Song> &song) {
    if (!song || isLeaveRoom_)
        return;
    if (isShowRoom() && iHoldTheMic()) {
        // A show-room singer keeps the mic and only changes the song.
        common::popToSelf(this, false);
        song_ = song;
        loadLyricByBzid(song->bzid());
        if (media_)
            media_->attachSong(song);
        SocketClient::sendChangeSongBanzouMessage(myUid(), roomId(), song->bzid(), onMicUser_->mid);
        fnd::NotificationCenter::defaultCenter().post(QStringLiteral("WaitMicPopSelf"));
        return;
    }
    if (!isShowRoom() && videoRoom_->allowVideo && hasVideoPermisson()) {
        tempSong_ = song;
        if (!sheetChoice_) {
            QPointer<VideoLivingViewController> self(this);
            sheetChoice_ = std::make_unique<LiveSheetChoice>([self](ui::ActionSheet *sheet, int index) {
                if (self && sheet && sheet->tag() == kSheetReqMic)
                    self->reqMicChoice(index);
            });
        }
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
    const bool library = song->ipodSongURL().isValid() && !song->ipodSongURL().isEmpty();
    if (library) {
        const QString cdata = QString::fromLatin1(QUrl::toPercentEncoding(song->ipodSongURL().toString()));
        SocketClient::sendReqmicMessage(myUid(), roomId(), song->bzid(), cdata, song->name(), QStringLiteral("手机伴奏"), song->timeInfo(), media);
    } else {
        SocketClient::sendReqmicMessage(myUid(), roomId(), song->bzid(), song->uid(), media);
    }
    fnd::NotificationCenter::defaultCenter().post(QStringLiteral("WaitMicPopSelf"));
}

void VideoLivingViewController::reqMicChoice(int buttonIndex) {
    const auto song = std::exchange(tempSong_, nullptr);
    if (buttonIndex == 0) {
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
    QPointer<LiveCountDownView> shown(panel);
    ui::View::animate(0.3, [shown] {
        if (shown)
            shown->setAlpha(1);
    }, [self, shown](bool) {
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
        self->countDownNumber_ = kCountDownSeconds;
        shown->setSeconds(kCountDownSeconds);
        fnd::Scheduler::instance().afterDelay(self, 1.0, [self] {
            if (self)
                self->startCountDown();
        }, kCountDownTick);
    });
}

void VideoLivingViewController::startCountDown() {
    fnd::Scheduler::instance().cancelPrevious(this, kCountDownTick);
    if (!countDownView_)
        return;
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
    // Time is up: the turn goes back once.
    cancelMicWithAction(1);
    removeCountDownView();
}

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
    if (canPublishVideo() && isWifiOff())
        SocketClient::sendVideoMessage(myUid(), roomId(), netWord());
    else
        SocketClient::sendAudionMessage(myUid(), roomId(), netWord());
    removeCountDownView();
}

void VideoLivingViewController::EnterVideoModel() {
    SocketClient::sendVideoMessage(myUid(), roomId(), netWord());
    removeCountDownView();
}

void VideoLivingViewController::cancelLiving() {
    cancelMicWithAction(1);
    removeCountDownView();
}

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

void VideoLivingViewController::startSinging() {
    // The server took my media: the turn is confirmed, whichever way the command went.
    if (countDownView_)
        removeCountDownView();
    micTimeLabel_->setHidden(false);
    loadLyricByBzid(song_ ? song_->bzid() : QString());
    initDarevizozu();
    if (media_ && canPublishVideo() && isWifiOff()) {
        // Stills of the camera go to the host the API's URL table names for them.
        RequestObj request;
        request.allocContext(Session::sharedSession());
        const QUrl sendUrl(request.doAPI(QStringLiteral("content.url.udpsendImage")));
        Account *me = Session::sharedSession()->account();
        media_->setImageSend(sendUrl.host(), sendUrl.port(0),
                             QStringLiteral("rid=%1&uid=%2&nickname=%3&usercount=%4")
                                 .arg(roomId(), onMicUser_ ? onMicUser_->uid : myUid(), me ? me->nickName() : QString())
                                 .arg(videoRoom_->userCount));
        startCapture(true);
        isVideoNow_ = true;
        removePhotoAsyImgages();
    } else {
        isVideoNow_ = false;
        if (media_)
            media_->stopCamera();
    }
}

void VideoLivingViewController::initDarevizozu() {
    mode_ = 0;
    ensureMedia();
    createNetConnection();
    media_->setEngineMode(aport_, 0);
    media_->attachSong(song_);
    media_->startEngine(aport_, 0);
}

void VideoLivingViewController::SendMusicFinish() {
    if (!iHoldTheMic() || isLeaveRoom_)
        return;
    if (isShowRoom()) {
        SocketClient::sendChangeSongBanzouMessage(myUid(), roomId(), QStringLiteral("0"), onMicUser_->mid);
        loadLyricByBzid(QStringLiteral("0"));
        return;
    }
    transformToAudienceMode();
    cancelMicWithAction(7);
}

void VideoLivingViewController::showToneView(int tag) {
    if (tag == 2) {
        auto *alert = new ui::AlertView(QString(), QStringLiteral("确定下麦吗"), this, QStringLiteral("确定"), {QStringLiteral("取消")});
        alert->setTag(kAlertLeaveMic);
        alert->show();
    } else if (tag == 4 && isVideoNow_) {
        startCapture(!cameraFront_);
    }
}

void VideoLivingViewController::startCapture(bool front) {
    if (!media_)
        return;
    cameraFront_ = front;
    auto number = [](const QString &text, int most) { return std::clamp(text.toInt(), 0, most); };
    const auto p = videoParameter_ ? videoParameter_ : std::make_shared<MediaParameter>();
    media_->startCamera(mode_, front, number(p->widthNum, 4096), number(p->heightNum, 4096), number(p->fps, 60));
}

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

void VideoLivingViewController::closeTimer() { roomTimer_->invalidate(); }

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
    // A listener's lyric follows the song's elapsed time.
    if (lyricView_ && !iHoldTheMic() && onMicUser_)
        lyricView_->setSchedule(int(std::max<qint64>(0, qint64(banzouMs(onMicUser_->banzou)) - std::max<qint64>(0, expireMs_ - now))));
}

// ---------------------------------------------------------------- connection loss

void VideoLivingViewController::receiveNetException() {
    if (isLeaveRoom_)
        return;
    isSocketConnect_ = false;
    common::popToSelf(this, false);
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
        if (countDownNumber_ <= 14)
            countDownNumber_ = 15;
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
    if (liveServer_)
        liveServer_->cancelRequest();
    videoRoom_->cancelRequest();
    cancelRequest();
    removeNotificationObservers();
    disconnectAll();
    fnd::Scheduler::instance().cancelPrevious(this, QStringLiteral("hideTitle"));
    if (giftStage_)
        giftStage_->leave();
    if (feedBack_)
        feedBack_->cancelRequest();
    common::popView(this);
}

const SVSocketMessage *VideoLivingViewController::postedMessage(const fnd::Notification &n) {
    if (!n.name.startsWith(QLatin1String("kSVSocket")) || n.userInfo.QVMStringForKey(QStringLiteral("msg")) != n.name)
        return nullptr;
    return static_cast<const SVSocketMessage *>(n.object);
}

// ---------------------------------------------------------------- the face: header and photos

namespace {
// The device's now-playing information in the form the system's media controls read.
void setNowPlaying(const fnd::Value &image, const QString &title, const QString &artist, const QString &album) {
    fnd::Value info = fnd::Value::dictionary();
    info.set(QStringLiteral("title"), title);
    info.set(QStringLiteral("albumTitle"), album);
    if (!artist.isEmpty())
        info.set(QStringLiteral("artist"), artist);
    if (!image.isNull())
        info.set(QStringLiteral("artwork"), image);
    NowPlaying::setNowPlayingInfo(info);
}
}  // namespace

void VideoLivingViewController::initFace() {
    ui::View *content = view();
    songBackgroundView_ = new UIAsyncImageView(content->bounds());
    songBackgroundView_->setImageLoadStype(1024);
    songBackgroundView_->setImage(ui::Image::named(QStringLiteral("VideoRoom_background.jpg")));
    content->insertSubview(songBackgroundView_, 0);
    photoShow_ = new PhotoSlideshow(videoLivingView_->bounds());
    // The singer's photos only cross-fade behind the lyrics.
    photoShow_->setTransitions(PhotoSlideshow::Transitions::Fade);
    videoLivingView_->insertSubview(photoShow_, 0);
    lyricView_ = new RoomLyricView(QRectF(0, 110, 320, 110));
    videoLivingView_->insertSubviewAbove(lyricView_, photoShow_);
    QPointer<VideoLivingViewController> self(this);
    videoLivingView_->addGestureRecognizer(new ui::TapGestureRecognizer(this, [self](ui::GestureRecognizer *) {
        if (self)
            self->handleTap();
    }));

    // The title bar: the room's name, then the row of id, owner mark and listener count.
    titleView_ = new ui::View(QRectF(0, 0, 320, 62));
    titleView_->setBackgroundColor(QColor(0, 0, 0, 90));
    content->insertSubviewBelow(titleView_, roomNameLabel_);
    for (ui::View *v : std::initializer_list<ui::View *>{roomNameLabel_, songTimeLabel_, micTimeLabel_})
        titleView_->addSubview(v);
    roomUserInfoView_ = new ui::View(QRectF(60, 44, 200, 16));
    titleView_->addSubview(roomUserInfoView_);
    roomIdLabel_->setFrame(QRectF(0, 0, 80, 16));
    roomIdLabel_->setTextAlignment(ui::TextAlignment::Left);
    roomUserInfoView_->addSubview(roomIdLabel_);
    auto *icon = new ui::ImageView(QRectF(86, 1, 14, 14));
    icon->setImage(ui::Image::named(QStringLiteral("roomList_admin_online")));
    roomUserIcon_ = icon;
    roomUserInfoView_->addSubview(icon);
    userCountLabel_->setFrame(QRectF(104, 0, 60, 16));
    roomUserInfoView_->addSubview(userCountLabel_);

    userBar_ = new RoomUserBar(QRectF(0, 270 - RoomUserBar::kHeight, 320, RoomUserBar::kHeight));
    content->insertSubviewBelow(userBar_, hatView_);
    userBar_->matchRankButton()->addTarget(this, [self](ui::Control *) {
        if (self)
            self->toRankViewController();
    }, ui::ControlEventTouchUpInside);
    userBar_->showSinger(nullptr, false, hasVideoOpen_, false);
    userBar_->userHeadImageView()->setUserInteractionEnabled(true);
    userBar_->userHeadImageView()->addGestureRecognizer(new ui::TapGestureRecognizer(this, [self](ui::GestureRecognizer *) {
        if (self)
            self->onMicUserHead();
    }));

    giftStage_ = new RoomGiftStage(content, videoLivingView_,
                                   QRectF(0, userBar_->frame().top() - GiftBannerView::kHeight, 320, GiftBannerView::kHeight), this);
    addBottomBar();

    // Behind the input while typing: a tap or a swipe ends typing.
    keybordBackview_ = new ui::View(content->bounds());
    keybordBackview_->setBackgroundColor(QColor(0, 0, 0, 80));
    keybordBackview_->setHidden(true);
    keybordBackview_->addGestureRecognizer(new ui::TapGestureRecognizer(this, [self](ui::GestureRecognizer *) {
        if (self)
            self->hideKeyBord();
    }));
    content->addSubview(keybordBackview_);
    // The singer's tone panel below the screen's bottom edge, sliding up over a dimmed room.
    m_volumeBackView = new ui::View(content->bounds());
    m_volumeBackView->setBackgroundColor(QColor(0, 0, 0, 60));
    m_volumeBackView->setHidden(true);
    content->addSubview(m_volumeBackView);
    tonePanel_ = new RoomTonePanel(QRectF(0, content->bounds().height(), 320, 180), m_volumeBackView);
    tonePanel_->setAutoresizingMask(ui::FlexibleTopMargin);
    content->addSubview(tonePanel_);
    m_volumeBackView->addGestureRecognizer(new ui::TapGestureRecognizer(this, [self](ui::GestureRecognizer *) {
        if (self)
            self->tonePanel_->isTongViewShow(false);
    }));
    wireMediaControls();
    tonePanel_->initToneSegment();
    // The pop-up gifts go over everything but the input.
    content->bringSubviewToFront(giftStage_->animationView());
}

void VideoLivingViewController::toRankViewController() {
    if (Session::sharedSession()->isAnonymous()) {
        hasNotLogin();
        return;
    }
    common::pushView(this, ScreenFactory::create(QStringLiteral("LiveRoomRankViewController"),
                                                 fnd::Value{{"nib", QString("LiveRoomRankViewController")}, {"room", videoRoom_->toDict()}, {"rid", roomId()}}));
}

void VideoLivingViewController::updateUserInfoView() {
    if (!titleView_ || iHoldTheMic())
        return;
    titleView_->setHidden(false);
    userBar_->setHidden(false);
    tonePanel_->isTongViewShow(false);
    roomNameLabel_->setText(videoRoom_->name);
    roomIdLabel_->setText(QStringLiteral("ID:%1").arg(roomId()));
    userBar_->showSinger(onMicUser_, onMicUser_ && onMicUser_->isVideo(), hasVideoOpen_, videoRoom_->isMatchRoom());
    hiddenTitleInfo(false);
}

void VideoLivingViewController::hiddenTitleInfo(bool hide) {
    if (!titleView_)
        return;
    QPointer<VideoLivingViewController> self(this);
    if (hide) {
        const double up = titleView_->frame().height(), down = userBar_->frame().height();
        ui::View::animate(0.5, [self, up, down] {
            if (!self)
                return;
            self->titleView_->setTransform(QTransform::fromTranslate(0, -up));
            self->userBar_->setTransform(QTransform::fromTranslate(0, down));
        }, [self](bool) {
            if (!self)
                return;
            self->titleHasHidden_ = true;
            // Out of sight, not lying over the chat tabs below the video area.
            self->titleView_->setHidden(true);
            self->userBar_->setHidden(true);
        });
        return;
    }
    titleView_->setHidden(false);
    userBar_->setHidden(false);
    ui::View::animate(0.5, [self] {
        if (!self)
            return;
        self->titleView_->setTransform(QTransform());
        self->userBar_->setTransform(QTransform());
    }, [self](bool) {
        if (!self)
            return;
        auto &scheduler = fnd::Scheduler::instance();
        scheduler.cancelPrevious(self, QStringLiteral("hideTitle"));
        scheduler.afterDelay(self, 5.0, [self] {
            if (self)
                self->hiddenTitleInfo(true);
        }, QStringLiteral("hideTitle"));
        self->titleHasHidden_ = false;
    });
}

void VideoLivingViewController::handleTap() { hiddenTitleInfo(!titleHasHidden_); }

void VideoLivingViewController::setScreenWithUser(const std::shared_ptr<SocketUser> &user) {
    const QString title = QStringLiteral("现场秀 - %1").arg(videoRoom_->name);
    const QString name = user ? user->name : QString();
    const QString album = QStringLiteral("ID: %1").arg(roomId());
    setNowPlaying(fnd::Value(), title, name.isEmpty() ? QStringLiteral("我") : name, album);
    const QString cover = videoRoom_->imgpathNormal;
    if (cover.isEmpty())
        return;
    QPointer<VideoLivingViewController> self(this);
    UIAsyncImageView::classLoadImage(cover, [self, title, name, album](const ui::Image &image) {
        if (self && !self->isLeaveRoom_)
            setNowPlaying(fnd::Value(image.pngData()), title, name, album);
    }, [](const ImageError &) {});
}

void VideoLivingViewController::ajustUserInfoView() {
    if (!roomUserInfoView_)
        return;
    const QRectF id = roomIdLabel_->frame(), icon = roomUserIcon_->frame(), count = userCountLabel_->frame();
    const double gap1 = icon.left() - id.right(), gap2 = count.left() - icon.right();
    auto textWidth = [](ui::Label *l) { return std::ceil(l->font().sizeOfText(l->text(), QSizeF(1e6, 1e6), 1).width()); };
    QRectF newId = id;
    newId.setWidth(textWidth(roomIdLabel_));
    roomIdLabel_->setFrame(newId);
    QRectF newIcon = icon;
    newIcon.moveLeft(newId.right() + gap1);
    roomUserIcon_->setFrame(newIcon);
    QRectF newCount = count;
    newCount.moveLeft(newIcon.right() + gap2);
    newCount.setWidth(textWidth(userCountLabel_));
    userCountLabel_->setFrame(newCount);
    QRectF box = roomUserInfoView_->frame();
    box.setWidth(newCount.right());
    box.moveLeft(160 - box.width() / 2);
    roomUserInfoView_->setFrame(box);
}

void VideoLivingViewController::getCustomBackgroundImage() {
    const ui::Image fallback = ui::Image::named(QStringLiteral("VideoRoom_background.jpg"));
    const QString url = roomId().isEmpty() && videoRoom_->fid.isEmpty() ? QString() : videoRoom_->getRoomBackgroundImage();
    if (url.isEmpty()) {
        songBackgroundView_->setImage(fallback);
        return;
    }
    // A picture that does not load leaves the default one.
    songBackgroundView_->LoadImage(url, fallback);
}

void VideoLivingViewController::getCurrentAnchorPhotoes() {
    if (m_photoList) {
        m_photoList->removeContextObserver(this);
        m_photoList->cancelRequest();
        m_photoList.reset();
    }
    if (!onMicUser_ || onMicUser_->uid.isEmpty()) {
        removePhotoAsyImgages();
        return;
    }
    m_photoList = ModelSupport::makeModel<PhotoList>();
    m_photoList->setUid(onMicUser_->uid);
    QPointer<VideoLivingViewController> self(this);
    std::weak_ptr<PhotoList> weak = m_photoList;
    m_photoList->initWithObserver(this, [self, weak](const fnd::KeyChange &c) {
        const auto list = weak.lock();
        if (!self || !list || list != self->m_photoList)
            return;
        const int status = int(c.newValue.toInt64());
        if (status == kFinished && self->mediaType_ == 2)
            self->photoShow_->loadPhotos(list->bimages().value_or(QList<Photo>()));
        else if (status == kFailed)
            self->errorTip(list->error().code());
    });
    m_photoList->refresh();
}

void VideoLivingViewController::removePhotoAsyImgages() {
    if (photoShow_)
        photoShow_->clear();
}

void VideoLivingViewController::loadLyricByBzid(const QString &bzid) {
    if (lyricView_)
        lyricView_->loadLyricByBzid(bzid);
}

// ---------------------------------------------------------------- the face: gifts

void VideoLivingViewController::onGiftLine(const SVSocketMessage &msg) {
    if (!giftStage_)
        return;
    if (auto line = giftStage_->onGift(msg, onMicUser_))
        addMessageToArray(lists_[0], line);
}

void VideoLivingViewController::removeAllGiftQueue() {
    if (giftStage_)
        giftStage_->removeAllGiftQueue();
}

// ---------------------------------------------------------------- the face: chat input

RoomChatInput *VideoLivingViewController::inputView() const { return static_cast<RoomChatInput *>(inputBar_.data()); }

void VideoLivingViewController::showTextView(const QString &text, const QString &placeHolder, bool isPrivate) {
    const int tab = isPrivate ? 1 : 0;
    if (hatView_->selectIndex() != tab)
        HatRefreshHeadButtonClicked(hatView_, tab);
    ui::View *content = view();
    if (!inputView()) {
        auto *input = new RoomChatInput(content->bounds().width());
        QPointer<VideoLivingViewController> self(this);
        input->onSend = [self] {
            if (self)
                self->sendMessage();
        };
        input->onGrow = [self](double delta) {
            if (!self)
                return;
            QRectF f = self->videoLivingView_->frame();
            f.translate(0, -delta);
            self->videoLivingView_->setFrame(f);
        };
        input->onBeginEditing = [self] {
            if (self)
                self->publicChatTableView()->setContentOffset(self->publicChatTableView()->contentOffset(), false);
        };
        // The input follows the keyboard while it exists.
        fnd::NotificationCenter::defaultCenter().addObserver(input, QStringLiteral("UIKeyboardWillShowNotification"),
                                                             [self](const fnd::Notification &n) {
                                                                 if (self && self->receiveKeybordNotification_)
                                                                     self->autoMovekeyBoard(ui::keyboardFrame(n.userInfo).height());
                                                             });
        inputBar_ = input;
    }
    QRectF f = inputView()->frame();
    f.moveTop(content->bounds().height());
    inputView()->setFrame(f);
    content->addSubview(inputView());
    inputView()->textView()->setPlaceholder(placeHolder);
    inputView()->textView()->setText(text);
    keybordBackview_->setHidden(false);
    content->bringSubviewToFront(keybordBackview_);
    content->bringSubviewToFront(inputView());
    receiveKeybordNotification_ = true;
    inputView()->textView()->becomeFirstResponder();
}

void VideoLivingViewController::autoMovekeyBoard(double height) {
    if (!inputView())
        return;
    ui::View *content = view();
    const double h = content->bounds().height();
    QPointer<VideoLivingViewController> self(this);
    QPointer<RoomChatInput> input = inputView();
    if (height > 0) {
        ui::View::animate(0.25, [self, input, h, height] {
            if (!self || !input)
                return;
            QRectF f = input->frame();
            f = QRectF(0, h - height - f.height(), 320, f.height());
            input->setFrame(f);
            QRectF v = self->videoLivingView_->frame();
            v.moveTop(-std::max(0.0, v.height() - f.top()));
            self->videoLivingView_->setFrame(v);
        }, [self, input](bool) {
            if (self && input)
                self->view()->bringSubviewToFront(input);
        });
        return;
    }
    ui::View::animate(0.25, [self, input, h] {
        if (!self || !input)
            return;
        QRectF f = input->frame();
        f.moveTop(h);
        input->setFrame(f);
        QRectF v = self->videoLivingView_->frame();
        v.moveTopLeft(QPointF(0, 0));
        self->videoLivingView_->setFrame(v);
    }, [input](bool) {
        if (input)
            input->removeFromSuperviewAndDelete();
    });
}

void VideoLivingViewController::hideKeyBord() {
    if (inputView())
        inputView()->textView()->resignFirstResponder();
    keybordBackview_->setHidden(true);
    if (receiveKeybordNotification_)
        autoMovekeyBoard(0);
    receiveKeybordNotification_ = false;
}

bool VideoLivingViewController::canSendMessage() {
    Account *a = Session::sharedSession()->account();
    const double now = fnd::Scheduler::instance().wallTime();
    const QString refusal =
        RoomTalkRules::refusal(*videoRoom_, family_, myUid(), a ? a->level().toInt() : 0, now, lastMessageSendTime_);
    uninstallTips(refusal);
    return refusal.isEmpty();
}

void VideoLivingViewController::sendMessage() {
    if (!inputView())
        return;
    const QString text = inputView()->textView()->text();
    if (text.isEmpty()) {
        uninstallTips(QStringLiteral("请输入发送的内容"));
        return;
    }
    switch (hatView_->selectIndex()) {
    case 1:
        SocketClient::sendChatPrivateMessage(myUid(), roomId(), text, messageToUserID_);
        inputView()->textView()->setText(QString());
        break;
    case 0:
        if (!canSendMessage())
            return;
        SocketClient::sendChatMessage(myUid(), roomId(), text, messageToUserID_);
        inputView()->textView()->setText(QString());
        lastMessageSendTime_ = fnd::Scheduler::instance().wallTime();
        break;
    default:
        break;
    }
}

void VideoLivingViewController::cancelPerform() { fnd::Scheduler::instance().cancelPrevious(this, QStringLiteral("scrollToEnd")); }

void VideoLivingViewController::startPerform() {
    cancelPerform();
    QPointer<VideoLivingViewController> self(this);
    fnd::Scheduler::instance().afterDelay(this, 5.0, [self] {
        if (self)
            self->scrollToEnd();
    }, QStringLiteral("scrollToEnd"));
}

void VideoLivingViewController::scrollToEnd() {
    ChatTableView *list = lists_[size_t(std::clamp(hatView_->selectIndex(), 0, 2))];
    list->flushParked();
    list->reloadData();
    list->scrollToBottom(false);
}

void VideoLivingViewController::didSelectIndex(ChatTableView *list, const ui::IndexPath &path) {
    if (!list || list == lists_[2] || path.row < 0 || path.row >= int(list->chatArray().size()))
        return;
    if (Session::sharedSession()->isAnonymous()) {
        hasNotLogin();
        return;
    }
    const auto line = list->chatArray()[size_t(path.row)];
    if (!line || line->uid == QLatin1String(ChatTableView::kSystemUid))
        return;
    const bool isPrivate = list == lists_[1];
    QString uid = line->uid, name;
    if (line->uid == myUid()) {
        // My own line: the one I spoke to, when I spoke to someone.
        if (!line->sockerUserTo || line->sockerUserTo->uid.isEmpty())
            return;
        uid = line->sockerUserTo->uid;
        name = line->sockerUserTo->name;
    } else {
        name = line->sockerUserFrom && !line->sockerUserFrom->name.isEmpty() ? line->sockerUserFrom->name : line->nickName;
    }
    messageToUserID_ = uid;
    showTextView(QString(), (isPrivate ? QStringLiteral("悄悄地 @%1:") : QStringLiteral("@%1:")).arg(name), isPrivate);
}

// ---------------------------------------------------------------- the face: bottom bar and menu

void VideoLivingViewController::addBottomBar() {
    ui::View *content = view();
    // The bar takes the bottom 40 points; the chat pager ends above it.
    constexpr double kBarHeight = 40;
    const double top = std::max(chatScroll_->frame().top() + 100, content->bounds().height() - kBarHeight);
    QRectF chat = chatScroll_->frame();
    chat.setBottom(top);
    chatScroll_->setFrame(chat);
    for (ChatTableView *list : lists_) {
        QRectF f = list->frame();
        f.setHeight(chat.height());
        list->setFrame(f);
        list->setAutoresizingMask(ui::FlexibleHeight);
    }
    chatScroll_->setAutoresizingMask(ui::FlexibleHeight);
    auto *bar = new ui::View(QRectF(0, top, 320, kBarHeight));
    bar->setAutoresizingMask(ui::FlexibleTopMargin);
    bar->setBackgroundColor(QColor(40, 34, 52));
    content->addSubview(bar);
    const QStringList titles{QStringLiteral("聊天"), QStringLiteral("礼物"), QStringLiteral("排麦"), QStringLiteral("听众"),
                             QStringLiteral("更多"), QStringLiteral("邀请")};
    QPointer<VideoLivingViewController> self(this);
    for (int i = 0; i < 6; ++i) {
        auto *b = new ui::Button(QRectF(i * 320.0 / 6, 0, 320.0 / 6, bar->frame().height()));
        b->setTitle(titles[i]);
        b->setTitleColor(Qt::white);
        b->setFont(ui::Font::systemFontOfSize(14));
        b->setTag(i + 1);
        b->addTarget(this, [self, i](ui::Control *) {
            if (self)
                self->buttomButtonPressed(i + 1);
        }, ui::ControlEventTouchUpInside);
        bar->addSubview(b);
        bottomButtons_[size_t(i)] = b;
    }
    moreButton2_ = bottomButtons_[4];
}

ui::Button *VideoLivingViewController::bottomButton(int tag) const {
    return tag >= 1 && tag <= 6 ? bottomButtons_[size_t(tag - 1)] : nullptr;
}

void VideoLivingViewController::buttomButtonPressed(int tag) {
    if (tag == 6) {
        showShareView();
        return;
    }
    if (Session::sharedSession()->isAnonymous()) {
        hasNotLogin();
        return;
    }
    const fnd::Value push{{"type", 4}};
    switch (tag) {
    case 1:
        if (hatView_->selectIndex() == 1) {
            if (!onMicUser_ || onMicUser_->uid.isEmpty()) {
                uninstallTips(QStringLiteral("没有人在表演，请选择私聊对象"));
            } else if (onMicUser_->uid == myUid()) {
                uninstallTips(QStringLiteral("不能与自己私聊"));
            } else {
                messageToUserID_ = onMicUser_->uid;
                showTextView(QString(), QStringLiteral("悄悄地 @%1:").arg(onMicUser_->name), true);
            }
        } else {
            messageToUserID_ = QStringLiteral("");
            showTextView(QString(), QString(), false);
        }
        break;
    case 2: {
        fnd::Value setup{{"nib", QString("SendGiftViewController")}, {"userID", onMicUser_ ? onMicUser_->uid : QString()},
                         {"roomId", roomId()}, {"giftTimeLimit", showFreeGiftLimt_}};
        if (onMicUser_ && isPositiveNumber(onMicUser_->uid)) {
            setup.set(QStringLiteral("userName"), onMicUser_->name);
            setup.set(QStringLiteral("giftBanzouID"), onMicUser_->banzou ? onMicUser_->banzou->bzid : QString());
        } else {
            uninstallTips(QStringLiteral("当前麦上没有用户表演。"));
        }
        common::pushController(this, ScreenFactory::create(QStringLiteral("SendGiftViewController"), setup), push);
        break;
    }
    case 3:
    case 4: {
        const QString name = tag == 3 ? QStringLiteral("WaitMicViewController") : QStringLiteral("AudienceViewController");
        common::pushController(this, ScreenFactory::create(name, fnd::Value{{"nib", name}, {"room", videoRoom_->toDict()}}), push);
        break;
    }
    case 5:
        showRoomMenu();
        break;
    default:
        break;
    }
}

void VideoLivingViewController::showRoomMenu() {
    const QString me = myUid();
    RoomMenu::Facts f;
    f.familyRoom = family_ && !family_->fid.isEmpty();
    f.familyOwner = f.familyRoom && !me.isEmpty() && family_->familyOwner == me;
    f.familyDeputy = f.familyRoom && family_->isDeputyAdmin(me);
    f.myRoom = videoRoom_->isMyRoom();
    f.allowVideo = videoRoom_->allowVideo;
    f.relation = f.familyRoom ? family_->familyRelationType : 0;
    f.showFreeGifts = VideoLivingSession::showConfigRestrictKey(0);
    f.playGiftSounds = VideoLivingSession::showConfigRestrictKey(1);
    f.applyVideoOpened = fnd::UserDefaults::standard().boolForKey(QStringLiteral("firstShowApplyVideo"));
    f.newApplications = Notification::sharedNotification()->intNewApplyFamilyCount;
    const QList<RoomMenu::Entry> entries = RoomMenu::entries(f);
    if (entries.isEmpty())
        return;
    QStringList titles;
    for (const RoomMenu::Entry &e : entries)
        titles << e.title;
    auto *sheet = new ui::ActionSheet(QString(), this, QStringLiteral("取消"), QString(), titles);
    menuSheet_ = sheet;
    sheet->showInView(view());
    for (int i = 0; i < entries.size(); ++i)
        if (!entries[i].badge.isEmpty())
            sheetbadge::setButtonBadge(sheet, entries[i].badge, i);
}

ui::ActionSheet *VideoLivingViewController::menuSheet() const { return static_cast<ui::ActionSheet *>(menuSheet_.data()); }

ui::ActionSheet *VideoLivingViewController::reportSheet() const { return static_cast<ui::ActionSheet *>(reportSheet_.data()); }

void VideoLivingViewController::clickedButtonAtIndex(ui::ActionSheet *sheet, int buttonIndex) {
    if (!sheet || (sheet != menuSheet() && sheet != reportSheet())) {
        KBaseViewController::clickedButtonAtIndex(sheet, buttonIndex);
        return;
    }
    if (buttonIndex == sheet->cancelButtonIndex())
        return;
    menuAction(sheet->buttonTitleAtIndex(buttonIndex));
}

void VideoLivingViewController::menuAction(const QString &title) {
    for (const char *reason : RoomMenu::kReportReasons)
        if (title == QString::fromUtf8(reason)) {
            reportUser(title);
            logIfMask4("clickedButtonAtIndex is %s", title.toUtf8().constData());
            return;
        }
    auto web = [this](const QString &url, const QString &webTitle) {
        KBaseViewController *page = ScreenFactory::create(QStringLiteral("WebViewController"), fnd::Value{{"nib", QString("WebView")}, {"url", url}});
        if (page)
            page->setTitle(webTitle);
        common::pushView(this, page);
    };
    if (title == QString::fromUtf8(RoomMenu::kOtherReason)) {
        showReportAlert();
    } else if (title == QStringLiteral("退出该家族")) {
        auto *alert = new ui::AlertView(QString(), QStringLiteral("退出家族7日内不能再加入或创建家族，确认退出吗？"), this, QStringLiteral("确定"),
                                        {QStringLiteral("取消")});
        alert->setTag(kAlertQuitFamily);
        alert->show();
    } else if (title == QStringLiteral("审核中") || title == QStringLiteral("申请加入")) {
        applyFamily();
    } else if (title == QStringLiteral("家族房间设置")) {
        pushManageRoomViewController(3);
    } else if (title == QStringLiteral("家族信息") || title == QStringLiteral("房间信息")) {
        web(videoRoom_->getRoomWebViewUrl(), title);
    } else if (title == QStringLiteral("成员申请")) {
        if (family_)
            family_->familyApplyCount = 0;
        Notification::sharedNotification()->intNewApplyFamilyCount = 0;
        badgeView::hideBadgeView(moreButton2_);
        common::pushView(this, ScreenFactory::create(QStringLiteral("FamilyApplyViewController"),
                                                     fnd::Value{{"currentRoom", family_ ? family_->toDictWithFamily() : fnd::Value()}}));
    } else if (title == QStringLiteral("家族成员")) {
        common::pushView(this, ScreenFactory::create(QStringLiteral("FamilyMemberViewController"),
                                                     fnd::Value{{"currentRoom", family_ ? family_->toDictWithFamily() : fnd::Value()}}));
    } else if (title == QStringLiteral("房间设置")) {
        pushManageRoomViewController(1);
    } else if (title == QStringLiteral("举报")) {
        ReportIllegalRoom();
    } else if (title == QStringLiteral("禁止显示免费礼物") || title == QStringLiteral("显示免费礼物")) {
        VideoLivingSession::configRestrictKey(0, title == QStringLiteral("显示免费礼物"));
    } else if (title == QStringLiteral("禁止播放礼物声音") || title == QStringLiteral("播放礼物声音")) {
        VideoLivingSession::configRestrictKey(1, title == QStringLiteral("播放礼物声音"));
    } else if (title == QStringLiteral("申请视频房")) {
        fnd::UserDefaults::standard().setBool(true, QStringLiteral("firstShowApplyVideo"));
        KBaseViewController *page = ScreenFactory::create(
            QStringLiteral("WebViewController"),
            fnd::Value{{"nib", QString("WebView")}, {"url", videoRoom_->getRoomApplyVideoUrl()}, {"isHideNavigationBar", false}});
        common::pushView(this, page);
        showMoreButtonBadge();
    }
    logIfMask4("clickedButtonAtIndex is %s", title.toUtf8().constData());
}

void VideoLivingViewController::ReportIllegalRoom() {
    QStringList reasons;
    for (const char *reason : RoomMenu::kReportReasons)
        reasons << QString::fromUtf8(reason);
    reasons << QString::fromUtf8(RoomMenu::kOtherReason);
    auto *sheet = new ui::ActionSheet(QString(), this, QStringLiteral("取消"), QString(), reasons);
    reportSheet_ = sheet;
    sheet->showInView(view());
}

void VideoLivingViewController::showReportAlert() {
    receiveKeybordNotification_ = false;
    auto *prompt = new RQAlertPrompt(QStringLiteral("举报原因"), this, QStringLiteral("取消"), QStringLiteral("提交"));
    prompt->setTag(kPromptReport);
    prompt->show();
}

void VideoLivingViewController::reportUser(const QString &reason) {
    if (!feedBack_)
        feedBack_ = new FeedBack(this);
    const auto owner = videoRoom_->ownerSocketUser ? videoRoom_->ownerSocketUser : roomOwnerUser_;
    feedBack_->reportReason = reason;
    feedBack_->toUid = owner ? owner->uid : videoRoom_->owner;
    feedBack_->toNickname = owner ? owner->name : QString();
    feedBack_->fromUid = myUid();
    feedBack_->roomID = roomId();
    // The thanks wait for the server: a report that did not arrive must not read as sent.
    QPointer<VideoLivingViewController> self(this);
    feedBack_->initWithObserver(this, [self](const fnd::KeyChange &c) {
        if (!self || !self->feedBack_)
            return;
        const int status = int(c.newValue.toInt64());
        if (status == kFinished)
            self->uninstallTips(QStringLiteral("谢谢您提供的举报信息，我们会尽快处理"));
        else if (status == kFailed)
            self->errorTip(self->feedBack_->error().code());
    });
    feedBack_->reportIssue(3);
}

// ---------------------------------------------------------------- the face: family

void VideoLivingViewController::initFamily() {
    if (videoRoom_->fid.isEmpty() || Session::sharedSession()->isAnonymous())
        return;
    getFamilyRelationShipWithUid(myUid());
}

void VideoLivingViewController::familyRequest(int kind) {
    if (!family_)
        family_ = new Room(this);
    if (family_->fid.isEmpty())
        family_->fid = videoRoom_->fid;
    if (family_->rid.isEmpty())
        family_->rid = roomId();
    familyRequestKind_ = kind;
    QPointer<VideoLivingViewController> self(this);
    family_->initWithObserver(this, [self, kind](const fnd::KeyChange &c) {
        if (!self || !self->family_ || self->familyRequestKind_ != kind)
            return;
        const int status = int(c.newValue.toInt64());
        if (status == kFailed) {
            if (kind != 0)
                self->errorTip(self->family_->error().code());
            return;
        }
        if (status != kFinished)
            return;
        if (kind == 1) {
            self->uninstallTips(QStringLiteral("申请该家族成功"));
            self->getFamilyRelationShipWithUid(self->myUid());
        } else if (kind == 2) {
            self->uninstallTips(QStringLiteral("退出家族成功"));
            self->getFamilyRelationShipWithUid(self->myUid());
        }
    });
}

void VideoLivingViewController::getFamilyRelationShipWithUid(const QString &uid) {
    familyRequest(0);
    family_->getFamilyRelationWithUid(uid);
}

void VideoLivingViewController::applyFamily() {
    familyRequest(1);
    family_->addApply();
}

void VideoLivingViewController::quitFromFaimly() {
    familyRequest(2);
    family_->quitFaimly();
}

void VideoLivingViewController::showMoreButtonBadge() {
    if (!moreButton2_)
        return;
    const QString me = myUid();
    Notification *n = Notification::sharedNotification();
    const QRectF frame(12, 6, 40, 20);
    if (family_ && !family_->fid.isEmpty() && !me.isEmpty() && (family_->familyOwner == me || family_->isDeputyAdmin(me)) &&
        n->intNewApplyFamilyCount > 0)
        badgeView::showBadgeView(moreButton2_, n->stringFromNewApplyFamilyCount(), frame);
    if (!videoRoom_->isMyRoom())
        return;
    if (fnd::UserDefaults::standard().boolForKey(QStringLiteral("firstShowApplyVideo")) || videoRoom_->allowVideo)
        badgeView::hideBadgeView(moreButton2_);
    else
        badgeView::showBadgeView(moreButton2_, QStringLiteral("1"), frame);
}

// ---------------------------------------------------------------- the face: invitations

UIMenuBar *VideoLivingViewController::menuBar() const { return static_cast<UIMenuBar *>(menuBar_.data()); }

void VideoLivingViewController::showShareView() {
    delete menuBar_.data();
    QPointer<VideoLivingViewController> self(this);
    menuBar_ = RoomInvitation::show(view()->width(), this, [self](int tag) {
        if (self)
            self->clickAction(tag);
    });
}

void VideoLivingViewController::clickAction(int tag) {
    const SNSContent texts;
    const RoomInvitation::Share share = RoomInvitation::make(tag, roomId(), videoRoom_->name, texts);
    if (!share.refusal.isEmpty()) {
        QPointer<VideoLivingViewController> self(this);
        const QString text = share.refusal;
        fnd::Scheduler::instance().afterDelay(this, 0.5, [self, text] {
            if (self)
                self->uninstallTips(text);
        });
    } else if (share.platform != 0) {
        if (!snsCenter_)
            snsCenter_ = std::make_unique<SNSCenter>();
        const QImage image = share.image.isEmpty() ? QImage() : ui::Image::named(share.image).qimage();
        snsCenter_->sendMessage(share.platform, share.message, QString(), share.title, image, share.imageUrl, share.musicUrl,
                                share.playUrl, share.scene);
    }
    if (UIMenuBar *menu = menuBar())
        menu->dismiss();
}

// ---------------------------------------------------------------- the face: user card and score

UserHeadViewController *VideoLivingViewController::userHeadVC() const {
    return findChild<UserHeadViewController *>(QString(), Qt::FindDirectChildrenOnly);
}

void VideoLivingViewController::onMicUserHead() {
    if (Session::sharedSession()->isAnonymous()) {
        hasNotLogin();
        return;
    }
    // The head carries the singer it shows.
    const auto *singer = userBar_ ? userBar_->shownSinger() : nullptr;
    if (singer && !singer->uid.isEmpty())
        showHeadView(singer->uid);
}

void VideoLivingViewController::showHeadView(const QString &uid) {
    if (Session::sharedSession()->isAnonymous()) {
        hasNotLogin();
        return;
    }
    if (uid.isEmpty())
        return;
    UserHeadViewController::showOver(this, std::shared_ptr<Room>(videoRoom_->copy()), uid);
}

void VideoLivingViewController::kickUserFromRoom(const QString &uid) {
    videoRoom_->kickUserFromRoom(fnd::Value{{"cmd", "kickuser"}, {"uid", myUid()}, {"rid", roomId()}, {"touid", uid}});
}

ScoreShowView *VideoLivingViewController::scoreView() const { return static_cast<ScoreShowView *>(scoreView_.data()); }

void VideoLivingViewController::getRoomScoreInfo(const QString &uid) {
    if (!roomScore_)
        roomScore_ = ModelSupport::makeModel<LiveUser>();
    roomScore_->removeContextObserver(this);
    roomScore_->cancelRequest();
    roomScore_->uid = uid;
    roomScore_->rid = roomId();
    QPointer<VideoLivingViewController> self(this);
    std::weak_ptr<LiveUser> weak = roomScore_;
    roomScore_->initWithObserver(this, [self, weak](const fnd::KeyChange &c) {
        const auto score = weak.lock();
        if (!self || !score || score != self->roomScore_ || self->isLeaveRoom_)
            return;
        const int status = int(c.newValue.toInt64());
        if (status == kFinished) {
            self->hideKeyBord();
            delete self->scoreView();
            ScoreShowView *panel = ScoreShowView::createView(self->view()->bounds());
            self->view()->addSubview(panel);
            panel->updateScoreView(score);
            panel->currentRoom = std::shared_ptr<Room>(self->videoRoom_->copy());
            panel->viewController = self.data();
            self->scoreView_ = panel;
        } else if (status == kFailed) {
            self->uninstallTips(QStringLiteral("获取该歌曲得分信息失败"));
        }
    });
    roomScore_->getRoomSongScore();
}
