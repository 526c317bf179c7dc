/*
 * Runs the home screen: four lists (friends' live rooms, friends' posts, hot rooms, hot posts)
 * behind three segments, plus the launch picture laid over the window. At start the stored pages
 * fill three of the lists, then the selected segment asks the server. A loader attaches a status
 * handler to its list object and sends the request; the handler turns the reply into table items,
 * stores a refreshed page for the next start, and settles the header, footer and activity
 * indicator. The replied_ flags keep a late cache read from overwriting a reply. Callbacks hold a
 * QPointer to the screen and do nothing once it is gone.
 */
#include "HomeViewControllerV4.h"

#include "Account.h"
#include "AppLog.h"
#include "Application.h"
#include "Button.h"
#include "Dispatch.h"
#include "FlexTableView.h"
#include "Font.h"
#include "GroupView.h"
#include "Image.h"
#include "ImageView.h"
#include "Label.h"
#include "LaunchView.h"
#include "LiveUser.h"
#include "LiverUserList.h"
#include "NavigationBarFake.h"
#include "NotificationCenter.h"
#include "PostPages.h"
#include "PostPlayback.h"
#include "PYXHatRefreshTableHeaderView.h"
#include "RadioRequestObj.h"
#include "Room.h"
#include "RoomList.h"
#include "Scheduler.h"
#include "ScreenCommon.h"
#include "ScreenFactory.h"
#include "Session.h"
#include "SessionProfile.h"
#include "SquareV3.h"
#include "UIAsyncImageView.h"
#include "UserDefaults.h"
#include "WeiBo.h"
#include "WeiBoCounts.h"
#include "WeiBoList.h"
#include "Window.h"

#include <QSet>

#include <cmath>
#include <limits>
#include <utility>

namespace {

constexpr int kSlotHotPosts = 10;
constexpr int kSlotFriendPosts = 16;
constexpr int kSlotHotRooms = 28;
constexpr int kSlotLaunch = 30;
// The two statuses the handlers below act on; they return without effect on any other value, such
// as one reported while a request is still running.
constexpr int kFinished = 3;
constexpr int kFailed = 4;
const QString kLaunchIndexKey = QStringLiteral("launchImageIndex");
const QStringList kAppEvents = {QStringLiteral("notif_cache_flushed"), QStringLiteral("notif_profile_modified"),
                                QStringLiteral("notif_logout"), QStringLiteral("notif_verification_login")};

// Belongs to the process and not to a screen object, so a home screen created again later does not
// show the launch picture a second time.
bool g_launchShown = false;

fnd::SerialQueue &cacheQueue() {
    static fnd::SerialQueue *queue = new fnd::SerialQueue(QStringLiteral("home-cache"));   // lives until exit
    return *queue;
}

int statusOf(const fnd::KeyChange &change) { return int(change.newValue.toInt64()); }

// The element of a cached list whose "uid" is the list's (the lists of this screen are "0").
fnd::Value cachedElement(const fnd::Value &list) {
    // The first match wins.
    for (const fnd::Value &e : list.items())
        if (e.isDictionary() && e.QVMStringForKey("uid") == QLatin1String("0"))
            return e;
    // An empty value is not a dictionary, so cachedList() then leaves its target list as it was.
    return {};
}

// Runs on the cache queue as well as on the main thread. A slot without a key gives an empty
// value, which is handled like a page that was never stored.
fnd::Value readSlot(int slot) {
    const QString key = SessionProfile::keyString(slot);
    return key.isNull() ? fnd::Value() : Session::sharedSession()->valueForKeyPath(key);
}

// The list a cached page is read into: the screen's own list, or `spare` while the own list's
// request runs.
template <class List>
List &cachedList(List &own, List &spare, const fnd::Value &slot) {
    // Decoding into the own list during its request would mix stored entries with the reply being
    // received. The caller owns `spare` and must keep it alive while it uses the returned
    // reference.
    List &target = own.isStarted() ? spare : own;
    const fnd::Value e = cachedElement(slot);
    if (e.isDictionary())
        target.fromDict(e);
    return target;
}

template <class T>
std::vector<std::shared_ptr<T>> placeholders() {
    std::vector<std::shared_ptr<T>> out;
    for (int i = 0; i < HomeViewControllerV4::kPlaceholderCount; ++i)
        out.push_back(RequestObj::makeShared<T>());
    return out;
}

}  // namespace

HomeViewControllerV4::HomeViewControllerV4(QObject *parent) : KBaseViewController(parent) {}

HomeViewControllerV4::~HomeViewControllerV4() {
    // The observers were registered under `this`, so they are removed under the same key before
    // the object goes.
    fnd::NotificationCenter::defaultCenter().removeObserver(this);
    // The launch picture lies on the window, which outlives this screen.
    if (launchView_) {
        // Cleared before the removal so that the view has no way to call back into a screen that
        // is being destroyed.
        launchView_->setLaunchDelegate(nullptr);
        launchView_->removeFromSuperviewAndDelete();
    }
}

bool HomeViewControllerV4::isAnonymous() const { return Session::sharedSession()->isAnonymous(); }

// ---- start ----

