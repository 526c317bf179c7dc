/*
 * Shows a room's mic queue, keeps it current and lets the user join it, manage its entries or go
 * on to the song board. Appearing on screen and socket notifications both lead to sendGetMicReq,
 * whose result comes back through onStatus and replaces the table's rows together with the
 * permission to join. Joining sends a socket request and waits for its ack in receiveNotification,
 * with a timer as the fallback. Row actions also just send messages: the rows on screen are not
 * edited locally but fetched again when a notification reports the change. Callbacks hold the
 * screen weakly, as it may close before they run.
 */
#include "WaitMicViewController.h"

#include "ActionSheet.h"
#include "AlertView.h"
#include "Button.h"
#include "ContextError.h"
#include "DeviceAccess.h"
#include "DeviceInformation.h"
#include "Dispatch.h"
#include "Font.h"
#include "Label.h"
#include "LivePanels.h"
#include "LiveUser.h"
#include "LiverUserList.h"
#include "ModelSupport.h"
#include "NotificationCenter.h"
#include "PanelTitleBar.h"
#include "RequestStatus.h"
#include "Room.h"
#include "RoomMessageNotice.h"
#include "SVSocketMessage.h"
#include "Scheduler.h"
#include "ScreenCommon.h"
#include "ScreenFactory.h"
#include "Session.h"
#include "SocketBanzou.h"
#include "SocketClient.h"
#include "UserHeadViewController.h"
#include "iVelum.h"

namespace {
// The tag that ties the delayed call in startPerform to its cancellation; both places must use the
// same one.
const QString kCancelPerform = QStringLiteral("cancelPerform");
constexpr double kQueueButtonHeight = 48;
// Seconds to wait for the answer to a join request before the spinner is taken away.
constexpr double kReplyWait = 5.0;

// Each of these ends up in receiveNotification, which treats the first name specially and handles
// the other four alike.
const char *const kObserved[] = {"kSVSocketClientSendreqmic", "kSVSocketClientSendcancelmic", "kSVSocketServerSendclosemic",
                                 "kSVSocketServerSendchangemic", "kSVSocketClientSendadjustmic"};

}  // namespace

WaitMicViewController::WaitMicViewController(QObject *parent) : KBaseViewController(parent) {}

// The observers and the list request call back into this object, so both are ended before its
// members go.
WaitMicViewController::~WaitMicViewController() {
    fnd::NotificationCenter::defaultCenter().removeObserver(this);
    if (list_)
        list_->endRequests();
}

void WaitMicViewController::registerMaker() {
    // The room is set before the view exists, so at this point setCurrentRoom only stores it.
    ScreenFactory::registerScreen(QStringLiteral("WaitMicViewController"), [](const fnd::Value &setup) -> KBaseViewController * {
        auto *screen = new WaitMicViewController;
        screen->setCurrentRoom(LivePanels::roomOf(setup));
        return screen;
    });
}

ui::ActionSheet *WaitMicViewController::sheet() const { return sheet_; }

// Can run before or after the view is loaded. The table's row kind follows the room: 2 for a show
// room, 0 for an ordinary one or for no room.
void WaitMicViewController::setCurrentRoom(std::shared_ptr<Room> room) {
    room_ = std::move(room);
    if (table_) {
        table_->room = room_;
        table_->userTableType = room_ && room_->isShowRoom() ? 2 : 0;
    }
}

