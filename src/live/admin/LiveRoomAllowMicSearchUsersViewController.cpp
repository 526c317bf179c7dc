/*
 * Searches users by nickname and adds the chosen ones to a room's white list. Return in the field
 * stores the keyword and asks for the first page; scrolling to the end asks for the next through
 * the same doSearch(). The flag isNeedSearch_ lets one request out at a time and is raised again
 * once an answer has been shown. Adding uses a separate request, and a success puts the uid into
 * listed_. Rows and listed uids reach the table together through showRows().
 */
#include "LiveRoomAllowMicSearchUsersViewController.h"

#include "Account.h"
#include "ActivityIndicatorView.h"
#include "AppLog.h"
#include "Button.h"
#include "ContextError.h"
#include "Font.h"
#include "Label.h"
#include "LiveUser.h"
#include "RequestStatus.h"
#include "Room.h"
#include "ScreenCommon.h"
#include "Image.h"
#include "ImageView.h"
#include "KTableViewButton.h"
#include "Layer.h"
#include "LiveRoomAllowMicTableView.h"
#include "NavigationBarFake.h"
#include "TextField.h"
#include "UserList.h"
#include "iVelum.h"
#include "kUISearchBar.h"

namespace {
constexpr int kSearchPageSize = 20;
constexpr int kSearchByNickName = 3;
}  // namespace

LiveRoomAllowMicSearchUsersViewController::LiveRoomAllowMicSearchUsersViewController(QObject *parent)
    : KBaseViewController(parent) {}

// Stops both requests, as either may still be running when the screen is destroyed.
LiveRoomAllowMicSearchUsersViewController::~LiveRoomAllowMicSearchUsersViewController() {
    if (searchUserList_)
        searchUserList_->cancelRequest();
    if (adder_)
        adder_->cancelRequest();
}

bool LiveRoomAllowMicSearchUsersViewController::isBusy() const {
    return (searchUserList_ && searchUserList_->isStarted()) || (adder_ && adder_->isStarted());
}

void LiveRoomAllowMicSearchUsersViewController::viewDidLoad() {
    KBaseViewController::viewDidLoad();
    // Created even when the opener passes no room, so addToWhiteList() can read its rid without a
    // null check.
    room_ = std::make_unique<Room>();
    const fnd::Value setup = screenSetup();
    if (setup.value(QStringLiteral("room")).isDictionary())
        room_->fromDict(setup.value(QStringLiteral("room")));
    // The set drops repeated uids. It tells the table who is already listed and makes
    // addToWhiteList() refuse them.
    for (const fnd::Value &uid : setup.value(QStringLiteral("alreadyInWhiteListPeople")))
        if (!uid.toString().isEmpty())
            listed_.insert(uid.toString());
    const QRectF bounds = view()->bounds();
    // The bar is the search: its title view holds the framed field with its magnifier (black
    // text on white, like the other searches for people) and the cancel button, which is the way
    // back; the bar's own back button stays hidden.
    auto *strip = new ui::View(QRectF(0, 0, bounds.width(), NavigationBarFake::kHeight));
    strip->setBackgroundColor(QColor(244, 244, 247));
    strip->layer()->setBorderWidth(1.0);
    strip->layer()->setBorderColor(QColor(217, 216, 224));
    cancelBtn_ = new KTableViewButton(QRectF(bounds.width() - 54, 5, 48, 30));
    cancelBtn_->setAutoresizingMask(ui::FlexibleLeftMargin);
    cancelBtn_->setTitle(QStringLiteral("取消"));
    cancelBtn_->setTitleColor(QColor(188, 38, 173));
    cancelBtn_->setFont(ui::Font::systemFontOfSize(15));
    // The handler holds a guarded pointer, which turns null if the screen is destroyed first.
    QPointer<LiveRoomAllowMicSearchUsersViewController> self(this);
    cancelBtn_->addTarget(this, [self](ui::Control *) {
        if (self)
            common::popView(self);
    }, ui::ControlEventTouchUpInside);
    strip->addSubview(cancelBtn_);
    // At a width of 320 the field spans 6 to 260 and the cancel button 266 to 314. On a resize the
    // field stretches while the button keeps its distance from the right edge, so the gap of 6
    // stays.
    searchBar_ = new kUISearchBar(QRectF(6, 4, bounds.width() - 66, 32));
    searchBar_->setAutoresizingMask(ui::FlexibleWidth);
    searchBar_->layer()->setBorderWidth(0.5);
    searchBar_->layer()->setBorderColor(QColor(192, 194, 207));
    searchBar_->setBackgroundColor(Qt::white);
    auto *magnifier = new ui::ImageView(QRectF(0, 0, 28, 32));
    magnifier->setImage(ui::Image::named(QStringLiteral("FindFriends_searchIcon")));
    magnifier->setContentMode(ui::ContentMode::Center);
    magnifier->setBackgroundColor(Qt::white);
    searchBar_->setLeftButton(magnifier);
    searchBar_->textField()->setBackgroundColor(Qt::white);
    searchBar_->textField()->setTextColor(Qt::black);
    searchBar_->textField()->setFont(ui::Font::systemFontOfSize(14));
    searchBar_->setPlaceholder(QStringLiteral("输入名字找好友"));
    searchBar_->setDelegate(this);
    strip->addSubview(searchBar_);
    table_ = new LiveRoomAllowMicTableView(bounds);
    table_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    table_->liveRoomAllowMicTableViewType = 0;
    table_->setLiveRoomAllowMicTableViewdelegate(this);
    // Set before the first search, so that the first results already show who is listed.
    table_->alreadyInWhiteListPeople = listed_;
    view()->addSubview(table_);
    if (auto *bar = qobject_cast<NavigationBarFake *>(common::navBarItem(this))) {
        auto *back = new ui::Button(QRectF(0, 0, 40, 40));
        back->setHidden(true);
        bar->setLeftBarButtonItem(back);
    }
    searchView_ = strip;
    common::setNavBarTitle(this, strip);
    searchBar_->becomeFirstResponder();
}