void HomeViewControllerV4::viewDidLoad() {
    KBaseViewController::viewDidLoad();
    if (!g_launchShown) {
        // Set before the attempt, so a start with no picture to show also uses up the turn.
        g_launchShown = true;
        showLaunchView();
    }
    // The handlers below can be called at any later time, so they test this pointer rather than
    // rely on `this`.
    QPointer<HomeViewControllerV4> self(this);
    for (const QString &name : kAppEvents)
        fnd::NotificationCenter::defaultCenter().addObserver(this, name, [self, name](const fnd::Notification &) {
            if (self)
                self->onNotification(name);
        });
    fnd::NotificationCenter::defaultCenter().addObserver(this, WeiBoCounts::notificationName(), [self](const fnd::Notification &n) {
        if (self)
            self->takeCounts(n.userInfo);
    });
    // Creates the views that the rest of this method configures, so it has to run before the
    // segments, headers and delegates are set up.
    buildViews();
    common::setNavBarTitle(this, titleView_);
    // The bar stretches its title view over its width: the segments stay in the middle.
    segctlView_->setFrame(QRectF((titleView_->width() - 180) / 2, (titleView_->height() - 28) / 2, 180, 28));

    // The segments: "歌友", "现场", "歌榜".
    QList<KUISegment> segments;
    // The order fixes the indexes used all through this class: 0 is the friends' segment, 1 the
    // hot rooms, 2 the hot posts.
    for (const QString &title : {QStringLiteral("歌友"), QStringLiteral("现场"), QStringLiteral("歌榜")}) {
        KUISegment s = KUISegment::initWithData(ui::Image(), ui::Image(), QString(), title);
        s.selectedTitleColor = QColor::fromRgbF(0.728, 0.193, 0.673);
        s.defaultTitleColor = QColor::fromRgbF(0.179, 0.179, 0.179);
        s.font = ui::Font::systemFontOfSize(16);
        segments.append(s);
    }
    segctlView_->setItems(segments);
    segctlView_->setGap(0);
    segctlView_->setup();
    segctlView_->setDelegate(this);

    // The order is a contract: a header's position in tableViewPyxs_ identifies its table.
    // finishHeader() repeats this array, and the two header callbacks switch on the same 0 to 3,
    // so a change here must be made in those places too.
    FlexTableView *const tables[] = {friendRoomTV_, friendTopicTV_, hotRoomTV_, hotTopicTV_};
    for (FlexTableView *table : tables) {
        auto *header = new PYXHatRefreshTableHeaderView(QRectF(0, 0, table->width(), table->height()));
        header->setDelegate(this);
        tableViewPyxs_.append(header);
        table->setPyxView(header);
        // The table has two links to this screen: this one and the cell delegate set next, through
        // which onEvent() receives taps and scroll events.
        table->setKdelegate(this);
        table->setCellDelegate(this);
    }
    // The banner is the first item, so it gets row 0 to itself, the first room gets row 1, and the
    // later rooms stand two to a row. With the banner and 10 rooms that makes 7 rows, the last one
    // holding a single room.
    hotRoomTV_->setKlayout({QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("2")});
    // No banner here: the first post gets a full row and the later ones go in pairs.
    hotTopicTV_->setKlayout({QStringLiteral("1"), QStringLiteral("2")});

    groupView_->setView(friendView_, QStringLiteral("friend"));
    groupView_->setView(hotRoomTV_, QStringLiteral("hotroom"));
    groupView_->setView(hotTopicTV_, QStringLiteral("hottopic"));
    segctlView_->setSelectedSegmentIndex(1);

    QList<ui::Button *> strip;
    // Strip index 0 shows the friends who are online, index 1 their newest works.
    for (const QString &title : {QStringLiteral("在线歌友"), QStringLiteral("最新作品")}) {
        auto *b = new ui::Button(QRectF(0, 0, 140, 36));
        b->setBackgroundColor(Qt::transparent);
        b->setTitle(title);
        b->setTitleColor(QColor(106, 102, 107));
        b->setFont(ui::Font::fontWithName(QStringLiteral("Helvetica"), 13));
        strip.append(b);
    }
    hatView_->setItems(strip);
    hatView_->setUp();
    hatView_->setBackgroundColor(Qt::white);
    hatView_->setDelegate(this);

    // The object the banner row displays. It must exist before the cache is read, since
    // fillFromCache() wraps it in the banner item.
    squareV3_ = RequestObj::makeShared<SquareV3>();
    getAdsData();
    // Also starts the first page request: fillFromCache() ends by loading the selected segment, so
    // no loader is called directly here.
    readFromCache(true);
    // The launch list fetched here serves a later start; the picture for this one was chosen above
    // from the stored list.
    fnd::afterDelay(this, kLaunchListDelay, [self] {
        if (self)
            self->getLaunchImageViewPropertyFromServer();
    });
}

// Creates the views and their fixed frames; items, layouts and delegates are left to
// viewDidLoad(). The two hot tables are not added to a parent here, because viewDidLoad() hands
// them to the group view.
void HomeViewControllerV4::buildViews() {
    const double w = view()->bounds().width();
    const double h = view()->bounds().height();
    titleView_ = new ui::View(QRectF(0, 0, 180, 32));
    segctlView_ = new KUISegmentControlView(QRectF(0, 2, 180, 28));
    titleView_->addSubview(segctlView_);

    groupView_ = new GroupView(QRectF(0, 0, w, h));
    groupView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    view()->addSubview(groupView_);

    friendView_ = new ui::View(QRectF(0, 0, w, h));
    friendView_->setBackgroundColor(QColor(238, 238, 240));
    // Leaves 44 points at the right for the find-friend button, which shares the 36-point strip.
    hatView_ = new HatRefreshHeadView(QRectF(0, 0, w - 44, 36));
    friendView_->addSubview(hatView_);
    findFriendBtn_ = new ui::Button(QRectF(w - 44, 0, 44, 36));
    findFriendBtn_->setBackgroundColor(Qt::white);
    findFriendBtn_->setImage(ui::Image::named(QStringLiteral("mainpage_find_friend_small")));
    QPointer<HomeViewControllerV4> self(this);
    findFriendBtn_->addTarget(this, [self](ui::Control *) {
        if (self)
            self->onFindFriendButtonClicked();
    }, ui::ControlEventTouchUpInside);
    friendView_->addSubview(findFriendBtn_);
    const QRectF listFrame(0, 36, w, h - 36);
    // Both friends' lists use the same frame under the strip, so one of the two has to be hidden.
    // HatRefreshHeadButtonClicked() swaps them.
    friendRoomTV_ = new FlexTableView(listFrame);
    friendTopicTV_ = new FlexTableView(listFrame);
    for (FlexTableView *t : {friendRoomTV_, friendTopicTV_}) {
        t->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
        friendView_->addSubview(t);
    }
    friendTopicTV_->setHidden(true);
    blankView_ = new ui::View(QRectF(0, 120, w, 160));
    // It lies over the lists, so it must not take the touches meant for them.
    blankView_->setUserInteractionEnabled(false);
    blankViewImage_ = new ui::ImageView(QRectF(w / 2 - 40, 0, 80, 80));
    blankViewImage_->setImage(ui::Image::named(QStringLiteral("blank")));
    blankView_->addSubview(blankViewImage_);
    blankViewText_ = new ui::Label(QRectF(20, 90, w - 40, 40));
    blankViewText_->setTextAlignment(ui::TextAlignment::Center);
    blankViewText_->setBackgroundColor(Qt::transparent);
    blankView_->addSubview(blankViewText_);
    blankView_->setHidden(true);
    friendView_->addSubview(blankView_);

    hotRoomTV_ = new FlexTableView(QRectF(0, 0, w, h));
    hotTopicTV_ = new FlexTableView(QRectF(0, 0, w, h));
    for (FlexTableView *t : {hotRoomTV_, hotTopicTV_, friendRoomTV_, friendTopicTV_})
        t->setBackgroundColor(QColor(238, 238, 240));

    // The helper captures the local variables by reference and is used only inside this method.
    // The click handler it installs outlives the method, so that one copies the pointer.
    auto button = [&](const QRectF &frame) {
        auto *b = new ui::Button(frame);
        b->addTarget(this, [self](ui::Control *sender) {
            if (self)
                self->onButtonClicked(sender);
        }, ui::ControlEventTouchUpInside);
        return b;
    };
    myLiveBtn_ = button(QRectF(0, 0, 56, 32));
    myLiveBtn_->setImage(ui::Image::named(QStringLiteral("mainpage_openShow")));
    loginBtn_ = button(QRectF(0, 0, 50, 30));
    loginBtn_->setTitle(QStringLiteral("登录"));
    loginBtn_->setTitleColor(QColor(186, 49, 172));
    loginBtn_->setFont(ui::Font::systemFontOfSize(14));
    loginBtn_->setHidden(!isAnonymous());
    // Without a bar of this kind the two buttons float over the lower part of the screen, 100
    // points above the bottom edge, and are added last so that they lie above the lists.
    if (auto *bar = qobject_cast<NavigationBarFake *>(common::navBarItem(this))) {
        bar->setRightBarButtonItem(myLiveBtn_);
        bar->setLeftBarButtonItem(loginBtn_);
    } else {
        myLiveBtn_->setFrame(QRectF(w - 60, h - 100, 56, 32));
        loginBtn_->setFrame(QRectF(4, h - 100, 50, 30));
        view()->addSubview(myLiveBtn_);
        view()->addSubview(loginBtn_);
    }
}

