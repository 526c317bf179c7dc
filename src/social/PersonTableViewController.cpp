/*
 * Shows one of four lists, chosen by tableType_: users, singers grouped by letter, users found by
 * nickname, or the black list. viewDidLoad() reads the set-up and calls doSearch(), whose reply
 * arrives in singersFinished() or pageFinished(); these fill charList_ and charDict_, or users_,
 * and reload the table. For the user lists, making the last row asks for the next page, with
 * isNeedSearch_ guarding against a second request while one is out. Tapping a black-list row goes
 * through an alert to removeBlackList() and removalFinished(), which work on the account held in
 * selectAccount_.
 */
#include "PersonTableViewController.h"

#include "Account.h"
#include "AlertView.h"
#include "AppLog.h"
#include "BlankNotice.h"
#include "BlackList.h"
#include "ContextError.h"
#include "Control.h"
#include "Font.h"
#include "Label.h"
#include "ListTable.h"
#include "NicknameSearch.h"
#include "Scheduler.h"
#include "ScreenCommon.h"
#include "SocialToast.h"
#include "ScreenFactory.h"
#include "Session.h"
#include "SingerCell.h"
#include "SingerList.h"
#include "SongContext.h"
#include "StatusWatch.h"
#include "TableView.h"
#include "UserCell.h"
#include "UserList.h"

#include <QUrl>

#include <algorithm>


PersonTableViewController::PersonTableViewController(QObject *parent) : KBaseViewController(parent) {}

// The delayed hiding of the letter overlay is dropped along with the requests. The lists are made
// on first use, so any of them may still be null.
PersonTableViewController::~PersonTableViewController() {
    fnd::Scheduler::instance().cancelPrevious(this);
    if (userList_)
        userList_->cancelRequest();
    if (singerList_)
        singerList_->cancelRequest();
    if (blackList_)
        blackList_->cancelRequest();
}

// Stores the search without sending it; viewDidLoad() sends it if the flag is set by then. What
// the keywords mean depends on tableType_: a user id for Users, a nickname for Search, a URL for
// Singers, and nothing for the black list.
void PersonTableViewController::setSearch(const QString &keywords, int type) {
    searchKeywords_ = keywords;
    searchType_ = type;
    isNeedSearch_ = true;
}

// An unknown letter gives a shared empty list, so callers need no test and the lookup adds no
// entry to charDict_. The reference is good until generateDict() rebuilds the dictionary.
const std::vector<Singer> &PersonTableViewController::singersOf(const QString &letter) const {
    static const std::vector<Singer> none;
    const auto it = charDict_.constFind(letter);
    return it == charDict_.constEnd() ? none : *it;
}

ui::TableView *PersonTableViewController::tableView() const { return table_; }
BlankNotice *PersonTableViewController::blankNotice() const { return blank_; }
ui::View *PersonTableViewController::viewCharter() const { return viewCharter_; }

void PersonTableViewController::viewDidLoad() {
    KBaseViewController::viewDidLoad();
    const fnd::Value setup = screenSetup();
    if (setup.contains(QStringLiteral("tableType")))
        tableType_ = int(setup.integerForKey("tableType"));
    // Either key is enough to start a search from the set-up.
    if (setup.contains(QStringLiteral("search")) || setup.contains(QStringLiteral("type")))
        setSearch(setup.QVMStringForKey("search"), int(setup.integerForKey("type")));
    // The range has to be settled before blankTexts is indexed with tableType_ below. A new kind
    // of list needs its text at the matching place in that array.
    if (tableType_ < Users || tableType_ > BlackListType)
        tableType_ = Users;   // no other kind of list exists

    ui::View *root = view();
    table_ = social::addListTable(root, root->bounds(), this);
    static const char *const blankTexts[] = {"还没有人", "暂无歌手", "没有找到这个昵称的人", "黑名单里没有人"};
    blank_ = new BlankNotice(root->bounds(), QString::fromUtf8(blankTexts[tableType_]));
    root->addSubview(blank_);
    if (isNeedSearch_)
        doSearch();
}

void PersonTableViewController::viewWillAppear(bool animated) {
    KBaseViewController::viewWillAppear(animated);
    common::hideNavBar(this, false);
    common::hideTabBar(this, true);
}

// Stops a user page or a black-list removal still under way. A singer request is left to the
// destructor.
void PersonTableViewController::viewWillDisappear(bool animated) {
    if (userList_)
        userList_->cancelRequest();
    if (blackList_)
        blackList_->cancelRequest();
    KBaseViewController::viewWillDisappear(animated);
}

