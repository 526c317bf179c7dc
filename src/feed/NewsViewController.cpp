/*
 * Shows four segments of posts, comments and conversations, fed by six server lists, and keeps
 * their rows in the session cache between starts. A list index runs through the code: it picks the
 * request object, the rows in data_, the cache slot and the observation context, and helper
 * functions map it to a table or a refresh header. Loading starts in refreshList or moreOfList,
 * and the observed status comes back to listStatusChanged, which merges rows, stores them and
 * updates the table. Cached rows are read on a serial queue and filled in on the main thread. The
 * two filter fields decide which of two lists a table currently stands for.
 */
#include "NewsViewController.h"

#include "Account.h"
#include "AlertView.h"
#include "AnimationInfo.h"
#include "AppLog.h"
#include "ContextError.h"
#include "Dispatch.h"
#include "Image.h"
#include "KWeiboTableViewV2.h"
#include "Label.h"
#include "Notification.h"
#include "NotificationCenter.h"
#include "PYXHatRefreshTableHeaderView.h"
#include "PostPages.h"
#include "PrivateMessageList.h"
#include "ScreenCommon.h"
#include "ScreenFactory.h"
#include "Session.h"
#include "SessionProfile.h"
#include "WeiBo.h"
#include "WeiBoCounts.h"
#include "WeiBoList.h"
#include "WeiboReplyTableView.h"
#include "iVelum.h"
#include "kPrivateMessageListTableView.h"

#include <QDateTime>
#include <QSet>

#include <algorithm>

namespace {

// The observation context of each list; the seventh marks a conversation's deletion.
int kListContexts[NewsViewController::kListCount + 1];
// One past the last list index, so it has its own slot in kListContexts but none in posts_, data_
// or kCacheSlots. Code that takes an index which may be 6 must branch before using those arrays.
constexpr int kDeleteContext = 6;
// The server type of each post list, by list index. The -1 keeps the positions aligned at the
// conversations, which have no WeiBoList; the constructor skips that entry and refreshList and
// moreOfList branch away before reading it.
constexpr int kNewsListTypes[NewsViewController::kListCount] = {2, 8, 10, -1, 3, 9};

// The cache is read off the main thread: file work only, the lists are filled on the main thread.
fnd::SerialQueue &newsCacheQueue() {
    static auto *queue = new fnd::SerialQueue(QStringLiteral("news-cache"));   // lives until exit
    return *queue;
}

void newsToast(const QString &text) {
    if (text.isEmpty())
        return;
    if (iVelum *t = iVelum::makeText(text))
        t->show();
}

// Picks the first dictionary whose uid is the text "0" out of a cached array. Without such an
// entry the result is an empty value, which fillFromCache passes over because it is no dictionary.
fnd::Value ownEntry(const fnd::Value &list) {
    for (const fnd::Value &e : list.items())
        if (e.isDictionary() && e.QVMStringForKey("uid") == QLatin1String("0"))
            return e;
    return {};
}

}  // namespace

// Creates one request object per post list and leaves posts_[3] null, since messages_ serves the
// conversations. Loops over posts_ therefore either test the pointer or skip kConversations.
NewsViewController::NewsViewController(QObject *parent)
    : KBaseViewController(parent), messages_(std::make_unique<PrivateMessageList>()) {
    setTitle(QStringLiteral("消息"));
    for (int i = 0; i < kListCount; ++i) {
        if (i == kConversations)
            continue;
        posts_[size_t(i)] = std::make_unique<WeiBoList>();
        posts_[size_t(i)]->setType(kNewsListTypes[i]);
        data_[size_t(i)].reserve(20);
    }
}

// The observers go first, so no notification reaches a half-destroyed object, and running requests
// are cancelled before their list objects are freed with the members.
NewsViewController::~NewsViewController() {
    fnd::NotificationCenter::defaultCenter().removeObserver(this);
    for (auto &l : posts_)
        if (l)
            l->cancelRequest();
    messages_->cancelRequest();
}

KWeiboTableViewV2 *NewsViewController::friendsTable() const { return friends_; }
KWeiboTableViewV2 *NewsViewController::atMeTable() const { return atMe_; }
KWeiboTableViewV2 *NewsViewController::commentMeTable() const { return commentMe_; }
kPrivateMessageListTableView *NewsViewController::conversationTable() const { return conversations_; }
ui::View *NewsViewController::blankView() const { return blankView_; }
ui::Label *NewsViewController::blankLabel() const { return blankLabel_; }

// Returns null for an index out of range and also for 3, whose slot is never filled.
WeiBoList *NewsViewController::postList(int index) const {
    return index >= 0 && index < kListCount ? posts_[size_t(index)].get() : nullptr;
}

QString NewsViewController::emptyText(int index) {
    switch (index) {
    case 0: return QStringLiteral("加几个好友吧，分享才是快乐的");
    case 1: return QStringLiteral("还没有人@你哦 ，去找朋友吧");
    case 2: return QStringLiteral("还没有人评论哦");
    case 3:
    case kDeleteContext: return QStringLiteral("还没有人给你私信哦");
    case 4: return QStringLiteral("朋友们还没有原创的音乐");
    case 5: return QStringLiteral("@你的朋友还没有原创的音乐");
    default: return QString();
    }
}

