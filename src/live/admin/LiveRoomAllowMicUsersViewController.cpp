/*
 * Shows a room's white list and removes users from it. Each appearance or pull loads the first
 * page, and scrolling to the end asks for the next; both answers arrive in one status handler,
 * which rebuilds or extends the rows, hands them to the table and renews the title. A delete goes
 * from the cell to a confirmation, then to the server, and its success leads back to loading the
 * list. List loading and deleting use separate request objects, so each has its own running state.
 */
#include "LiveRoomAllowMicUsersViewController.h"

#include "AccountUi.h"
#include "AlertView.h"
#include "AppLog.h"
#include "Button.h"
#include "ContextError.h"
#include "Label.h"
#include "LiveUser.h"
#include "LiverUserList.h"
#include "ModelSupport.h"
#include "RequestStatus.h"
#include "Room.h"
#include "ScreenCommon.h"
#include "ScreenFactory.h"
#include "LiveRoomAllowMicTableView.h"
#include "PYXHatRefreshTableHeaderView.h"
#include "iVelum.h"

namespace {
// The white list among the room-user lists.
constexpr int kWhiteList = 6;
}  // namespace

LiveRoomAllowMicUsersViewController::LiveRoomAllowMicUsersViewController(QObject *parent) : KBaseViewController(parent) {}

// Either object may be null: they are made at the first load and the first delete.
LiveRoomAllowMicUsersViewController::~LiveRoomAllowMicUsersViewController() {
    if (list_)
        list_->cancelRequest();
    if (user_)
        user_->cancelRequest();
}

bool LiveRoomAllowMicUsersViewController::isLoading() const { return list_ && list_->isStarted(); }
bool LiveRoomAllowMicUsersViewController::isChanging() const { return user_ && user_->isStarted(); }

void LiveRoomAllowMicUsersViewController::viewDidLoad() {
    KBaseViewController::viewDidLoad();
    room_ = std::make_unique<Room>();
    const fnd::Value given = screenSetup().value(QStringLiteral("room"));
    // Without a dictionary the room stays a default one, so room_ is not null once the view has
    // loaded, though its rid may be empty.
    if (given.isDictionary())
        room_->fromDict(given);
    table_ = new LiveRoomAllowMicTableView(view()->bounds());
    table_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    // Type 1 makes the table read whiteListRows and draw delete buttons; left at 0 it would count
    // the empty searchRows.
    table_->liveRoomAllowMicTableViewType = 1;
    table_->setLiveRoomAllowMicTableViewdelegate(this);
    view()->addSubview(table_);
    pyxView_ = new PYXHatRefreshTableHeaderView(QRectF(0, -150, 320, 150));
    pyxView_->setDelegate(this);
    // The header ends at -480 + 480 = 0, just above the first row, so it comes into sight when the
    // list is pulled down.
    pyxView_->reinitWithFrame(QRectF(0, -480, 320, 480));
    table_->setPyxView(pyxView_);
    searchButton_ = AccountUi::barButton(QStringLiteral("搜索"));
    searchButton_->addTarget(this, &LiveRoomAllowMicUsersViewController::onButtonClicked, ui::ControlEventTouchUpInside);
    AccountUi::installBar(this, QStringLiteral("允许排麦"), searchButton_);
}

void LiveRoomAllowMicUsersViewController::viewWillAppear(bool animated) {
    KBaseViewController::viewWillAppear(animated);
    common::hideNavBar(this, false);
    // Runs at every appearance, not just the first, so users added in the search are listed on
    // return.
    getWhiteList();
}

void LiveRoomAllowMicUsersViewController::viewWillDisappear(bool animated) {
    KBaseViewController::viewWillDisappear(animated);
    common::hideActvityIndicator(this);
}

void LiveRoomAllowMicUsersViewController::getWhiteList() {
    if (!list_)
        list_ = std::make_unique<LiverUserList>();
    // One request at a time: a page already on its way is left to finish, and its answer goes to
    // the same handler.
    if (list_->isStarted())
        return;
    // The callback holds the screen weakly, as a status may be delivered after the screen is gone.
    QPointer<LiveRoomAllowMicUsersViewController> self(this);
    list_->initWithObserver(this, [self](const fnd::KeyChange &c) {
        if (self)
            self->onListStatus(int(c.newValue.toInt64()));
    });
    list_->reset();
    list_->rid = room_->rid;
    list_->uid = ModelSupport::currentUid();
    list_->apiType = kWhiteList;
    list_->refresh();
    common::showActivityIndicator(this);
}

// Scrolling calls this repeatedly near the end of the list. The running check lets a single
// request through, and morePages_ stops the asking after the last page.
void LiveRoomAllowMicUsersViewController::loadNextPage() {
    if (!list_ || list_->isStarted() || !morePages_)
        return;
    QPointer<LiveRoomAllowMicUsersViewController> self(this);
    list_->initWithObserver(this, [self](const fnd::KeyChange &c) {
        if (self)
            self->onListStatus(int(c.newValue.toInt64()));
    });
    list_->gotoNextPage();
}

