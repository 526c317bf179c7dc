/*
 * Drives the loading of a user's zone and keeps its account, posts and album in step with the
 * screen. An account must be in place before refresh() can ask for the profile; a successful reply
 * redraws the view and, while needRefresh is set, starts the posts and the album. Replies arrive
 * through observers keyed by context, and their status, 3 for success and 4 for failure, picks the
 * next step. m_weiboList brings one page at a time, while m_allWeiboList gathers the pages the
 * table shows. isBusy holds back a further page while one is under way.
 */
#include "UserDetailViewController.h"
#include "UserDetailViewController-internal.h"

#include "Account.h"
#include "ActionSheet.h"
#include "AlertView.h"
#include "AppLog.h"
#include "Application.h"
#include "BlackList.h"
#include "Button.h"
#include "ContextError.h"
#include "DateConstellation.h"
#include "FeedBack.h"
#include "Gift.h"
#include "Font.h"
#include "Image.h"
#include "ImageCache.h"
#include "ImageView.h"
#include "ImagePickerDelegate.h"
#include "JQPhotoScrollViewController.h"
#include "KUserDetailTableViewV2.h"
#include "Label.h"
#include "Layer.h"
#include "MyUIImageView.h"
#include "NavigationController.h"
#include "NavigationBarFake.h"
#include "Notification.h"
#include "RQPageControl.h"
#include "PYXSimpleRefreshTableHeaderView.h"
#include "Screen.h"
#include "Scheduler.h"
#include "UserDefaults.h"
#include "Files.h"
#include "KVersion.h"
#include "PhotoAlbum.h"
#include "PhotoList.h"
#include "PhotoViewController.h"
#include "RQAlertPrompt.h"
#include "Room.h"
#include "SVTallyxLog.h"
#include "ScreenCommon.h"
#include "ScreenFactory.h"
#include "ScrollView.h"
#include "Session.h"
#include "SongContext.h"
#include "StringCustom.h"
#include "StringFrame.h"
#include "TextField.h"
#include "UIAsyncImageView.h"
#include "UserRelation.h"
#include "WeiBo.h"
#include "WeiBoList.h"
#include "Window.h"
#include "ZoneText.h"

#include <QDate>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

using namespace userzone;

UserDetailViewController::UserDetailViewController(QObject *parent) : KBaseViewController(parent) {
    m_weiboList = std::make_unique<WeiBoList>();
    m_allWeiboList.reserve(20);
    needRefresh = true;
}

// The account is shared and can outlive this controller, so its observers, and those of its photo
// list, must come off here. Requests that were never created are null and are skipped.
UserDetailViewController::~UserDetailViewController() {
    for (RequestObj *model : std::initializer_list<RequestObj *>{m_ur.get(), m_blackList.get(), m_weiboList.get(), gift_.get()})
        if (model)
            model->removeContextObserver(this);
    if (gift_)
        gift_->cancelRequest();
    if (m_account) {
        m_account->removeContextObserver(this);
        m_account->cancelRequest();
        m_account->photoList()->removeContextObserver(this);
        m_account->photoList()->cancelRequest();
    }
}

// A uid and a direct path can both be given. An empty uid or title is not applied, so the zone
// keeps the title it has and viewDidLoad fills in a default if there is none.
void UserDetailViewController::configure(UserDetailViewController *zone, const fnd::Value &setup) {
    const fnd::Value given = setup.value(QStringLiteral("account"));
    auto account = RequestObj::makeShared<Account>();
    const QString uid = given.QVMStringForKey(QStringLiteral("uid"));
    if (!uid.isEmpty())
        account->setUid(uid);
    if (given.boolForKey(QStringLiteral("isDirectAPI"))) {
        account->setIsDirectAPI(true);
        account->setDirectAPIPath(given.QVMStringForKey(QStringLiteral("directAPIPath")));
    }
    zone->setAccount(account);
    const QString title = setup.QVMStringForKey(QStringLiteral("title"));
    if (!title.isEmpty())
        zone->setTitle(title);
}

// The old account is detached and its request cancelled before the pointer changes, so a late
// profile reply for it cannot redraw the zone. m_user refers to the same object as m_account and
// has to change with it.
void UserDetailViewController::setAccount(std::shared_ptr<Account> account) {
    if (m_account) {
        m_account->removeContextObserver(this);
        m_account->cancelRequest();
    }
    m_account = std::move(account);
    m_user = m_account;
}

