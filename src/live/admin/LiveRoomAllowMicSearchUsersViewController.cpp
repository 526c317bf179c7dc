#include "LiveRoomAllowMicSearchUsersViewController.h"

#include "Account.h"
#include "AccountUi.h"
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
#include "TableView.h"
#include "TableViewCell.h"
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
    room_ = std::make_unique<Room>();
    const fnd::Value setup = screenSetup();
    if (setup.value(QStringLiteral("room")).isDictionary())
        room_->fromDict(setup.value(QStringLiteral("room")));
    for (const fnd::Value &uid : setup.value(QStringLiteral("alreadyInWhiteListPeople")))
        if (!uid.toString().isEmpty())
            listed_.insert(uid.toString());
    const QRectF bounds = view()->bounds();
    // A white framed field on a grey strip, with black text, like the other searches for people.
    auto *strip = new ui::View(QRectF(0, 0, bounds.width(), 44));
    strip->setAutoresizingMask(ui::FlexibleWidth);
    strip->setBackgroundColor(QColor(244, 244, 247));
    view()->addSubview(strip);
    searchBar_ = new kUISearchBar(QRectF(6, 6, bounds.width() - 12, 32));
    searchBar_->setAutoresizingMask(ui::FlexibleWidth);
    searchBar_->layer()->setBorderWidth(0.5);
    searchBar_->layer()->setBorderColor(QColor(192, 194, 207));
    searchBar_->setBackgroundColor(Qt::white);
    searchBar_->textField()->setBackgroundColor(Qt::white);
    searchBar_->textField()->setTextColor(Qt::black);
    searchBar_->textField()->setFont(ui::Font::systemFontOfSize(14));
    searchBar_->setPlaceholder(QStringLiteral("输入名字找好友"));
    searchBar_->setDelegate(this);
    strip->addSubview(searchBar_);
    table_ = new ui::TableView(QRectF(0, 44, bounds.width(), bounds.height() - 44));
    table_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    table_->setDataSource(this);
    table_->setDelegate(this);
    view()->addSubview(table_);
    AccountUi::installBar(this, QStringLiteral("添加用户"), nullptr);
    searchBar_->becomeFirstResponder();
}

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
    if (searchUserList_) {
        searchUserList_->cancelRequest();
        searchUserList_->reset();
    }
    bar->resignFirstResponder();
    setSearch(bar->text());
    doSearch();
}

void LiveRoomAllowMicSearchUsersViewController::searchBarCancelButtonClicked(ui::SearchBar *bar) { bar->resignFirstResponder(); }

void LiveRoomAllowMicSearchUsersViewController::textDidChange(ui::SearchBar *, const QString &text) {
    if (!text.isEmpty())
        return;
    rows_.clear();
    table_->setTableFooterView(nullptr);
    table_->reloadData();
}

void LiveRoomAllowMicSearchUsersViewController::setSearch(const QString &text) {
    searchKeywords_ = text;
    isNeedSearch_ = true;
}

void LiveRoomAllowMicSearchUsersViewController::doSearch() {
    if (!isNeedSearch_ || searchKeywords_.trimmed().isEmpty())
        return;
    common::showActivityIndicator(this);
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
    table_->setTableFooterView(nullptr);
    if (status == requeststatus::kFailed) {
        appLog(QStringLiteral("m_searchUserList.context.status error"));
        iVelum::makeText(ContextError::errorStringFromError(searchUserList_->error()))->show();
        return;
    }
    const bool firstPage = searchUserList_->page <= 1;
    if (firstPage)
        rows_.clear();
    // A user without an id cannot be added: he is not shown.
    for (const auto &user : searchUserList_->userList)
        if (user && !user->uid().isEmpty() && user->uid() != QLatin1String("0"))
            rows_.push_back(user);
    if (rows_.empty())
        iVelum::makeText(QStringLiteral("搜索结果为空"))->show();
    table_->reloadData();
    // A new search starts at its first row.
    if (firstPage && !rows_.empty())
        table_->scrollToTop(true);
    isNeedSearch_ = true;
}

void LiveRoomAllowMicSearchUsersViewController::scrollViewDidScroll(ui::ScrollView *scrollView) {
    if (scrollView->contentOffset().y() < scrollView->contentSize().height() - scrollView->bounds().height() || !isNeedSearch_)
        return;
    if (int(rows_.size()) >= searchUserList_->total || searchUserList_->userList.empty()) {
        table_->setTableFooterView(nullptr);
        return;
    }
    auto *footer = new ui::View(QRectF(0, 0, 320, 40));
    auto *spinner = new ui::ActivityIndicatorView(ui::ActivityIndicatorView::Gray);
    spinner->setCenter(QPointF(160, 20));
    spinner->startAnimating();
    footer->addSubview(spinner);
    table_->setTableFooterView(footer);
    doSearch();
}

// ---- rows ----

int LiveRoomAllowMicSearchUsersViewController::numberOfRowsInSection(ui::TableView *, int section) {
    return section == 0 ? int(rows_.size()) : 0;
}

ui::TableViewCell *LiveRoomAllowMicSearchUsersViewController::cellForRowAtIndexPath(ui::TableView *tableView,
                                                                                 const ui::IndexPath &indexPath) {
    static const QString kId = QStringLiteral("LiveRoomAllowMicTableViewCell");
    auto *cell = tableView->dequeueReusableCellWithIdentifier(kId);
    if (!cell) {
        cell = new ui::TableViewCell(ui::TableViewCell::StyleDefault, kId);
        cell->setSelectionStyle(ui::TableViewCell::SelectionStyleNone);
        // Wide enough for the in-list label, which replaces the add button's title.
        auto *add = new ui::Button(QRectF(0, 0, 110, 30));
        QPointer<LiveRoomAllowMicSearchUsersViewController> self(this);
        add->addTarget(this, [self, add](ui::Control *) {
            if (self)
                self->addButtonTapped(add->tag());
        }, ui::ControlEventTouchUpInside);
        cell->setAccessoryView(add);
    }
    const std::shared_ptr<Account> &user = rows_.at(size_t(indexPath.row));
    cell->textLabel()->setText(user->nickName().isEmpty() ? user->uid() : user->nickName());
    // A listed user's row shows the in-list label where the add button sits.
    const bool listed = listed_.contains(user->uid());
    if (auto *add = qobject_cast<ui::Button *>(cell->accessoryView())) {
        add->setTag(indexPath.row);
        add->setEnabled(!listed);
        add->setTitle(listed ? QStringLiteral("已在名单中") : QStringLiteral("添加"), ui::ControlStateNormal);
        add->setTitleColor(listed ? QColor(128, 128, 128) : QColor(188, 38, 173), ui::ControlStateNormal);
    }
    return cell;
}

// ---- adding ----

void LiveRoomAllowMicSearchUsersViewController::addButtonTapped(int row) {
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
    listed_.insert(uid);
    table_->reloadData();
}