// ---- view ----

void NewsViewController::viewDidLoad() {
    auto &center = fnd::NotificationCenter::defaultCenter();
    // Dropping earlier registrations first keeps a second load of the view from handling every
    // notification twice.
    center.removeObserver(this);
    QPointer<NewsViewController> self(this);
    for (const QString &name : {QStringLiteral("notif_cache_flushed"), QStringLiteral("notif_profile_modified"),
                                QStringLiteral("notif_logout"), QStringLiteral("notif_login")})
        center.addObserver(this, name, [self, name](const fnd::Notification &) {
            if (self)
                self->onTableDataNotification(name);
        });
    center.addObserver(this, QStringLiteral("NewNotification"), [self](const fnd::Notification &) {
        if (self && self->isViewLoaded())
            self->setNotifications();
    });
    center.addObserver(this, WeiBoCounts::notificationName(), [self](const fnd::Notification &n) {
        if (self)
            self->takeCounts(n.userInfo);
    });
    const bool anonymous = Session::sharedSession()->isAnonymous();
    if (anonymous)
        viewDidLoadNotGuide();
    else
        KBaseViewController::viewDidLoad();
    // The views must exist before the calls below: showSignedIn and setNotifications return early
    // without the login button or the segment control, and the cache fill writes straight into the
    // tables. With readFromCache(false) the fill arrives later on the main thread, so the tables
    // start out empty.
    buildView();
    privateMessageDic_.clear();
    showSignedIn(!anonymous);
    setNotifications();
    readFromCache(false);
    // For a signed-in user the indicator stays until listStatusChanged sees a list finish or fail;
    // fillFromCache hides it only for an anonymous session.
    if (!anonymous)
        common::showActivityIndicator(this);
}

void NewsViewController::buildView() {
    const QRectF bounds = view()->bounds();
    // Four segments of 44 with three gaps of 11 make a width of 176 + 33 = 209. The gap here must
    // agree with the setGap call below.
    segControl_ = new KUISegmentControlView(QRectF(0, 0, 4 * 44 + 3 * 11, 32));
    static const char *const images[4][2] = {{"weibo_friends", "weibo_friends_s"},
                                             {"weibo_atme", "weibo_atme_s"},
                                             {"weibo_commentme", "weibo_commentme_s"},
                                             {"weibo_privateMessage", "weibo_privateMessage_s"}};
    QList<KUISegment> items;
    for (int i = 0; i < 4; ++i) {
        KUISegment s = KUISegment::initWithData(ui::Image::named(QString::fromLatin1(images[i][0])),
                                                ui::Image::named(QString::fromLatin1(images[i][1])), QString());
        s.tag = i;
        items << s;
    }
    segControl_->setItems(items);
    segControl_->setGap(11);
    segControl_->setup();
    segControl_->setName(QStringLiteral("NewsViewController"));
    segControl_->setDelegate(this);

    auto makeHeader = [this](int i) {
        // The header is 480 high and starts at -480, so its lower edge meets the top of the
        // table's content and it comes into sight only when the table is pulled down.
        auto *h = new PYXHatRefreshTableHeaderView(QRectF(0, -480, 320, 480));
        h->setDelegate(this);
        headers_[size_t(i)] = h;
        return h;
    };
    // Builds one post table and ties it to its refresh header. The header index is the segment
    // number, not the list index: lists 0 and 4 share header 0, lists 1 and 5 share header 1.
    auto makePostTable = [&](int type, bool hat, int headerIndex) {
        KWeiboTableViewV2 *t = type == 10 ? new WeiboReplyTableView(bounds) : new KWeiboTableViewV2(bounds);
        t->setAutoresizingMask(ui::FlexibleHeight | ui::FlexibleWidth);
        t->setSeparatorStyle(ui::TableView::SeparatorStyleNone);
        t->setKdelegate(this);
        t->setType(type);
        t->setHatShow(hat);
        t->setPyxView(makeHeader(headerIndex));
        // The filter bar may be absent, so it is given its delegate only when the table has one.
        if (t->hatView())
            t->hatView()->setDelegate(this);
        view()->addSubview(t);
        return t;
    };
    friends_ = makePostTable(2, true, 0);
    atMe_ = makePostTable(8, false, 1);
    commentMe_ = makePostTable(10, false, 2);
    conversations_ = new kPrivateMessageListTableView(bounds);
    conversations_->setAutoresizingMask(ui::FlexibleHeight | ui::FlexibleWidth);
    conversations_->setKdelegate(this);
    conversations_->setPri_delegate(this);
    conversations_->setPyxView(makeHeader(3));
    conversations_->setHidden(true);
    view()->addSubview(conversations_);

    blankView_ = new ui::View(QRectF(0, 60, bounds.width(), 60));
    // The blank view lies over the tables, so it must not take touches, or an empty list could not
    // be pulled down at the place of the text.
    blankView_->setUserInteractionEnabled(false);
    blankLabel_ = new ui::Label(QRectF(20, 0, bounds.width() - 40, 40));
    blankLabel_->setTextAlignment(ui::TextAlignment::Center);
    blankLabel_->setTextColor(QColor(150, 150, 150));
    blankView_->addSubview(blankLabel_);
    blankView_->setHidden(true);
    view()->addSubview(blankView_);

    // Added last and as large as the view, so the login prompt covers the tables and the blank
    // view while it is visible.
    loginButton_ = new LoginButton(bounds);
    loginButton_->setAutoresizingMask(ui::FlexibleHeight | ui::FlexibleWidth);
    loginButton_->setFullScreenLoginDelegate(this);
    view()->addSubview(loginButton_);
}