void WaitMicViewController::viewDidLoad() {
    KBaseViewController::viewDidLoad();
    ui::View *content = view();
    // Falls back to 320 points when the view has no width yet.
    const double w = content->bounds().width() > 0 ? content->bounds().width() : 320;
    auto *bar = new PanelTitleBar(w, QStringLiteral("0位在排麦"), QStringLiteral("点歌"));
    titleView_ = bar;
    titleLabel_ = bar->titleLabel();
    leftButton_ = bar->leftButton();
    rightButton_ = bar->rightButton();
    QPointer<WaitMicViewController> self(this);
    leftButton_->addTarget(this, [self](ui::Control *) { if (self) self->backtoPreview(); }, ui::ControlEventTouchUpInside);
    rightButton_->addTarget(this, [self](ui::Control *) { if (self) self->toDiangeVC(1); }, ui::ControlEventTouchUpInside);
    content->addSubview(bar);

    table_ = new WaitMicTableView(QRectF(0, PanelTitleBar::kHeight, w, content->bounds().height() - PanelTitleBar::kHeight));
    table_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    table_->setBackgroundColor(QColor(238, 238, 240));
    table_->setWaitDelegate(this);
    content->addSubview(table_);
    // Hands the room stored earlier to the table that has just been made. The argument is a copy,
    // so moving it back into room_ keeps the same room.
    setCurrentRoom(room_);

    auto *blank = new ui::Label(table_->frame());
    blank->setText(QStringLiteral("还没有人排麦，快来点歌吧~"));
    blank->setTextAlignment(ui::TextAlignment::Center);
    blank->setTextColor(QColor(150, 140, 160));
    blank->setFont(ui::Font::systemFontOfSize(15));
    blank->setBackgroundColor(QColor(238, 238, 240));
    blank->setHidden(true);
    // Has the table's frame and lies over it; showBlankView shows one or the other.
    blankView_ = blank;
    content->addSubview(blankView_);

    getMicsButton_ = new ui::Button(QRectF(0, content->bounds().height() - kQueueButtonHeight, w, kQueueButtonHeight));
    getMicsButton_->setTitle(QStringLiteral("我要排麦"));
    getMicsButton_->setTitleColor(Qt::white);
    getMicsButton_->setBackgroundColor(QColor(186, 49, 172));
    getMicsButton_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleTopMargin);
    getMicsButton_->addTarget(this, [self](ui::Control *) { if (self) self->toDiangeVC(2); }, ui::ControlEventTouchUpInside);
    content->addSubview(getMicsButton_);

    auto &center = fnd::NotificationCenter::defaultCenter();
    for (const char *name : kObserved)
        center.addObserver(this, QLatin1String(name), [self](const fnd::Notification &n) {
            // A notification that carries no message yields null here and is ignored.
            const SVSocketMessage *m = RoomMessageNotice::messageOf(n);
            if (self && m)
                self->receiveNotification(n.name, *m);
        });
    center.addObserver(this, QStringLiteral("WaitMicPopSelf"), [self](const fnd::Notification &) {
        if (self)
            common::popToSelf(self, true);
    });
}

// Asks for the queue on every appearance and meanwhile shows the rows it already has. The frames
// are worked out again because the join button takes 48 points from the table in a show room: a
// view 500 high leaves the table ending at 452, in an ordinary room at 500.
void WaitMicViewController::viewWillAppear(bool animated) {
    KBaseViewController::viewWillAppear(animated);
    common::hideNavBar(this, true);
    common::hideTabBar(this, true);
    sendGetMicReq();
    showBlankView();
    const bool show = room_ && room_->isShowRoom();
    getMicsButton_->setHidden(!show);
    const double h = view()->bounds().height();
    const double bottom = show ? h - kQueueButtonHeight : h;
    table_->setFrame(QRectF(0, PanelTitleBar::kHeight, view()->bounds().width(), bottom - PanelTitleBar::kHeight));
    getMicsButton_->setFrame(QRectF(0, h - kQueueButtonHeight, view()->bounds().width(), kQueueButtonHeight));
    blankView_->setFrame(table_->frame());
}

// Ends whatever belongs to the visible screen: the wait for a join answer, the running list
// request and both sheets, which are closed as if cancelled.
void WaitMicViewController::viewWillDisappear(bool animated) {
    KBaseViewController::viewWillDisappear(animated);
    cancelPerform();
    if (list_)
        list_->cancelRequest();
    if (sheet_)
        sheet_->dismissWithClickedButtonIndex(sheet_->cancelButtonIndex(), false);
    if (mediaSheet_)
        mediaSheet_->dismissWithClickedButtonIndex(mediaSheet_->cancelButtonIndex(), false);
}

