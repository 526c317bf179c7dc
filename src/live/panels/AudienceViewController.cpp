#include "AudienceViewController.h"

#include "ActionSheet.h"
#include "Button.h"
#include "ContextError.h"
#include "Font.h"
#include "Label.h"
#include "LivePanels.h"
#include "LiveUser.h"
#include "LiverUserList.h"
#include "ModelSupport.h"
#include "NotificationCenter.h"
#include "PYXHatRefreshTableHeaderView.h"
#include "PanelTitleBar.h"
#include "RequestStatus.h"
#include "Room.h"
#include "SVSocketMessage.h"
#include "ScreenCommon.h"
#include "ScreenFactory.h"
#include "SocketClient.h"
#include "SocketUser.h"
#include "UserHeadViewController.h"
#include "VideoLivingSession.h"
#include "iVelum.h"

#include <QDateTime>

namespace {
constexpr double kHatHeight = 36;
}  // namespace

AudienceViewController::AudienceViewController(QObject *parent) : KBaseViewController(parent) {}

AudienceViewController::~AudienceViewController() {
    fnd::NotificationCenter::defaultCenter().removeObserver(this);
    for (LiverUserList *l : {list_.get(), friendList_.get()})
        if (l)
            l->endRequests();
    if (deputyUser_)
        deputyUser_->endRequests();
}

void AudienceViewController::registerMaker() {
    ScreenFactory::registerScreen(QStringLiteral("AudienceViewController"), [](const fnd::Value &setup) -> KBaseViewController * {
        auto *screen = new AudienceViewController;
        screen->setCurrentRoom(LivePanels::roomOf(setup));
        return screen;
    });
}

void AudienceViewController::viewDidLoad() {
    KBaseViewController::viewDidLoad();
    ui::View *content = view();
    const double w = content->bounds().width() > 0 ? content->bounds().width() : 320;
    auto *bar = new PanelTitleBar(w, QStringLiteral("观众列表"));
    QPointer<AudienceViewController> self(this);
    bar->leftButton()->addTarget(this, [self](ui::Control *) { if (self) common::popView(self); }, ui::ControlEventTouchUpInside);
    content->addSubview(bar);

    const double top = PanelTitleBar::kHeight + kHatHeight;
    const QRectF listFrame(0, top, w, content->bounds().height() - top);
    for (WaitMicTableView **t : {&audience_, &friends_}) {
        *t = new WaitMicTableView(listFrame);
        (*t)->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
        (*t)->setBackgroundColor(QColor(238, 238, 240));
        (*t)->setWaitDelegate(this);
        (*t)->userTableType = 1;
        (*t)->room = room_;
        content->addSubview(*t);
    }
    friends_->setHidden(true);
    getAudience();

    // The tab strip.
    hat_ = new HatRefreshHeadView(QRectF(0, PanelTitleBar::kHeight, w, kHatHeight));
    QList<ui::Button *> items;
    for (const QString &title : {QStringLiteral("全部观众"), QStringLiteral("我的歌友")}) {
        auto *b = new ui::Button;
        b->setBackgroundColor(Qt::transparent);
        b->setTitle(title);
        b->titleLabel()->setFont(ui::Font::fontWithName(QStringLiteral("Helvetica"), 13));
        b->titleLabel()->setTextAlignment(ui::TextAlignment::Center);
        b->setTitleColor(QColor(106, 102, 107));
        items << b;
    }
    hat_->setItems(items);
    hat_->setUp();
    hat_->setBackgroundColor(Qt::white);
    hat_->setDelegate(this);
    content->addSubview(hat_);

    for (WaitMicTableView *t : {audience_, friends_}) {
        auto *pyx = new PYXHatRefreshTableHeaderView(QRectF(0, -480, 320, 480));
        pyx->setDelegate(this);
        t->setPyxView(pyx);
        pyxs_ << pyx;
    }
    fnd::NotificationCenter::defaultCenter().addObserver(this, QStringLiteral("notif_socket"), [self](const fnd::Notification &n) {
        if (!self)
            return;
        for (const auto &m : SVSocketMessage::messagesIn(n))
            if (m && self)
                self->doSocketMessage(*m);
    });
}

void AudienceViewController::viewWillAppear(bool animated) {
    KBaseViewController::viewWillAppear(animated);
    common::hideNavBar(this, true);
    showBlankView();
}

void AudienceViewController::viewWillDisappear(bool animated) {
    KBaseViewController::viewWillDisappear(animated);
    for (RequestObj *r : std::initializer_list<RequestObj *>{list_.get(), friendList_.get(), deputyUser_.get()})
        if (r)
            r->cancelRequest();
    // A page given up this way never answers: the lists ask again when shown again.
    for (WaitMicTableView *t : {audience_, friends_})
        if (t && t->isAskingNextPage()) {
            t->nextPageArrived();
            t->setTailViewWithStyle(-1);
        }
    common::hideActvityIndicator(this);
    if (sheet_)
        sheet_->dismissWithClickedButtonIndex(sheet_->cancelButtonIndex(), false);
}

