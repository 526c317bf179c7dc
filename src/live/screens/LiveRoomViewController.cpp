/*
 * Runs the lobby: it builds two tables under a tab strip and loads each from its own RoomList. A
 * load starts in request(), from a tab press, a pull, a scroll to the end or the screen appearing,
 * and its result comes back through onStatus(), which fills the table and ends the loading state.
 * Both tabs share one isLoading_ flag, and tab_ decides which table and list the delegate calls
 * act on. Beside this, a copy of the session's account is refreshed to learn whether the user has
 * a room of his own, which decides what the my-room button shows and opens.
 */
#include "LiveRoomViewController.h"

#include "Account.h"
#include "AnimationInfo.h"
#include "AppLog.h"
#include "Button.h"
#include "Font.h"
#include "Image.h"
#include "LiveRoomFriendTableView.h"
#include "LiveRoomGrideTableView.h"
#include "NavigationBarFake.h"
#include "NotificationCenter.h"
#include "PYXHatRefreshTableHeaderView.h"
#include "RequestStatus.h"
#include "Room.h"
#include "RoomList.h"
#include "Scheduler.h"
#include "ScreenCommon.h"
#include "ScreenFactory.h"
#include "ScrollView.h"
#include "Session.h"

#include <QPointer>

#include <algorithm>

namespace {
constexpr double kStripHeight = 40;
// Names the pending account retry, so that viewWillDisappear() can cancel it without touching
// other delayed calls of this object.
const QString kRetryTag = QStringLiteral("lobby-account");
}  // namespace

LiveRoomViewController::LiveRoomViewController(QObject *parent) : KBaseViewController(parent) {}

// Delayed calls, notification blocks and requests all lead back to this object, so each is ended
// here before the members go. The lists and the account may still be null when the view was never
// loaded.
LiveRoomViewController::~LiveRoomViewController() {
    fnd::Scheduler::instance().cancelPrevious(this);
    fnd::NotificationCenter::defaultCenter().removeObserver(this);
    for (RoomList *list : {roomListPopular_.get(), roomListFriend_.get()})
        if (list)
            list->endRequests();
    if (account_)
        account_->endRequests();
}