void WaitMicViewController::backtoPreview() {
    cancelPerform();
    common::popView(this);
}

// ---- the queue ----

void WaitMicViewController::sendGetMicReq() {
    if (!list_)
        list_ = std::make_unique<LiverUserList>();
    // Counted before the check below, so triggers that arrive during a running request leave a
    // trace. Three triggers in a row start one request and bring the count to 3; onStatus then
    // sees more than 1 and asks once more, not twice.
    ++count_;
    if (list_->isStarted())
        return;
    QPointer<WaitMicViewController> self(this);
    list_->initWithObserver(this, [self](const fnd::KeyChange &c) {
        if (self)
            self->onStatus(int(c.newValue.toInt64()));
    });
    list_->reset();
    list_->rid = room_ ? room_->rid : QString();
    list_->uid = ModelSupport::currentUid();
    list_->apiType = 0;
    list_->refresh();
    common::showActivityIndicator(this);
}

// Gets each status change of the list request and acts on failure and completion; other values
// pass through without effect.
void WaitMicViewController::onStatus(int status) {
    // A failure keeps the old rows and the last known permission. Resetting the count also drops
    // the triggers gathered meanwhile, so a failing server is not asked again straight away.
    if (status == requeststatus::kFailed) {
        iVelum::makeText(ContextError::errorStringFromError(list_->error()))->show();
        common::hideActvityIndicator(this);
        count_ = 0;
        return;
    }
    if (status != requeststatus::kFinished)
        return;
    common::hideActvityIndicator(this);
    // Stored separately from the list so that toDiangeVC can still decide by the last answer while
    // a new request is running.
    allowMic_ = list_->allowMic;
    forbidReason_ = list_->forbidReason;
    table_->waitMicArray = list_->userList;
    if (room_ && room_->isShowRoom()) {
        // In a show room the waiting people have no song yet.
        for (size_t i = 1; i < table_->waitMicArray.size(); ++i) {
            auto &u = table_->waitMicArray[i];
            if (!u)
                continue;
            if (!u->banzou)
                u->banzou = std::make_shared<SocketBanzou>();
            u->banzou->name = QStringLiteral("排麦中");
        }
    }
    table_->reloadData();
    showBlankView();
    if (count_ > 1) {
        // Whatever was asked for meanwhile is one more request.
        count_ = 0;
        QPointer<WaitMicViewController> self(this);
        // Deferred to the main loop so the next request starts after this status callback has
        // returned, not from inside the list that is still reporting.
        fnd::mainAsync([self] {
            // A trigger in between already started it.
            if (self && !(self->list_ && self->list_->isStarted()))
                self->sendGetMicReq();
        });
    } else {
        count_ = 0;
    }
}

// Code 529 is worded by room kind: a show room speaks of queueing twice, an ordinary one of
// finishing a song first. Every other code takes the general text.
QString WaitMicViewController::refusalText(int errorCode, bool showRoom) {
    if (errorCode == 529)
        return showRoom ? QStringLiteral("不能重复排麦") : QStringLiteral("唱完才能点歌");
    return ContextError::errorString(errorCode);
}

// Brings title, empty text and table into line with the current rows. The singer in row 0 is not
// waiting, so 4 rows read as 3 in the queue, and 1 row or none as 0.
void WaitMicViewController::showBlankView() {
    if (!table_)
        return;
    const int rows = int(table_->waitMicArray.size());
    titleLabel_->setText(QStringLiteral("%1位在排麦").arg(rows < 2 ? 0 : rows - 1));
    blankView_->setHidden(rows > 0);
    table_->setHidden(rows == 0);
    if (rows > 0)
        table_->setTailViewWithStyle(1);
}

