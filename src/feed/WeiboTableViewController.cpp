/*
 * Runs the screen for the timelines and the comment list. An opener names a list, which only
 * stores its type and ids; viewDidLoad then builds the matching table and starts the first
 * refresh. Each load goes through the createList overload with the refresh flag, and its result
 * comes back to listStatusChanged, which merges the page into rows_ and hands the rows to the
 * table through showRows. rows_ is the master copy: pages, refreshes and deletions change it
 * first, and the table is then given the result.
 */
#include "WeiboTableViewController.h"

#include "AnimationInfo.h"
#include "AppLog.h"
#include "Button.h"
#include "ContextError.h"
#include "Font.h"
#include "Label.h"
#include "KAccompanyWeiboTableView.h"
#include "NotificationCenter.h"
#include "PYXHatRefreshTableHeaderView.h"
#include "PostMessageViewController.h"
#include "ScreenCommon.h"
#include "ScreenFactory.h"
#include "Session.h"
#include "ViewControllerCustom.h"
#include "WeiBo.h"
#include "WeiBoList.h"
#include "WeiboCommentTableView.h"
#include "iVelum.h"

#include <QDateTime>
#include <QSet>

#include <algorithm>
#include <QUrl>

namespace {

void timelineToast(const QString &text) {
    if (text.isEmpty())
        return;
    if (iVelum *t = iVelum::makeText(text))
        t->show();
}

// The list type of each table type.
constexpr int kTimelineListTypes[] = {2, 8, 10, 0, 1, 5, 19, 6, 4, 14, 15, 16, 18, 17, 18};

// Decides in viewDidLoad whether the table is a KAccompanyWeiboTableView with no separators and a
// clear background, or the plain post table.
bool isCompactType(int tableType) {
    switch (tableType) {
    case 4: case 5: case 6: case 9: case 10: case 11: case 12: case 13: case 14: return true;
    default: return false;
    }
}

// The openers' list names: the table type and the argument each takes.
struct ListName {
    const char *name;
    int tableType;
    const char *argument;   // "" none, else the set-up key
};
constexpr ListName kListNames[] = {
    {"friendList", 0, ""},          {"atMeList", 1, ""},          {"postMeList", 2, ""},
    {"postList", 3, "uid"},         {"realMyPostList", 4, "uid"}, {"myFavoriteList", 5, "uid"},
    {"favoriteList", 6, "uid"},     {"replyList", 7, "weiboId"},  {"publicList", 8, ""},
    {"heChangHall", 9, ""},         {"heChangList", 10, "uid"},   {"fanChangList", 11, "fcid"},
    {"simplePageList", 12, "url"},  {"simpleTimelineList", 13, "url"}, {"rankPageList", 14, "url"},
};

}  // namespace

WeiboTableViewController::WeiboTableViewController(QObject *parent)
    : KBaseViewController(parent), list_(std::make_unique<WeiBoList>()) {
    rows_.reserve(10);
    QPointer<WeiboTableViewController> self(this);
    fnd::NotificationCenter::defaultCenter().addObserver(this, QStringLiteral("notif_cache_flushed"),
                                                         [self](const fnd::Notification &) {
                                                             // The notification can arrive before viewDidLoad has
                                                             // made the table, so both the screen and the table
                                                             // are checked.
                                                             if (self && self->table_)
                                                                 self->table_->reloadData();
                                                         });
}

WeiboTableViewController::~WeiboTableViewController() {
    fnd::NotificationCenter::defaultCenter().removeObserver(this);
    list_->cancelRequest();
}

void WeiboTableViewController::registerMaker() {
    ScreenFactory::registerScreen(QStringLiteral("WeiboTableViewController"), [](const fnd::Value &setup) -> KBaseViewController * {
        auto *screen = new WeiboTableViewController;
        // A failed set-up is only logged. The screen is still returned, without a list chosen.
        if (!applySetup(screen, setup))
            appLog(QStringLiteral("timeline opened without a known list: %1").arg(setup.QVMStringForKey("list")));
        return screen;
    });
}