void HomeViewControllerV4::viewWillAppear(bool animated) {
    KBaseViewController::viewWillAppear(animated);
    common::hideTabBar(this, false);
    // Login may have changed while another screen was in front, so the button is brought up to
    // date at each appearance.
    if (loginBtn_)
        loginBtn_->setHidden(!isAnonymous());
    getAccountInfo();
    // Back from a room (or any screen): its tile still counts the people seen before.
    if (std::exchange(appeared_, true))
        refreshShownRooms();
}

// Reloads a room list only if it is the one in view: the hot rooms, or the friends' rooms when the
// strip stands at 0. The post lists are left alone. If that list is already loading, its loader
// drops the call.
void HomeViewControllerV4::refreshShownRooms() {
    const int index = segctlView_->selectedSegmentIndex();
    if (index == 1)
        APIGetHotRooms(true);
    else if (index == 0 && hatView_->selectIndex() == 0)
        APIGetRoomListMyFollow(true);
}

// ---- cache ----

void HomeViewControllerV4::readFromCache(bool offMainThread) {
    // The direct form has filled the tables by the time it returns; logout depends on that.
    if (!offMainThread) {
        fillFromCache(readSlot(kSlotHotPosts), readSlot(kSlotHotRooms), readSlot(kSlotFriendPosts));
        return;
    }
    // Only the stored values are read off the main thread; the lists are filled on it, where
    // their requests run.
    QPointer<HomeViewControllerV4> self(this);
    // The queue's block carries the pointer along but does not test it. The test is made on the
    // main thread, where the screen lives.
    cacheQueue().async([self] {
        const fnd::Value hotPosts = readSlot(kSlotHotPosts), hotRooms = readSlot(kSlotHotRooms),
                         friendPosts = readSlot(kSlotFriendPosts);
        fnd::mainAsync([self, hotPosts, hotRooms, friendPosts] {
            // Filling touches the tables, so the view must still be loaded when the stored values
            // arrive.
            if (self && self->isViewLoaded())
                self->fillFromCache(hotPosts, hotRooms, friendPosts);
        });
    });
}

// Puts the stored pages into the tables, then asks the server for the selected segment. It can run
// before or after a reply has come, and more than once, as after a logout.
void HomeViewControllerV4::fillFromCache(const fnd::Value &hotPosts, const fnd::Value &hotRooms,
                                         const fnd::Value &friendPosts) {
    if (!hotTopic_)
        hotTopic_ = std::make_unique<WeiBoList>();
    if (!roomListHot_)
        roomListHot_ = std::make_unique<RoomList>();
    if (!friendTopic_)
        friendTopic_ = std::make_unique<WeiBoList>();

    // A list that has answered already shows its reply. A list whose request is running is not
    // filled under it: its cached page is decoded into a list of its own for the table.
    if (!replied_[kFriendPosts]) {
        WeiBoList spare;
        WeiBoList &list = cachedList(*friendTopic_, spare, friendPosts);
        const auto &posts = list.weiboList();
        // Fewer than 3 stored posts count as no page. The friends' list then stays empty, unlike
        // the two hot lists, which show placeholders.
        friendTopicTV_->setItems(posts.size() >= 3 ? FlexCellData::dataWithArray(posts, QStringLiteral("WeiboRich")) : FlexRow());
        // The spare list is about to go out of scope; the table's rows have been built from it by
        // now.
        spare.endRequests();
    }
    if (!replied_[kHotRooms]) {
        RoomList spare;
        const auto &rooms = cachedList(*roomListHot_, spare, hotRooms).roomList;
        // 2 stored rooms are replaced by placeholders, 3 are shown as they are.
        FlexRow items = FlexCellData::dataWithArray(rooms.size() >= 3 ? rooms : placeholders<Room>(), QStringLiteral("Room"));
        // Added in either case, so the banner has its row before the first reply too.
        items.prepend(bannerItem());
        hotRoomTV_->setItems(items);
        spare.endRequests();
    }
    if (!replied_[kHotPosts]) {
        WeiBoList spare;
        const auto &posts = cachedList(*hotTopic_, spare, hotPosts).weiboList();
        hotTopicTV_->setItems(FlexCellData::dataWithArray(posts.size() >= 3 ? posts : placeholders<WeiBo>(), QStringLiteral("Weibo")));
        spare.endRequests();
    }
    // Comes after the tables have their items, because a refresh of a hot list resets the very
    // list object the stored page was decoded into.
    loadSelectedSegment();
    // The friends' live rooms are missing here because they have no stored page.
    for (FlexTableView *t : {friendTopicTV_, hotRoomTV_, hotTopicTV_})
        t->reloadData();
}