// Switches between the login prompt and the lists. Signing in shows the table of the selected
// segment; signing out hides the tables and the blank text and disables the segments, so nothing
// of the lists stays visible behind the prompt.
void NewsViewController::showSignedIn(bool signedIn) {
    if (!isViewLoaded() || !loginButton_)
        return;
    loginButton_->setHidden(signedIn);
    for (int i = 0; i < 4; ++i)
        segControl_->setEnabled(signedIn, i);
    if (signedIn) {
        showTable(segControl_->selectedSegmentIndex());
    } else {
        for (ui::TableView *t : std::initializer_list<ui::TableView *>{friends_, atMe_, commentMe_, conversations_})
            t->setHidden(true);
        blankView_->setHidden(true);
    }
}

// Shows the table of a segment and works out which list it stands for, as the filter may replace
// it. Segment 1 with atMeFilter_ at 1 means list 5, so the emptiness test and the blank text use
// data_[5] and not data_[1].
void NewsViewController::showTable(int segment) {
    const std::array<ui::TableView *, 4> tables = {friends_, atMe_, commentMe_, conversations_};
    for (int i = 0; i < 4; ++i)
        tables[size_t(i)]->setHidden(i != segment);
    int list = segment;
    if (segment == 0 && friendFilter_ == 1)
        list = 4;
    else if (segment == 1 && atMeFilter_ == 1)
        list = 5;
    const bool empty = list == kConversations ? conversations_->sourceData().empty() : data_[size_t(list)].empty();
    blankLabel_->setText(emptyText(list));
    // Until the cache has been shown once, an empty list only means that nothing has been read
    // yet, so the blank text stays hidden.
    blankView_->setHidden(!empty || !cacheShown_);
    // The unread count of a row is set to zero in toChatViewController without a reload, so the
    // rows are drawn again when the conversations are shown.
    if (segment == 3)
        conversations_->reloadData();
}

void NewsViewController::viewWillAppear(bool animated) {
    KBaseViewController::viewWillAppear(animated);
    common::hideNavBar(this, false);
    common::hideTabBar(this, false);
    if (segControl_) {
        common::setNavBarTitle(this, segControl_);
        segControl_->showBadge();
    }
    const bool signedIn = !Session::sharedSession()->isAnonymous();
    showSignedIn(signedIn);
    // needRefresh_ is set when the data was cleared by a login, a logout or a cache flush. It is
    // used up by the first signed-in appearance after that, which reloads the selected segment's
    // list.
    if (signedIn && needRefresh_) {
        needRefresh_ = false;
        chatOpened_ = false;
        onRefresh();
    } else if (signedIn && (chatOpened_ || (segControl_ && segControl_->selectedSegmentIndex() == kConversations))) {
        // A chat may also have begun elsewhere (a person's page) while the conversations were
        // the shown list: they are read again whenever they show, not only after a chat from here.
        chatOpened_ = false;
        refreshList(kConversations);
    }
    if (loginButton_)
        loginButton_->createFullButton();
}

void NewsViewController::didReceiveMemoryWarning() { KBaseViewController::didReceiveMemoryWarning(); }

// ---- cache ----

void NewsViewController::readFromCache(bool onMainThread) {
    // These flags let onSegmentClick record a choice made while the read is under way. They are
    // reset in fillFromCache once the rows are in place.
    readingCache_ = true;
    chosenWhileReading_ = false;
    // The keys are worked out here and copied into the job, so the queue does not consult
    // SessionProfile later. A null key leaves its value empty, and that list is then not restored.
    std::array<QString, kListCount> keys;
    for (int i = 0; i < kListCount; ++i)
        keys[size_t(i)] = SessionProfile::keyString(kCacheSlots[i]);
    auto read = [keys] {
        std::array<fnd::Value, kListCount> values;
        for (int i = 0; i < kListCount; ++i)
            if (!keys[size_t(i)].isNull())
                values[size_t(i)] = ownEntry(Session::sharedSession()->valueForKeyPath(keys[size_t(i)]));
        return values;
    };
    // Used after a login: the rows are filled before this call returns, without a trip through the
    // queue.
    if (onMainThread) {
        fillFromCache(read());
        return;
    }
    QPointer<NewsViewController> self(this);
    newsCacheQueue().async([self, read] {
        const auto values = read();
        // The controller may be gone or its view unloaded by the time the read ends, so both are
        // checked again on the main thread, just before the tables are touched.
        fnd::mainAsync([self, values] {
            if (self && self->isViewLoaded())
                self->fillFromCache(values);
        });
    });
}

