/*
 * Fills a table page by page with friends from an outside platform and lets a row's button follow,
 * unfollow or invite. Loading the view asks for the first page, and scrolling to the end asks for
 * the next; answers arrive in pageFinished, which stores the rows and reloads the table.
 * usersArray_ and hasAddFriendsArray_ grow together and share one index, while relations_ and
 * invited_ are keyed by that same row number. A button touch enters inviteToSonvela, and the
 * answer to a follow comes back through relationFinished, which updates just that row. Leaving the
 * screen cancels what is still running.
 */
#include "ThirdPlatViewController.h"

#include "Account.h"
#include "AppLog.h"
#include "ContextError.h"
#include "KTableViewButton.h"
#include "Image.h"
#include "Label.h"
#include "ListTable.h"
#include "NicknameSearch.h"
#include "RoomRowParts.h"
#include "ScreenCommon.h"
#include "SNSCenter.h"
#include "SocialToast.h"
#include "SongContext.h"
#include "StatusWatch.h"
#include "TableView.h"
#include "ThirdPlatCell.h"
#include "UserList.h"
#include "UserRelation.h"
#include "ViewChat.h"

#include <QImage>

const QString ThirdPlatViewController::kInvitation = QStringLiteral("我正在使用Sonvela，一起过来玩吧");

namespace {
// The list kind of each screen type.
int listTypeOf(int screenType) {
    // Screen type, list kind and SNS platform are three separate numberings: screen type 3 asks
    // for list kind 9 here, but invitationPlatform sends its invitations to platform 2.
    switch (screenType) {
    case 3: return 9;
    case 4: return 10;
    default: return 8;
    }
}
}  // namespace

ThirdPlatViewController::ThirdPlatViewController(QObject *parent) : KBaseViewController(parent) {}

ThirdPlatViewController::~ThirdPlatViewController() {
    if (userListAPI_)
        userListAPI_->cancelRequest();
    // Unlike cancelRequests, this frees no button: the requests are only stopped while the members
    // are still alive.
    for (auto &[row, relation] : relations_)
        relation->cancelRequest();
}

int ThirdPlatViewController::invitationPlatform() const {
    switch (type_) {
    case 3: return 2;
    case 4: return 6;
    default: return 3;
    }
}

ui::TableView *ThirdPlatViewController::thirdTableView() const { return table_; }
ui::View *ThirdPlatViewController::blankView() const { return blankView_; }

void ThirdPlatViewController::viewDidLoad() {
    KBaseViewController::viewDidLoad();
    const fnd::Value setup = screenSetup();
    // Without a "type" in the set-up, a value given earlier through setType stays, or else the
    // default 2.
    if (setup.contains(QStringLiteral("type")))
        type_ = int(setup.integerForKey("type"));
    // setType takes any number, so the range is enforced here, before doAPI reads it: a 7 becomes
    // 2.
    if (type_ < 2 || type_ > 4)
        type_ = 2;   // no other platform lists friends
    ui::View *root = view();
    blankView_ = new ui::View(root->bounds());
    blankView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    blankView_->setBackgroundColor(QColor(240, 238, 244));
    auto *none = new ui::Label(QRectF(0, 120, root->bounds().width(), 24));
    none->setAutoresizingMask(ui::FlexibleWidth);
    none->setTextAlignment(ui::TextAlignment::Center);
    none->setTextColor(QColor(150, 144, 160));
    none->setBackgroundColor(Qt::transparent);
    none->setText(QStringLiteral("还没有好友"));
    blankView_->addSubview(none);
    // Hidden until pageFinished knows the count, so the "no friends" text does not show while the
    // first page is still loading.
    blankView_->setHidden(true);
    root->addSubview(blankView_);
    table_ = social::addListTable(root, root->bounds(), this);
    // The view can be loaded again after a memory warning dropped it. Emptying the rows and
    // building a new UserList makes paging start over together with the new table.
    usersArray_.clear();
    hasAddFriendsArray_.clear();
    userListAPI_ = std::make_unique<UserList>();
    userListAPI_->initWithPageCount(1, kPageSize);
    doAPI();
}