// Each running request is given up and its indicator hidden here, as the status handlers do that
// only for a finished or failed one. Forgetting addingUid_ leaves that user unlisted.
void LiveRoomAllowMicSearchUsersViewController::viewWillDisappear(bool animated) {
    KBaseViewController::viewWillDisappear(animated);
    if (searchUserList_ && searchUserList_->isStarted()) {
        searchUserList_->cancelRequest();
        common::hideActvityIndicator(this);
    }
    if (adder_ && adder_->isStarted()) {
        adder_->cancelRequest();
        addingUid_.clear();
        common::hideActvityIndicator(this);
    }
}

// ---- search ----

void LiveRoomAllowMicSearchUsersViewController::searchBarSearchButtonClicked(ui::SearchBar *bar) {
    // Paging must start over before the new keyword is set: doSearch() only asks for the next
    // page, and without the reset it would continue from where the previous search stopped.
    if (searchUserList_) {
        searchUserList_->cancelRequest();
        searchUserList_->reset();
    }
    bar->resignFirstResponder();
    setSearch(bar->text());
    doSearch();
}

void LiveRoomAllowMicSearchUsersViewController::searchBarCancelButtonClicked(ui::SearchBar *bar) { bar->resignFirstResponder(); }

// Typing alone searches nothing; only an emptied field acts, by clearing the results and the
// footer.
void LiveRoomAllowMicSearchUsersViewController::textDidChange(ui::SearchBar *, const QString &text) {
    if (!text.isEmpty())
        return;
    rows_.clear();
    table_->setTableFooterView(nullptr);
    showRows();
}

// Raising the flag here lets a new search through even if the previous one never finished and left
// it lowered.
void LiveRoomAllowMicSearchUsersViewController::setSearch(const QString &text) {
    searchKeywords_ = text;
    isNeedSearch_ = true;
}

// Serves both a new search and the next page. A keyword of blanks alone is refused, but the
// trimming is for this test only: the text is sent as typed.
void LiveRoomAllowMicSearchUsersViewController::doSearch() {
    if (!isNeedSearch_ || searchKeywords_.trimmed().isEmpty())
        return;
    common::showActivityIndicator(this);
    // Lowered before the request goes out, so the scroll events that keep coming at the end of the
    // list cannot ask for the same page again.
    isNeedSearch_ = false;
    if (!searchUserList_) {
        searchUserList_ = std::make_unique<UserList>();
        searchUserList_->initWithPageCount(1, kSearchPageSize);
    }
    searchUserList_->searchNickName = searchKeywords_;
    searchUserList_->type = kSearchByNickName;
    QPointer<LiveRoomAllowMicSearchUsersViewController> self(this);
    searchUserList_->initWithObserver(this, [self](const fnd::KeyChange &c) {
        if (self)
            self->onSearchStatus(int(c.newValue.toInt64()));
    });
    searchUserList_->gotoNextPage();
}

