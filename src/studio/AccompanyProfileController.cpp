/*
 * Runs the accompaniment page by loading the song's details and its popular works side by side and
 * feeding both into one table. Each request reports through an observer callback carrying a
 * status: 3 is handled as success and 4, for the works, as failure. The table asks back through
 * needMore and doMore for further pages, which are merged without repeats. Leaving the page
 * cancels whatever is pending.
 */
#include "AccompanyProfileController.h"

#include "Label.h"
#include "Font.h"
#include "ScreenCommon.h"
#include "Session.h"
#include "Song.h"
#include "StudioText.h"
#include "WeiBo.h"
#include "WeiBoList.h"
#include "iVelum.h"

#include <QSet>

namespace {
// Passed by address as observer contexts, one for each kind of request; the values themselves are
// not used.
int kDetailsContext, kFirstPageContext, kNextPageContext, kTodayFirstContext, kTodayNextContext;

// Appends the posts not shown yet; answers how many were new.
int appendNew(std::vector<std::shared_ptr<WeiBo>> &shown, const std::vector<std::shared_ptr<WeiBo>> &page) {
    // The set starts with the posts on show and grows with each one added, so repeats inside the
    // page are caught too. With a and b shown, a page of b, c, c adds c once and answers 1. Null
    // posts are skipped, and posts with an empty tid are always added because they cannot be
    // compared.
    QSet<QString> ids;
    for (const auto &p : shown)
        ids.insert(p->tid());
    int added = 0;
    for (const auto &p : page) {
        if (!p || (!p->tid().isEmpty() && ids.contains(p->tid())))
            continue;
        ids.insert(p->tid());
        shown.push_back(p);
        ++added;
    }
    return added;
}
}  // namespace

AccompanyProfileController::AccompanyProfileController(QObject *parent) : KBaseViewController(parent) {}

AccompanyProfileController::~AccompanyProfileController() { cancelAll(); }

void AccompanyProfileController::viewDidLoad() {
    KBaseViewController::viewDidLoad();
    m_arrTodayPopular.reserve(8);
    m_arrHistoryPopular.reserve(8);
    m_weiboList_todayPopular = std::make_unique<WeiBoList>();
    m_weiboList_todayPopular->initWithPageCount(0, 20);
    m_weiboList_historyPopular = std::make_unique<WeiBoList>();
    m_weiboList_historyPopular->initWithPageCount(0, 20);
    // The code below dereferences the song without checks, so a page opened without one gets an
    // empty Song.
    if (!m_song)
        m_song = std::shared_ptr<Song>(new Song());

    bzTableView_ = new BzDetailTableView(view()->bounds());
    bzTableView_->setAutoresizingMask(ui::FlexibleHeight | ui::FlexibleWidth);
    bzTableView_->setKdelegate(this);
    bzTableView_->setHiddenTabBar(true);
    view()->addSubview(bzTableView_);
    blankView_ = new ui::View(QRectF(0, 140, view()->bounds().width(), 60));
    auto *label = new ui::Label(blankView_->bounds());
    label->setFont(ui::Font::systemFontOfSize(14));
    label->setTextColor(QColor(150, 150, 150));
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setText(QStringLiteral("还没有人演唱这首歌，快来抢沙发吧~"));
    blankView_->addSubview(label);
    blankView_->setHidden(true);
    view()->addSubview(blankView_);

    // The table works on a Song of its own, which onDetails later updates field by field. The uid
    // is set on it because the table matches download events by uid.
    auto header = m_song->copy();
    header->setUid(m_song->uid());
    bzTableView_->setSong(header);
    bzTableView_->reloadData();
    // Comes after setSong, because onDetails writes into the table's song and gives up if there is
    // none.
    getSongInfo();
    getHistoryPopular();
}

void AccompanyProfileController::viewWillAppear(bool animated) {
    KBaseViewController::viewWillAppear(animated);
    common::hideNavBar(this, false);
    common::hideTabBar(this, false);
}

void AccompanyProfileController::viewWillDisappear(bool animated) {
    KBaseViewController::viewWillDisappear(animated);
    cancelAll();
}

void AccompanyProfileController::cancelRequest() {
    KBaseViewController::cancelRequest();
    cancelAll();
}

// The tests are needed because the destructor also comes here, possibly before viewDidLoad has
// created the lists or a song was set.
void AccompanyProfileController::cancelAll() {
    if (m_weiboList_historyPopular)
        m_weiboList_historyPopular->cancelRequest();
    if (m_weiboList_todayPopular)
        m_weiboList_todayPopular->cancelRequest();
    if (m_song)
        m_song->cancelRequest();
}

void AccompanyProfileController::getSongInfo() {
    // The callback holds the page weakly, so an answer that arrives after the page is gone does
    // nothing.
    QPointer<AccompanyProfileController> self(this);
    m_song->initWithObserverContext(this, &kDetailsContext, [self](const fnd::KeyChange &c) {
        if (self)
            self->onDetails(int(c.newValue.toInt64()));
    });
    m_song->refresh(Session::sharedSession());
}