// Restores the request objects first and then rebuilds the rows from them. A list without a cached
// dictionary is not restored, but its rows are still rebuilt from what its request object holds at
// that moment.
void NewsViewController::fillFromCache(const std::array<fnd::Value, kListCount> &values) {
    for (int i = 0; i < kListCount; ++i) {
        if (!values[size_t(i)].isDictionary())
            continue;
        if (i == kConversations)
            messages_->fromDict(values[size_t(i)]);
        else
            posts_[size_t(i)]->fromDict(values[size_t(i)]);
    }
    for (int i = 0; i < kListCount; ++i) {
        if (i == kConversations)
            continue;
        Rows &rows = data_[size_t(i)];
        rows.clear();
        for (const auto &p : posts_[size_t(i)]->weiboList())
            if (p)
                rows.push_back(p);
    }
    // Each table gets the list its filter stands for: with friendFilter_ at 1 the friends table
    // shows data_[4], otherwise data_[0].
    friends_->setSourceData(data_[size_t(friendFilter_ == 1 ? 4 : 0)]);
    atMe_->setSourceData(data_[size_t(atMeFilter_ == 1 ? 5 : 1)]);
    commentMe_->setSourceData(data_[2]);
    // The visible rows and the dictionary by party are filled together. The dictionary is what
    // later pages are merged into, so a conversation missing from it would vanish when
    // conversationsFinished rebuilds the rows.
    privateMessageDic_.clear();
    conversations_->sourceData().clear();
    for (const PrivateMessage &m : messages_->messages) {
        const QString party = kPrivateMessageListTableView::partyOf(m);
        if (party.isEmpty())
            continue;
        conversations_->sourceData().push_back(m);
        privateMessageDic_.insert(party, m);
    }
    for (ui::TableView *t : std::initializer_list<ui::TableView *>{friends_, atMe_, commentMe_, conversations_})
        t->reloadData();
    cacheShown_ = true;
    // The choice is read before the flags are cleared, and the flags are cleared before the
    // segment is set, so a click reported by that call is not taken for one made during the read.
    // A person who chose segment 2 meanwhile stays on 2; otherwise segment 0 is selected.
    const bool chosen = readingCache_ && chosenWhileReading_;
    readingCache_ = chosenWhileReading_ = false;
    if (!Session::sharedSession()->isAnonymous())
        segControl_->setSelectedSegmentIndex(chosen ? segControl_->selectedSegmentIndex() : 0);
    else
        common::hideActvityIndicator(this);
}

// Empties the request objects, the rows, the dictionary and the tables, but not the stored cache.
// Requests are cancelled before the reset so that an answer under way does not refill lists that
// belong to the former session. The data is cleared even if the view was never loaded; the tables
// are touched only if they exist.
void NewsViewController::cleanDataSource() {
    for (auto &l : posts_)
        if (l) {
            l->cancelRequest();
            l->reset();
        }
    messages_->cancelRequest();
    messages_->reset();
    messages_->toUid = QString();
    for (Rows &rows : data_)
        rows.clear();
    privateMessageDic_.clear();
    if (!isViewLoaded() || !friends_)
        return;
    for (KWeiboTableViewV2 *t : {friends_.data(), atMe_.data(), commentMe_.data()}) {
        t->setSourceData({});
        t->reloadData();
    }
    conversations_->sourceData().clear();
    conversations_->reloadData();
}

// A changed profile only needs the post rows drawn again. The other three notifications clear
// everything and ask for a refresh at the next appearance; a login then reads the cache of the new
// session at once, while a logout or a cache flush removes the badges.
void NewsViewController::onTableDataNotification(const QString &name) {
    if (name == QLatin1String("notif_profile_modified")) {
        if (isViewLoaded() && friends_)
            for (KWeiboTableViewV2 *t : {friends_.data(), atMe_.data(), commentMe_.data()})
                t->reloadData();
        return;
    }
    cleanDataSource();
    needRefresh_ = true;
    if (name == QLatin1String("notif_login")) {
        if (isViewLoaded())
            readFromCache(true);
    } else {
        cleanBadge();
    }
}

// ---- badges ----

void NewsViewController::setNotifications() {
    if (!segControl_)
        return;
    const Notification *n = Notification::sharedNotification();
    // The order must follow the segments, because the position in this array is the segment that
    // gets the badge. A count of zero or less removes the badge.
    const int counts[4] = {n->intNewFriendWeiboCount, n->intNewAtMeCount, n->intNewCommentMe, n->newPrivateMessage};
    for (int i = 0; i < 4; ++i) {
        if (counts[i] <= 0)
            segControl_->cleanBadge(i);
        else
            segControl_->setBadge(i, Notification::changeIntegerToString(counts[i]));
    }
}