WaitMicTableView *AudienceViewController::shownTable() const { return tab_ == 0 ? audience_ : friends_; }

// ---- loading ----

void AudienceViewController::getAudience() { load(false, false); }
void AudienceViewController::getMyFriends() { load(true, false); }

void AudienceViewController::load(bool friends, bool more) {
    std::unique_ptr<LiverUserList> &list = friends ? friendList_ : list_;
    if (!list)
        list = std::make_unique<LiverUserList>();
    QPointer<AudienceViewController> self(this);
    list->initWithObserver(this, [self, friends, more](const fnd::KeyChange &c) {
        if (self)
            self->onStatus(friends, more, int(c.newValue.toInt64()));
    });
    list->rid = room_ ? room_->rid : QString();
    list->apiType = friends ? 2 : 1;
    list->uid = friends ? ModelSupport::currentUid() : QString();
    if (more) {
        list->gotoNextPage();
    } else {
        list->reset();
        list->refresh();
    }
    common::showActivityIndicator(this);
}

void AudienceViewController::markOwnerOnline() {
    if (room_ && room_->ownerSocketUser)
        room_->ownerSocketUser->isOnline = true;
}

void AudienceViewController::onStatus(bool friends, bool more, int status) {
    if (status != requeststatus::kFinished && status != requeststatus::kFailed)
        return;
    LiverUserList &list = friends ? *friendList_ : *list_;
    WaitMicTableView *table = friends ? friends_ : audience_;
    common::hideActvityIndicator(this);
    if (status == requeststatus::kFailed) {
        // A next page that failed stops its spinner and says so; a first page says so here.
        if (!table->nextPageFailed(list.error()))
            iVelum::makeText(ContextError::errorStringFromError(list.error()))->show();
        pyxs_.value(friends ? 1 : 0)->pyxRefreshScrollViewDataSourceDidFinishedLoading(table);
        return;
    }
    table->nextPageArrived();
    table->setTailViewWithStyle(-1);
    if (!friends && !more) {
        table->waitMicArray = list.userList;
    } else if (!friends) {
        // Later pages may repeat the owner, and carry entries without a usable uid.
        const QString owner = room_ && room_->ownerSocketUser ? room_->ownerSocketUser->uid : (room_ ? room_->owner : QString());
        for (const auto &u : list.userList) {
            if (!u)
                continue;
            bool number = false;
            const qlonglong id = u->uid.toLongLong(&number);
            if (!number || id <= 0 || u->uid == owner) {
                markOwnerOnline();
                continue;
            }
            table->waitMicArray.push_back(u);
        }
    } else {
        if (!more)
            table->waitMicArray.clear();
        for (const auto &u : list.userList) {
            table->waitMicArray.push_back(u);
            markOwnerOnline();
        }
    }
    showBlankView();
    table->reloadData();
    pyxs_.value(friends ? 1 : 0)->pyxRefreshScrollViewDataSourceDidFinishedLoading(table);
}

void AudienceViewController::showBlankView() {
    if (!audience_)
        return;
    WaitMicTableView *table = shownTable();
    if (needMore(table))
        return;
    if (tab_ == 1 && table->waitMicArray.empty())
        table->setTailViewWithStyle(-1);
    else
        table->setTailViewWithStyle(1);
}

bool AudienceViewController::needMore(WaitMicTableView *) {
    LiverUserList *list = tab_ == 0 ? list_.get() : friendList_.get();
    return list && !list->isStarted() && list->page < list->page_count - 1;
}

void AudienceViewController::doMore(WaitMicTableView *) { load(tab_ == 1, true); }

void AudienceViewController::HatRefreshHeadButtonClicked(HatRefreshHeadView *, int index) {
    tab_ = index == 1 ? 1 : 0;
    audience_->setHidden(tab_ != 0);
    friends_->setHidden(tab_ != 1);
    load(tab_ == 1, false);
    shownTable()->scrollRectToVisible(QRectF(0, 0, 320, 1), true);
}

int AudienceViewController::headerIndex(PYXRefreshTableHeaderView *header) const {
    for (int i = 0; i < pyxs_.size(); ++i)
        if (static_cast<PYXRefreshTableHeaderView *>(pyxs_[i]) == header)
            return i;
    return tab_;
}

void AudienceViewController::pyxRefreshTableHeaderDidTriggerRefresh(PYXRefreshTableHeaderView *header) {
    load(headerIndex(header) == 1, false);
}

bool AudienceViewController::pyxRefreshTableHeaderDataSourceIsLoading(PYXRefreshTableHeaderView *header) {
    LiverUserList *list = headerIndex(header) == 1 ? friendList_.get() : list_.get();
    return list && list->isStarted();
}

QDateTime AudienceViewController::pyxRefreshTableHeaderDataSourceLastUpdated(PYXRefreshTableHeaderView *) {
    return QDateTime::currentDateTime();
}

// ---- a person ----