void ThirdPlatViewController::viewWillAppear(bool animated) {
    KBaseViewController::viewWillAppear(animated);
    common::hideNavBar(this, false);
    common::hideTabBar(this, true);
}

void ThirdPlatViewController::viewWillDisappear(bool animated) {
    cancelRequests();
    KBaseViewController::viewWillDisappear(animated);
}

void ThirdPlatViewController::didReceiveMemoryWarning() {
    KBaseViewController::didReceiveMemoryWarning();
    // If the view survived the warning, the table still needs its rows, so nothing is dropped.
    if (isViewLoaded())
        return;
    // The table went with the view; its rows go too and the next display asks them again.
    cancelRequests();
    usersArray_.clear();
    hasAddFriendsArray_.clear();
    // Invitations are remembered by row number only; kept, they would disable buttons of whichever
    // friends land on those rows in the next list.
    invited_.clear();
}

void ThirdPlatViewController::cancelRequests() {
    if (userListAPI_)
        userListAPI_->cancelRequest();
    // A cancelled follow reports nothing: its button is free again.
    std::map<int, std::unique_ptr<UserRelation>> cancelled;
    // The map is emptied before anything is cancelled. Should a cancel report its status at once,
    // relationFinished finds no entry and returns, and the loop is not disturbed by an erase. The
    // requests themselves live until this function ends.
    cancelled.swap(relations_);
    for (auto &[row, relation] : cancelled) {
        relation->cancelRequest();
        stopButton(buttonOfRow(row));
    }
}

void ThirdPlatViewController::doAPI() {
    // The watcher is attached before the request starts, so that a quick answer can still reach
    // pageFinished.
    social::watchStatus(*userListAPI_, this, &ThirdPlatViewController::pageFinished);
    userListAPI_->type = listTypeOf(type_);
    common::showActivityIndicator(this);
    if (userListAPI_->gotoNextPage(Session::sharedSession())) {
        // No further page to ask: nothing will report back.
        common::hideActvityIndicator(this);
        if (table_)
            table_->setTableFooterView(nullptr);
    }
}

void ThirdPlatViewController::pageFinished(int status) {
    // Status 4 is failure and 3 is success; other values leave the indicator running. A failure
    // keeps the rows loaded so far and only tells the user.
    if (status == 4) {
        common::hideActvityIndicator(this);
        if (table_)
            table_->setTableFooterView(nullptr);
        social::toast(ContextError::errorString(userListAPI_->error().code()));
        return;
    }
    if (status != 3)
        return;
    common::hideActvityIndicator(this);
    // Page 1 replaces the list, later pages are appended. Open follow requests are dropped with
    // the old rows, since their row numbers could now mean other friends.
    if (userListAPI_->page == 1) {
        usersArray_.clear();
        hasAddFriendsArray_.clear();
        relations_.clear();
    }
    for (const auto &user : userListAPI_->userList) {
        // Skipping null entries here, before either array grows, keeps both the same length. A new
        // row starts as "0", not followed; relationFinished changes it later.
        if (!user)
            continue;
        usersArray_.push_back(user);
        hasAddFriendsArray_ << QStringLiteral("0");
    }
    // Without a table the rows are still stored; only the drawing below is left out.
    if (!table_)
        return;
    table_->setTableFooterView(nullptr);
    table_->reloadData();
    const bool empty = usersArray_.empty();
    blankView_->setHidden(!empty);
    table_->setHidden(empty);
}

bool ThirdPlatViewController::needMore(ui::TableView *) {
    // Scrolling calls this many times, so a running request blocks a second one. Otherwise 20 rows
    // of a total of 45 mean more to load, 45 of 45 do not, and an empty list asks whatever the
    // total says.
    if (!userListAPI_ || userListAPI_->isStarted())
        return false;
    return usersArray_.empty() || int(usersArray_.size()) < userListAPI_->total;
}

void ThirdPlatViewController::doMore(ui::TableView *) { doAPI(); }

