/*
 * Loads a family's users page by page into a table and keeps the one action sheet opened from its
 * rows. Each appearance asks for the first page through loadList(), and the table asks for later
 * ones through needMore() and doMore(). Both ways use the same request object and end in
 * onListStatus(), which updates the rows, calls the subclass's listLoaded() and reloads the table.
 * A subclass supplies the request and row kinds and decides what a tap does.
 */
#include "FamilyListViewController.h"

#include "ActionSheet.h"
#include "LiveUser.h"
#include "LiverUserList.h"
#include "RequestStatus.h"
#include "Room.h"
#include "ScreenCommon.h"
#include "UserHeadViewController.h"

FamilyListViewController::FamilyListViewController(int apiType, int tableType, QObject *parent)
    : KBaseViewController(parent), apiType_(apiType), tableType_(tableType) {}

FamilyListViewController::~FamilyListViewController() {
    if (list_)
        list_->cancelRequest();
}

ui::ActionSheet *FamilyListViewController::sheet() const { return sheet_; }

// Asks for titles by rising index until a null string comes back; a title that is empty but not
// null would still be listed.
QStringList FamilyListViewController::sheetTitles() const {
    QStringList titles;
    for (int i = 0; sheet_ && !sheet_->buttonTitleAtIndex(i).isNull(); ++i)
        titles << sheet_->buttonTitleAtIndex(i);
    return titles;
}

void FamilyListViewController::dismissSheet(bool animated) {
    if (sheet_)
        sheet_->dismissWithClickedButtonIndex(sheet_->cancelButtonIndex(), animated);
}

bool FamilyListViewController::isLoading() const { return list_ && list_->isStarted(); }

void FamilyListViewController::viewDidLoad() {
    KBaseViewController::viewDidLoad();
    // The room exists even when the opener gives no dictionary, so later code reads its fid
    // without a null check.
    currentRoom_ = RequestObj::makeShared<Room>();
    const fnd::Value given = screenSetup().value(QStringLiteral("currentRoom"));
    if (given.isDictionary()) {
        // This comes before the fid is set, so that the opener's own "fid" has the last word.
        currentRoom_->fromStoredDict(given);
        // The room's cache form leaves the family out: the opener names it with "fid" and its
        // deputy admins with "admins".
        if (!given.QVMStringForKey("fid").isEmpty())
            currentRoom_->fid = given.QVMStringForKey("fid");
        currentRoom_->admins = Room::adminsOfFamilyDict(given);
    }
    table_ = new WaitMicTableView(view()->bounds());
    table_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    table_->userTableType = tableType_;
    table_->room = currentRoom_;
    table_->setWaitDelegate(this);
    view()->addSubview(table_);
}

void FamilyListViewController::viewWillAppear(bool animated) {
    KBaseViewController::viewWillAppear(animated);
    common::hideNavBar(this, false);
    loadList();
}

// Leaving closes the sheet and gives up a running request, hiding the indicator that
// onListStatus() would otherwise have hidden.
void FamilyListViewController::viewWillDisappear(bool animated) {
    KBaseViewController::viewWillDisappear(animated);
    dismissSheet(true);
    if (list_ && list_->isStarted()) {
        list_->cancelRequest();
        common::hideActvityIndicator(this);
    }
    // A page given up this way never answers: the list asks again when shown again.
    if (table_ && table_->isAskingNextPage()) {
        table_->nextPageArrived();
        table_->setTailViewWithStyle(-1);
    }
}

void FamilyListViewController::loadList() {
    if (!list_)
        list_ = std::make_unique<LiverUserList>();
    // First page and later pages share this object, so a page still on its way is stopped before
    // the list starts over.
    list_->cancelRequest();
    QPointer<FamilyListViewController> self(this);
    list_->initWithObserver(this, [self](const fnd::KeyChange &c) {
        if (self)
            self->onListStatus(int(c.newValue.toInt64()));
    });
    list_->apiType = apiType_;
    list_->refresh(currentRoom_->fid);
    common::showActivityIndicator(this);
}

// Answers no while a request runs, which keeps a second page from being asked for before the first
// has arrived.
bool FamilyListViewController::needMore(WaitMicTableView *) { return list_ && !list_->isStarted() && list_->hasMoreData(); }

void FamilyListViewController::doMore(WaitMicTableView *) {
    if (!needMore(table_))
        return;
    QPointer<FamilyListViewController> self(this);
    list_->initWithObserver(this, [self](const fnd::KeyChange &c) {
        if (self)
            self->onListStatus(int(c.newValue.toInt64()));
    });
    list_->gotoNextPage(currentRoom_->fid);
}

void FamilyListViewController::onListStatus(int status) {
    if (status != requeststatus::kFinished && status != requeststatus::kFailed)
        return;
    common::hideActvityIndicator(this);
    if (status == requeststatus::kFinished) {
        // Page 0 (or below) starts the rows again; later pages add to them. Users without an id
        // cannot be decided on or expelled: they are not listed.
        if (list_->page <= 0)
            table_->waitMicArray.clear();
        for (const auto &u : list_->userList)
            if (u && !u->uid.isEmpty())
                table_->waitMicArray.push_back(u);
        table_->nextPageArrived();
        table_->setTailViewWithStyle(-1);
    } else if (!table_->nextPageFailed(list_->error())) {
        table_->setTailViewWithStyle(-1);
    }
    // Called after the rows are in place and before the reload, so whatever the subclass changes
    // on the table is drawn at once.
    listLoaded(status == requeststatus::kFinished);
    table_->reloadData();
}

// Checks the range because a row number may be out of date, or the list still empty; callers must
// handle null.
std::shared_ptr<LiveUser> FamilyListViewController::userAt(int row) const {
    if (!table_ || row < 0 || row >= int(table_->waitMicArray.size()))
        return nullptr;
    return table_->waitMicArray[size_t(row)];
}

void FamilyListViewController::showSheet(ui::ActionSheet *sheet, const QString &uid) {
    // The old sheet goes first: if its dismissal reports a button, the handler clears sheetUid_,
    // and that must not hit the uid stored next.
    dismissSheet(false);
    sheetUid_ = uid;
    sheet_ = sheet;
    sheet->showInView(view());
}

void FamilyListViewController::showHeadView(const QString &uid) {
    if (!uid.isEmpty())
        UserHeadViewController::showOver(this, currentRoom_, uid);
}
