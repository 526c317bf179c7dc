/*
 * Loads the families each time the screen appears or the user pulls to refresh, and routes taps on
 * the rows. One RoomList is kept as the request object; its status changes reach onStatus, which
 * hands the table a separate snapshot or, on failure, null plus an error text. Taps are judged
 * against the table's snapshot and not the request object, so they match the rows on screen even
 * during a reload. Leaving the screen cancels the request, and the next appearance starts a new
 * one.
 */
#include "FamilyViewController.h"

#include "AppLog.h"
#include "ContextError.h"
#include "RequestStatus.h"
#include "Room.h"
#include "RoomList.h"
#include "ScreenCommon.h"
#include "Session.h"
#include "iVelum.h"

#include <QPointer>

FamilyViewController::FamilyViewController(QObject *parent) : KBaseViewController(parent) {}

FamilyViewController::~FamilyViewController() {
    // The request object exists only once a load has been started, so a screen that never appeared
    // has nothing to end.
    if (roomList_)
        roomList_->endRequests();
}

void FamilyViewController::viewDidLoad() {
    KBaseViewController::viewDidLoad();
    // The screen's own view: asking the bar anything (the title too) wraps it under the bar.
    ui::View *content = view();
    familyTableView_ = new FamilyTableView(content->bounds());
    familyTableView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    familyTableView_->setBackgroundColor(QColor(238, 238, 240));
    familyTableView_->setFamilyDelegate(this);
    content->addSubview(familyTableView_);
    pyxView_ = new PYXHatRefreshTableHeaderView(QRectF(0, -150, 320, 150));
    pyxView_->setDelegate(this);
    familyTableView_->setPyxView(pyxView_);
    // Added after the table and as large as the content, so it covers the list when unhidden.
    // viewWillAppear decides that from the session.
    m_btnLogin = new LoginButton(content->bounds());
    m_btnLogin->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    m_btnLogin->setHidden(true);
    content->addSubview(m_btnLogin);
    setTitle(QStringLiteral("家族"));
}

void FamilyViewController::viewWillAppear(bool animated) {
    KBaseViewController::viewWillAppear(animated);
    common::hideNavBar(this, false);
    common::hideTabBar(this, false);
    // Checked on each appearance, since the user may have logged in on a pushed screen in the
    // meantime. The list below is requested in either case.
    if (Session::sharedSession()->isAnonymous()) {
        m_btnLogin->createFullButton();
        m_btnLogin->setFullScreenLoginDelegate(this);
        m_btnLogin->setHidden(false);
        m_btnLogin->superview()->bringSubviewToFront(m_btnLogin);
    } else {
        m_btnLogin->setHidden(true);
    }
    getRoomListFamilys();
}

void FamilyViewController::viewWillDisappear(bool animated) {
    KBaseViewController::viewWillDisappear(animated);
    if (roomList_)
        roomList_->cancelRequest();
    // onStatus hides the indicator only for a finished or failed request, so it is hidden here
    // without relying on the cancellation to report one.
    common::hideActvityIndicator(this);
}

void FamilyViewController::getRoomListFamilys() {
    if (!roomList_)
        roomList_ = std::make_unique<RoomList>();
    // The callback captures a guarded pointer and not this, so a status arriving after the
    // controller is destroyed is ignored.
    QPointer<FamilyViewController> self(this);
    roomList_->initWithObserver(this, [self](const fnd::KeyChange &c) {
        if (self)
            self->onStatus(int(c.newValue.toInt64()));
    });
    // The same object is reused for each load, so the old results are cleared before the new
    // request starts. The observer is attached first so that it is in place when the status begins
    // to change.
    roomList_->reset();
    roomList_->getMyFamilyInfoWithHotFamilys(true);
    common::showActivityIndicator(this);
}

void FamilyViewController::onStatus(int status) {
    // Intermediate statuses leave the table, the indicator and the refresh header as they are.
    if (status != requeststatus::kFinished && status != requeststatus::kFailed)
        return;
    common::hideActvityIndicator(this);
    if (status == requeststatus::kFinished) {
        // The table keeps a snapshot: the next reload empties the request object's rows.
        auto snapshot = RequestObj::makeShared<RoomList>();
        // Each field the table or didSelectIndex reads has to be copied here; a new one that is
        // left out would keep its default in the snapshot. The lists hold smart pointers, so the
        // Room objects themselves are shared, not duplicated.
        snapshot->myFamily = roomList_->myFamily;
        snapshot->roomList = roomList_->roomList;
        snapshot->myFamilyMsg = roomList_->myFamilyMsg;
        snapshot->myFamilyTitle = roomList_->myFamilyTitle;
        snapshot->otherFamilyTitle = roomList_->otherFamilyTitle;
        snapshot->allowCreateMyFamily = roomList_->allowCreateMyFamily;
        familyTableView_->setTableRoomList(snapshot);
        loadError_.clear();
    } else {
        // A failure is said, not left for the create row to blame on the user's level.
        familyTableView_->setTableRoomList(nullptr);
        // Kept after the message has been shown, so that a later tap on the create row can repeat
        // it. A successful load clears it.
        loadError_ = ContextError::errorStringFromError(roomList_->error());
        if (!loadError_.isEmpty())
            iVelum::makeText(loadError_)->show();
    }
    familyTableView_->reloadData();
    // Runs after success and failure alike, so the pull-to-refresh header is told that loading
    // ended in both cases.
    pyxView_->pyxRefreshScrollViewDataSourceDidFinishedLoading(familyTableView_);
}

void FamilyViewController::didSelectIndex(const ui::IndexPath &path) {
    const std::shared_ptr<RoomList> &shown = familyTableView_->tableRoomList();
    if (path.section == 1) {
        // The row is checked against the snapshot and the entry against null before use; a tap
        // that fails either check is dropped.
        if (shown && path.row >= 0 && path.row < int(shown->roomList.size()) && shown->roomList[size_t(path.row)])
            pushVideoLivingRoom(shown->roomList[size_t(path.row)]->toDict());
        return;
    }
    // From here on the tap was in section 0. An own family wins over the permission to create one,
    // and the message at the end is reached only when neither applies.
    if (shown && shown->myFamily) {
        pushVideoLivingRoom(shown->myFamily->toDict());
        return;
    }
    if (shown && shown->allowCreateMyFamily) {
        pushManageRoomViewController(2);
        return;
    }
    // The load error is repeated only when there is no snapshot and its text isn't empty;
    // otherwise the level message is shown.
    iVelum::makeText(!shown && !loadError_.isEmpty() ? loadError_ : QStringLiteral("您的等级不够，暂时无法创建家族"))->show();
}

void FamilyViewController::fullScreenLoginButtonClicked(LoginButton *) {
    // Login may outlast this controller, so the completion returns to this screen only if it still
    // exists.
    QPointer<FamilyViewController> self(this);
    pushLoginView([self] {
        if (self)
            common::popToSelf(self);
    });
}

void FamilyViewController::pyxRefreshTableHeaderDidTriggerRefresh(PYXRefreshTableHeaderView *) { getRoomListFamilys(); }

bool FamilyViewController::pyxRefreshTableHeaderDataSourceIsLoading(PYXRefreshTableHeaderView *) {
    // Before the first load there is no request object, which counts as not loading.
    return roomList_ && roomList_->isStarted();
}

QDateTime FamilyViewController::pyxRefreshTableHeaderDataSourceLastUpdated(PYXRefreshTableHeaderView *) {
    return QDateTime::currentDateTime();
}
