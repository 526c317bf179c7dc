/*
 * Stacks three gift tables on one rectangle under a segment bar and fills the chosen one from the
 * network. A tab click shows one table and calls doAPI, which puts a new list in list_, observes
 * it for that tab and starts the request. The reply arrives in onStatus, which fills that tab's
 * table and lets showBlankView decide about the empty text. Further pages go through needMore and
 * doMore on the same list_. showBlankView also records currentTabIndex, so doMore works on the tab
 * whose load last ended, not on the one last clicked.
 */
#include "GiftViewController.h"

#include "AccountUi.h"
#include "CoinLook.h"
#include "Font.h"
#include "Gift.h"
#include "GiftList.h"
#include "GiftListTableView.h"
#include "Image.h"
#include "Label.h"
#include "ScreenCommon.h"
#include "ScreenFactory.h"

#include <QPointer>

namespace {
// One observation context per tab.
int kTabContexts[3];
}  // namespace

GiftViewController::GiftViewController(QObject *parent) : KBaseViewController(parent) { setHidesBottomBarWhenPushed(true); }

// Detaches the observer and cancels the request while the members still exist.
GiftViewController::~GiftViewController() { dropList(); }

void GiftViewController::registerMaker() {
    ScreenFactory::registerScreen(QStringLiteral("GiftViewController"), [](const fnd::Value &setup) -> KBaseViewController * {
        auto *screen = new GiftViewController;
        // The id has to be set before the view loads, because viewDidLoad already starts a request
        // with it.
        screen->setGiftUserId(setup.QVMStringForKey(QStringLiteral("giftUserId")));
        return screen;
    });
}

void GiftViewController::viewDidLoad() {
    KBaseViewController::viewDidLoad();
    ui::View *v = CoinLook::contentView(this);
    const double w = v->width();
    v->setBackgroundColor(QColor(242, 242, 242));

    m_segControlView = new KUISegmentControlView(QRectF(0, 0, w, kSegmentHeight));
    QList<KUISegment> items;
    for (const QString &title : {QStringLiteral("最近的"), QStringLiteral("贡献榜"), QStringLiteral("礼物库")}) {
        KUISegment s = KUISegment::initWithData(ui::Image(), ui::Image::named(QStringLiteral("findSong_pressed")), QString(), title);
        s.font = ui::Font::systemFontOfSize(16);
        s.selectedTitleColor = Qt::white;
        s.defaultTitleColor = QColor(50, 49, 49);
        items << s;
    }
    m_segControlView->setItems(items);
    m_segControlView->setGap(0);
    m_segControlView->setup();
    m_segControlView->setBackgroundColor(Qt::white);
    m_segControlView->setDelegate(this);
    v->addSubview(m_segControlView);

    // All three tables take the room below the bar: a view 480 high leaves them 440, starting at y
    // 40. Only their hidden flags tell which one is seen.
    const QRectF listFrame(0, kSegmentHeight, w, v->height() - kSegmentHeight);
    recentGiftTable_ = new GiftTableView(listFrame);
    payoffGiftTable_ = new GiftTableView(listFrame);
    recentGiftTable_->tableType = 0;
    payoffGiftTable_->tableType = 1;
    for (GiftTableView *t : {recentGiftTable_, payoffGiftTable_}) {
        t->viewController = this;
        t->setKdelegate(this);
        t->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
        v->addSubview(t);
    }
    giftListTable_ = new GiftListTableView(listFrame);
    giftListTable_->setGiftListTableType(1);
    giftListTable_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    v->addSubview(giftListTable_);

    m_blankView = new ui::View(QRectF(0, kSegmentHeight + 100, w, 40));
    // This view lies over the tables, so it must let touches through for the table below to stay
    // usable.
    m_blankView->setUserInteractionEnabled(false);
    m_blankLabel = new ui::Label(QRectF(0, 0, w, 40));
    m_blankLabel->setTextAlignment(ui::TextAlignment::Center);
    m_blankLabel->setTextColor(QColor(120, 120, 120));
    m_blankView->addSubview(m_blankLabel);
    m_blankView->setHidden(true);
    v->addSubview(m_blankView);

    m_segControlView->setSelectedSegmentIndex(0);
    // This is doAPI(0), a request and not a local read. It comes last because onStatus uses the
    // tables and the blank label without checking them for null.
    readFromCache();
    AccountUi::installBar(this, QStringLiteral("礼物"));
}

void GiftViewController::viewWillDisappear(bool animated) {
    KBaseViewController::viewWillDisappear(animated);
    // Only the request is stopped. The list object stays, so needMore can still ask it for more
    // pages after the screen returns.
    if (list_)
        list_->cancelRequest();
    // A cancelled request ends without a reply: nothing is loading any more.
    loading_ = false;
    common::hideActvityIndicator(this);
}

