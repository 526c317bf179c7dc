/*
 * Shows the friends sorted by nickname, filters them as the user types and hands the chosen one to
 * a delegate. searchArray_ holds the full sorted list and friendsArray_ the part the table draws;
 * rows and taps index only the second. The cached list is shown first, then refresh asks the
 * server, and a finished answer replaces both lists and the cache. Callbacks hold the screen
 * through a QPointer, so one that arrives after its deletion does nothing.
 */
#include "MyFriendsViewController.h"

#include "Account.h"
#include "AppLog.h"
#include "Application.h"
#include "Dispatch.h"
#include "Font.h"
#include "Image.h"
#include "ImageView.h"
#include "Label.h"
#include "NicknameSearch.h"
#include "NotificationCenter.h"
#include "ScreenCommon.h"
#include "Session.h"
#include "SongContext.h"
#include "TableView.h"
#include "TextField.h"
#include "UserList.h"
#include "UserListSimpleCell.h"
#include "kUISearchBar.h"

#include <QCollator>

#include <algorithm>

MyFriendsViewController::MyFriendsViewController(QObject *parent) : KBaseViewController(parent) {
    setTitle(QStringLiteral("好友列表"));
}

MyFriendsViewController::~MyFriendsViewController() {
    // The keyboard observers are registered in viewDidLoad under this object, so they end with it.
    fnd::NotificationCenter::defaultCenter().removeObserver(this);
    if (list_)
        list_->cancelRequest();
}

ui::TableView *MyFriendsViewController::friendsTableView() const { return friendsTableView_; }
kUISearchBar *MyFriendsViewController::nameSearchBar() const { return nameSearchBar_; }
ui::View *MyFriendsViewController::blankView() const { return blankView_; }

void MyFriendsViewController::setDataDelegate(KDataDelegate *delegate) {
    // Kept as a QObject and cast back when a friend is chosen. A delegate that is not a QObject
    // becomes null here and is never told of the choice.
    delegate_ = dynamic_cast<QObject *>(delegate);
}

void MyFriendsViewController::viewDidLoad() {
    KBaseViewController::viewDidLoad();
    ui::View *root = view();
    const double w = root->width(), h = root->height();
    root->setBackgroundColor(QColor(240, 238, 244));

    ui::View *barView = nullptr;
    nameSearchBar_ = NicknameSearch::addSearchBar(root, this, &barView);
    searchBarView_ = barView;

    // Starts below the search bar and takes the rest of the height.
    friendsTableView_ = new ui::TableView(QRectF(0, NicknameSearch::kSearchBarHeight, w, h - NicknameSearch::kSearchBarHeight));
    friendsTableView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    friendsTableView_->setBackgroundColor(Qt::transparent);
    friendsTableView_->setSeparatorStyle(ui::TableView::SeparatorStyleNone);
    friendsTableView_->setDataSource(this);
    friendsTableView_->setDelegate(this);
    root->addSubview(friendsTableView_);
    root->bringSubviewToFront(searchBarView_);   // its shadow falls on the list

    blankView_ = new ui::View(QRectF(0, 0, 240, 60));
    auto *blank = new ui::Label(blankView_->bounds());
    blank->setText(QStringLiteral("还没有好友，互相关注就是好友了"));
    blank->setTextAlignment(ui::TextAlignment::Center);
    blank->setTextColor(QColor(150, 144, 160));
    blank->setFont(ui::Font::systemFontOfSize(14));
    blank->setBackgroundColor(Qt::transparent);
    blankView_->addSubview(blank);
    // Stays hidden and outside the view tree until viewWillAppear adds and centres it.
    blankView_->setHidden(true);

    searchArray_.clear();
    friendsArray_.clear();
    auto &center = fnd::NotificationCenter::defaultCenter();
    const QPointer<MyFriendsViewController> self(this);
    center.addObserver(this, QLatin1String(ui::kKeyboardDidShowNotification), [self](const fnd::Notification &n) {
        if (self)
            self->keyboardChanged(ui::keyboardFrame(n.userInfo).height());
    });
    center.addObserver(this, QLatin1String(ui::kKeyboardDidHideNotification), [self](const fnd::Notification &) {
        if (self)
            self->keyboardChanged(0);
    });

    // The cached friends show first, read off the main thread; the server's list follows.
    Session::sharedSession()->readCachedEntry(kCacheSlot, UserList().uid(), this, [self](const fnd::Value &stored) {
        if (!self)
            return;
        UserList cached;
        // Without a stored dictionary the list stays empty, and the steps below still run.
        if (stored.isDictionary())
            cached.fromDict(stored);
        self->showFriends(cached.userList);
        // Starts only after the cached friends are shown, so the older list cannot overwrite the
        // server's.
        self->refresh();
    });
}