// For a join request, a broadcast reloads the queue, an ack answers the user's own request, and a
// message that is neither is ignored. The ack ends the wait before its error code is looked at, so
// a refusal frees the button too.
void WaitMicViewController::receiveNotification(const QString &name, const SVSocketMessage &m) {
    if (name == QLatin1String("kSVSocketClientSendreqmic")) {
        if (m.isBroadCast()) {
            sendGetMicReq();
            return;
        }
        if (!m.isAck())
            return;
        cancelPerform();
        if (m.errorCode != 0) {
            iVelum::makeText(refusalText(m.errorCode, room_ && room_->isShowRoom()))->show();
            return;
        }
        // With nobody before me the turn's count-down opens at once: the toast then moves clear
        // of its seconds.
        (new iVelum(QStringLiteral("排麦成功")))->show();
        return;
    }
    // The remaining names share one rule: success means the queue has changed and is fetched
    // again, an error is shown and the rows stay.
    if (m.errorCode == 0)
        sendGetMicReq();
    else
        iVelum::makeText(ContextError::errorString(m.errorCode))->show();
}

// ---- joining ----

void WaitMicViewController::startPerform() {
    common::showActivityIndicator(this);
    fnd::cancelPrevious(this, kCancelPerform);
    QPointer<WaitMicViewController> self(this);
    fnd::afterDelay(this, kReplyWait, [self] {
        if (self)
            self->cancelPerform();
    }, kCancelPerform);
}

// Ends the wait from any side: an ack, the timer, leaving the screen or going back. It may be
// called with no wait running. Outside a show room it does nothing, as the join button is hidden
// there.
void WaitMicViewController::cancelPerform() {
    if (!room_ || !room_->isShowRoom())
        return;
    fnd::cancelPrevious(this, kCancelPerform);
    common::hideActvityIndicator(this);
    if (getMicsButton_)
        getMicsButton_->setEnabled(true);
}

int WaitMicViewController::deviceCores() {
    // Made on first use, on the thread that reads it.
    if (!deviceInfo_)
        deviceInfo_ = std::make_unique<DeviceInformation>();
    return deviceInfo_->deviceCores();
}

// True when the user is at the front of a loaded queue. While a reload is running the answer is
// no, because the front row may be about to change.
bool WaitMicViewController::canPushVideoDiangeVC() const {
    if (!list_ || list_->isStarted() || !table_ || table_->waitMicArray.empty() || !table_->waitMicArray.front())
        return false;
    return isOwnRow(*table_->waitMicArray.front());
}

bool WaitMicViewController::isOwnRow(const LiveUser &u) const { return u.uid == ModelSupport::currentUid(); }

// An empty media is sent as "audio", so the direct join can leave it out.
void WaitMicViewController::sendReqmic(const QString &media) {
    SocketClient::sendReqmicMessage(ModelSupport::currentUid(), room_ ? room_->rid : QString(), QString(), QString(),
                                    media.isEmpty() ? QStringLiteral("audio") : media);
}

// Tag 1 comes from the title bar and leads to the song board, tag 2 from the bottom button and
// joins the queue. Both are stopped when joining is not allowed; the reason is shown if the server
// gave one.
void WaitMicViewController::toDiangeVC(int tag) {
    // The last answer decides: a reload on its way has not said anything yet.
    if (!allowMic_) {
        if (!forbidReason_.isEmpty())
            iVelum::makeText(forbidReason_)->show();
        return;
    }
    const bool show = room_ && room_->isShowRoom();
    if (tag == 2) {
        // The choice between video and audio is offered when the room allows video and the device
        // has more than one core. Otherwise the request goes out as audio without asking.
        if (room_ && room_->allowVideo && deviceCores() > 1) {
            // Video is passed as the destructive title and audio as the first other one;
            // clickedButtonAtIndex tells them apart by exactly those positions.
            auto *sheet = new ui::ActionSheet(QString(), this, QStringLiteral("取消"), QStringLiteral("视频直播"),
                                              {QStringLiteral("音频直播")});
            mediaSheet_ = sheet;
            sheet->showInView(view());
            return;
        }
        startPerform();
        // Blocks a second request while the first is unanswered. cancelPerform enables the button
        // again, after 5 s at the latest if no answer comes.
        getMicsButton_->setEnabled(false);
        sendReqmic(QString());
        return;
    }
    // In an ordinary room anyone who may join can pick a song; in a show room only the user at the
    // front of the queue can.
    if (!show || canPushVideoDiangeVC()) {
        fnd::Value setup = fnd::Value::dictionary();
        if (room_)
            setup.set("room", room_->toDict());
        KBaseViewController *next = ScreenFactory::create(QStringLiteral("VideoDiangeViewController"), setup);
        common::pushView(this, next);
        return;
    }
    iVelum::makeText(QStringLiteral("上麦才能点歌"))->show();
}