void GiftViewController::onSegmentClick(KUISegmentControlView *segment) {
    const int tab = segment->selectedSegmentIndex();
    // The index later selects from kTabContexts and from the texts in showBlankView, both of three
    // entries, so anything outside 0 to 2 ends here.
    if (tab < 0 || tab > 2)
        return;
    recentGiftTable_->setHidden(tab != 0);
    payoffGiftTable_->setHidden(tab != 1);
    giftListTable_->setHidden(tab != 2);
    if (tab == 0) {
        // onStatus appends to this table whatever the page is, so the old rows must go first: 20
        // rows loaded again would otherwise become 40. The second tab needs no such step, since
        // its rows are replaced when page 1 arrives and stay visible until then.
        recentGiftTable_->giftArray.clear();
        recentGiftTable_->reloadData();
    } else if (tab == 1) {
        payoffGiftTable_->reloadData();
    } else {
        giftListTable_->reloadData();
    }
    doAPI(tab);
}

void GiftViewController::dropList() {
    if (!list_)
        return;
    // The observer goes before the cancel, so a status change caused by cancelling cannot reach
    // onStatus.
    list_->removeContextObserver(this);
    list_->cancelRequest();
    list_.reset();
}

void GiftViewController::observe(int tab) {
    QPointer<GiftViewController> self(this);
    // The tab is captured by value, so a reply is filed under the tab it was asked for even if
    // another is selected by then. The weak pointer turns a late reply into nothing once the
    // screen is gone.
    list_->initWithObserverContext(this, &kTabContexts[tab], [self, tab](const fnd::KeyChange &c) {
        if (self)
            self->onStatus(tab, int(c.newValue.toInt64()));
    });
}

void GiftViewController::doAPI(int tab) {
    common::showActivityIndicator(this);
    dropList();
    list_ = RequestObj::makeShared<GiftList>();
    // The flag and the observer are both set before the request starts. A reply that came at once
    // would then still be seen, and its reset of loading_ would not be overwritten.
    loading_ = true;
    observe(tab);
    if (tab == 0)
        list_->getUserGiftList(giftUserId);
    else if (tab == 1)
        list_->getgiftbyuserRefresh(giftUserId);
    else
        list_->getMyGiftGroup(giftUserId);
}

// Refusing while a load runs keeps two pages from being requested at the same time.
bool GiftViewController::needMore(ui::TableView *) { return !loading_ && list_ && list_->hasMoreData(); }

void GiftViewController::doMore(ui::TableView *) {
    // The third tab is filled by a single request and has no next page to ask for.
    if (!list_ || currentTabIndex == 2)
        return;
    const int tab = currentTabIndex;
    // The list is reused here, so its earlier observation is removed before observe adds one. Two
    // registrations could run onStatus twice for one reply and append the page twice.
    list_->removeContextObserver(this);
    loading_ = true;
    observe(tab);
    if (tab == 0)
        list_->getUserGiftListMore(giftUserId);
    else
        list_->getgiftbyuserMore(giftUserId);
}

void GiftViewController::onStatus(int tab, int status) {
    // Only two states end a load: 3 brings data and 4 is a failure. Others are passed over and
    // leave the spinner running.
    if ((status != 3 && status != 4) || !list_)
        return;
    loading_ = false;
    common::hideActvityIndicator(this);
    if (status == 4 && tab < 2) {
        // A next page that failed stops its spinner and says so (the reload below keeps the rows).
        (tab == 0 ? recentGiftTable_ : payoffGiftTable_)->nextPageFailed(list_->error());
    }
    if (status == 3) {
        const auto &gifts = list_->gifts;
        if (tab == 0) {
            recentGiftTable_->giftArray.insert(recentGiftTable_->giftArray.end(), gifts.begin(), gifts.end());
        } else if (tab == 1) {
            // Page 1 replaces the rows and later pages add to them: 20 rows from page 1 and 20
            // from page 2 make 40, while a refresh goes back to 20.
            if (list_->page == 1)
                payoffGiftTable_->giftArray.clear();
            payoffGiftTable_->giftArray.insert(payoffGiftTable_->giftArray.end(), gifts.begin(), gifts.end());
        } else {
            // The reply holds the whole collection, so it replaces the old one instead of being
            // appended.
            giftListTable_->giftCountListArray = gifts;
        }
    }
    if (tab == 0)
        recentGiftTable_->reloadData();
    else if (tab == 1)
        payoffGiftTable_->reloadData();
    else
        giftListTable_->reloadData();
    showBlankView(tab);
}

void GiftViewController::showBlankView(int tab) {
    static const char *const texts[] = {"最近没人送你礼物~", "你的消费榜为空~", "你的礼物库为空~"};
    // The choice rests on the rows in the table, not on the reply, so a failed next page keeps the
    // blank text hidden as long as earlier rows exist.
    const bool empty = tab == 0   ? recentGiftTable_->giftArray.empty()
                       : tab == 1 ? payoffGiftTable_->giftArray.empty()
                                  : giftListTable_->giftCountListArray.empty();
    m_blankLabel->setText(QString::fromUtf8(texts[tab]));
    m_blankView->setHidden(!empty);
    currentTabIndex = tab;
}