// For segment 0 this asks for the friends' posts, the part of that segment that has a stored page.
// The friends' live rooms are requested when the strip or the segment is clicked.
void HomeViewControllerV4::loadSelectedSegment() {
    switch (segctlView_->selectedSegmentIndex()) {
    case 2: APIGetHotTopics(true); break;
    case 1: APIGetHotRooms(true); break;
    case 0: APIGetWeiboListMyFollow(true); break;
    default: break;
    }
}

// ---- loading ----

void HomeViewControllerV4::APIGetHotRooms(bool refresh) {
    // A running request wins over a refresh as well as over a next page: the new call is dropped,
    // and the running one will settle the header and footer.
    if (roomListHot_ && roomListHot_->isStarted())
        return;
    if (!roomListHot_)
        roomListHot_ = std::make_unique<RoomList>();
    QPointer<HomeViewControllerV4> self(this);
    // Attached before the request is sent, so that no status change is missed.
    roomListHot_->initWithObserver(this, [self](const fnd::KeyChange &c) {
        if (self)
            self->onHotRooms(statusOf(c));
    });
    if (refresh) {
        // Empties the list object and not the table, whose rows stay in place until onHotRooms()
        // replaces them.
        roomListHot_->reset();
        roomListHot_->getRoomHotRefresh();
        // The banner sits on top of this list, so a refresh of the rooms renews it as well.
        getAdsData();
    } else {
        roomListHot_->getRoomHotMore();
    }
    // Hidden again by the status handler, on success and on failure.
    common::showActivityIndicator(this);
}

void HomeViewControllerV4::APIGetHotTopics(bool refresh) {
    if (!hotTopic_)
        hotTopic_ = std::make_unique<WeiBoList>();
    // As with the hot rooms, a call made while a request runs is dropped, refresh or not.
    if (hotTopic_->isStarted())
        return;
    QPointer<HomeViewControllerV4> self(this);
    hotTopic_->initWithObserver(this, [self](const fnd::KeyChange &c) {
        if (self)
            self->onHotTopics(statusOf(c));
    });
    hotTopic_->setType(12);
    if (refresh) {
        // Starts the list over; without it a refresh would build on the pages loaded so far. The
        // shown rows are not affected.
        hotTopic_->reset();
        hotTopic_->refresh();
    } else {
        hotTopic_->gotoNextPage();
    }
    common::showActivityIndicator(this);
}

void HomeViewControllerV4::APIGetRoomListMyFollow(bool refresh) {
    // The friends' live rooms need an account, so an anonymous user sends no request and no
    // indicator is started.
    if (isAnonymous())
        return;
    // Keeps a repeated click on the strip or a further scroll step from disturbing the request
    // under way.
    if (lUserList_ && lUserList_->isStarted())
        return;
    if (!lUserList_)
        lUserList_ = std::make_unique<LiverUserList>();
    QPointer<HomeViewControllerV4> self(this);
    lUserList_->initWithObserver(this, [self](const fnd::KeyChange &c) {
        if (self)
            self->onLiveUsers(statusOf(c));
    });
    lUserList_->apiType = 3;
    if (refresh) {
        lUserList_->reset();
        lUserList_->refresh();
    } else {
        lUserList_->gotoNextPage();
    }
    common::showActivityIndicator(this);
}

// Unlike the other list loaders, this one lets a refresh through while a request is running; only
// a next page has to wait its turn.
void HomeViewControllerV4::APIGetWeiboListMyFollow(bool refresh) {
    if (!friendTopic_)
        friendTopic_ = std::make_unique<WeiBoList>();
    // A next page while one is on its way is the same page: asking again would cancel it, and
    // the bottom of the list asks on every scroll step.
    if (!refresh && friendTopic_->isStarted())
        return;
    QPointer<HomeViewControllerV4> self(this);
    friendTopic_->initWithObserver(this, [self](const fnd::KeyChange &c) {
        if (self)
            self->onFriendTopics(statusOf(c));
    });
    friendTopic_->setType(3);
    // A refresh (the strip opened, a pull) asks for the newest page whole rather than what is new
    // since the newest row, so the rows already shown take their works' counts as they are now;
    // one that fails leaves the rows and the list's place, so the next page still comes.
    if (refresh)
        friendTopic_->refreshAfresh();
    else
        friendTopic_->gotoNextPage();
    common::showActivityIndicator(this);
}

// Fetches into squareAPI_, separate from the squareV3_ object on show, so the visible banner stays
// whole until a complete reply is there.
void HomeViewControllerV4::getAdsData() {
    if (!squareAPI_)
        squareAPI_ = std::make_unique<SquareV3>();
    QPointer<HomeViewControllerV4> self(this);
    squareAPI_->initWithObserver(this, [self](const fnd::KeyChange &c) {
        if (self)
            self->onBanner(statusOf(c));
    });
    squareAPI_->refreshWithBanner();
}

// ---- results ----

void HomeViewControllerV4::finishHeader(int index) {
    FlexTableView *const tables[] = {friendRoomTV_, friendTopicTV_, hotRoomTV_, hotTopicTV_};
    // The index is checked against the headers made so far, so a call before viewDidLoad() has
    // added them does nothing. `tables` must keep the order used there.
    if (index >= 0 && index < tableViewPyxs_.size())
        tableViewPyxs_[index]->pyxRefreshScrollViewDataSourceDidFinishedLoading(tables[index]);
}

// Stores what the table shows and not what the last reply held, so joined pages and changed counts
// are kept. The list object is temporary and serves just to write the slot.
void HomeViewControllerV4::storeShownPosts(FlexTableView *table, int slot) {
    WeiBoList cached;
    cached.fillWithArray(FlexCellData::weibosFromCellData(table->items()));
    Session::sharedSession()->setCacheObject(slot, cached);
    // Ends the temporary list's requests before it goes out of scope.
    cached.endRequests();
}

void HomeViewControllerV4::takeCounts(const fnd::Value &counts) {
    // A work's counts moved (a like, a comment...): its rows show them, and the next start shows
    // them too, not those of the last refresh.
    const std::pair<FlexTableView *, int> lists[] = {{friendTopicTV_, kSlotFriendPosts}, {hotTopicTV_, kSlotHotPosts}};
    for (const auto &[table, slot] : lists) {
        // The loop does not stop at the first match, as the same work may stand in more than one
        // row.
        bool held = false;
        for (const auto &post : FlexCellData::weibosFromCellData(table->items()))
            if (post && WeiBoCounts::apply(counts, *post))
                held = true;
        if (!held)
            continue;
        table->reloadData();
        // Before a list's first reply its rows are the stored page or placeholders. Writing those
        // back could replace a stored page with empty posts.
        if (table == friendTopicTV_ ? replied_[kFriendPosts] : replied_[kHotPosts])
            storeShownPosts(table, slot);
    }
}