void AudienceViewController::didSelectIndex(const ui::IndexPath &path) {
    currentIndex_ = path;
    WaitMicTableView *table = shownTable();
    if (path.row < 0 || path.row >= int(table->waitMicArray.size()) || !table->waitMicArray[size_t(path.row)])
        return;
    const std::shared_ptr<LiveUser> user = table->waitMicArray[size_t(path.row)];
    const QString me = ModelSupport::currentUid();
    if (user->uid == me)
        return;
    QList<QPair<QString, Action>> buttons;
    if (room_ && room_->isMyRoom()) {
        buttons = {{QStringLiteral("查看资料"), Action::Card},
                   {room_->isDeputyAdmin(user->uid) ? QStringLiteral("取消副管理员") : QStringLiteral("加为副管理员"), Action::Deputy},
                   {QStringLiteral("踢出房间24小时"), Action::Kick}};
    } else if (room_ && room_->isDeputyAdmin(me)) {
        if (room_->isRoomOwner(user->uid) || room_->isDeputyAdmin(user->uid)) {
            showHeadView(user->uid);
            return;
        }
        buttons = {{QStringLiteral("查看资料"), Action::Card}, {QStringLiteral("踢出房间24小时"), Action::Kick}};
    } else {
        buttons = {{QStringLiteral("查看资料"), Action::Card},
                   {VideoLivingSession::isForbidden(user->uid) ? QStringLiteral("解除屏蔽他的发言") : QStringLiteral("屏蔽他的发言"), Action::Mute}};
    }
    if (sheet_)
        sheet_->dismissWithClickedButtonIndex(sheet_->cancelButtonIndex(), false);
    QStringList others;
    sheetActions_.clear();
    for (int i = 0; i < buttons.size(); ++i) {
        if (i > 0)
            others << buttons[i].first;
        sheetActions_ << buttons[i].second;
    }
    sheetUser_ = user;
    auto *sheet = new ui::ActionSheet(QString(), this, QStringLiteral("取消"), buttons.front().first, others);
    sheet_ = sheet;
    sheet->showInView(view());
}

void AudienceViewController::clickedButtonAtIndex(ui::ActionSheet *sheet, int index) {
    if (!sheet || sheet != sheet_) {
        KBaseViewController::clickedButtonAtIndex(sheet, index);
        return;
    }
    sheet_ = nullptr;
    if (index < 0 || index >= sheetActions_.size() || !sheetUser_)
        return;
    const QString uid = sheetUser_->uid;
    switch (sheetActions_[index]) {
    case Action::Card:
        showHeadView(uid);
        break;
    case Action::Deputy:
        changeDeputy(uid, !(room_ && room_->isDeputyAdmin(uid)));
        break;
    case Action::Kick:
        SocketClient::sendKickSomeoneMessage(ModelSupport::currentUid(), room_ ? room_->rid : QString(), uid, kKickSeconds);
        break;
    case Action::Mute:
        if (VideoLivingSession::isForbidden(uid))
            VideoLivingSession::removeForbiddenUser(uid);
        else
            VideoLivingSession::addForbiddenUser(uid);
        break;
    }
}

void AudienceViewController::changeDeputy(const QString &uid, bool add) {
    if (deputyUser_)
        deputyUser_->endRequests();
    deputyUser_ = std::make_unique<LiveUser>();
    deputyUser_->uid = uid;
    deputyUser_->rid = room_ ? room_->rid : QString();
    QPointer<AudienceViewController> self(this);
    deputyUser_->initWithObserver(this, [self, uid, add](const fnd::KeyChange &c) {
        const int s = int(c.newValue.toInt64());
        if (!self || (s != requeststatus::kFinished && s != requeststatus::kFailed))
            return;
        if (s == requeststatus::kFailed) {
            iVelum::makeText(ContextError::errorStringFromError(self->deputyUser_->error()))->show();
            return;
        }
        if (add) {
            iVelum::makeText(QStringLiteral("添加副管理员成功"))->show();
            if (self->room_ && !self->room_->admins.contains(uid))
                self->room_->admins << uid;
        } else {
            for (const auto &u : self->audience_->waitMicArray)
                if (u && u->uid == uid)
                    u->deputyAdmin = false;
            iVelum::makeText(QStringLiteral("删除副管理员成功"))->show();
            if (self->room_)
                self->room_->admins.removeAll(uid);
        }
        self->getAudience();
    });
    if (add)
        deputyUser_->AddDeputyAdmin(uid);
    else
        deputyUser_->delDeputyAdmin(uid);
}

void AudienceViewController::doSocketMessage(const SVSocketMessage &m) {
    if (m.fullType != QLatin1String("kSVSocketClientSendkick"))
        return;
    if (m.errorCode != 0) {
        iVelum::makeText(ContextError::errorString(m.errorCode))->show();
        return;
    }
    if (m.isAck()) {
        iVelum::makeText(QStringLiteral("成功请出房间"))->show();
        getAudience();
    }
}

void AudienceViewController::showHeadView(const QString &uid) { UserHeadViewController::showOver(this, room_, uid); }