KUserDetailTableViewV2 *UserDetailViewController::tableView() const { return table_; }
RQPageControl *UserDetailViewController::pageControl() const { return pageControl_; }
PYXSimpleRefreshTableHeaderView *UserDetailViewController::pullHeader() const { return pyxHead_; }
UIAsyncImageView *UserDetailViewController::headLevelImage() const { return m_headLevelImage; }

bool UserDetailViewController::signedInUserIsAnonymous() const { return Session::sharedSession()->isAnonymous(); }

// Compares uids, not pointers, because the zone usually holds its own Account object for the same
// user. This is separate from isMyZone_: a plain zone can also show the signed-in user. An
// anonymous session never owns an account.
bool UserDetailViewController::isOwnAccount() const {
    Account *me = Session::sharedSession()->account();
    return m_account && me && !me->isAnonymous() && m_account->uid() == me->uid();
}

void UserDetailViewController::push(ui::ViewController *next) {
    if (!next)
        return;
    KBaseViewController::lastPushed = next;
    common::pushView(this, next);
}

// ---- life cycle ----

void UserDetailViewController::viewDidLoad() {
    KBaseViewController::viewDidLoad();
    // The steps below use the account without a null test, so a zone opened with none gets an
    // empty one. refresh() then sends no profile request for it, as it has no uid.
    if (!m_account)
        setAccount(RequestObj::makeShared<Account>());
    buildHeader();
    // Runs after buildHeader because it reads the height of the picture. A picture 400 high gives
    // a band of 400 - 238 = 162, the part that stays hidden until the user pulls down. The table,
    // the pull header and the scrolling all work from this one value.
    imageBackgroundHidenHeight = zoneBackgroundImageView->height() - kBandTop;
    table_->setLineNum(imageBackgroundHidenHeight);
    // The y of -460 equals the height, so the view ends exactly where the table's content begins
    // and shows only on a pull.
    pyxHead_ = new PYXSimpleRefreshTableHeaderView(QRectF(0, -460, kWidth, 460));
    pyxHead_->setDelegate(this);
    pyxHead_->setOffsetHeight(imageBackgroundHidenHeight);
    table_->addSubview(pyxHead_);
    refresh();
    if (title().isEmpty())
        setTitle(QStringLiteral("空间"));
    reDraw(m_account);
    creteatePageControl();
    table_->reloadData();
}

void UserDetailViewController::viewWillAppear(bool animated) {
    KBaseViewController::viewWillAppear(animated);
    if (table_) {
        table_->setType(isOwnAccount() ? 1 : 0);
        // The negative top inset shifts the content up by the hidden band: with a band of 162 the
        // top inset is -162.
        table_->setContentInset(ui::EdgeInsets{-imageBackgroundHidenHeight, 0, 0, 0});
    }
    // Both tests are needed: the own pictures appear only in the own zone and only while its
    // account is the signed-in one.
    const bool own = isMyZone_ && isOwnAccount();
    if (postsArrow_)
        postsArrow_->setHidden(!isMyZone_);
    if (moreButton)
        setButtonPictures(moreButton, own ? QStringLiteral("userzone_my_level") : QStringLiteral("userzone_more"));
    if (photosButton)
        setButtonPictures(photosButton, own ? QStringLiteral("userzone_photo") : QStringLiteral("userzone_private_message"),
                          own ? QStringLiteral("userzone_photo") : QStringLiteral("userzone_private_message"));
    common::hideNavBar(this, false);
    common::hideTabBar(this, false);
    // The money button shows the balance as it is now (a recharge may have changed it).
    if (isOwnAccount() && !signedInUserIsAnonymous())
        sendGetBalance();
}

void UserDetailViewController::viewWillDisappear(bool animated) {
    KBaseViewController::viewWillDisappear(animated);
}

void UserDetailViewController::cancelRequest() {
    KBaseViewController::cancelRequest();
    if (m_account) {
        m_account->cancelRequest();
        m_account->photoList()->cancelRequest();
    }
    if (m_weiboList)
        m_weiboList->cancelRequest();
    if (m_ur)
        m_ur->cancelRequest();
    if (m_blackList)
        m_blackList->cancelRequest();
    // A cancelled next page may bring no status to clear the flag, and needMore() would then
    // refuse further pages.
    isBusy = false;
}