void LiveRoomViewController::viewDidLoad() {
    KBaseViewController::viewDidLoad();
    // The screen's own view: asking the bar anything (the title too) wraps it under the bar.
    ui::View *content = view();
    auto &center = fnd::NotificationCenter::defaultCenter();
    // These blocks capture a bare this, which holds because the destructor removes the observer.
    center.addObserver(this, QStringLiteral("notif_cache_flushed"), [this](const fnd::Notification &) { takeAccount(); });
    // The followed rooms belong to the user who left, so their request is cancelled and the rows
    // are emptied. The popular list does not depend on the user and stays.
    center.addObserver(this, QStringLiteral("notif_logout"), [this](const fnd::Notification &) {
        takeAccount();
        if (roomListFriend_)
            roomListFriend_->cancelRequest();
        friendTabelView_->setRooms({});
        friendTabelView_->reloadData();
    });
    // The followed rooms are loaded now if their tab is showing. Otherwise choosing that tab loads
    // them.
    center.addObserver(this, QStringLiteral("notif_login"), [this](const fnd::Notification &) {
        takeAccount();
        if (tab_ == 1)
            request(1, true);
    });
    takeAccount();

    const double w = content->bounds().width(), h = content->bounds().height();
    hatView_ = new HatRefreshHeadView(QRectF(0, 0, w, kStripHeight));
    hatView_->setAutoresizingMask(ui::FlexibleWidth);
    QList<ui::Button *> strip;
    for (const QString &title : {QStringLiteral("最精彩"), QStringLiteral("关注的")}) {
        auto *b = new ui::Button(QRectF(0, 0, w / 2, kStripHeight));
        b->setBackgroundColor(Qt::transparent);
        b->setTitle(title);
        b->setTitleColor(QColor(106, 102, 107));
        b->setFont(ui::Font::fontWithName(QStringLiteral("Helvetica"), 13));
        strip.append(b);
    }
    hatView_->setItems(strip);
    hatView_->setUp();
    hatView_->setBackgroundColor(Qt::white);
    hatView_->setDelegate(this);
    content->addSubview(hatView_);

    const QRectF list(0, kStripHeight, w, h - kStripHeight);
    hotTableView_ = new LiveRoomGrideTableView(list);
    friendTabelView_ = new LiveRoomFriendTableView(list);
    pyxHot_ = new PYXHatRefreshTableHeaderView(QRectF(0, -150, 320, 150));
    pyxFriend_ = new PYXHatRefreshTableHeaderView(QRectF(0, -150, 320, 150));
    // Each table has its own refresh header, so onStatus() can end the pull on the table whose
    // load finished, even when the other tab is showing.
    hotTableView_->setPyxView(pyxHot_);
    friendTabelView_->setPyxView(pyxFriend_);
    for (PYXHatRefreshTableHeaderView *header : {pyxHot_, pyxFriend_})
        header->setDelegate(this);
    hotTableView_->setRoomCellDelegate(this);
    friendTabelView_->setRoomCellDelegate(this);
    for (TableViewPyx *t : {static_cast<TableViewPyx *>(hotTableView_), static_cast<TableViewPyx *>(friendTabelView_)}) {
        t->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
        t->setBackgroundColor(QColor(238, 238, 240));
        t->setKdelegate(this);
        content->addSubview(t);
    }
    friendTabelView_->setHidden(true);

    // The note takes no touches, so the table beneath it can still be pulled and scrolled.
    blankView_ = new ui::View(QRectF(0, kStripHeight + 80, w, 120));
    blankView_->setUserInteractionEnabled(false);
    auto *blankImage = new ui::ImageView(QRectF(w / 2 - 40, 0, 80, 80));
    blankImage->setImage(ui::Image::named(QStringLiteral("blank")));
    blankView_->addSubview(blankImage);
    blankView_->setHidden(true);
    content->addSubview(blankView_);

    QPointer<LiveRoomViewController> self(this);
    searchLiveBtn_ = new ui::Button(QRectF(0, 0, 32, 32));
    searchLiveBtn_->setImage(ui::Image::named(QStringLiteral("FindFriends_searchIcon")));
    searchLiveBtn_->addTarget(this, [self](ui::Control *) {
        if (self)
            self->onSearchLiveBtnClicked();
    }, ui::ControlEventTouchUpInside);
    myLiveBtn_ = new ui::Button(QRectF(0, 0, 56, 32));
    myLiveBtn_->setImage(ui::Image::named(QStringLiteral("roomList_myShow")));
    myLiveBtn_->addTarget(this, [self](ui::Control *) {
        if (self)
            self->onMyLiveBtnClicked();
    }, ui::ControlEventTouchUpInside);
    // The login button covers the list area and not the strip, so a signed-out user can still go
    // back to the popular tab.
    loginButton_ = new LoginButton(list);
    loginButton_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    loginButton_->createFullButton();
    loginButton_->setFullScreenLoginDelegate(this);
    loginButton_->setHidden(true);
    content->addSubview(loginButton_);
    // The buttons belong in the navigation bar. Where the screen has no such bar they go into the
    // content, 80 pt above its bottom edge, and are added last so that they lie over the tables.
    if (auto *bar = qobject_cast<NavigationBarFake *>(common::navBarItem(this))) {
        bar->setLeftBarButtonItem(searchLiveBtn_);
        bar->setRightBarButtonItem(myLiveBtn_);
    } else {
        searchLiveBtn_->setFrame(QRectF(4, h - 80, 32, 32));
        myLiveBtn_->setFrame(QRectF(w - 60, h - 80, 56, 32));
        content->addSubview(searchLiveBtn_);
        content->addSubview(myLiveBtn_);
    }

    setTitle(QStringLiteral("现场大厅"));

    // The first load comes last because onStatus() uses the tables, the headers and the blank
    // note.
    request(0, true);
}

// The screen refreshes its own copy, which goes back to the session through addAccount() once a
// refresh has finished. Without a session account the copy becomes null, so users of account_
// check it first.
void LiveRoomViewController::takeAccount() {
    Account *current = Session::sharedSession()->account();
    account_ = current ? current->copy() : nullptr;
}