// Turns an opener's values into a stored list choice and returns false for an unknown name or a
// missing argument. For example "replyList" with a weiboId gives type 7 and goes to
// createReplyList, while "friendList" takes no argument and becomes createList("0", 0). Nothing is
// requested yet.
bool WeiboTableViewController::applySetup(WeiboTableViewController *screen, const fnd::Value &setup) {
    const QString name = setup.QVMStringForKey("list");
    for (const ListName &l : kListNames) {
        if (name != QLatin1String(l.name))
            continue;
        const QString argument = *l.argument ? setup.QVMStringForKey(l.argument) : QString();
        // A list that needs an argument is refused when it is empty, before the screen has been
        // changed.
        if (*l.argument && argument.isEmpty())
            return false;
        switch (l.tableType) {
        case 7: screen->createReplyList(argument); break;
        case 11: screen->createFanChangList(argument); break;
        case 12: case 13: case 14: screen->createDirectList(argument, l.tableType); break;
        default: screen->createList(argument.isEmpty() ? QStringLiteral("0") : argument, l.tableType); break;
        }
        return true;
    }
    return false;
}

int WeiboTableViewController::listTypeFor(int tableType) {
    // Table type 2 gives list type 10, and table type 3 gives 0. As 0 is a real list type, -1
    // stands for none. The upper bound must follow the length of kTimelineListTypes.
    return tableType >= 0 && tableType <= 14 ? kTimelineListTypes[tableType] : -1;
}

// Null while there is no table yet or when the table is of another kind. Callers use that to
// choose between the post table and the comment table.
KWeiboTableViewV2 *WeiboTableViewController::postTable() const { return qobject_cast<KWeiboTableViewV2 *>(table_.data()); }

WeiboCommentTableView *WeiboTableViewController::commentTable() const {
    return qobject_cast<WeiboCommentTableView *>(table_.data());
}

// ---- entry points ----

void WeiboTableViewController::createReplyList(const QString &weiboId) {
    // The id lives in the list object; viewDidLoad passes it to the comment table and
    // pushCommentComposer to the composer.
    list_->setWeibo_id(weiboId);
    createList(QStringLiteral("0"), 7);
}

// Only stores the choice. The overload with a bool as third argument is the one that loads, so a
// call that gains or loses that flag changes from one to the other without an error.
void WeiboTableViewController::createList(const QString &uid, int tableType) {
    uid_ = uid;
    type_ = tableType;
    list_->setUser_id(uid);
}

void WeiboTableViewController::createList(const QString &uid, const QString &fcid, int tableType) {
    hcid_ = fcid;
    list_->setYqid(fcid);
    createList(uid, tableType);
}

void WeiboTableViewController::createDirectList(const QString &url, int tableType) {
    // The type is stored even when the address is then refused, so the later load still knows this
    // is a direct list and can show its message.
    createList(QStringLiteral("0"), tableType);
    // Only a web address is asked for; anything else leaves the list empty with a message.
    const QUrl u(url);
    const QString scheme = u.scheme().toLower();
    if (!u.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || u.host().isEmpty()) {
        appLog(QStringLiteral("timeline address refused: %1").arg(url.left(200)));
        // The empty path is the sign that makes the loading createList stop before it sends a
        // request.
        list_->setDirectAPIPath(QString());
        return;
    }
    list_->setDirectAPIPath(u.toString(QUrl::FullyEncoded));
}

// Starts a load: a refresh from the top, or the next page. The members are set before the request,
// because listStatusChanged reads isRefresh_ and type_ when the answer arrives.
void WeiboTableViewController::createList(const QString &uid, int tableType, bool isRefresh) {
    uid_ = uid;
    isRefresh_ = isRefresh;
    type_ = tableType;
    const int listType = listTypeFor(tableType);
    // For a table type outside 0 to 14 the list keeps the type it had.
    if (listType >= 0)
        list_->setType(listType);
    list_->setUser_id(uid);
    // Returns ahead of the observer, the loading flag and the activity indicator, since no answer
    // would come to clear them.
    if (tableType >= 12 && tableType <= 14 && list_->directAPIPath().isEmpty()) {
        timelineToast(QStringLiteral("无法打开这个列表：地址无效"));
        if (blankView_)
            blankView_->setHidden(!rows_.empty());
        return;
    }
    QPointer<WeiboTableViewController> self(this);
    // The observer is in place before the request starts, so its status changes reach this screen.
    // The guarded pointer turns a late call into nothing once the screen is gone.
    list_->initWithObserver(this, [self](const fnd::KeyChange &c) {
        if (self)
            self->listStatusChanged(int(c.newValue.toInt64()));
    });
    isLoading_ = true;
    common::showActivityIndicator(this);
    if (isRefresh)
        list_->refresh(Session::sharedSession());
    else
        list_->gotoNextPage(Session::sharedSession());
}