void NewsViewController::cleanBadge() {
    if (segControl_)
        for (int i = 0; i < 4; ++i)
            segControl_->cleanBadge(i);
}

// ---- loading ----

void NewsViewController::refreshList(int index) {
    if (index < 0 || index >= kListCount)
        return;
    RequestObj *list = nullptr;
    if (index == kConversations) {
        messages_->reset();
        // A delete puts the other party into toUid on this same object, and a failed one does not
        // clear it here. It must be empty again before the whole list of conversations is
        // requested.
        messages_->toUid = QString();
        list = messages_.get();
    } else {
        WeiBoList *l = posts_[size_t(index)].get();
        auto *table = qobject_cast<KWeiboTableViewV2 *>(tableOfList(index));
        if (table && table->sourceData().empty())
            l->reset();
        l->setType(kNewsListTypes[index]);
        list = l;
    }
    // A request already running is left to finish; its observer will report the result, so no
    // second one is started.
    if (list->isStarted())
        return;
    common::showActivityIndicator(this);
    QPointer<NewsViewController> self(this);
    // The index is captured with the callback, so one handler serves every list and still knows
    // which one moved. The address in kListContexts keeps the observations apart, and the observer
    // is set before the request starts so that no status change is missed.
    list->initWithObserverContext(this, &kListContexts[index], [self, index](const fnd::KeyChange &c) {
        if (self)
            self->listStatusChanged(index, int(c.newValue.toInt64()));
    });
    if (index == kConversations)
        messages_->refresh();
    else
        posts_[size_t(index)]->refreshAfresh();   // the newest page whole: the rows' counts as they are now
}

// Loads the next page with the same observer as refreshList, but without the activity indicator.
// That no request is already running is tested in needMore.
void NewsViewController::moreOfList(int index) {
    if (index < 0 || index >= kListCount)
        return;
    QPointer<NewsViewController> self(this);
    auto observe = [self, index](const fnd::KeyChange &c) {
        if (self)
            self->listStatusChanged(index, int(c.newValue.toInt64()));
    };
    if (index == kConversations) {
        messages_->toUid = QString();
        messages_->initWithObserverContext(this, &kListContexts[index], observe);
        messages_->gotoNextPage();
        return;
    }
    WeiBoList *l = posts_[size_t(index)].get();
    l->setType(kNewsListTypes[index]);
    l->initWithObserverContext(this, &kListContexts[index], observe);
    l->gotoNextPage(Session::sharedSession());
}

// Scrolls the visible table to its top and reloads the list behind the selected segment. With
// segment 0 and friendFilter_ at 1 that is list 4.
void NewsViewController::onRefresh() {
    if (!segControl_)
        return;
    const int segment = segControl_->selectedSegmentIndex();
    int list = segment;
    if (segment == 0)
        list = friendFilter_ == 1 ? 4 : 0;
    else if (segment == 1)
        list = atMeFilter_ == 1 ? 5 : 1;
    if (ui::TableView *t = tableOfList(list))
        t->scrollRectToVisible(QRectF(0, 0, 320, 1), true);
    refreshList(list);
}

// Several lists share a table, so this mapping cannot simply be reversed: 0 and 4 both give the
// friends table. listOfTable goes the other way and needs the filter to decide.
ui::TableView *NewsViewController::tableOfList(int index) const {
    switch (index) {
    case 0:
    case 4: return friends_;
    case 1:
    case 5: return atMe_;
    case 2: return commentMe_;
    case kConversations:
    case kDeleteContext: return conversations_;
    default: return nullptr;
    }
}

int NewsViewController::headerIndexOfList(int index) const {
    switch (index) {
    case 4: return 0;
    case 5: return 1;
    case kDeleteContext: return 3;
    default: return index;
    }
}

// Tells which list a table stands for right now. The answer changes with the filters, so a
// callback that arrives later should compare it with its own index, as postListFinished does.
int NewsViewController::listOfTable(ui::TableView *table) const {
    if (table == friends_)
        return friendFilter_ == 1 ? 4 : 0;
    if (table == atMe_)
        return atMeFilter_ == 1 ? 5 : 1;
    if (table == commentMe_)
        return 2;
    if (table == conversations_)
        return kConversations;
    return -1;
}

int NewsViewController::listOfHeader(PYXRefreshTableHeaderView *header) const {
    // Headers are stored by segment, so positions 0 and 1 still have to pass through their filter,
    // while 2 and 3 are list indexes already.
    for (int i = 0; i < 4; ++i)
        if (headers_[size_t(i)] == header)
            return i == 0 ? (friendFilter_ == 1 ? 4 : 0) : i == 1 ? (atMeFilter_ == 1 ? 5 : 1) : i;
    return -1;
}