void HomeViewControllerV4::setMoreFooter(FlexTableView *table) { table->setTailViewWithStyle(needMore(table) ? -1 : 1); }

// The usual last step of a status handler: it shows the new rows and hides the indicator the
// loader started. Items, tail and footer should be set before it.
void HomeViewControllerV4::reloadTable(FlexTableView *table) {
    table->reloadData();
    common::hideActvityIndicator(this);
}

// The item refers to the shared squareV3_ object, so onBanner() can update that object and reload
// without replacing the row.
FlexItem HomeViewControllerV4::bannerItem() const { return FlexCellData::make(squareV3_, QStringLiteral("SquareV3"), 0); }

// Builds the tail row for an empty list. The tag travels with the item and comes back in
// onEvent(), where "0" makes a tap open the friend finder and "1" leaves it without effect.
FlexItem HomeViewControllerV4::emptyNote(const QString &note, const QString &tag, const QString &image) const {
    FlexItem item = FlexCellData::make(QStringLiteral("empty"), QStringLiteral("Empty"), 0);
    item->info.note = note;
    item->info.tag = tag;
    if (!image.isEmpty())
        item->info.image = ui::Image::named(image);
    return item;
}

void HomeViewControllerV4::onHotRooms(int status) {
    // A failure keeps the rows and the replied_ flag as they are, so a stored page can still be
    // filled in later. The header and the indicator must be settled here too, or they would go on
    // showing a load.
    if (status == kFailed) {
        hotRoomTV_->nextPageFailed(roomListHot_->error());
        finishHeader(2);
        reloadTable(hotRoomTV_);
        return;
    }
    if (status != kFinished)
        return;
    hotRoomTV_->nextPageArrived();
    // From now on fillFromCache() leaves this table alone.
    replied_[kHotRooms] = true;
    const FlexRow page = FlexCellData::dataWithArray(roomListHot_->roomList, QStringLiteral("Room"));
    // Action 1 marks the reply to a refresh, which replaces the rows; any other reply is treated
    // as a next page.
    if (roomListHot_->action == 1) {
        FlexRow items = page;
        // An empty reply gives an empty table rather than a banner standing alone.
        if (!items.isEmpty())
            items.prepend(bannerItem());
        hotRoomTV_->setItems(items);
        // Stored for a refresh and not for a next page, so the next start opens with the newest
        // first page.
        Session::sharedSession()->setCacheObject(kSlotHotRooms, *roomListHot_);
    } else {
        // The next page follows the shown rooms. A room the list shows already (a page that
        // starts with the last room of the one before, or a room that moved up the hot order
        // between two pages) is not shown twice; no shown room is dropped for it.
        FlexRow &items = hotRoomTV_->mutableItems();
        // With rooms A, B, C shown and a page of C, D, the set holds A, B, C; C is skipped and D
        // is appended. Rooms without an id cannot be compared and are appended as they come.
        QSet<QString> shown;
        for (const FlexItem &item : items)
            if (const auto room = item ? item->as<Room>() : nullptr; room && !room->rid.isEmpty())
                shown.insert(room->rid);
        for (const FlexItem &item : page) {
            const auto room = item->as<Room>();
            if (room && !room->rid.isEmpty() && shown.contains(room->rid))
                continue;
            items.append(item);
        }
    }
    // The header, then the footer, then the reload: the footer depends on whether the list has
    // more data, which is known once the reply is in.
    finishHeader(2);
    setMoreFooter(hotRoomTV_);
    reloadTable(hotRoomTV_);
}

// Follows the same course as onHotRooms(), without a banner and without a check for repeated
// entries.
void HomeViewControllerV4::onHotTopics(int status) {
    if (status == kFailed) {
        hotTopicTV_->nextPageFailed(hotTopic_->error());
        finishHeader(3);
        reloadTable(hotTopicTV_);
        return;
    }
    if (status != kFinished)
        return;
    hotTopicTV_->nextPageArrived();
    replied_[kHotPosts] = true;
    const FlexRow page = FlexCellData::dataWithArray(hotTopic_->weiboList(), QStringLiteral("Weibo"));
    if (hotTopic_->action() == 1) {
        hotTopicTV_->setItems(page);
        // The first page just received is what the next start will show; next pages are not
        // stored.
        Session::sharedSession()->setCacheObject(kSlotHotPosts, *hotTopic_);
    } else {
        hotTopicTV_->mutableItems().append(page);
    }
    finishHeader(3);
    setMoreFooter(hotTopicTV_);
    reloadTable(hotTopicTV_);
}

// This list has no cache slot and no replied_ flag: it shows who is live now, so it begins empty
// at each start.
void HomeViewControllerV4::onLiveUsers(int status) {
    if (status == kFailed) {
        friendRoomTV_->nextPageFailed(lUserList_->error());
        finishHeader(0);
        reloadTable(friendRoomTV_);
        return;
    }
    if (status != kFinished)
        return;
    friendRoomTV_->nextPageArrived();
    const FlexRow page = FlexCellData::dataWithArray(lUserList_->userList, QStringLiteral("User"));
    if (lUserList_->action == 1)
        friendRoomTV_->setItems(page);
    else
        friendRoomTV_->mutableItems().append(page);
    finishHeader(0);
    // Done here rather than through reloadTable(), because the tail row still has to be chosen
    // before the table is reloaded.
    common::hideActvityIndicator(this);
    if (!page.isEmpty()) {
        setMoreFooter(friendRoomTV_);
        friendRoomTV_->setTailData(nullptr);
    } else {
        friendRoomTV_->setTailData(emptyNote(QStringLiteral("暂无歌友在线，快去关注吧"), QStringLiteral("0"),
                                             QStringLiteral("mainpage_find_friend")));
        friendRoomTV_->setTailViewWithStyle(-1);
    }
    // rowCount() includes the tail row, so the reload comes after the tail has been set or
    // cleared.
    friendRoomTV_->reloadData();
}