// Copies the loaded details into the header's song and leaves its uid alone, so download events
// still match. Any status but 3 keeps the header as it was.
void AccompanyProfileController::onDetails(int status) {
    auto header = bzTableView_ ? bzTableView_->song() : nullptr;
    if (status != 3 || !header)
        return;
    header->setSingerPic_big(m_song->singerPic_big());
    header->setSingerPic(m_song->singerPic());
    header->setName(m_song->name());
    header->setLyrcPath(m_song->lyrcPath());
    header->setSinger(m_song->singer());
    header->setPath(m_song->path());
    bzTableView_->reloadData();
}

void AccompanyProfileController::getHistoryPopular() {
    common::showActivityIndicator(this);
    WeiBoList &list = *m_weiboList_historyPopular;
    // Starting over needs both resets: the list returns to its beginning, and the flag that ended
    // an earlier paging no longer blocks needMore.
    list.reset();
    historyExhausted_ = false;
    QPointer<AccompanyProfileController> self(this);
    list.initWithObserverContext(this, &kFirstPageContext, [self](const fnd::KeyChange &c) {
        if (self)
            self->onHistory(int(c.newValue.toInt64()), true);
    });
    list.setType(13);
    list.setBzid(m_song->bzid());
    list.refresh(Session::sharedSession());
}

void AccompanyProfileController::popView() { common::popView(this); }

// Continues the list where it stands, so unlike the first load it neither resets it nor shows the
// activity indicator.
void AccompanyProfileController::getHistoryPopularNext() {
    WeiBoList &list = *m_weiboList_historyPopular;
    QPointer<AccompanyProfileController> self(this);
    list.initWithObserverContext(this, &kNextPageContext, [self](const fnd::KeyChange &c) {
        if (self)
            self->onHistory(int(c.newValue.toInt64()), false);
    });
    list.setType(13);
    list.setBzid(m_song->bzid());
    list.gotoNextPage(Session::sharedSession());
}

// A first page replaces the works on show, a later one is appended. Other statuses are ignored,
// which leaves the indicator turning until 3 or 4 arrives.
void AccompanyProfileController::onHistory(int status, bool firstPage) {
    if ((status != 3 && status != 4) || !bzTableView_ || !blankView_)
        return;
    const auto &page = m_weiboList_historyPopular->weiboList();
    if (firstPage) {
        common::hideActvityIndicator(this);
        if (status == 3) {
            if (!page.empty()) {
                // The old works are dropped only once a page with content is there; an empty or
                // failed first page leaves the array untouched.
                m_arrHistoryPopular.clear();
                appendNew(m_arrHistoryPopular, page);
                bzTableView_->setSourceData(m_arrHistoryPopular);
                bzTableView_->reloadData();
            } else {
                blankView_->setHidden(false);
            }
        } else {
            if (iVelum *toast = iVelum::makeText(StudioText::localized(QStringLiteral("NetWorking Proplem"))))
                toast->show();
            bzTableView_->reloadData();
            blankView_->setHidden(true);
        }
        return;
    }
    if (status == 3) {
        // If all 20 posts of a page are already shown, 0 are added and needMore answers false from
        // then on, until getHistoryPopular runs again.
        if (appendNew(m_arrHistoryPopular, page) == 0)
            historyExhausted_ = true;
        bzTableView_->setSourceData(m_arrHistoryPopular);
        bzTableView_->reloadData();
    }
    blankView_->setHidden(true);
}

// Today's popular works: the page keeps the machinery, nothing in the app starts it.
void AccompanyProfileController::getTodayPopular() {
    common::showActivityIndicator(this);
    WeiBoList &list = *m_weiboList_todayPopular;
    list.reset();
    QPointer<AccompanyProfileController> self(this);
    list.initWithObserverContext(this, &kTodayFirstContext, [self](const fnd::KeyChange &c) {
        if (self)
            self->onToday(int(c.newValue.toInt64()), true);
    });
    list.setType(12);
    list.refresh(Session::sharedSession());
}

void AccompanyProfileController::getTodayPopularNext() {
    WeiBoList &list = *m_weiboList_todayPopular;
    QPointer<AccompanyProfileController> self(this);
    list.initWithObserverContext(this, &kTodayNextContext, [self](const fnd::KeyChange &c) {
        if (self)
            self->onToday(int(c.newValue.toInt64()), false);
    });
    list.setType(12);
    list.gotoNextPage(Session::sharedSession());
}

// Either outcome takes the indicator away, but only status 3 changes the array. The works are just
// collected here and not passed to the table.
void AccompanyProfileController::onToday(int status, bool firstPage) {
    if (firstPage && (status == 3 || status == 4))
        common::hideActvityIndicator(this);
    if (status != 3)
        return;
    if (firstPage)
        m_arrTodayPopular.clear();
    appendNew(m_arrTodayPopular, m_weiboList_todayPopular->weiboList());
}

// The list test covers calls made before viewDidLoad. After that both the list's own answer and
// the exhausted flag must allow another page.
bool AccompanyProfileController::needMore(ui::TableView *) {
    return m_weiboList_historyPopular && m_weiboList_historyPopular->hasMoreData() && !historyExhausted_;
}

void AccompanyProfileController::doMore(ui::TableView *) { getHistoryPopularNext(); }
