#include "UserTotalRankingViewController.h"

#include "Account.h"
#include "BlankNotice.h"
#include "ContextError.h"
#include "ScreenCommon.h"
#include "SocialToast.h"
#include "StatusWatch.h"
#include "UserList.h"
#include "UserTotalRankingTableView.h"
#include "ViewControllerCustom.h"
#include "ZoneText.h"

UserTotalRankingViewController::UserTotalRankingViewController(QObject *parent)
    : KBaseViewController(parent), userList_(std::make_unique<UserList>()) {
    userList_->initWithPageCount(1, kPageSize);
}

UserTotalRankingViewController::~UserTotalRankingViewController() { userList_->cancelRequest(); }

UserTotalRankingTableView *UserTotalRankingViewController::tableView() const { return table_; }

BlankNotice *UserTotalRankingViewController::blankNotice() const { return blank_; }

void UserTotalRankingViewController::configure(const fnd::Value &setup) {
    if (setup.contains(QStringLiteral("radioType")))
        radioType_ = int(setup.integerForKey("radioType"));
    const fnd::Value list = setup.dictionaryForKey(QStringLiteral("userList"));
    if (!list.isDictionary())
        return;
    if (list.contains(QStringLiteral("type")))
        userList_->type = int(list.integerForKey("type"));
    if (list.contains(QStringLiteral("user_id")))
        userList_->user_id = list.QVMStringForKey("user_id");
    if (list.contains(QStringLiteral("directAPIPath")))
        userList_->setDirectAPIPath(list.QVMStringForKey("directAPIPath"));
    if (list.contains(QStringLiteral("accessType")))
        userList_->setAccessType(int(list.integerForKey("accessType")));
}

void UserTotalRankingViewController::viewDidLoad() {
    KBaseViewController::viewDidLoad();
    configure(screenSetup());
    ui::View *root = view();
    table_ = new UserTotalRankingTableView(root->bounds());
    table_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    table_->setBackgroundColor(QColor(240, 238, 244));
    table_->setKdelegate(this);
    root->addSubview(table_);
    blank_ = new BlankNotice(root->bounds(), blankText());
    root->addSubview(blank_);
    // Named once its content is in its view: naming it asks for its drawn bar, which wraps the
    // view it has then, and a table added after that would cover the bar.
    const QString title = screenSetup().QVMStringForKey("title");
    if (!title.isEmpty())
        setTitle(title);
    common::showActivityIndicatorWithTime(this, 10);
    doSearch();
}

void UserTotalRankingViewController::viewWillAppear(bool animated) {
    KBaseViewController::viewWillAppear(animated);
    common::hideTabBar(this, false);
    common::hideNavBar(this, false);
}

void UserTotalRankingViewController::viewDidDisappear(bool animated) {
    KBaseViewController::viewDidDisappear(animated);
    userList_->cancelRequest();
}

void UserTotalRankingViewController::didReceiveMemoryWarning() {
    KBaseViewController::didReceiveMemoryWarning();
    if (isViewLoaded())
        return;   // shown (or still wanted): the rows stay
    // The rows went with the table: the next display starts again from the first page.
    userList_->cancelRequest();
    userList_->reset();
    isBusy_ = isRefresh_ = exhausted_ = false;
}

void UserTotalRankingViewController::cancelRequest() {
    KBaseViewController::cancelRequest();
    userList_->cancelRequest();
}

void UserTotalRankingViewController::doSearch() {
    isBusy_ = true;
    if (table_) {
        switch (userList_->type) {
        case 6: table_->type = 3; break;
        case 4: table_->type = 1; break;
        case 0:
        case 1: table_->type = 3; break;
        case 5: table_->type = radioType_ == 1 ? 1 : 0; break;
        default: break;
        }
    }
    social::watchStatus(*userList_, this, &UserTotalRankingViewController::pageFinished);
    if (userList_->gotoNextPage(Session::sharedSession())) {
        // The list had no further page to ask: nothing will report back.
        isBusy_ = false;
        if (table_) {
            table_->nextPageArrived();
            table_->setTailViewWithStyle(-1);
        }
        common::hideActvityIndicator(this);
    }
}

void UserTotalRankingViewController::pageFinished(int status) {
    if (status == 3) {
        vccustom::setTitleBoard(this, userList_.get(), this);
        common::hideActvityIndicator(this);
        if (table_) {
            table_->nextPageArrived();
            if (isRefresh_) {
                table_->arrMutableUserList.clear();
                isRefresh_ = false;
                table_->setContentOffset(QPointF(0, 0));
            }
            const size_t before = table_->arrMutableUserList.size();
            for (const auto &user : userList_->userList)
                if (user)
                    table_->arrMutableUserList.push_back(user);
            // A further page that brings nobody ends the paging, whatever total the server claims.
            exhausted_ = userList_->action == 1 && before > 0 && table_->arrMutableUserList.size() == before;
            table_->reloadData();
            if (blank_)
                blank_->setHidden(!table_->arrMutableUserList.empty());
        }
    } else if (status == 4) {
        // A further page that failed says so at its footer; a first page that failed says it here.
        if (!table_ || !table_->nextPageFailed(userList_->error()))
            social::toast(ContextError::errorString(userList_->error().code()));
        if (table_)
            table_->reloadData();
    } else {
        return;
    }
    isBusy_ = false;
    if (table_)
        table_->setTailViewWithStyle(-1);
    common::hideActvityIndicator(this);
}

// The fans and follows lists say whose; a list the server describes is a ranking.
QString UserTotalRankingViewController::blankText() const {
    switch (userList_->type) {
    case 0: return ZoneText::localized(QStringLiteral("Fan Count Is Zero"));
    case 1: return ZoneText::localized(QStringLiteral("Follow Count Is Zero"));
    default: return QStringLiteral("还没有人上榜");
    }
}

bool UserTotalRankingViewController::needMore(ui::TableView *) {
    if (isBusy_ || exhausted_ || !table_)
        return false;
    const int rows = int(table_->arrMutableUserList.size());
    return rows == 0 || rows < userList_->total;
}

void UserTotalRankingViewController::doMore(ui::TableView *) { doSearch(); }

void UserTotalRankingViewController::didSelectAtIndex(const ui::IndexPath &indexPath) {
    common::showActivityIndicatorWithTime(this, 10);
    // The choice asks its first page at once; that page replaces the rows.
    isBusy_ = true;
    isRefresh_ = true;
    exhausted_ = false;
    social::watchStatus(*userList_, this, &UserTotalRankingViewController::pageFinished);
    userList_->selectItem(indexPath.row);
}