// ---- loading ----

void WeiboTableViewController::listStatusChanged(int status) {
    // Other statuses are ignored, so the activity indicator stays until the load ends with 3,
    // taken as loaded, or 4, taken as failed.
    if (status != 3 && status != 4)
        return;
    common::hideActvityIndicator(this);
    isLoading_ = false;
    // A failure leaves rows_ as it is, so the posts already shown stay on screen.
    if (status == 4) {
        if (header_ && table_)
            header_->pyxRefreshScrollViewDataSourceDidFinishedLoading(table_);
        // A next page that failed stops its spinner and says so; a refresh says so here.
        auto *paged = qobject_cast<UITableViewCustomer *>(table_.data());
        if (paged && paged->nextPageFailed(list_->error()))
            return;
        if (KWeiboTableViewV2 *t = postTable())
            t->cancelLoad();
        else if (WeiboCommentTableView *c = commentTable())
            c->cancelLoad();
        timelineToast(ContextError::errorString(list_->error().code()));
        return;
    }
    if (type_ >= 12 && type_ <= 14) {
        vccustom::setTitleBoard(this, list_.get(), this);
        if (type_ == 14)
            if (auto *compact = qobject_cast<KAccompanyWeiboTableView *>(table_.data()))
                compact->setPageType(1);
        // Types 12 and 14 start over on each refresh, while type 13 does so only with
        // selectChanged_ set; otherwise its new page goes above the old rows.
        if (isRefresh_ && (type_ == 12 || type_ == 14 || selectChanged_)) {
            rows_.clear();
            if (table_)
                table_->setContentOffset(QPointF(0, 0));
        }
    }
    // This clearing has to come before the set of shown ids is built. Otherwise a refreshed post
    // that was already listed would count as a repeat and be left out, and then its old row would
    // be gone too.
    if ((type_ == 5 || type_ == 6) && isRefresh_) {
        rows_.clear();
        if (table_)
            table_->setContentOffset(QPointF(0, 0));
    }
    // A post the rows already hold (or one the reply repeats) is shown once; a reply row that
    // is not a post is skipped.
    QSet<QString> shown;
    // Ids are read without a null check, which relies on rows_ never taking in a null post. The
    // page loop below and the cache loop in viewDidLoad both skip them.
    for (const auto &p : rows_)
        shown.insert(p->tid());
    Rows page;
    for (const auto &p : list_->weiboList()) {
        // Posts with an empty id can't be told apart, so they are all kept.
        if (!p || (!p->tid().isEmpty() && shown.contains(p->tid())))
            continue;
        shown.insert(p->tid());
        page.push_back(p);
    }
    if (isRefresh_) {
        // A total_new() of 35 against a limit() of 20 drops the old rows and leaves just the page.
        // With 12 against 20 the old rows stay below the new ones.
        if (list_->total_new() > list_->limit())
            rows_.clear();
        rows_.insert(rows_.begin(), page.begin(), page.end());
        // Stores the merged rows, not just the page, so the next opening can show them from the
        // cache while its refresh runs.
        if (type_ == 9) {
            WeiBoList cache;
            cache.fillWithArray(rows_);
            Session::sharedSession()->setCacheObject(kHallCacheSlot, cache);
        }
    } else {
        rows_.insert(rows_.end(), page.begin(), page.end());
    }
    showRows();
    if (header_ && table_)
        header_->pyxRefreshScrollViewDataSourceDidFinishedLoading(table_);
}

void WeiboTableViewController::didRemovePost(ui::TableView *, const QString &tid) {
    // The table dropped the row; the screen's rows are what the next refresh or page starts from.
    const auto gone = std::remove_if(rows_.begin(), rows_.end(), [&](const auto &p) { return p && p->tid() == tid; });
    // An id that isn't in rows_ ends here, with no cache write and no reload.
    if (gone == rows_.end())
        return;
    rows_.erase(gone, rows_.end());
    // Without this the removed post would come back from the cache the next time the list is
    // opened.
    if (type_ == 9) {
        WeiBoList cache;
        cache.fillWithArray(rows_);
        Session::sharedSession()->setCacheObject(kHallCacheSlot, cache);
    }
    showRows();
}