// Sends one request for the current kind of list. The flag is cleared first so that rows made
// meanwhile do not ask for the same page, and the status is watched before the request starts so
// that no change is missed.
void PersonTableViewController::doSearch() {
    isNeedSearch_ = false;
    if (tableType_ == Singers) {
        // The URL goes in when the list is created, so later calls refresh the same address.
        if (!singerList_) {
            singerList_ = std::make_unique<SingerList>();
            singerList_->initWithURL(QUrl(searchKeywords_));
        }
        social::watchStatus(*singerList_, this, &PersonTableViewController::singersFinished);
        singerList_->refresh(true);
        return;
    }
    // The same list object is kept between calls because gotoNextPage() continues from the page it
    // has reached. The black list sets neither user id nor nickname and is told apart by type
    // alone.
    if (!userList_) {
        userList_ = std::make_unique<UserList>();
        userList_->initWithPageCount(1, kPageSize);
    }
    if (tableType_ == Users)
        userList_->user_id = searchKeywords_;
    else if (tableType_ == Search)
        userList_->searchNickName = searchKeywords_;
    userList_->type = searchType_;
    social::watchStatus(*userList_, this, &PersonTableViewController::pageFinished);
    userList_->gotoNextPage(Session::sharedSession());
}

void PersonTableViewController::singersFinished(int status) {
    if (status == 3) {
        generateDict(singerList_->singers);
    } else if (status == 4) {
        appLog(QStringLiteral("PersonTableView observeValueForKeyPath RequestError"));
        // cellForRowAtIndexPath() also hides the indicator, but a failed load may leave no row to
        // make, so it is hidden here as well.
        common::hideActvityIndicator(this);
        if (table_)
            table_->reloadData();
        social::toast(ContextError::errorString(singerList_->error().code()));
    }
}

// Groups the singers by their character field. Sections keep the order in which letters first
// appear, and names are sorted within a section: B/Bo, A/Al, B/Ba gives the sections B, A, with Ba
// before Bo in B.
void PersonTableViewController::generateDict(const std::vector<Singer> &singers) {
    charList_.clear();
    charDict_.clear();
    for (const Singer &s : singers) {
        // Tested before the push below, since operator[] creates the entry and the letter would
        // then never reach charList_.
        if (!charDict_.contains(s.character))
            charList_ << s.character;
        charDict_[s.character].push_back(s);
    }
    // The sort follows the locale, and stable sorting keeps singers with equal names in the order
    // they came.
    for (auto &section : charDict_)
        std::stable_sort(section.begin(), section.end(),
                         [](const Singer &a, const Singer &b) { return a.name.localeAwareCompare(b.name) < 0; });
    if (table_)
        table_->reloadData();
    updateBlank();
}

// The notice shows while the current list is empty. Singers are judged by their letters, the other
// kinds by users_.
void PersonTableViewController::updateBlank() {
    if (blank_)
        blank_->setHidden(tableType_ == Singers ? !charList_.isEmpty() : !users_.empty());
}

// Handles a page of users, found users or the black list. Status 3 appends the page to users_, so
// 20 shown and 20 received make 40; status 4 leaves users_ as it was. Other values are ignored.
void PersonTableViewController::pageFinished(int status) {
    if (status == 3) {
        std::vector<AccountPtr> merged = users_;
        // Null accounts are left out because the rows and taps dereference the entries of users_
        // directly.
        for (const auto &u : userList_->userList)
            if (u)
                merged.push_back(u);
        if (!merged.empty())
            users_ = std::move(merged);
        // Both users_ and the flag are up to date before the table is touched, because a footer
        // change or a reload makes rows and cellForRowAtIndexPath() reads both.
        isNeedSearch_ = true;
        if (table_) {
            table_->setTableFooterView(nullptr);
            table_->reloadData();
        }
        updateBlank();
    } else if (status == 4) {
        isNeedSearch_ = true;   // scrolling to the end asks again
        if (table_) {
            table_->setTableFooterView(nullptr);
            table_->reloadData();
        }
        // The black list's failed page says nothing and keeps what is shown.
        if (tableType_ != BlackListType)
            social::toast(ContextError::errorString(userList_->error().code()));
    }
}

// Asks for the removal of selectAccount_, the row tapped last. The row stays in the table until
// removalFinished() hears of success.
void PersonTableViewController::removeBlackList() {
    if (!selectAccount_)
        return;
    if (!blackList_)
        blackList_ = std::make_unique<BlackList>();
    social::watchStatus(*blackList_, this, &PersonTableViewController::removalFinished);
    common::showActivityIndicator(this);
    blackList_->delUserFromBlackList(selectAccount_->uid());
}

void PersonTableViewController::removalFinished(int status) {
    // Values other than done and failed leave the indicator turning.
    if (status != 3 && status != 4)
        return;
    common::hideActvityIndicator(this);
    if (status == 4) {
        appLog(QStringLiteral("PersonTableView PersonTableType_BlackList RequestError"));
        social::toast(ContextError::errorString(blackList_->error().code()));
        return;
    }
    // Matches the held pointer rather than the uid, which works because selectAccount_ was taken
    // from users_ itself. A failed removal returns above and keeps the row.
    users_.erase(std::remove(users_.begin(), users_.end(), selectAccount_), users_.end());
    social::toast(QStringLiteral("移除黑名单成功"));
    if (table_)
        table_->reloadData();
    updateBlank();
}