void ThirdPlatViewController::scrollViewDidScroll(ui::ScrollView *) {
    // The end is reached once the offset plus the table's height covers the content: 20 rows of 83
    // are 1660 high, so a table 400 high gets there at offset 1260.
    if (!table_ || table_->contentOffset().y() < table_->contentSize().height() - table_->height())
        return;
    if (needMore(table_)) {
        // The footer goes on before doMore, because doAPI takes it off again when there is no
        // further page; the other way round it would stay.
        NicknameSearch::showLoadingFooter(table_);
        doMore(table_);
    } else if (table_->tableFooterView()) {
        table_->setTableFooterView(nullptr);
    }
}

bool ThirdPlatViewController::isMember(int row) const {
    // A non-empty nickName2 is what makes a friend a member. Both the button's title and the
    // action behind it depend on this test, so they agree.
    return row >= 0 && row < int(usersArray_.size()) && usersArray_[size_t(row)] && !usersArray_[size_t(row)]->nickName2().isEmpty();
}

int ThirdPlatViewController::numberOfRowsInSection(ui::TableView *, int) { return int(usersArray_.size()); }

double ThirdPlatViewController::heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &) { return ThirdPlatCell::kHeight; }

ui::TableViewCell *ThirdPlatViewController::cellForRowAtIndexPath(ui::TableView *table, const ui::IndexPath &path) {
    auto *cell = qobject_cast<ThirdPlatCell *>(table->dequeueReusableCellWithIdentifier(QString::fromLatin1(ThirdPlatCell::kReuseIdentifier)));
    if (!cell) {
        cell = new ThirdPlatCell;
        const QPointer<ThirdPlatViewController> self(this);
        // Connected once, when the cell is created. The handler does not capture a row:
        // inviteToSonvela reads it from the button's indexPath, which is rewritten below each time
        // the cell is reused.
        cell->foucsButton()->addTarget(cell, [self](ui::Control *button) {
            if (self)
                self->inviteToSonvela(button);
        }, ui::ControlEventTouchUpInside);
    }
    const int row = path.row;
    if (row < 0 || row >= int(usersArray_.size()) || !usersArray_[size_t(row)])
        return cell;
    cell->cellForAccount(*usersArray_[size_t(row)]);
    // Only the last row shows the shadow under it.
    cell->lastCellShadowImageView()->setHidden(row != int(usersArray_.size()) - 1);
    cell->colorImageView()->setImage(ui::Image::named(roomrow::stripImageName(row)));
    KTableViewButton *button = cell->foucsButton();
    button->indexPath = path;
    if (isMember(row))
        button->setTitle(hasAddFriendsArray_.value(row) == QLatin1String("0") ? QStringLiteral("关注") : QStringLiteral("取消关注"));
    else
        button->setTitle(QStringLiteral("邀请"));
    // A reused row shows its own row's state: busy while its follow runs, spent once invited.
    const bool busy = relations_.count(row) > 0;
    button->setEnabled(!busy && !invited_.contains(row));
    if (busy)
        Chat::beginIndicatorView(button);
    else
        Chat::stopShowIndicatorView(button);
    return cell;
}

void ThirdPlatViewController::didSelectRowAtIndexPath(ui::TableView *table, const ui::IndexPath &path) {
    table->deselectRowAtIndexPath(path, true);
}

KTableViewButton *ThirdPlatViewController::buttonOfRow(int row) const {
    // Null also when the table has no cell for the row. Callers then change only the stored state,
    // and cellForRowAtIndexPath draws it when the row is shown again.
    if (!table_)
        return nullptr;
    auto *cell = qobject_cast<ThirdPlatCell *>(table_->cellForRowAtIndexPath(ui::IndexPath::make(row, 0)));
    return cell ? cell->foucsButton() : nullptr;
}

void ThirdPlatViewController::stopButton(KTableViewButton *button) {
    if (!button)
        return;
    button->setEnabled(true);
    Chat::stopShowIndicatorView(button);
}