// Gives rows_ to whichever table exists and shows the empty notice only when there are no rows.
// Call it after every change to rows_, or the table keeps the old ones.
void WeiboTableViewController::showRows() {
    if (KWeiboTableViewV2 *t = postTable()) {
        t->setSourceData(rows_);
        t->reloadData();
    } else if (WeiboCommentTableView *c = commentTable()) {
        c->setSourceData(rows_);
        c->reloadData();
    }
    if (blankView_)
        blankView_->setHidden(!rows_.empty());
}

// ---- lifecycle ----

void WeiboTableViewController::viewDidLoad() {
    KBaseViewController::viewDidLoad();
    const QRectF bounds = view()->bounds();
    // Placed from -480 to 0, so the header lies just above the first row and comes into view when
    // the list is pulled down.
    header_ = new PYXHatRefreshTableHeaderView(QRectF(0, -480, 320, 480));
    header_->setDelegate(this);
    if (type_ == 7) {
        auto *comments = new WeiboCommentTableView(bounds);
        comments->setKdelegate(this);
        // The list has no type of its own until createList runs below. Until then a 0 is replaced
        // by 6, which is also what listTypeFor(7) gives.
        comments->setType(list_->type() ? list_->type() : 6);
        comments->setWeiboId(list_->weibo_id());
        table_ = comments;
    } else {
        KWeiboTableViewV2 *posts = isCompactType(type_) ? new KAccompanyWeiboTableView(bounds) : new KWeiboTableViewV2(bounds);
        if (isCompactType(type_)) {
            posts->setBackgroundColor(Qt::transparent);
            posts->setSeparatorStyle(ui::TableView::SeparatorStyleNone);
        } else {
            posts->setSeparatorStyle(ui::TableView::SeparatorStyleSingleLine);
        }
        posts->setKdelegate(this);
        table_ = posts;
    }
    table_->setAutoresizingMask(ui::FlexibleHeight | ui::FlexibleWidth);
    view()->addSubview(table_);

    // Shown while the list has no rows.
    blankView_ = new ui::View(bounds);
    // The notice covers the whole table, so it must let touches through for the list to be pulled
    // while empty.
    blankView_->setUserInteractionEnabled(false);
    auto *blankLabel = new ui::Label(QRectF(20, 120, bounds.width() - 40, 24));
    blankLabel->setText(QStringLiteral("暂无内容"));
    blankLabel->setTextAlignment(ui::TextAlignment::Center);
    blankLabel->setTextColor(QColor(150, 150, 150));
    blankView_->addSubview(blankLabel);
    blankView_->setHidden(true);
    view()->addSubview(blankView_);

    // Type 9 shows the rows cached by an earlier visit at once, and the refresh below is merged
    // into them.
    if (type_ == 9) {
        WeiBoList cached;
        Session::sharedSession()->fillWithCache(kHallCacheSlot, cached);
        for (const auto &p : cached.weiboList())
            if (p)
                rows_.push_back(p);
        showRows();
        // showRows would have shown the empty notice for an empty cache; it stays hidden until the
        // first load has answered.
        blankView_->setHidden(true);
    }
    // Runs after the table is made, since the result is shown in it, and before list_->type() is
    // read, since this call sets that type.
    createList(uid_, type_, true);

    const int listType = list_->type();
    if (KWeiboTableViewV2 *t = postTable()) {
        t->setPyxView(header_);
        t->setType(listType);
        // Not every table has a hat, so the delegate is set only when there is one.
        if (t->hatView())
            t->hatView()->setDelegate(this);
    } else if (WeiboCommentTableView *c = commentTable()) {
        c->setPyxView(header_);
        c->setType(listType);
    }
}

void WeiboTableViewController::viewWillAppear(bool animated) {
    KBaseViewController::viewWillAppear(animated);
    common::hideNavBar(this, false);
    common::hideTabBar(this, false);
    // The comment list's bar shows its own title view with the comment button; the bar keeps it
    // (and deletes it with itself), so it is made again when it is gone.
    if (type_ == 7) {
        if (!navTitleView_)
            navTitleView_ = makeNavTitleView();
        common::setNavBarTitle(this, navTitleView_);
    }
}