void LiveRoomAllowMicUsersViewController::onListStatus(int status) {
    // Statuses in between are passed over; both end states take down the spinner and close the
    // pull header, so a failure does not leave either open.
    if (status != requeststatus::kFinished && status != requeststatus::kFailed)
        return;
    common::hideActvityIndicator(this);
    pyxView_->pyxRefreshScrollViewDataSourceDidFinishedLoading(table_);
    if (status == requeststatus::kFailed) {
        // The rows shown stay; the next page may be asked again.
        iVelum::makeText(ContextError::errorStringFromError(list_->error()))->show();
        return;
    }
    // The first page replaces the rows, later ones are added behind them.
    if (list_->page <= 1)
        rows_.clear();
    // Users without an id cannot be removed: they are not listed.
    for (const auto &u : list_->userList)
        if (u && !u->uid.isEmpty())
            rows_.push_back(u);
    // The title never shows fewer users than are listed: a server total of 0 with 3 rows gives 3.
    total_ = std::max(list_->total, int(rows_.size()));
    // All three must hold. With page 1, page_next 2, 20 rows and a total of 45 there is more; at
    // 45 rows there is not. An empty page also ends it, since asking on would bring no rows.
    morePages_ = list_->page_next > list_->page && int(rows_.size()) < list_->total && !list_->userList.empty();
    // The table holds its own copy of the vector, so it has to be handed over again before each
    // reload; the users themselves are shared.
    table_->whiteListRows = rows_;
    table_->reloadData();
    updateTitle();
}

void LiveRoomAllowMicUsersViewController::updateTitle() {
    AccountUi::installBar(this, QStringLiteral("允许排麦(%1)").arg(total_), searchButton_);
}

void LiveRoomAllowMicUsersViewController::allowMicListDidScroll(ui::ScrollView *scrollView) {
    // The 1 point of slack absorbs rounding. In a view 480 high, 20 rows of 58 make 1160, so the
    // next page is asked for from an offset of 679. A list shorter than the view meets the test at
    // once.
    if (scrollView->contentOffset().y() + scrollView->bounds().height() >= scrollView->contentSize().height() - 1)
        loadNextPage();
}

// No load time is kept; the header is given the present moment.
QDateTime LiveRoomAllowMicUsersViewController::pyxRefreshTableHeaderDataSourceLastUpdated(PYXRefreshTableHeaderView *) {
    return QDateTime::currentDateTime();
}

void LiveRoomAllowMicUsersViewController::allowMicCellButtonClicked(const fnd::Value &event) {
    if (event.QVMStringForKey("type") == QLatin1String("del"))
        deleteButtonTapped(int(event.integerForKey("row")));
}

void LiveRoomAllowMicUsersViewController::deleteButtonTapped(int row) {
    // Turns away the -1 a cell may send, and a row that is past the end after a shorter reload.
    if (row < 0 || row >= int(rows_.size()))
        return;
    appLog(QStringLiteral("allowMicCellButtonClicked del"));
    pendingUid_ = rows_[size_t(row)]->uid;
    confirm_ = new ui::AlertView(QStringLiteral("提醒"), QStringLiteral("确定删除该用户吗？"), this, QStringLiteral("确定"),
                                 {QStringLiteral("取消")});
    confirm_->show();
}

void LiveRoomAllowMicUsersViewController::clickedButtonAtIndex(ui::AlertView *alert, int buttonIndex) {
    // An answer from another alert leaves the remembered user alone. From the right one the uid is
    // taken and cleared whatever the answer, so one confirmation removes at most one user. Index 0
    // is 确定, the title given ahead of the list.
    if (alert != confirm_)
        return;
    const QString uid = pendingUid_;
    pendingUid_.clear();
    if (buttonIndex == 0 && !uid.isEmpty())
        delFromWhiteList(uid);
}

void LiveRoomAllowMicUsersViewController::delFromWhiteList(const QString &uid) {
    if (!user_)
        user_ = std::make_unique<LiveUser>();
    QPointer<LiveRoomAllowMicUsersViewController> self(this);
    user_->initWithObserver(this, [self](const fnd::KeyChange &c) {
        if (self)
            self->onUserStatus(int(c.newValue.toInt64()));
    });
    // The same object serves one delete after another, so uid and rid are set anew before each
    // request.
    user_->uid = uid;
    user_->rid = room_->rid;
    user_->delFromWhiteList();
    common::showActivityIndicator(this);
}

void LiveRoomAllowMicUsersViewController::onUserStatus(int status) {
    if (status != requeststatus::kFinished && status != requeststatus::kFailed)
        return;
    common::hideActvityIndicator(this);
    if (status == requeststatus::kFailed) {
        iVelum::makeText(ContextError::errorStringFromError(user_->error()))->show();
        return;
    }
    // The row is not dropped locally: the list is asked for again, so rows and title count come
    // from the same answer.
    getWhiteList();
}

void LiveRoomAllowMicUsersViewController::onButtonClicked() {
    fnd::ValueArray uids;
    // The uids are never empty here, as onListStatus() leaves out users without one. They let the
    // search mark people already listed.
    for (const auto &u : rows_)
        uids.push_back(fnd::Value(u->uid));
    KBaseViewController *search = ScreenFactory::create(
        QStringLiteral("LiveRoomAllowMicSearchUsersViewController"),
        fnd::Value{{"room", room_->toDict()}, {"alreadyInWhiteListPeople", fnd::Value::array(std::move(uids))},
                   {"nib", QString("LiveRoomAllowMicSearchUsersViewController")}});
    common::pushView(this, search);
}