// Brings the screen up to date with whatever changed while it was away, such as a login. A
// signed-in user gets a fresh account copy, and the shown tab is loaded if it is empty. A
// signed-out user on the followed tab gets the login button instead.
void LiveRoomViewController::viewWillAppear(bool animated) {
    KBaseViewController::viewWillAppear(animated);
    onScreen_ = true;
    common::hideTabBar(this, false);
    const bool anonymous = Session::sharedSession()->isAnonymous();
    if (!anonymous) {
        loginButton_->setHidden(true);
        takeAccount();
        // A known room id already answers what the button should open, so the account is asked
        // again only when the id is missing.
        if (account_ && account_->room() && !account_->room()->rid.isEmpty())
            myLiveBtn_->setEnabled(true);
        else
            refreshAccount();
        RoomList *list = tab_ == 0 ? roomListPopular_.get() : roomListFriend_.get();
        const bool empty = tab_ == 0 ? hotTableView_->rooms().empty() : friendTabelView_->items().empty();
        // An empty table means that nothing has arrived yet or that the last load brought nothing.
        // A list already started is left alone, so that coming back does not restart its load.
        if (empty && !(list && list->isStarted()))
            request(tab_, true);
        shownTable()->reloadData();
    } else {
        // A failed account request may have disabled the button, but a signed-out user needs it to
        // reach the login screen.
        myLiveBtn_->setEnabled(true);
        if (tab_ == 1) {
            loginButton_->setHidden(false);
            loginButton_->superview()->bringSubviewToFront(loginButton_);
        }
    }
}

void LiveRoomViewController::viewWillDisappear(bool animated) {
    KBaseViewController::viewWillDisappear(animated);
    // Clearing the flag matters as well as cancelling: a request still running may fail later, and
    // onAccountStatus() then schedules no retry.
    onScreen_ = false;
    // A retry waits for the lobby to come back.
    fnd::Scheduler::instance().cancelPrevious(this, kRetryTag);
}

// Does nothing without an account or while its request is running, so both viewWillAppear() and
// the retry may call it freely. The observer is set before the request starts, and the result
// arrives in onAccountStatus().
void LiveRoomViewController::refreshAccount() {
    if (!account_ || account_->isStarted())
        return;
    QPointer<LiveRoomViewController> self(this);
    account_->initWithObserver(this, [self](const fnd::KeyChange &c) {
        if (self)
            self->onAccountStatus(int(c.newValue.toInt64()));
    });
    account_->refresh(Session::sharedSession());
}

// Acts on the two final states and ignores the rest. Success resets the wait, so a later failure
// starts again from 2 s.
void LiveRoomViewController::onAccountStatus(int status) {
    if (status == requeststatus::kFinished) {
        retryDelay_ = 0;
        const bool hasRoom = account_->room() && !account_->room()->rid.isEmpty();
        myLiveBtn_->setEnabled(true);
        myLiveBtn_->setImage(ui::Image::named(hasRoom ? QStringLiteral("roomList_myShow") : QStringLiteral("roomList_openShow")));
        Session::sharedSession()->addAccount(account_.get());
    } else if (status == requeststatus::kFailed) {
        myLiveBtn_->setEnabled(false);
        // Asked again, but not at once in a loop: 2 s, doubling to a minute, only on screen.
        retryDelay_ = retryDelay_ <= 0 ? kFirstRetry : std::min(kLastRetry, retryDelay_ * 2);
        // The wait has already grown at this point, so a failure that arrives off screen still
        // counts towards the next one. viewWillAppear() asks again when the lobby returns.
        if (!onScreen_)
            return;
        QPointer<LiveRoomViewController> self(this);
        fnd::Scheduler::instance().afterDelay(this, retryDelay_, [self] {
            if (self && self->onScreen_)
                self->refreshAccount();
        }, kRetryTag);
    }
}

TableViewPyx *LiveRoomViewController::shownTable() const {
    return tab_ == 0 ? static_cast<TableViewPyx *>(hotTableView_) : static_cast<TableViewPyx *>(friendTabelView_);
}

RoomList *LiveRoomViewController::shownList() const { return tab_ == 0 ? roomListPopular_.get() : roomListFriend_.get(); }