void MyFriendsViewController::viewWillAppear(bool animated) {
    KBaseViewController::viewWillAppear(animated);
    if (blankView_) {
        // Centred at each appearance, as the size of the view may differ from the time it was
        // loaded.
        blankView_->setCenter(view()->bounds().center());
        view()->addSubview(blankView_);
        blankView_->setHidden(true);
        updateBlank();
    }
    common::hideTabBar(this, true);
    common::hideNavBar(this, false);
}

void MyFriendsViewController::viewWillDisappear(bool animated) {
    // list_ is null until the first refresh, so leaving before that has nothing to cancel.
    if (list_)
        list_->cancelRequest();
    KBaseViewController::viewWillDisappear(animated);
}

void MyFriendsViewController::sortByNickname(std::vector<AccountPtr> &users) {
    // Null entries go first: the sort below, the search and the cells all use the pointers
    // unchecked.
    users.erase(std::remove(users.begin(), users.end(), nullptr), users.end());
    // One collation key a friend, made once: comparing keys is far cheaper than collating both
    // names again on each of the many comparisons a list of thousands takes.
    const QCollator collator;
    std::vector<std::pair<QCollatorSortKey, AccountPtr>> keyed;
    keyed.reserve(users.size());
    // std::move is only a cast here: the sort key is made from the nickname before the pair takes
    // the pointer over.
    for (AccountPtr &user : users)
        keyed.emplace_back(collator.sortKey(user->nickName()), std::move(user));
    // Stable, so friends with equal names keep the order they came in.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first.compare(b.first) < 0; });
    // The slots were emptied by the move above and are refilled in sorted order; both vectors have
    // the same length.
    for (size_t i = 0; i < keyed.size(); ++i)
        users[i] = std::move(keyed[i].second);
}

// Takes the list by value, so sorting leaves the caller's own order as it was. Both arrays start
// out equal, which means no filter.
void MyFriendsViewController::showFriends(std::vector<AccountPtr> users) {
    sortByNickname(users);
    searchArray_ = std::move(users);
    friendsArray_ = searchArray_;
    if (friendsTableView_)
        friendsTableView_->reloadData();
    updateBlank();
}

void MyFriendsViewController::refresh() {
    // One UserList serves all refreshes. Its context has to be allocated before the observer is
    // added, and the observer before the request starts, so that no status is missed.
    if (!list_)
        list_ = std::make_unique<UserList>();
    list_->type = 7;
    list_->allocContext(Session::sharedSession());
    const QPointer<MyFriendsViewController> self(this);
    list_->context()->addObserver(this, QStringLiteral("status"), [self](const fnd::KeyChange &c) {
        if (self)
            self->refreshFinished(int(c.newValue.toInt64()));
    });
    list_->refresh();
}

void MyFriendsViewController::refreshFinished(int status) {
    if (status == 3) {
        QStringList names;
        // This is the raw server list, not yet cleared by sortByNickname, so null entries are
        // skipped.
        for (const auto &u : list_->userList)
            if (u)
                names << u->nickName();
        appLog(QStringLiteral("friend list :%1").arg(names.join(QStringLiteral(", "))));
        showFriends(list_->userList);
        UserList cache;
        // The full sorted list is saved, not the filtered one, so a search never shortens the
        // cache.
        cache.fillWithArray(searchArray_);
        Session::sharedSession()->setCacheObject(kCacheSlot, cache);
    } else if (status == 4) {
        // After a failure the friends already shown, such as the cached ones, stay in place.
        appLog(QStringLiteral("获得私信用户有错误"));
        if (friendsTableView_)
            friendsTableView_->reloadData();
        updateBlank();
    }
}

// The notice depends on the drawn list. textDidChange does not call this, so a search without a
// match leaves the notice as it was.
void MyFriendsViewController::updateBlank() {
    if (blankView_)
        blankView_->setHidden(!friendsArray_.empty());
}

void MyFriendsViewController::Cancel() { common::popViewWithoutAnimation(this); }