void PersonTableViewController::pushZone(const QString &uid) {
    if (!uid.isEmpty())
        pushUserZoneViewWithUid(uid);
}

// ---- table ----

int PersonTableViewController::numberOfSectionsInTableView(ui::TableView *) {
    return tableType_ == Singers ? int(charList_.size()) : 1;
}

int PersonTableViewController::numberOfRowsInSection(ui::TableView *, int section) {
    // An out-of-range section reads as an empty letter, since value() returns an empty string
    // instead of failing.
    if (tableType_ == Singers)
        return int(singersOf(charList_.value(section)).size());
    return int(users_.size());
}

// Makes or reuses the cell for a row, and for the user kinds also drives paging. The first row
// made means there is something to show, so the activity indicator goes here.
ui::TableViewCell *PersonTableViewController::cellForRowAtIndexPath(ui::TableView *table, const ui::IndexPath &path) {
    common::hideActvityIndicator(this);
    ui::TableViewCell *cell = nullptr;
    if (tableType_ == Singers) {
        auto *row = qobject_cast<SingerCell *>(table->dequeueReusableCellWithIdentifier(QString::fromLatin1(SingerCell::kReuseIdentifier)));
        if (!row)
            row = new SingerCell;
        const auto &section = singersOf(charList_.value(path.section));
        // The second argument is true just for the last row of the last section, not for the last
        // row of each letter.
        if (path.row >= 0 && path.row < int(section.size()))
            row->showSinger(section[size_t(path.row)],
                            path.section == charList_.size() - 1 && path.row == int(section.size()) - 1);
        cell = row;
    } else {
        auto *row = qobject_cast<UserCell *>(table->dequeueReusableCellWithIdentifier(QString::fromLatin1(UserCell::kReuseIdentifier)));
        if (!row) {
            row = new UserCell;
            // The face opens the zone; the rest of the row is the row's own tap.
            auto *face = qobject_cast<ui::Control *>(row->contentView()->viewWithTag(UserCell::FaceTag));
            // The handler is attached once and outlives the user first shown in the cell, so it
            // reads the uid from the cell at the moment of the tap. The guarded pointers turn a
            // tap into nothing once the screen or the cell is gone.
            const QPointer<PersonTableViewController> self(this);
            const QPointer<UserCell> owner(row);
            if (face)
                face->addTarget(row, [self, owner](ui::Control *) {
                    if (self && owner)
                        self->pushZone(owner->property("uid").toString());
                }, ui::ControlEventTouchUpInside);
        }
        const int count = int(users_.size());
        if (path.row >= 0 && path.row < count) {
            Account &user = *users_[size_t(path.row)];
            // Renewed each time the cell is filled, or the face of a reused cell would open the
            // zone of its former user.
            row->setProperty("uid", user.uid());
            if (tableType_ == BlackListType)
                row->showFound(*users_[size_t(path.row)], UserCell::kMaxNameWidth, false, false);
            else
                row->showUser(user);
            // Tapping a black-list row asks about removal, so there the face needs its own touch
            // to open the zone. In the other user lists the whole row opens it. Set on each fill,
            // for new and reused cells alike.
            if (row->contentView()->viewWithTag(UserCell::FaceTag))
                row->contentView()->viewWithTag(UserCell::FaceTag)->setUserInteractionEnabled(tableType_ == BlackListType);
        }
        // The next page, asked once the last row of a full page shows and the total says more.
        // A footer change lays the rows out again (and makes rows), so the request goes first
        // and an absent footer is not removed again.
        if (isNeedSearch_ && userList_) {
            if (path.row + 1 == count && count >= kPageSize && count < userList_->total) {
                // doSearch() clears isNeedSearch_, so rows made while the footer is laid out skip
                // this whole block and cannot remove the spinner or ask twice.
                doSearch();
                NicknameSearch::showLoadingFooter(table);
            } else if (table->tableFooterView()) {
                table->setTableFooterView(nullptr);
            }
        }
        cell = row;
    }
    auto *selected = new ui::View(cell->bounds());
    selected->setBackgroundColor(QColor(216, 199, 233));
    cell->setSelectedBackgroundView(selected);
    return cell;
}

QStringList PersonTableViewController::sectionIndexTitlesForTableView(ui::TableView *) {
    return tableType_ == Singers ? charList_ : QStringList();
}

