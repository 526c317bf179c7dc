// The live room screen: construction, small helpers, the screen's lifecycle and its views. Its other
// concerns live in VideoLivingViewController-<concern>.cpp beside this file.
#include "VideoLivingViewController.h"
#include "VideoLivingViewController-internal.h"

#include "Account.h"
#include "ActionSheetBadge.h"
#include "Button.h"
#include "Font.h"
#include "ChatTableView.h"
#include "DeviceAccess.h"
#include "DeviceInformation.h"
#include "KPlayer.h"
#include "Label.h"
#include "LiveRoomMedia.h"
#include "LiveServer.h"
#include "LiveSheetChoice.h"
#include "ModelSupport.h"
#include "Room.h"
#include "RoomGiftCatalogue.h"
#include "RoomGiftStage.h"
#include "RequestObj.h"
#include "RoomTonePanel.h"
#include "SNSCenter.h"
#include "Scheduler.h"
#include "ScreenCommon.h"
#include "ScreenFactory.h"
#include "ScrollView.h"
#include "Session.h"
#include "SocketUser.h"
#include "UIViewBadgeView.h"
#include "UserDefaults.h"
#include "VideoLivingSession.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

using namespace livingroom;

bool VideoLivingViewController::running_ = false;

VideoLivingViewController::VideoLivingViewController(QObject *parent)
    : KBaseViewController(parent), tableViewTimer_(std::make_unique<fnd::Timer>()), roomTimer_(std::make_unique<fnd::Timer>()),
      rtmpTimer_(std::make_unique<fnd::Timer>()), lyricTimer_(std::make_unique<fnd::Timer>()) {
    videoRoom_ = ModelSupport::makeModel<Room>();
    // No work plays over a live show.
    if (KPlayer::exists())
        KPlayer::defaultPlayer()->stop();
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

bool VideoLivingViewController::iHoldTheMic() const { return isMyTurn(onMicUser_.get()); }

bool VideoLivingViewController::isMyTurn(const SocketUser *user) const {
    // The uid alone is my account's on every device of it: the turn is this device's when the
    // server opened its mic entry here.
    return user && !user->uid.isEmpty() && user->uid == myUid() && !Session::sharedSession()->isAnonymous() && !myTurnMid_.isEmpty() &&
           user->mid == myTurnMid_;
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
    // The catalogue at once from the cache or the bundle, so a gift arriving with the join shows
    // its name and picture; the server's answer replaces it.
    giftStage_->loadCatalogue(roomId());
    addNotificationObserver();
    QPointer<VideoLivingViewController> self(this);
    tableViewTimer_->start(this, 1.0, true, [self] {
        if (self)
            self->updateTableView();
    });
    isFirstTime_ = true;
    // Nothing to ask of a room not joined yet.
    forbiddenBottomButton(false);
    initialised_ = true;
}

void VideoLivingViewController::viewWillAppear(bool animated) {
    KBaseViewController::viewWillAppear(animated);
    common::hideNavBar(this, true);
    common::hideTabBar(this, true);
    // Back from a screen opened while typing: the dimmed layer must not stay over the room without
    // its input.
    if (keybordBackview_)
        keybordBackview_->setHidden(true);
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
    askGiftShowRule();
    showMoreButtonBadge();
    getCustomBackgroundImage();
}

void VideoLivingViewController::askGiftShowRule() {
    if (giftStage_ && !isLeaveRoom_ && !roomId().isEmpty())
        giftStage_->doAPIGiftShowRule(roomId());
}

void VideoLivingViewController::viewDidAppear(bool animated) { KBaseViewController::viewDidAppear(animated); }

void VideoLivingViewController::viewWillDisappear(bool animated) {
    KBaseViewController::viewWillDisappear(animated);
    // No gift plays on over a screen that is not the room.
    if (giftStage_ && giftStage_->catalogue())
        giftStage_->catalogue()->stopAllGiftSounds();
}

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
    chatScroll_->setDelegate(this);
    for (ChatTableView *list : lists_)
        chatScroll_->addSubview(list);
    view()->addSubview(chatScroll_);
}

void VideoLivingViewController::chatPagerFrom(double top) {
    QRectF f = chatScroll_->frame();
    const double moved = top - f.top();
    if (std::abs(moved) < 0.5 || top >= f.bottom())
        return;
    f.setTop(top);
    chatScroll_->setFrame(f);
    chatScroll_->setContentSize(QSizeF(chatScroll_->contentSize().width(), f.height()));
    for (ChatTableView *list : lists_) {
        QRectF l = list->frame();
        l.setHeight(f.height());
        list->setFrame(l);
        const double most = std::max(0.0, list->contentSize().height() - l.height());
        list->setContentOffset(QPointF(list->contentOffset().x(), std::clamp(list->contentOffset().y() + moved, 0.0, most)), false);
    }
}

void VideoLivingViewController::HatRefreshHeadButtonClicked(HatRefreshHeadView *, int index) {
    if (index < 0 || index > 2)
        return;
    // The underline follows the page, whether a tap or a swipe chose it.
    hatView_->showSelectIndex(index);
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

void VideoLivingViewController::scrollViewDidEndDecelerating(ui::ScrollView *scrollView) {
    if (scrollView != chatScroll_ || chatScroll_->frame().width() <= 0)
        return;
    const int page = int(std::lround(chatScroll_->contentOffset().x() / chatScroll_->frame().width()));
    if (page != hatView_->selectIndex())
        HatRefreshHeadButtonClicked(hatView_, std::clamp(page, 0, 2));
}

void VideoLivingViewController::scrollViewDidEndDragging(ui::ScrollView *scrollView, bool decelerate) {
    if (!decelerate)
        scrollViewDidEndDecelerating(scrollView);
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