void HomeViewControllerV4::onFriendTopics(int status) {
    if (status == kFailed) {
        friendTopicTV_->nextPageFailed(friendTopic_->error());
        finishHeader(1);
        reloadTable(friendTopicTV_);
        return;
    }
    if (status != kFinished)
        return;
    friendTopicTV_->nextPageArrived();
    replied_[kFriendPosts] = true;
    // Refreshes and next pages take the same path: PostPages::joined() combines the shown posts
    // with the reply, and the result replaces the table's items. The branch below decides about
    // storing, tail and footer.
    friendTopicTV_->setItems(FlexCellData::dataWithArray(
        PostPages::joined(FlexCellData::weibosFromCellData(friendTopicTV_->items()), *friendTopic_), QStringLiteral("WeiboRich")));
    if (friendTopic_->action() == 1) {
        // Must follow setItems() above, since it reads the rows back from the table.
        storeShownPosts(friendTopicTV_, kSlotFriendPosts);
        finishHeader(1);
        // Tests the joined rows and not the reply, so the note appears when nothing at all is left
        // to show.
        if (!friendTopicTV_->items().isEmpty()) {
            friendTopicTV_->setTailData(nullptr);
            friendTopicTV_->setTailViewWithStyle(1);
        } else {
            // Carries the tag "1", so a tap on this note does not open the friend finder.
            friendTopicTV_->setTailData(emptyNote(QStringLiteral("暂无作品动态，快去关注吧"), QStringLiteral("1"), QString()));
            friendTopicTV_->setTailViewWithStyle(-1);
        }
    } else {
        finishHeader(1);
        setMoreFooter(friendTopicTV_);
    }
    reloadTable(friendTopicTV_);
}

// A failed banner request changes nothing: the former banner stays and no error is shown.
void HomeViewControllerV4::onBanner(int status) {
    if (status != kFinished)
        return;
    // Copies the blocks into the object that the banner row refers to, then the reload redraws it.
    squareV3_->allItems = squareAPI_->allItems;
    hotRoomTV_->reloadData();
}

// ---- segments, strip, more, refresh ----

void HomeViewControllerV4::onSegmentClick(KUISegmentControlView *control) {
    // Callers may pass null; the screen's own control is read then.
    const int index = control ? control->selectedSegmentIndex() : segctlView_->selectedSegmentIndex();
    if (index == 1 || index == 2) {
        FlexTableView *table = index == 1 ? hotRoomTV_ : hotTopicTV_;
        // The refresh is asked for at every click, also on the segment already shown. The old rows
        // stay visible until the reply.
        index == 1 ? APIGetHotRooms(true) : APIGetHotTopics(true);
        groupView_->bringSubviewToFront(table);
        table->setContentOffset(QPointF(0, 0), true);
    } else if (index == 0) {
        // Goes through the strip's own handler, so the matching list is shown, refreshed and
        // scrolled to the top just as if the strip had been clicked. An index other than 0 counts
        // as 1.
        HatRefreshHeadButtonClicked(hatView_, hatView_->selectIndex() != 0 ? 1 : 0);
        groupView_->bringSubviewToFront(friendView_);
    }
}

void HomeViewControllerV4::HatRefreshHeadButtonClicked(HatRefreshHeadView *, int index) {
    appLog(QStringLiteral("HatRefreshHeadButtonClicked is %1").arg(index));
    loginBtn_->setHidden(!isAnonymous());
    blankView_->setHidden(true);
    // An unknown index leaves both lists as they are; the login button and the blank view have
    // been updated by then.
    if (index != 0 && index != 1)
        return;
    FlexTableView *shown = index == 0 ? friendRoomTV_ : friendTopicTV_;
    // Exactly one of the two is visible afterwards, as they occupy the same place.
    friendRoomTV_->setHidden(index != 0);
    friendTopicTV_->setHidden(index != 1);
    index == 0 ? APIGetRoomListMyFollow(true) : APIGetWeiboListMyFollow(true);
    shown->setContentOffset(QPointF(0, 0), true);
}

// Tells whether a further page can be had. A list object not created yet means no, as does a table
// this screen does not know.
bool HomeViewControllerV4::needMore(ui::TableView *table) {
    if (table == hotTopicTV_)
        return hotTopic_ && hotTopic_->hasMoreData();
    if (table == hotRoomTV_)
        return roomListHot_ && roomListHot_->hasMoreData();
    if (table == friendTopicTV_)
        return friendTopic_ && friendTopic_->hasMoreData();
    // Here a running request also counts as no, a condition the other three lists do not have.
    if (table == friendRoomTV_)
        return lUserList_ && lUserList_->hasMoreData() && !lUserList_->isStarted();
    return false;
}

// Asks for the next page of the given table. A call made while that list is still loading is
// dropped by the loader, so repeated calls do not stack up requests.
void HomeViewControllerV4::doMore(ui::TableView *table) {
    if (table == hotTopicTV_)
        APIGetHotTopics(false);
    else if (table == hotRoomTV_)
        APIGetHotRooms(false);
    else if (table == friendTopicTV_)
        APIGetWeiboListMyFollow(false);
    else if (table == friendRoomTV_)
        APIGetRoomListMyFollow(false);
}

void HomeViewControllerV4::pyxRefreshTableHeaderDidTriggerRefresh(PYXRefreshTableHeaderView *header) {
    // The cast serves to look the pointer up in the list. A header that is not there gives -1 and
    // falls to the default branch.
    switch (tableViewPyxs_.indexOf(static_cast<PYXHatRefreshTableHeaderView *>(header))) {
    case 0: APIGetRoomListMyFollow(true); break;
    case 1:
        APIGetWeiboListMyFollow(true);
        break;
    case 2: APIGetHotRooms(true); break;
    case 3: APIGetHotTopics(true); break;
    default: break;
    }
}

// Uses the same index order as the refresh callback above. A next page on its way counts as
// loading too, since both kinds of request run on the same list object.
bool HomeViewControllerV4::pyxRefreshTableHeaderDataSourceIsLoading(PYXRefreshTableHeaderView *header) {
    switch (tableViewPyxs_.indexOf(static_cast<PYXHatRefreshTableHeaderView *>(header))) {
    case 0: return lUserList_ && lUserList_->isStarted();
    case 1: return friendTopic_ && friendTopic_->isStarted();
    case 2: return roomListHot_ && roomListHot_->isStarted();
    case 3: return hotTopic_ && hotTopic_->isStarted();
    default: return false;
    }
}

QDateTime HomeViewControllerV4::pyxRefreshTableHeaderDataSourceLastUpdated(PYXRefreshTableHeaderView *) {
    return QDateTime::currentDateTime();
}

// ---- events ----

void HomeViewControllerV4::pushNamed(const QString &className, const fnd::Value &setup) {
    KBaseViewController *screen = ScreenFactory::create(className, setup);
    lastPushed = screen;
    common::pushView(this, screen);
}