// The common end of every load and of a delete: 3 means finished, 4 means failed, and other
// statuses are ignored. Rows are merged before the table is reloaded, and the refresh header is
// released in both cases, or it would stay open after a failure.
void NewsViewController::listStatusChanged(int index, int status) {
    if (status != 3 && status != 4)
        return;
    ui::TableView *table = tableOfList(index);
    if (blankLabel_)
        blankLabel_->setText(emptyText(index));
    common::hideActvityIndicator(this);
    if (status == 3) {
        if (index == kConversations || index == kDeleteContext)
            conversationsFinished(index);
        else
            postListFinished(index);
    } else {
        // A delete runs on messages_ and reports index 6, which lies outside posts_, so it has to
        // be sorted out here before the array is used.
        RequestObj *list = index == kConversations || index == kDeleteContext ? static_cast<RequestObj *>(messages_.get())
                                                                              : posts_[size_t(index)].get();
        newsToast(ContextError::errorString(list->error().code()));
    }
    if (auto *posts = qobject_cast<KWeiboTableViewV2 *>(table))
        posts->cancelLoad();
    else if (conversations_ && table == conversations_)
        conversations_->cancelLoad();
    if (table) {
        table->reloadData();
        // The conversation table's first row starts a new chat and is no conversation: the
        // list's own rows say whether there is anything to show.
        const bool empty = table == conversations_ ? conversations_->sourceData().empty()
                                                   : table->numberOfRowsInSection(0) == 0;
        // A list may finish while another segment is shown. The blank view belongs to the visible
        // table, so a hidden one must not switch it.
        if (blankView_ && !table->isHidden())
            blankView_->setHidden(!empty);
    }
    if (PYXRefreshTableHeaderView *h = headers_[size_t(headerIndexOfList(index))])
        if (table)
            h->pyxRefreshScrollViewDataSourceDidFinishedLoading(table);
}

void NewsViewController::postListFinished(int index) {
    WeiBoList *list = posts_[size_t(index)].get();
    Rows &rows = data_[size_t(index)];
    // The loaded page is joined with the rows already held, and the result is kept even if the
    // table shows another list at the moment.
    rows = PostPages::joined(rows, *list);
    // Only this action replaces the cached rows and clears the unread counter. Lists 0 and 4 clear
    // the same counter, and so do 1 and 5, because each pair shares one segment.
    if (list->action() == 1) {
        storePosts(index);
        Notification *n = Notification::sharedNotification();
        if (index == 0 || index == 4)
            n->clearFromNewFriendWeiboCouont();
        else if (index == 1 || index == 5)
            n->clearFromNewAtMeCount();
        else if (index == 2)
            n->clearFromFromNewCommentMe();
    }
    if (auto *table = qobject_cast<KWeiboTableViewV2 *>(tableOfList(index))) {
        const int shownList = listOfTable(table);
        // The filter may have changed during the load. If list 0 finishes while friendFilter_ is
        // 1, the table stands for list 4: the rows wait in data_[0] and the table keeps what it
        // shows.
        if (shownList == index)
            table->setSourceData(rows);
    }
}

void NewsViewController::storePosts(int index) {
    // A temporary list carries the rows into the cache, so the request object in posts_ keeps its
    // own contents and paging state.
    WeiBoList cache;
    cache.fillWithArray(data_[size_t(index)]);
    Session::sharedSession()->setCacheObject(kCacheSlots[index], cache);
}

void NewsViewController::takeCounts(const fnd::Value &counts) {
    // A post's counts moved (a like, a comment...): every list holding it keeps them for the next
    // start as its rows show them now. The tables show them themselves.
    for (int i = 0; i < kListCount; ++i) {
        if (i == kConversations)
            continue;
        bool held = false;
        // The loop does not stop at the first match, since apply works on one post object at a
        // time and the same post may be held more than once.
        for (const auto &p : data_[size_t(i)])
            if (p && WeiBoCounts::apply(counts, *p))
                held = true;
        if (held)
            storePosts(i);
    }
}

void NewsViewController::storeConversations() {
    PrivateMessageList cache;
    cache.fillWithArray(conversations_->sourceData());
    // An empty list is stored as well. Otherwise the last conversation deleted would come back
    // from the cache at the next start.
    if (conversations_->sourceData().empty())
        cache.messages.clear();
    Session::sharedSession()->setCacheObject(kCacheSlots[kConversations], cache);
}