void LiveRoomAllowMicSearchUsersViewController::onSearchStatus(int status) {
    if (status != requeststatus::kFinished && status != requeststatus::kFailed)
        return;
    common::hideActvityIndicator(this);
    // Removes the paging spinner on success and on failure alike.
    table_->setTableFooterView(nullptr);
    if (status == requeststatus::kFailed) {
        appLog(QStringLiteral("m_searchUserList.context.status error"));
        iVelum::makeText(ContextError::errorStringFromError(searchUserList_->error()))->show();
        return;
    }
    // Pages count from 1 here. Page 1 replaces the rows, page 2 and later add to them.
    const bool firstPage = searchUserList_->page <= 1;
    if (firstPage)
        rows_.clear();
    // A user without an id cannot be added: he is not shown.
    for (const auto &user : searchUserList_->userList)
        if (user && !user->uid().isEmpty() && user->uid() != QLatin1String("0"))
            rows_.push_back(user);
    // Looks at the rows kept, not at the answer: a first page whose users all lack a usable id
    // also counts as an empty result.
    if (rows_.empty())
        iVelum::makeText(QStringLiteral("搜索结果为空"))->show();
    showRows();
    // A new search starts at its first row.
    if (firstPage && !rows_.empty())
        table_->scrollToTop(true);
    // Raised last, so scroll events fired while the rows are reloaded or moved to the top do not
    // ask for another page.
    isNeedSearch_ = true;
}

// Asks for the next page once the bottom edge is reached: with 1200 of content in a view 500 high,
// from an offset of 700. Content shorter than the view gives a negative limit, so a scroll event
// at offset 0 is enough.
void LiveRoomAllowMicSearchUsersViewController::scrollViewDidScroll(ui::ScrollView *scrollView) {
    // No search has run yet (Return in a blank field asks nothing): nothing to page.
    if (!searchUserList_ || !isNeedSearch_ ||
        scrollView->contentOffset().y() < scrollView->contentSize().height() - scrollView->bounds().height())
        return;
    // Two ways to stop are needed because users without an id are left out of rows_. With a total
    // of 45 and one of them dropped, rows_ ends at 44 and never reaches the total; the next page,
    // coming back empty, ends the paging.
    if (int(rows_.size()) >= searchUserList_->total || searchUserList_->userList.empty()) {
        table_->setTableFooterView(nullptr);
        return;
    }
    auto *footer = new ui::View(QRectF(0, 0, 320, 40));
    auto *spinner = new ui::ActivityIndicatorView(ui::ActivityIndicatorView::Gray);
    spinner->setCenter(QPointF(160, 20));
    spinner->startAnimating();
    footer->addSubview(spinner);
    // The spinner stays until onSearchStatus() removes it.
    table_->setTableFooterView(footer);
    doSearch();
}

// ---- rows ----

void LiveRoomAllowMicSearchUsersViewController::allowMicCellButtonClicked(const fnd::Value &event) {
    const QString type = event.QVMStringForKey("type");
    if (type == QLatin1String("add"))
        addButtonTapped(int(event.integerForKey("row")));
    else if (type == QLatin1String("del"))
        appLog(QStringLiteral("allowMicCellButtonClicked del"));
}

// ---- adding ----

void LiveRoomAllowMicSearchUsersViewController::addButtonTapped(int row) {
    // The row comes from a cell's event, so it is checked against the current rows, which a new
    // search may have shortened.
    if (row < 0 || row >= int(rows_.size()))
        return;
    appLog(QStringLiteral("allowMicCellButtonClicked add"));
    addToWhiteList(rows_[size_t(row)]->uid());
}

void LiveRoomAllowMicSearchUsersViewController::addToWhiteList(const QString &uid) {
    // One change at a time: the answer is matched to the user it was asked for.
    if (uid.isEmpty() || listed_.contains(uid) || (adder_ && adder_->isStarted()))
        return;
    if (!adder_)
        adder_ = std::make_unique<LiveUser>();
    QPointer<LiveRoomAllowMicSearchUsersViewController> self(this);
    adder_->initWithObserver(this, [self](const fnd::KeyChange &c) {
        if (self)
            self->onAddStatus(int(c.newValue.toInt64()));
    });
    // Kept apart from the request so that onAddStatus() knows which uid the answer belongs to; it
    // must be set before the request starts.
    addingUid_ = uid;
    adder_->uid = uid;
    adder_->rid = room_->rid;
    adder_->addToWhitList();
    common::showActivityIndicator(this);
}

void LiveRoomAllowMicSearchUsersViewController::onAddStatus(int status) {
    if (status != requeststatus::kFinished && status != requeststatus::kFailed)
        return;
    common::hideActvityIndicator(this);
    const QString uid = addingUid_;
    addingUid_.clear();
    if (status == requeststatus::kFailed) {
        iVelum::makeText(ContextError::errorStringFromError(adder_->error()))->show();
        return;
    }
    // Listed only once the server has accepted, so after a failure the user can still be added.
    // The row stays where it is and is merely redrawn with its new state.
    listed_.insert(uid);
    showRows();
}

// Must follow each change to rows_ or listed_. Both are handed over before the reload, so the
// cells never mix new rows with an old list.
void LiveRoomAllowMicSearchUsersViewController::showRows() {
    table_->searchRows = rows_;
    table_->alreadyInWhiteListPeople = listed_;
    table_->reloadData();
}