// ---- loading ----

void UserDetailViewController::refresh() {
    // The black list is asked only about somebody else and only for a signed-in user. A uid of "0"
    // counts as no uid, but an account with a direct path can load without one.
    if (!m_account)
        return;
    if (!isOwnAccount() && !signedInUserIsAnonymous())
        checkBlackList();
    const bool named = !m_account->uid().isEmpty() && m_account->uid() != QLatin1String("0");
    if (named || m_account->isDirectAPI())
        getAccountRefresh();
}

// The callback holds a QPointer, so a reply that comes after the controller is gone does nothing.
void UserDetailViewController::getAccountRefresh() {
    QPointer<UserDetailViewController> self(this);
    m_account->initWithObserverContext(this, &kProfileContext, [self](const fnd::KeyChange &c) {
        if (self)
            self->onProfileStatus(statusOf(c));
    });
    if (m_account->isDirectAPI())
        m_account->setDirectAPIPath(m_account->directAPIPath());
    m_account->refresh(Session::sharedSession());
}

void UserDetailViewController::onProfileStatus(int status) {
    if (status == 3) {
        updateView();
        // needRefresh is not cleared here, so each successful profile reply while it is set starts
        // the posts again from the first page. The view is redrawn before that, so the header does
        // not wait for the posts.
        if (needRefresh) {
            m_weiboList->reset();
            getReleaseWeiboRefresh();
            QPointer<UserDetailViewController> self(this);
            m_account->getPhotos(this, [self](const fnd::KeyChange &c) {
                if (self)
                    self->onAlbumStatus(statusOf(c));
            }, &kAlbumContext);
        }
    } else if (status == 4) {
        ZoneText::toast(ContextError::errorString(m_account->error().code()));
        appLog(QStringLiteral("UserDetailViewController profile error %1").arg(m_account->error().code()));
    }
    // Failure closes the pull header too; otherwise it would stay open after an error.
    if (status == 3 || status == 4)
        finishPullHeader();
}

void UserDetailViewController::finishPullHeader() {
    if (pyxHead_ && table_)
        pyxHead_->pyxRefreshScrollViewDataSourceDidFinishedLoading(table_);
}

// The posts are asked for directly because refresh() reaches them only after a successful profile
// reply, and sends no profile request for an account with neither uid nor direct path. When the
// profile does arrive, the list is reset and loaded once more.
void UserDetailViewController::pyxRefreshTableHeaderDidTriggerRefresh(PYXRefreshTableHeaderView *) {
    getReleaseWeiboRefresh();
    needRefresh = true;
    refresh();
}

bool UserDetailViewController::pyxRefreshTableHeaderDataSourceIsLoading(PYXRefreshTableHeaderView *) {
    return m_weiboList && m_weiboList->isStarted();
}

QDateTime UserDetailViewController::pyxRefreshTableHeaderDataSourceLastUpdated(PYXRefreshTableHeaderView *) {
    return QDateTime::currentDateTime();
}

void UserDetailViewController::updateView() {
    if (!table_)
        return;
    table_->setAccount(m_account);
    reDraw(m_account);
    table_->reloadData();
    bringOverlaysToFront();
}

// The order matters: the view raised last lies on top, so the reminder covers the page dots and
// the dots cover the pull header. Call this after reloading the rows.
void UserDetailViewController::bringOverlaysToFront() {
    if (!table_)
        return;
    if (pyxHead_)
        table_->bringSubviewToFront(pyxHead_);
    if (pageControl_)
        table_->bringSubviewToFront(pageControl_);
    if (remindView)
        table_->bringSubviewToFront(remindView);
}

void UserDetailViewController::getReleaseWeiboRefresh() {
    WeiBoList &list = *m_weiboList;
    list.setUser_id(m_account->uid());
    list.setType(0);
    QPointer<UserDetailViewController> self(this);
    // First and next pages share one list object; the context and the flag in the callback tell
    // onPostsStatus whether to replace the posts or append to them.
    list.initWithObserverContext(this, &kPostsFirstContext, [self](const fnd::KeyChange &c) {
        if (self)
            self->onPostsStatus(statusOf(c), true);
    });
    list.refresh(Session::sharedSession());
}