void NewsViewController::conversationsFinished(int context) {
    auto &rows = conversations_->sourceData();
    if (context == kDeleteContext) {
        // The conversation is found by its party: rows that changed meanwhile never lose another.
        const QString party = deleteParty_;
        deleteParty_.clear();
        messages_->toUid = QString();
        privateMessageDic_.remove(party);
        rows.erase(std::remove_if(rows.begin(), rows.end(),
                                  [&](const PrivateMessage &m) { return kPrivateMessageListTableView::partyOf(m) == party; }),
                   rows.end());
        storeConversations();
        newsToast(QStringLiteral("删除成功"));
        return;
    }
    // A refresh starts from an empty dictionary, so conversations gone from the server disappear.
    // Any other load keeps the entries and merges the new page into them.
    const bool refresh = messages_->action == 0;
    if (refresh)
        privateMessageDic_.clear();
    for (const PrivateMessage &m : messages_->messages) {
        const QString party = kPrivateMessageListTableView::partyOf(m);
        if (party.isEmpty())
            continue;   // a message without another party names no conversation
        const auto it = privateMessageDic_.constFind(party);
        // Keeps the newest message of each party, comparing the ids as numbers. If 120 is held, an
        // incoming 95 is dropped, while another 120 replaces the held one so that its newer
        // contents count.
        if (it == privateMessageDic_.constEnd() || it->messageId.toLongLong() <= m.messageId.toLongLong())
            privateMessageDic_.insert(party, m);
    }
    rows.assign(privateMessageDic_.cbegin(), privateMessageDic_.cend());
    // A QHash has no order of its own, so the rows are sorted after every rebuild. Comparing
    // numbers puts 1000 before 999, which comparing text would not.
    std::stable_sort(rows.begin(), rows.end(), [](const PrivateMessage &a, const PrivateMessage &b) {
        return a.messageId.toLongLong() > b.messageId.toLongLong();
    });
    // Further pages are not stored by themselves. A delete, however, stores every row held at that
    // time, including those from later pages.
    if (refresh)
        storeConversations();
}

// ---- delegates ----

bool NewsViewController::needMore(ui::TableView *table) {
    const int index = listOfTable(table);
    if (index < 0)
        return false;
    if (index == kConversations)
        return messages_->hasMoreData() && !messages_->isStarted();
    return posts_[size_t(index)]->hasMoreData() && !posts_[size_t(index)]->isStarted();
}

void NewsViewController::doMore(ui::TableView *table) { moreOfList(listOfTable(table)); }

void NewsViewController::didRemovePost(ui::TableView *, const QString &tid) {
    // The post may be listed in more than one list (a friend's post that also names me): it
    // leaves every list and every cache slot that held it, so no refresh or restart shows it.
    for (int i = 0; i < kListCount; ++i) {
        if (i == kConversations)
            continue;
        Rows &rows = data_[size_t(i)];
        const auto gone = std::remove_if(rows.begin(), rows.end(), [&](const auto &p) { return p && p->tid() == tid; });
        if (gone == rows.end())
            continue;
        rows.erase(gone, rows.end());
        storePosts(i);
        // Only a table that stands for this list right now gets the shortened rows; a list behind
        // the other filter is changed in data_ and in the cache alone.
        if (auto *table = qobject_cast<KWeiboTableViewV2 *>(tableOfList(i)); table && listOfTable(table) == i) {
            table->setSourceData(rows);
            table->reloadData();
        }
    }
}

void NewsViewController::newsScrollViewDidScroll(ui::ScrollView *, ui::TableView *table) {
    if (!table || table->isHidden() || !blankView_)
        return;
    const double offset = table->contentOffset().y();
    // The first call after a segment was chosen only sets the starting point, so the blank view
    // does not jump. With offsets 0, 30 and 10 the sum becomes 0, 30 and 10, and the view is moved
    // up by that amount.
    if (offsetBefore_ == kNoOffset)
        offsetBefore_ = offset;
    offsetAlready_ += offset - offsetBefore_;
    blankView_->setTransform(QTransform::fromTranslate(0, -offsetAlready_));
    offsetBefore_ = offset;
}

void NewsViewController::clearBadge() { Notification::sharedNotification()->postNotification(); }

void NewsViewController::onDeleteRows(ui::TableView *table, const QList<ui::IndexPath> &rows) {
    if (table != conversations_ || rows.isEmpty())
        return;
    const int row = rows.first().row;
    if (row < 0 || row >= int(conversations_->sourceData().size()))
        return;
    // The party is remembered instead of the row, because a refresh may reorder the rows while the
    // alert is open. Only the first index path is used, and it counts from 0 within sourceData,
    // without the row that starts a new chat.
    deleteParty_ = kPrivateMessageListTableView::partyOf(conversations_->sourceData()[size_t(row)]);
    auto *alert = new ui::AlertView(QString(), QStringLiteral("确定要删除对话吗？"), this, QStringLiteral("确定"),
                                    {QStringLiteral("取消")});
    alert->setTag(kDeleteAlert);
    alert->show();
}

void NewsViewController::clickedButtonAtIndex(ui::AlertView *alert, int index) {
    // Button 0 confirms. Any other button leaves deleteParty_ as it is, which does no harm since
    // onDeleteRows overwrites it before the next alert.
    if (!alert || alert->tag() != kDeleteAlert || index != 0 || deleteParty_.isEmpty())
        return;
    QPointer<NewsViewController> self(this);
    // The delete shares messages_ with loading, so its own context and index are what lead the
    // result to the delete branch of conversationsFinished. Both the observer and toUid have to be
    // set before remove starts the request.
    messages_->initWithObserverContext(this, &kListContexts[kDeleteContext], [self](const fnd::KeyChange &c) {
        if (self)
            self->listStatusChanged(kDeleteContext, int(c.newValue.toInt64()));
    });
    messages_->toUid = deleteParty_;
    common::showActivityIndicator(this);
    messages_->remove({});
}