void MyFriendsViewController::textDidChange(ui::SearchBar *, const QString &text) {
    // Clearing the text brings back the full list and also puts the keyboard away.
    if (text.isEmpty()) {
        friendsArray_ = searchArray_;
        if (nameSearchBar_)
            nameSearchBar_->resignFirstResponder();
        if (friendsTableView_)
            friendsTableView_->reloadData();
        return;
    }
    // Both sides are lowered, so the search ignores case: AL finds Alice. It matches anywhere in
    // the name.
    const QString needle = text.toLower();
    friendsArray_.clear();
    // Filters the full list each time, not the last result, so deleting a letter brings friends
    // back.
    for (const auto &u : searchArray_)
        if (u->nickName().toLower().contains(needle))
            friendsArray_.push_back(u);
    if (!friendsTableView_)
        return;
    friendsTableView_->reloadData();
    // Row 0 exists only if something matched, hence the check. The scroll puts the first match in
    // view even if the list was far down.
    if (!friendsArray_.empty())
        friendsTableView_->scrollToRowAtIndexPath(ui::IndexPath::make(0, 0), ui::TableView::ScrollPositionTop, false);
}

void MyFriendsViewController::searchBarSearchButtonClicked(ui::SearchBar *bar) { bar->resignFirstResponder(); }

void MyFriendsViewController::searchBarTextDidBeginEditing(ui::SearchBar *) {
    // Pins the list where it stands, without animation. Further movement would call
    // scrollViewDidScroll, which closes the keyboard that is just opening.
    if (friendsTableView_)
        friendsTableView_->setContentOffset(friendsTableView_->contentOffset(), false);
}

// Scrolling the list ends typing; the focus check leaves other scrolls without effect.
void MyFriendsViewController::scrollViewDidScroll(ui::ScrollView *) {
    if (nameSearchBar_ && nameSearchBar_->textField()->isFirstResponder())
        nameSearchBar_->resignFirstResponder();
}

// Fits the table between the search bar and the keyboard: in a view 568 high, with the table at 44
// and a keyboard of 216, it becomes 308. It is worked out from the height of the view, not of the
// table, so repeated calls do not add up, and 0 restores the full size.
void MyFriendsViewController::keyboardChanged(double height) {
    if (!friendsTableView_)
        return;
    const QRectF f = friendsTableView_->frame();
    friendsTableView_->setFrame(QRectF(0, f.y(), f.width(), view()->height() - height - f.y()));
}

ui::TableViewCell *MyFriendsViewController::cellForRowAtIndexPath(ui::TableView *table, const ui::IndexPath &path) {
    // Gives null when no cell of this kind is waiting for reuse, and a new one is made.
    auto *cell = qobject_cast<UserListSimpleCell *>(
        table->dequeueReusableCellWithIdentifier(QString::fromLatin1(UserListSimpleCell::kReuseIdentifier)));
    if (!cell)
        cell = new UserListSimpleCell;
    const int count = int(friendsArray_.size());
    // The second argument marks the last row. A row outside the list leaves the cell as it came.
    if (path.row >= 0 && path.row < count)
        cell->showUser(*friendsArray_[size_t(path.row)], path.row == count - 1);
    auto *selected = new ui::View(cell->bounds());
    selected->setBackgroundColor(QColor::fromRgbF(216 / 255.0, 199 / 255.0, 233 / 255.0, 1));
    cell->setSelectedBackgroundView(selected);
    return cell;
}

double MyFriendsViewController::heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &) {
    return UserListSimpleCell::kHeight;
}

void MyFriendsViewController::didSelectRowAtIndexPath(ui::TableView *table, const ui::IndexPath &path) {
    table->deselectRowAtIndexPath(path, false);
    // Checked before the access below, so a row that is no longer in the list does nothing.
    if (path.row < 0 || path.row >= int(friendsArray_.size()))
        return;
    // The chosen user outlives the picker, which may be deleted once popped.
    const AccountPtr chosen = friendsArray_[size_t(path.row)];
    // Copied to a local because the pop may delete this screen and its members. The copy turns
    // null if the receiver is deleted meanwhile, and then nobody is called.
    const QPointer<QObject> opener = delegate_;
    Cancel();
    // Told after the pop. The raw pointer is kept alive by `chosen` only until this method
    // returns.
    if (auto *d = dynamic_cast<KDataDelegate *>(opener.data()))
        d->onDataReceived(chosen.get());
}