// An index other than 1 selects the popular tab. Choosing a tab loads its first page again, even
// when it already has rows.
void LiveRoomViewController::HatRefreshHeadButtonClicked(HatRefreshHeadView *, int index) {
    appLog(QStringLiteral("HatRefreshHeadButtonClicked is %1").arg(index));
    loginButton_->setHidden(true);
    m_offsetAlready = 0;
    blankView_->setHidden(true);
    tab_ = index == 1 ? 1 : 0;
    hotTableView_->setHidden(tab_ != 0);
    friendTabelView_->setHidden(tab_ != 1);
    if (tab_ == 0) {
        request(0, true);
        return;
    }
    // -1000 means that no offset is known. The next scroll then records its position without
    // moving the blank note by the difference between the two tables' offsets.
    m_offsetBefore = -1000;
    if (Session::sharedSession()->isAnonymous()) {
        loginButton_->setHidden(false);
        loginButton_->superview()->bringSubviewToFront(loginButton_);
        return;
    }
    request(1, true);
}

void LiveRoomViewController::requestFirstPage() { request(tab_, true); }

// Starts a first or a next page for the given tab, making its list on first use and keeping it
// afterwards. The return for signed-out users comes before isLoading_ is set, because without a
// request no onStatus() would follow to clear it.
void LiveRoomViewController::request(int tab, bool first) {
    if (tab == 1 && Session::sharedSession()->isAnonymous())
        return;
    std::unique_ptr<RoomList> &list = tab == 0 ? roomListPopular_ : roomListFriend_;
    if (!list)
        list = std::make_unique<RoomList>();
    QPointer<LiveRoomViewController> self(this);
    // The block keeps the tab the request was made for, so a result that arrives after a switch
    // still goes to its own table.
    list->initWithObserver(this, [self, tab](const fnd::KeyChange &c) {
        if (self)
            self->onStatus(tab, int(c.newValue.toInt64()));
    });
    isLoading_ = true;
    if (first) {
        list->reset();
        tab == 0 ? list->getRoomHotRefresh() : list->getRoomMyFollowRefresh();
        common::showActivityIndicator(this);
    } else {
        tab == 0 ? list->getRoomHotMore() : list->getRoomMyFollowMore();
    }
}

// Handles the end of a load. The list and table follow from the tab that was requested, not from
// the one now showing. Success and failure share the steps at the bottom, so the loading flag, the
// activity indicator and the refresh header end in both cases.
void LiveRoomViewController::onStatus(int tab, int status) {
    if (status != requeststatus::kFinished && status != requeststatus::kFailed)
        return;
    RoomList *list = tab == 0 ? roomListPopular_.get() : roomListFriend_.get();
    TableViewPyx *table = tab == 0 ? static_cast<TableViewPyx *>(hotTableView_) : static_cast<TableViewPyx *>(friendTabelView_);
    const bool first = list->action == 1;
    blankView_->setHidden(true);
    if (status == requeststatus::kFinished) {
        table->nextPageArrived();
        if (tab == 0) {
            auto &rooms = hotTableView_->rooms();
            // rooms is a reference to the table's own vector. A first page replaces the old rows,
            // and a next page is added behind them.
            if (first)
                rooms.clear();
            rooms.insert(rooms.end(), list->roomList.begin(), list->roomList.end());
        } else if (first) {
            friendTabelView_->setRooms(list->roomList);
        } else {
            friendTabelView_->appendRooms(list->roomList);
        }
        if (first && !table->tableFooterView())
            table->setTailViewWithStyle(1);   // the end picture
        else if (!first)
            table->setTailViewWithStyle(list->hasMoreData() ? -1 : 1);   // the page's spinner goes
        // The user may have changed tabs while the list was loading, so the note also needs the
        // followed tab to be showing now.
        if (first && tab == 1 && list->roomList.empty() && tab_ == 1)
            blankView_->setHidden(false);
        if (tab == 0)
            appLog(first ? QStringLiteral("kRoomPopularRefresh finish") : QStringLiteral("kRoomPopularMore finish"));
    } else {
        // A next page that did not come stops its footer and is said; the next scroll asks again.
        table->nextPageFailed(list->error());
        if (tab == 0)
            appLog(first ? QStringLiteral("kRoomPopularRefresh error") : QStringLiteral("kRoomPopularMore error"));
        else
            appLog(first ? QStringLiteral("kRoomFriendRefresh error") : QStringLiteral("kRoomFriendMore error"));
    }
    table->reloadData();
    isLoading_ = false;
    common::hideActvityIndicator(this);
    (tab == 0 ? pyxHot_ : pyxFriend_)->pyxRefreshScrollViewDataSourceDidFinishedLoading(table);
}