ui::View *WeiboTableViewController::makeNavTitleView() {
    // Falls back to 320 while the view has no width. At that width the title runs from 60 to 260
    // and the button from 264 to 314, so they don't overlap.
    const double w = view()->bounds().width() > 0 ? view()->bounds().width() : 320;
    auto *bar = new ui::View(QRectF(0, 0, w, 40));
    bar->setBackgroundColor(Qt::transparent);
    auto *titleLabel = new ui::Label(QRectF(60, 0, w - 120, 40));
    titleLabel->setText(title());
    titleLabel->setTextAlignment(ui::TextAlignment::Center);
    titleLabel->setFont(ui::Font::systemFontOfSize(16));
    titleLabel->setTextColor(QColor(50, 49, 49));   // as the bar's own title
    titleLabel->setBackgroundColor(Qt::transparent);
    bar->addSubview(titleLabel);
    auto *comment = new ui::Button(QRectF(w - 56, 5, 50, 30));
    comment->setTitle(QStringLiteral("评论"));
    comment->setTitleColor(QColor(46, 112, 176));
    comment->setBackgroundColor(Qt::transparent);
    comment->addTarget(this, &WeiboTableViewController::onPostClick, ui::ControlEventTouchUpInside);
    bar->addSubview(comment);
    return bar;
}

void WeiboTableViewController::viewWillDisappear(bool animated) {
    KBaseViewController::viewWillDisappear(animated);
    list_->cancelRequest();
}

void WeiboTableViewController::cancelRequest() {
    KBaseViewController::cancelRequest();
    list_->cancelRequest();
}

// ---- delegates ----

bool WeiboTableViewController::needMore(ui::TableView *) { return list_ && list_->hasMoreData(); }

// Asks for the next page with the stored user and type. The refresh handler below differs only in
// the flag, which decides whether the page goes below or above the rows.
void WeiboTableViewController::doMore(ui::TableView *) { createList(uid_, type_, false); }

void WeiboTableViewController::pyxRefreshTableHeaderDidTriggerRefresh(PYXRefreshTableHeaderView *) {
    createList(uid_, type_, true);
}

QDateTime WeiboTableViewController::pyxRefreshTableHeaderDataSourceLastUpdated(PYXRefreshTableHeaderView *) {
    return QDateTime::currentDateTime();
}

// Loads the chosen item through selectItem instead of createList, so the indicator and the flags
// are set here by hand. The answer arrives through the observer that createList registered.
void WeiboTableViewController::didSelectAtIndex(const ui::IndexPath &indexPath) {
    common::showActivityIndicator(this);
    // Choosing a different item resets the list and sets selectChanged_, which makes
    // listStatusChanged drop the previous item's rows for type 13 as well. Choosing the same item
    // again just reloads it.
    if (indexPath.row != list_->selected) {
        list_->reset();
        selectChanged_ = true;
    }
    // Marks the answer as a refresh; otherwise it would be appended below the existing rows like a
    // next page.
    isRefresh_ = true;
    isLoading_ = true;
    list_->selectItem(indexPath.row);
}

void WeiboTableViewController::onHomeClick(ui::Control *) { common::gotoHome(this); }

void WeiboTableViewController::popToView(ui::Control *) { common::popView(this); }

// An anonymous user is sent to the login screen first and goes on to the composer from its
// callback. The composer opens only for type 7, the one list here that belongs to a single post.
void WeiboTableViewController::onPostClick(ui::Control *) {
    if (Session::sharedSession()->isAnonymous()) {
        // The screen may be gone by the time the login ends, so the callback holds a guarded
        // pointer and checks it.
        QPointer<WeiboTableViewController> self(this);
        pushLoginView([self] {
            if (!self || self->type_ != 7)
                return;
            // Returns to this screen before pushing, so the composer lands on top of it and not on
            // the login screen.
            common::popToSelf(self, false);
            self->pushCommentComposer();
        });
        return;
    }
    if (type_ == 7)
        pushCommentComposer();
}

void WeiboTableViewController::pushCommentComposer() {
    auto *composer = new PostMessageViewController;
    // The id is the one createReplyList stored, which is why callers check for type 7 first.
    composer->setWeiboId(list_->weibo_id());
    composer->setType(PostMessageViewController::kComment);
    composer->setTitle(QStringLiteral("发表评论"));
    KBaseViewController::lastPushed = composer;
    common::pushController(this, composer, AnimationInfo(fnd::Value{{"type", 4}}));
}