// Shows the touched letter in a 50 by 50 overlay, made on first use and kept. The index titles are
// charList_ itself, one per section, so the title's index is already the section number.
int PersonTableViewController::sectionForSectionIndexTitle(ui::TableView *, const QString &title, int index) {
    if (!viewCharter_) {
        viewCharter_ = new ui::View(QRectF(135, 150, 50, 50));
        viewCharter_->setBackgroundColor(QColor(20, 20, 20, 102));
        auto *label = new ui::Label(QRectF(10, 10, 30, 30));
        label->setTag(1001);
        label->setBackgroundColor(Qt::white);
        label->setTextAlignment(ui::TextAlignment::Center);
        label->setTextColor(Qt::blue);
        label->setFont(ui::Font::boldSystemFontOfSize(19));
        label->setAlpha(0.8);
        viewCharter_->addSubview(label);
    } else {
        // hideViewCharter() leaves the overlay at alpha 0, so a reused one must be made visible
        // again.
        viewCharter_->setAlpha(1);
    }
    if (auto *label = qobject_cast<ui::Label *>(viewCharter_->viewWithTag(1001)))
        label->setText(title);
    view()->addSubview(viewCharter_);
    // Each letter restarts the wait: touches at 0 and 0.5 seconds hide the overlay at 1.3, not at
    // 0.8. Without the cancel, the first timer would fade it while the finger is still moving.
    fnd::Scheduler::instance().cancelPrevious(this);
    const QPointer<PersonTableViewController> self(this);
    fnd::Scheduler::instance().afterDelay(this, 0.8, [self] {
        if (self)
            self->hideViewCharter();
    });
    return index;
}

// Fades the overlay out but keeps the view for the next letter. The animation holds a guarded
// pointer, as the view may be gone when it runs.
void PersonTableViewController::hideViewCharter() {
    if (!viewCharter_)
        return;
    const QPointer<ui::View> charter = viewCharter_;
    ui::View::animate(0.3, [charter] {
        if (charter)
            charter->setAlpha(0);
    });
}

double PersonTableViewController::heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &) {
    switch (tableType_) {
    case Singers: return 57;
    case BlackListType: return 58;
    default: return 50;
    }
}

// Must agree with the height of 23 that viewForHeaderInSection() gives its view and label.
double PersonTableViewController::heightForHeaderInSection(ui::TableView *, int) { return tableType_ == Singers ? 23 : 0; }

ui::View *PersonTableViewController::viewForHeaderInSection(ui::TableView *, int section) {
    if (tableType_ != Singers)
        return nullptr;
    auto *header = new ui::View(QRectF(0, 0, 320, 23));
    header->setBackgroundColor(QColor(228, 224, 234));
    auto *label = new ui::Label(QRectF(18, 0, 100, 23));
    label->setText(charList_.value(section));
    label->setBackgroundColor(Qt::transparent);
    label->setFont(ui::Font::systemFontOfSize(13));
    label->setTextColor(QColor(99, 99, 99));
    header->addSubview(label);
    return header;
}

// A singer opens the songs found under that name, a black-list user brings up the removal
// question, and another user opens their zone. A row beyond the data does nothing but lose its
// highlight.
void PersonTableViewController::didSelectRowAtIndexPath(ui::TableView *table, const ui::IndexPath &path) {
    if (tableType_ == Singers) {
        const auto &section = singersOf(charList_.value(path.section));
        if (path.row >= 0 && path.row < int(section.size())) {
            const QString name = section[size_t(path.row)].name;
            KBaseViewController *songs = ScreenFactory::create(
                QStringLiteral("SongTableViewController"),
                fnd::Value{{"nib", QString("SongTableView")}, {"search", name}, {"type", 0}, {"tableType", 0}});
            songs->setTitle(name);
            lastPushed = songs;
            common::pushView(this, songs);
        }
    } else if (path.row >= 0 && path.row < int(users_.size())) {
        // Kept before the alert opens, because its answer comes later and carries a button index
        // but no row.
        selectAccount_ = users_[size_t(path.row)];
        if (tableType_ == BlackListType) {
            // 确定 comes first and is the button clickedButtonAtIndex() expects at index 0; swapping
            // the two titles would make cancelling remove the user.
            auto *alert = new ui::AlertView(QStringLiteral("提醒"), QStringLiteral("解除黑名单"), this,
                                            QStringLiteral("确定"), {QStringLiteral("取消")});
            alert->setTag(kRemoveAlertTag);
            alert->show();
            appLog(QStringLiteral("PersonTableType_BlackList"));
        } else {
            pushZone(selectAccount_->uid());
        }
    }
    table->deselectRowAtIndexPath(path, true);
}

// The tag singles out the removal question from other alerts this screen may answer, and any
// button but the first leaves the black list as it is.
void PersonTableViewController::clickedButtonAtIndex(ui::AlertView *alert, int index) {
    if (alert && alert->tag() == kRemoveAlertTag && index == 0)
        removeBlackList();
}