// Saying no while a load runs keeps repeated scroll events from asking for the same page twice.
// The flag is shared, so a load on one tab also holds back paging on the other.
bool LiveRoomViewController::needMore(ui::TableView *) {
    RoomList *list = shownList();
    return !isLoading_ && list && list->hasMoreData();
}

void LiveRoomViewController::doMore(ui::TableView *) { request(tab_, false); }

void LiveRoomViewController::scrollViewDidScroll(ui::ScrollView *scrollView) {
    TableViewPyx *table = shownTable();
    if (scrollView != table)
        return;
    // The blank note scrolls with the list.
    const double y = table->contentOffset().y();
    if (m_offsetBefore > -1000)
        m_offsetAlready += y - m_offsetBefore;
    m_offsetBefore = y;
    const QRectF b = blankView_->frame();
    blankView_->setFrame(QRectF(b.x(), kStripHeight + 80 - m_offsetAlready, b.width(), b.height()));

    table->askNextPageAtEnd();
}

void LiveRoomViewController::scrollViewDidEndDragging(ui::ScrollView *scrollView, bool) {
    if (TableViewPyx *table = shownTable(); scrollView == table)
        table->askNextPageAtEnd();
}

// Both kinds of tap on a cell end here; the name passed in tells them apart in the log. A null
// room is ignored, and the living room screen gets the room as a dictionary.
void LiveRoomViewController::enterRoom(const std::shared_ptr<Room> &room, const char *what) {
    if (!room)
        return;
    appLog(QStringLiteral("%1 room id is %2").arg(QLatin1String(what), room->rid));
    pushVideoLivingRoom(room->toDict());
}

void LiveRoomViewController::roomCellClicked(QObject *, const std::shared_ptr<Room> &room) { enterRoom(room, "roomCellClicked"); }

void LiveRoomViewController::roomCellFaceClicked(QObject *, const std::shared_ptr<Room> &room) { enterRoom(room, "roomCellFaceClicked"); }

// A signed-out user goes to the login, a user with a known room goes into it, and one without goes
// to the form that creates a room. The room test is the same as in viewWillAppear(), so an empty
// id counts as no room.
void LiveRoomViewController::onMyLiveBtnClicked() {
    if (Session::sharedSession()->isAnonymous()) {
        pushLoginView();
    } else if (account_ && account_->room() && !account_->room()->rid.isEmpty()) {
        pushVideoLivingRoom(account_->room()->toDict());
    } else {
        // The older room form, creating a room.
        common::pushView(this, ScreenFactory::create(QStringLiteral("ManageRoomViewController"), fnd::Value{{"isCreateNewRoom", true}}));
    }
    appLog(QStringLiteral("_myLiveBtn clicked"));
}

void LiveRoomViewController::onSearchLiveBtnClicked() {
    common::pushController(this, ScreenFactory::create(QStringLiteral("LiveRoomFindViewController")),
                           AnimationInfo(fnd::Value{{"type", QString("1")}}));
    appLog(QStringLiteral("_searchLiveBtn clicked"));
}

void LiveRoomViewController::fullScreenLoginButtonClicked(LoginButton *) { pushLoginView(); }

void LiveRoomViewController::pyxRefreshTableHeaderDidTriggerRefresh(PYXRefreshTableHeaderView *) { request(tab_, true); }

// Reports loading for a signed-out user on the followed tab, where request() would return at once
// and no onStatus() would come to end the header's refresh.
bool LiveRoomViewController::pyxRefreshTableHeaderDataSourceIsLoading(PYXRefreshTableHeaderView *) {
    if (tab_ == 1 && Session::sharedSession()->isAnonymous())
        return true;
    return isLoading_;
}

// No load time is kept, so the header gets the time at which it asks.
QDateTime LiveRoomViewController::pyxRefreshTableHeaderDataSourceLastUpdated(PYXRefreshTableHeaderView *) {
    return QDateTime::currentDateTime();
}