void ThirdPlatViewController::inviteToSonvela(ui::Control *sender) {
    auto *button = qobject_cast<KTableViewButton *>(sender);
    if (!button)
        return;
    const int row = button->indexPath.row;
    if (row < 0 || row >= int(usersArray_.size()) || !usersArray_[size_t(row)] || relations_.count(row) ||
        invited_.contains(row))
        return;   // busy with this row, or invited already
    // The button is marked busy before the cases are told apart, so each path below has to settle
    // it: stopButton for the user's own row, relationFinished for a follow, and the last lines for
    // an invitation.
    Chat::beginIndicatorView(button);
    button->setEnabled(false);
    const Account &user = *usersArray_[size_t(row)];
    if (user.isMe()) {
        social::toast(QStringLiteral("您不能关注自己"));
        stopButton(button);
        return;
    }
    if (isMember(row)) {
        auto relation = std::make_unique<UserRelation>();
        relation->allocContext(Session::sharedSession());
        const QPointer<ThirdPlatViewController> self(this);
        // The observer captures the row, not the button, because the cell may show another friend
        // by the time the answer comes.
        relation->context()->addObserver(this, QStringLiteral("status"), [self, row](const fnd::KeyChange &c) {
            if (self)
                self->relationFinished(row, int(c.newValue.toInt64()));
        });
        UserRelation *r = relation.get();
        // Stored before the request is sent, so a status reported at once finds its entry in
        // relationFinished. The raw pointer is needed because the move empties the local one.
        relations_[row] = std::move(relation);
        if (hasAddFriendsArray_.value(row) == QLatin1String("1"))
            r->unfollowSomeOne(Session::sharedSession(), user.uid());
        else
            r->followSomeOne(Session::sharedSession(), user.uid());
        return;
    }
    // Created with the first invitation and kept for later ones.
    if (!snscenter_)
        snscenter_ = std::make_unique<SNSCenter>();
    snscenter_->sendMessage(invitationPlatform(), kInvitation, QImage());
    // The platform says nothing back: the invitation counts as sent and is not sent again.
    invited_.insert(row);
    // Only the spinner stops. stopButton would enable the button again, but an invited row stays
    // disabled.
    Chat::stopShowIndicatorView(button);
}

void ThirdPlatViewController::setRowState(int row, bool followed) {
    if (row < 0 || row >= hasAddFriendsArray_.size())
        return;
    // The stored state changes first, whether or not the row has a button at the moment; the title
    // follows only if it has one.
    hasAddFriendsArray_[row] = followed ? QStringLiteral("1") : QStringLiteral("0");
    if (KTableViewButton *button = buttonOfRow(row))
        button->setTitle(followed ? QStringLiteral("取消关注") : QStringLiteral("关注"));
}

void ThirdPlatViewController::relationFinished(int row, int status) {
    if (status != 3 && status != 4)
        return;
    // No entry means the request was cancelled or its list replaced, so the late status is
    // ignored.
    const auto it = relations_.find(row);
    if (it == relations_.end())
        return;
    // The request object goes once its report is over, not inside it.
    std::unique_ptr<UserRelation> relation = std::move(it->second);
    // Erased before the row is updated, because cellForRowAtIndexPath takes an entry in relations_
    // as a sign that the row is busy.
    relations_.erase(it);
    const int code = relation->error().code();
    relation.release()->deleteLater();
    if (status == 3) {
        // Success flips the state the request started from: "0" was a follow and becomes "1", "1"
        // was an unfollow and becomes "0".
        setRowState(row, hasAddFriendsArray_.value(row) == QLatin1String("0"));
    } else {
        appLog(QStringLiteral(" userListAPI.error.code :%1").arg(code));
        // Two failures also settle the row: 121 sets it to followed and 122 to not followed, so
        // the title and the next touch match. Other codes leave the state as it was.
        if (code == 121)
            setRowState(row, true);
        else if (code == 122)
            setRowState(row, false);
        social::toast(ContextError::errorString(code));
    }
    stopButton(buttonOfRow(row));
}