void HomeViewControllerV4::onEvent(const FlexEvent &e) {
    const FlexItem item = e.data;
    // Handled before the check for a missing item, because the table's own events carry no data
    // and would be dropped there.
    if (e.type == QLatin1String("tableview")) {
        // Plain scroll steps and the "loadcell" events end here; reaching the bottom is what
        // matters to this screen.
        if (e.event != QLatin1String("scroll_bottom"))
            return;
        auto *table = qobject_cast<FlexTableView *>(e.view);
        if (!table)
            return;
        // One page at a time: the footer spins until the page comes or is said to have failed.
        if (!table->askNextPage() && !needMore(table) && table->tailData() &&
            table->tailData()->text().contains(QLatin1String("empty")))
            table->setTailViewWithStyle(-1);
        return;
    }
    // The remaining event types act on an item, so an event without one is ignored.
    if (!item)
        return;
    if (e.type == QLatin1String("room")) {
        // A placeholder room (shown before the first reply) opens nothing.
        const auto room = item->as<Room>();
        if (room && !room->rid.isEmpty()) {
            appLog(QStringLiteral("roomCellClicked room id is %1").arg(room->rid));
            pushVideoLivingRoom(room->toDict());
        }
    } else if (e.type == QLatin1String("weibo")) {
        // Words without a recording have nothing to play: the player would wait on an empty
        // stage. The post lists leave such a row as it is, and so does the feed.
        const auto post = item->as<WeiBo>();
        if (post && PostPlayback::isPlayable(*post))
            ScreenFactory::playWeibo(this, post);
    } else if (e.type == QLatin1String("liveuser")) {
        const auto user = item->as<LiveUser>();
        // A friend may be listed without a room, or with one that has no id; a tap does nothing
        // then.
        if (user && user->room && !user->room->rid.isEmpty())
            pushVideoLivingRoom(user->room->toDict());
    } else if (e.type == QLatin1String("uid")) {
        const QString uid = item->text();
        if (!uid.isEmpty())
            pushUserZoneViewWithUid(uid);
    } else if (e.type == QLatin1String("empty")) {
        // Looks at the tag given to emptyNote(): "0" goes on to the friend finder, "1" stops here.
        if (item->info.isEmpty() || item->info.tag.toInt() != 0)
            return;
        onFindFriendButtonClicked();
    } else if (e.type == QLatin1String("radioitem")) {
        if (const auto radio = item->as<RadioItem>())
            pushRadioItemView(*radio);
    }
}

void HomeViewControllerV4::onFindFriendButtonClicked() {
    pushNamed(QStringLiteral("RecomViewController"), fnd::Value{{"nib", QString("RecomViewController")}});
}

void HomeViewControllerV4::handleUserTapAction() { appLog(QStringLiteral("handleUserTapAction 11111111")); }

// ---- app events ----

void HomeViewControllerV4::onNotification(const QString &name) {
    // The tables used below exist once the view has been loaded.
    if (!isViewLoaded())
        return;
    // Clears both friends' lists, rows and tail notes alike, because they belonged to the account
    // that has gone. The hot lists are the same for everyone and keep their rows.
    if (name == QLatin1String("notif_logout")) {
        friendRoomTV_->setItems({});
        friendRoomTV_->setTailData(nullptr);
        friendRoomTV_->reloadData();
        // The list objects are reset as well as the tables; otherwise a later next page would
        // continue from the former account's place.
        if (lUserList_)
            lUserList_->reset();
        friendTopicTV_->setItems({});
        friendTopicTV_->setTailData(nullptr);
        friendTopicTV_->reloadData();
        if (friendTopic_)
            friendTopic_->reset();
        // Must be cleared before the cache is read, because fillFromCache() passes over a list
        // that has already replied.
        replied_[kFriendPosts] = false;
        // Read on this thread, so the tables are filled before the click below selects and
        // refreshes a list.
        readFromCache(false);
        onSegmentClick(segctlView_);
    } else if (name == QLatin1String("notif_verification_login")) {
        // After a login the visible segment is requested again, this time for the new account.
        onSegmentClick(segctlView_);
    }
}

// ---- my room ----

void HomeViewControllerV4::getAccountInfo() {
    // The button is made by buildViews(); before that there is nothing to update.
    if (!myLiveBtn_)
        return;
    if (isAnonymous()) {
        myLiveBtn_->setImage(ui::Image::named(QStringLiteral("mainpage_openShow")));
        return;
    }
    // Assumes at first that the user has a room. If the account holds no room id the server is
    // asked, and onMyRoom() puts the other picture back when there is none.
    myLiveBtn_->setImage(ui::Image::named(QStringLiteral("mainpage_myShow")));
    Account *account = Session::sharedSession()->account();
    accountUid_ = account->uid();
    if (account->room()->rid.isEmpty())
        getMyRoomInfo();
}

void HomeViewControllerV4::getMyRoomInfo() {
    // A Room object of the screen's own, so the reply does not change the one held by the account.
    // It is kept between calls because onButtonClicked() reads it.
    if (!room_)
        room_ = std::make_unique<Room>();
    QPointer<HomeViewControllerV4> self(this);
    room_->initWithObserver(this, [self](const fnd::KeyChange &c) {
        if (self)
            self->onMyRoom(statusOf(c));
    });
    room_->getMyRoomInfo();
}

void HomeViewControllerV4::onMyRoom(int status) {
    // A reply without a room id is a normal result: the user has no room yet, and the button
    // offers to open one. A failure leaves the button as it was.
    if (status == kFinished)
        myLiveBtn_->setImage(ui::Image::named(room_->rid.isEmpty() ? QStringLiteral("mainpage_openShow")
                                                                   : QStringLiteral("mainpage_myShow")));
    else if (status == kFailed)
        appLog(QStringLiteral("room == kSongContext_Status_Error"));
}

void HomeViewControllerV4::onButtonClicked(ui::Control *sender) {
    if (sender == myLiveBtn_) {
        if (isAnonymous()) {
            pushLoginView();
            return;
        }
        // Held as a shared pointer so that the raw pointer taken from it below stays valid during
        // the call.
        std::shared_ptr<Room> own = Session::sharedSession()->account()->room();
        // The account's room comes first, then the one fetched by getMyRoomInfo(). The second may
        // be null or have no id; in both cases the screen for creating a room is opened.
        const Room *room = !own->rid.isEmpty() ? own.get() : room_.get();
        if (room && !room->rid.isEmpty())
            pushVideoLivingRoom(room->toDict());
        else
            pushNamed(QStringLiteral("ManageRoomViewController"),
                      fnd::Value{{"nib", QString("ManageRoomViewController")}, {"isCreateNewRoom", true}});
        appLog(QStringLiteral("_myLiveBtn clicked"));
    } else if (sender == loginBtn_) {
        pushLoginView();
    }
}