void NewsViewController::toChatViewController(const ui::IndexPath &path) {
    if (!conversations_)
        return;
    if (path.row == 0) {
        KBaseViewController *picker =
            ScreenFactory::create(QStringLiteral("MyFriendsViewController"), fnd::Value{{"nib", QString("MyFriendsView")}});
        if (auto *source = dynamic_cast<KDataSource *>(picker))
            source->setDataDelegate(this);
        lastPushed = picker;
        common::pushController(this, picker, AnimationInfo(fnd::Value{{"type", QString("4")}}));
        return;
    }
    auto &rows = conversations_->sourceData();
    // Table rows count the new-chat row, so row n is conversation n - 1. With three conversations
    // row 3 is the last valid one and reads rows[2]; row 4 is refused.
    if (path.row > int(rows.size()))
        return;
    PrivateMessage &m = rows[size_t(path.row - 1)];
    const QString party = kPrivateMessageListTableView::partyOf(m);
    KBaseViewController *chat = ScreenFactory::create(
        QStringLiteral("NewChatViewController"),
        fnd::Value{{"privateMessageFromID", party},
                   {"userName", kPrivateMessageListTableView::partyNameOf(m)},
                   {"newCount", m.newCount}});
    // The badge is gone at the next reload, also when a next page rebuilds the rows.
    m.newCount = 0;
    // The dictionary holds its own copy of the message, and conversationsFinished rebuilds the
    // rows from it. If only the row were changed, the old count would return with the next page.
    const auto it = privateMessageDic_.find(party);
    if (it != privateMessageDic_.end())
        it->newCount = 0;
    // Makes viewWillAppear reload the conversations on the way back, whichever segment is selected
    // then.
    chatOpened_ = true;
    lastPushed = chat;
    common::pushView(this, chat);
}

void NewsViewController::onDataReceived(QObject *data) {
    auto *account = qobject_cast<Account *>(data);
    // Takes an object of exactly the class Account, not of a class derived from it, and only with
    // a uid, as the chat is opened by that id.
    if (!account || account->metaObject() != &Account::staticMetaObject || account->uid().isEmpty())
        return;
    KBaseViewController *chat =
        ScreenFactory::create(QStringLiteral("NewChatViewController"),
                              fnd::Value{{"privateMessageFromID", account->uid()}, {"userName", account->nickName()}});
    chatOpened_ = true;
    lastPushed = chat;
    common::pushView(this, chat);
}

void NewsViewController::pyxRefreshTableHeaderDidTriggerRefresh(PYXRefreshTableHeaderView *header) {
    refreshList(listOfHeader(header));
}

// Asks the request object itself whether a load is under way, so the header also sees loads
// started by a segment click or a filter change. An unknown header counts as not loading.
bool NewsViewController::pyxRefreshTableHeaderDataSourceIsLoading(PYXRefreshTableHeaderView *header) {
    const int index = listOfHeader(header);
    if (index < 0)
        return false;
    return index == kConversations ? messages_->isStarted() : posts_[size_t(index)]->isStarted();
}

QDateTime NewsViewController::pyxRefreshTableHeaderDataSourceLastUpdated(PYXRefreshTableHeaderView *) {
    return QDateTime::currentDateTime();
}

void NewsViewController::HatRefreshHeadButtonClicked(HatRefreshHeadView *, int index) {
    common::showActivityIndicator(this);
    const bool friendsShown = friends_ && !friends_->isHidden();
    const bool atMeShown = atMe_ && !atMe_->isHidden();
    if (!friendsShown && !atMeShown) {
        refreshList(index == 0 ? 0 : 1);
        return;
    }
    // Any index other than 0 selects the own works, so the filter fields hold just 0 or 1, the
    // values that the list mappings test for.
    const int filter = index == 0 ? 0 : 1;
    KWeiboTableViewV2 *table = friendsShown ? friends_.data() : atMe_.data();
    int list = 0;
    if (friendsShown) {
        friendFilter_ = filter;
        list = filter ? 4 : 0;
    } else {
        atMeFilter_ = filter;
        list = filter ? 5 : 1;
    }
    // The rows already held for the new filter are shown at once, and the refresh below replaces
    // them when it ends. The filter field has to be set before this, or postListFinished would
    // take the table for the other list.
    table->setSourceData(data_[size_t(list)]);
    table->reloadData();
    refreshList(list);
}

void NewsViewController::onSegmentClick(KUISegmentControlView *control) {
    if (!control || Session::sharedSession()->isAnonymous())
        return;
    segIndex_ = control->selectedSegmentIndex();
    if (readingCache_)
        chosenWhileReading_ = true;
    // The new table has its own scroll position, so the distance followed so far is dropped and
    // the blank view returns to its place. The next scroll callback then sets a new starting
    // point.
    offsetBefore_ = kNoOffset;
    offsetAlready_ = 0;
    if (blankView_)
        blankView_->setTransform(QTransform());
    // The held rows are shown first and the refresh follows, so the segment has contents while its
    // request is running.
    showTable(segIndex_);
    onRefresh();
}

void NewsViewController::fullScreenLoginButtonClicked(LoginButton *) { pushLoginView(); }