void UserDetailViewController::getReleaseWeiboMore() {
    // Set before the request goes out, so that needMore() refuses a second one while this runs.
    // Success, failure and cancelRequest() clear it.
    isBusy = true;
    WeiBoList &list = *m_weiboList;
    list.setUser_id(m_account->uid());
    list.setType(0);
    QPointer<UserDetailViewController> self(this);
    list.initWithObserverContext(this, &kPostsNextContext, [self](const fnd::KeyChange &c) {
        if (self)
            self->onPostsStatus(statusOf(c), false);
    });
    list.gotoNextPage(Session::sharedSession());
}

void UserDetailViewController::reloadPosts() {
    if (!table_)
        return;
    table_->setSourceData(m_allWeiboList);
    table_->reloadData();
    bringOverlaysToFront();
}

// A failure keeps the posts already gathered and passes the error to the table. Statuses other
// than 3 and 4 change nothing.
void UserDetailViewController::onPostsStatus(int status, bool firstPage) {
    if (status == 4) {
        isBusy = false;
        finishPullHeader();
        if (table_) {
            table_->nextPageFailed(m_weiboList->error());
            table_->reloadData();
        }
        return;
    }
    if (status != 3)
        return;
    finishPullHeader();
    const auto &page = m_weiboList->weiboList();
    if (firstPage) {
        m_allWeiboList.clear();
        m_allWeiboList.insert(m_allWeiboList.end(), page.begin(), page.end());
        // An empty reply empties the list on screen too, and the list says it has no works.
        if (table_)
            table_->setEmptyNote(ZoneText::localized(QStringLiteral("Product Count Is Zero")));
        reloadPosts();
        // The list was just refilled, so only the first page is stored. An empty reply leaves the
        // earlier cached posts in place.
        if (isOwnAccount() && isMyZone_ && !page.empty()) {
            WeiBoList cached;
            cached.fillWithArray(m_allWeiboList);
            Session::sharedSession()->setCacheObject(kPostsCacheSlot, cached);
        }
    } else {
        isBusy = false;
        // Appended in reply order: 20 posts on screen and a page of 20 make 40.
        m_allWeiboList.insert(m_allWeiboList.end(), page.begin(), page.end());
        reloadPosts();
    }
}

void UserDetailViewController::onAlbumStatus(int status) {
    if (status == 3)
        addToAlbum(*m_account->photoList());
    else if (status == 4)
        appLog(QStringLiteral("UserDetailViewController album error %1").arg(m_account->photoList()->error().code()));
}

// Replaces the whole album. An empty reply leaves photos_ null, so users of photos() must expect
// null.
void UserDetailViewController::addToAlbum(const PhotoList &list) {
    const QList<PhotoPair> pairs = PhotoAlbum::pairsOf(list);
    if (pairs.isEmpty()) {
        photos_.reset();
        return;
    }
    // The album screen may hold the old album: it keeps its own copy of what it shows.
    photos_ = std::make_shared<PhotoAlbum>();
    photos_->pairs = pairs;
}

// Unlike addToAlbum, this changes the shared album in place, so a screen holding the same pointer
// sees the new photos. An empty reply leaves the album as it is.
void UserDetailViewController::insertToAlbum(const PhotoList &list, int position) {
    const QList<PhotoPair> pairs = PhotoAlbum::pairsOf(list);
    if (pairs.isEmpty())
        return;
    if (!photos_)
        photos_ = std::make_shared<PhotoAlbum>();
    // A reply that lists the whole album brings photos we have: only the new ones go in.
    QSet<QString> known;
    // Photos are matched by the pid of the big picture. One without a pid cannot be matched and is
    // inserted every time.
    for (const PhotoPair &p : photos_->pairs)
        if (!p.big.pid().isEmpty())
            known.insert(p.big.pid());
    // Clamped to the album's ends: with 4 photos, position 10 becomes 4 and appends, and -1
    // becomes 0. Advancing the index after each insert keeps the reply's order, so A and B put at
    // 0 stand as A, B and then the old photos.
    int at = std::clamp(position, 0, photos_->count());
    for (const PhotoPair &p : pairs) {
        if (!p.big.pid().isEmpty() && known.contains(p.big.pid()))
            continue;
        photos_->pairs.insert(at++, p);
    }
}

bool UserDetailViewController::needMore(ui::TableView *) { return m_weiboList && m_weiboList->hasMoreData() && !isBusy; }

void UserDetailViewController::doMore(ui::TableView *) { getReleaseWeiboMore(); }