// ---- launch advertisement ----

void HomeViewControllerV4::resetLaunchShownForTests() { g_launchShown = false; }

// Replaces squareLaunch_ with a new object filled from the cache slot that onLaunchList() writes.
// With nothing stored it holds no pictures to show.
void HomeViewControllerV4::getLaunchImageViewPropertyFromLocal() {
    squareLaunch_ = std::make_unique<SquareV3>();
    Session::sharedSession()->fillWithCache(kSlotLaunch, *squareLaunch_);
}

// Moves the stored counter on by one and returns the new value, so that successive starts show
// different pictures. A stored 4 becomes 5, and with 3 pictures the caller shows number 5 % 3 = 2.
int HomeViewControllerV4::getCurrentLaunchImageIndex() {
    fnd::UserDefaults &defaults = fnd::UserDefaults::standard();
    const std::int64_t stored = defaults.integerForKey(kLaunchIndexKey);
    // A stored value out of range (damaged, or from elsewhere) starts the turn again.
    std::int64_t next = stored + 1;
    if (stored < 0 || next >= std::numeric_limits<int>::max())
        next = 0;
    defaults.setInteger(next, kLaunchIndexKey);
    return int(next);
}

void HomeViewControllerV4::showLaunchView() {
    getLaunchImageViewPropertyFromLocal();
    for (const SquareCategoryItem &block : squareLaunch_->allItems)
        launchItems_ = block.rrobj ? block.rrobj->items : std::vector<RadioItem>();
    // Leaves before the counter is moved, and keeps the remainder below from dividing by zero.
    if (launchItems_.empty())
        return;
    const unsigned index = unsigned(getCurrentLaunchImageIndex()) % unsigned(launchItems_.size());
    const RadioItem &item = launchItems_[index];
    const double now = fnd::wallTime();
    // Both ends of the period count as inside it. An item outside its period is not replaced by
    // another one; this start simply shows no picture.
    if (now >= item.startTime && now <= item.endTime)
        addLaunchView(item);
}

void HomeViewControllerV4::addLaunchView(const RadioItem &item) {
    // A picture not in the cache yet would leave an invisible view over the window: it is only
    // fetched, for a later start.
    if (!UIAsyncImageView::isCachedForURL(item.image, true)) {
        UIAsyncImageView::classLoadImage(item.image, {}, {});
        return;
    }
    ui::Application *app = ui::Application::sharedApplication();
    // At this early moment the application may have no key window yet, so its first window is
    // taken instead.
    ui::Window *window = app->keyWindow() ? app->keyWindow() : app->firstWindow();
    if (!window)
        return;
    auto *launch = new LaunchView(window->bounds());
    // removeLaunchView() finds the view by this tag.
    launch->setTag(kLaunchTag);
    launch->setItem(item);
    launch->setLaunchDelegate(this);
    launch->showLaunchImageView();
    view()->addSubview(launch);
    window->addSubview(launch);
    launchView_ = launch;
    // Negative times become 0 and long ones are cut to the cap. A value that is not finite is
    // turned into 0 beforehand, since clamp() would hand NaN through unchanged.
    const double shown = std::isfinite(item.lastTime) ? std::clamp(item.lastTime, 0.0, kLaunchDisplayCap) : 0.0;
    QPointer<HomeViewControllerV4> self(this);
    fnd::afterDelay(this, shown, [self] {
        if (self)
            self->removeLaunchView();
    });
}

// Searches the window by tag, so it finds nothing and returns when a tap has already taken the
// picture away before the timer fired.
void HomeViewControllerV4::removeLaunchView() {
    ui::Application *app = ui::Application::sharedApplication();
    ui::Window *window = app->keyWindow() ? app->keyWindow() : app->firstWindow();
    ui::View *launch = window ? window->viewWithTag(kLaunchTag) : nullptr;
    if (!launch)
        return;
    // The fade takes half a second, during which a tap or the end of the screen may delete the
    // view; both blocks therefore test this pointer.
    QPointer<ui::View> target(launch);
    ui::View::animate(0.5, [target] {
        if (target)
            target->setAlpha(0);
    }, [target](bool) {
        if (target)
            target->removeFromSuperviewAndDelete();
    });
}

void HomeViewControllerV4::onLaunchViewClicked(const RadioItem &item) {
    appLog(QStringLiteral("onLaunchViewClicked"));
    // A picture without a link ignores the tap and stays until its time is up.
    if (item.url.isEmpty())
        return;
    const RadioItem target = item;   // the view that carried the item goes now
    if (launchView_) {
        // Detached first, so the view sends nothing more to this screen while it is being removed.
        launchView_->setLaunchDelegate(nullptr);
        launchView_->removeFromSuperviewAndDelete();
    }
    pushRadioItemView(target);
}

void HomeViewControllerV4::getLaunchImageViewPropertyFromServer() {
    appLog(QStringLiteral("getLaunchImageViewProperty"));
    // Normally the object made by showLaunchView() is used again. It is missing when this screen
    // did not run that step, as for a second home screen in the same process.
    if (!squareLaunch_)
        squareLaunch_ = std::make_unique<SquareV3>();
    QPointer<HomeViewControllerV4> self(this);
    squareLaunch_->initWithObserver(this, [self](const fnd::KeyChange &c) {
        if (self)
            self->onLaunchList(statusOf(c));
    });
    squareLaunch_->refreshLaunchView();
}

void HomeViewControllerV4::onLaunchList(int status) {
    // The stored list is not touched on failure, so the next start can still use it.
    if (status == kFailed) {
        appLog(QStringLiteral("squareLaunch.context.status == kSongContext_Status_Error"));
        return;
    }
    if (status != kFinished)
        return;
    for (const SquareCategoryItem &block : squareLaunch_->allItems) {
        launchItems_ = block.rrobj ? block.rrobj->items : std::vector<RadioItem>();
        // Fetched ahead of time because addLaunchView() shows a picture only if it is in the image
        // cache already.
        for (const RadioItem &item : launchItems_)
            UIAsyncImageView::classLoadImage(item.image, {}, {});
    }
    // Read back by getLaunchImageViewPropertyFromLocal() at the next start.
    Session::sharedSession()->setCacheObject(kSlotLaunch, *squareLaunch_);
}