// Asks for the device permission first and sends the request from its callback. By then the screen
// may be gone, hence the check at the top of each block.
void WaitMicViewController::chooseMedia(bool video) {
    QPointer<WaitMicViewController> self(this);
    if (video) {
        DeviceAccess::accessCamaraFinishBlock([self](bool granted) {
            if (!self)
                return;
            if (!granted) {
                iVelum::makeText(QStringLiteral("您没有授权访问相机，不能视频演唱。您可以在设置➔隐私➔相机 里面修改访问权限。"))->show();
                return;
            }
            Session *s = Session::sharedSession();
            // Video needs the cached network value 2, treated here as Wi-Fi, unless the
            // showVideo3G value lifts that limit. Audio has no such condition.
            const bool wifi = s->cacheMemValue(QStringLiteral("netWork")).toInt64() == 2;
            if (!wifi && !s->cacheMemValue(QStringLiteral("showVideo3G")).toBool()) {
                iVelum::makeText(QStringLiteral("仅在Wifi环境下能排视频麦"))->show();
                return;
            }
            self->startPerform();
            self->sendReqmic(QStringLiteral("video"));
        });
        return;
    }
    DeviceAccess::accessMicphontFinishedBlock([self](bool granted) {
        if (!self)
            return;
        if (!granted) {
            // The alert names the setting the user has to change: the microphone's.
            auto *alert = new ui::AlertView(QString(), QStringLiteral("您没有授权访问麦克风，不能演唱。您可以在 设置➔隐私➔麦克风 里面修改访问权限。"),
                                            nullptr, QStringLiteral("知道了"));
            alert->show();
            return;
        }
        self->startPerform();
        self->sendReqmic(QStringLiteral("audio"));
    });
}

// ---- rows ----

void WaitMicViewController::didSelectIndex(const ui::IndexPath &path) {
    currentIndexPath_ = path;
    showActionSheet();
}

// Offers what the user may do with the tapped row. Rights belong to the room's owner and deputies;
// anyone else can act on their own entry and just sees the card of another user.
void WaitMicViewController::showActionSheet() {
    const int row = currentIndexPath_.row;
    // The path was stored by the tap, so it is checked against the rows as they are now.
    if (!table_ || row < 0 || row >= int(table_->waitMicArray.size()) || !table_->waitMicArray[size_t(row)])
        return;
    const std::shared_ptr<LiveUser> user = table_->waitMicArray[size_t(row)];
    const bool show = room_ && room_->isShowRoom();
    const QString me = ModelSupport::currentUid();
    const bool rights = room_ && (room_->isMyRoom() || room_->isDeputyAdmin(me));
    const bool own = isOwnRow(*user);
    // Row 0 counts as the singer even if the flag is not set. A singer is cut or gives up the mic,
    // whereas a waiting user is deleted from the queue.
    const bool singer = row == 0 || user->onmic;
    const QString cut = show ? QStringLiteral("下麦") : QStringLiteral("切歌");
    const QString del = show ? QStringLiteral("删除排麦") : QStringLiteral("删除点歌");

    // The order matters: the first entry becomes the sheet's destructive button and the rest
    // follow, so a button's index is also its index in sheetActions_. For another user who is
    // waiting, Top, Card and DeleteOther are 0, 1 and 2.
    QList<QPair<QString, SheetAction>> buttons;
    if (rights) {
        if (!singer && !own)
            buttons = {{QStringLiteral("优先"), SheetAction::Top}, {QStringLiteral("查看用户资料"), SheetAction::Card}, {del, SheetAction::DeleteOther}};
        else if (!singer)
            buttons = {{QStringLiteral("优先"), SheetAction::Top}, {del, SheetAction::CancelOwn}};
        else if (!own)
            buttons = {{QStringLiteral("查看用户资料"), SheetAction::Card}, {cut, SheetAction::Cut}};
        else
            buttons = {{cut, SheetAction::GiveUp}};
    } else if (!own) {
        // With a single thing to do, no sheet is needed and the card opens at once.
        showHeadView(user->uid);
        return;
    } else {
        buttons = {singer ? qMakePair(cut, SheetAction::GiveUp) : qMakePair(del, SheetAction::CancelOwn)};
    }
    // An earlier sheet is closed before sheetActions_ and sheetUser_ are replaced, so its buttons
    // cannot be matched with the new row's actions.
    if (sheet_)
        sheet_->dismissWithClickedButtonIndex(sheet_->cancelButtonIndex(), false);
    QStringList others;
    for (int i = 1; i < buttons.size(); ++i)
        others << buttons[i].first;
    sheetActions_.clear();
    for (const auto &b : buttons)
        sheetActions_ << b.second;
    // Keeps the user, not the row number: the queue can be reloaded while the sheet is open, and
    // the same row could then hold someone else.
    sheetUser_ = user;
    auto *sheet = new ui::ActionSheet(QString(), this, QStringLiteral("取消"), buttons.front().first, others);
    sheet_ = sheet;
    sheet->showInView(view());
}

// Sorts the answer by sheet: the media choice, the row actions, or one this class did not open,
// which goes to the base class. Each own pointer is cleared before its action runs.
void WaitMicViewController::clickedButtonAtIndex(ui::ActionSheet *sheet, int buttonIndex) {
    // The first test matters because mediaSheet_ is null most of the time, and a null sheet would
    // otherwise match it.
    if (sheet && sheet == mediaSheet_) {
        mediaSheet_ = nullptr;
        if (buttonIndex == sheet->destructiveButtonIndex())
            chooseMedia(true);
        else if (buttonIndex == sheet->firstOtherButtonIndex())
            chooseMedia(false);
        return;
    }
    if (!sheet || sheet != sheet_) {
        KBaseViewController::clickedButtonAtIndex(sheet, buttonIndex);
        return;
    }
    sheet_ = nullptr;
    // An index outside the stored actions, such as 3 after a sheet with three of them, does
    // nothing.
    if (buttonIndex < 0 || buttonIndex >= sheetActions_.size() || !sheetUser_)
        return;
    const LiveUser &u = *sheetUser_;
    const QString me = ModelSupport::currentUid();
    const QString rid = room_ ? room_->rid : QString();
    // The sender is the current user and the target is the user the sheet was opened for. The four
    // cancel actions use the same message and differ in its last argument: 1 for giving up, 3 for
    // cutting the singer, 8 for the own waiting entry, 9 for another's.
    switch (sheetActions_[buttonIndex]) {
    case SheetAction::Top:
        SocketClient::sendAdjustmicMessage(me, rid, u.uid, QStringLiteral("1"), u.mid);
        break;
    case SheetAction::Card:
        showHeadView(u.uid);
        break;
    case SheetAction::GiveUp:
        SocketClient::sendCancelmicMessage(me, rid, u.mid, u.uid, 1);
        break;
    case SheetAction::Cut:
        SocketClient::sendCancelmicMessage(me, rid, u.mid, u.uid, 3);
        break;
    case SheetAction::CancelOwn:
        SocketClient::sendCancelmicMessage(me, rid, u.mid, u.uid, 8);
        break;
    case SheetAction::DeleteOther:
        SocketClient::sendCancelmicMessage(me, rid, u.mid, u.uid, 9);
        break;
    }
}

// Reached directly from a tap by a user without rights, and through the Card action by one who has
// them.
void WaitMicViewController::showHeadView(const QString &uid) { UserHeadViewController::showOver(this, room_, uid); }
