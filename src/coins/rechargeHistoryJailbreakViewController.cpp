/*
 * Shows two paged record lists under a two-tab head, with a list object and a table of its own for
 * each tab. First display, a tab switch and a scroll to the end all reach load(), which picks the
 * selected tab's list, registers an observer and starts a request. The list's status change comes
 * back through onStatus(), which copies the received page into the matching table. The blank note
 * and isLoading are shared by both tabs.
 */
#include "rechargeHistoryJailbreakViewController.h"

#include "AccountUi.h"
#include "AlixPayOrderSonvelaList.h"
#include "AppLog.h"
#include "ActivityIndicatorView.h"
#include "Button.h"
#include "CoinLook.h"
#include "ContextError.h"
#include "Font.h"
#include "Label.h"
#include "RechargeListTableView.h"
#include "ScreenCommon.h"
#include "ScreenFactory.h"
#include "SongContext.h"

#include <QPointer>

namespace {
// Used for their addresses alone: each is a distinct observer context for one pairing of tab and
// first or further page.
int kRechargeFirst, kRechargeMore, kPurchaseFirst, kPurchaseMore;
constexpr double kTabHeight = 40;
}  // namespace

rechargeHistoryJailbreakViewController::rechargeHistoryJailbreakViewController(QObject *parent) : KBaseViewController(parent) {}

rechargeHistoryJailbreakViewController::~rechargeHistoryJailbreakViewController() {
    // The lists are shared objects and may outlive this screen, so the observer is taken off here.
    // A tab that was never loaded has no list yet.
    for (const auto &list : {rechargeList_, purchaseList_})
        if (list)
            list->removeContextObserver(this);
}

void rechargeHistoryJailbreakViewController::pushFrom(KBaseViewController *from) {
    KBaseViewController *records = ScreenFactory::create(QStringLiteral("rechargeHistoryJailbreakViewController"),
                                                         fnd::Value{{"nib", QString("rechargeHistoryJailbreakViewController")}});
    KBaseViewController::lastPushed = records;
    common::pushView(from, records);
}

void rechargeHistoryJailbreakViewController::viewDidLoad() {
    KBaseViewController::viewDidLoad();
    ui::View *v = CoinLook::contentView(this);
    const double w = v->width();
    hatView_ = new HatRefreshHeadView(QRectF(0, 0, w, kTabHeight));
    QList<ui::Button *> tabs;
    for (const QString &title : {QStringLiteral("充值记录"), QStringLiteral("消费记录")}) {
        auto *b = new ui::Button(QRectF(0, 0, w / 2, kTabHeight));
        b->setBackgroundColor(Qt::transparent);
        b->setTitle(title);
        b->setTitleColor(QColor(106, 102, 107));
        b->setFont(ui::Font::fontWithName(QStringLiteral("Helvetica"), 13));
        tabs << b;
    }
    hatView_->setItems(tabs);
    hatView_->setUp();
    hatView_->setBackgroundColor(Qt::white);
    hatView_->setDelegate(this);
    v->addSubview(hatView_);

    const QRectF listFrame(0, kTabHeight, w, v->height() - kTabHeight);
    rechargeTable_ = new RechargeListTableView(listFrame);
    purchaseTable_ = new RechargeListTableView(listFrame);
    // Type 1 is the table that onStatus() fills with orders, type 2 the one it fills with
    // presents.
    rechargeTable_->rechargeTableViewType = 1;
    purchaseTable_->rechargeTableViewType = 2;
    for (RechargeListTableView *t : {rechargeTable_, purchaseTable_}) {
        t->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
        t->setKdelegate(this);
        v->addSubview(t);
    }
    // Both tables occupy the same frame, so one has to be hidden; HatRefreshHeadButtonClicked()
    // swaps them.
    purchaseTable_->setHidden(true);

    blankView_ = new ui::View(QRectF(0, 140, w, 40));
    // The note lies above the tables, so it must let touches through to the list below.
    blankView_->setUserInteractionEnabled(false);
    blankText_ = new ui::Label(QRectF(0, 0, w, 40));
    blankText_->setTextAlignment(ui::TextAlignment::Center);
    blankText_->setTextColor(QColor(120, 120, 120));
    blankView_->addSubview(blankText_);
    blankView_->setHidden(true);
    v->addSubview(blankView_);

    // Comes after the tables and the note are built, because onStatus() uses them without a null
    // check.
    refreshList();
    AccountUi::installBar(this, QStringLiteral("交易明细"));
}

// Answers false, meaning the recharge tab, while the head does not exist yet.
bool rechargeHistoryJailbreakViewController::onPurchases() const { return hatView_ && hatView_->selectIndex() != 0; }

void rechargeHistoryJailbreakViewController::HatRefreshHeadButtonClicked(HatRefreshHeadView *, int index) {
    appLog(QStringLiteral("HatRefreshHeadButtonClicked is %1").arg(index));
    rechargeTable_->setHidden(index != 0);
    purchaseTable_->setHidden(index == 0);
    // The load goes by the head's selectIndex(), not by the index passed here, so the head must
    // have updated its selection before it calls this method.
    refreshList();
}

void rechargeHistoryJailbreakViewController::refreshList() { load(true); }
void rechargeHistoryJailbreakViewController::moreList() { load(false); }

// Answers for the selected tab whatever table is passed, and false before that tab's first load.
bool rechargeHistoryJailbreakViewController::needMore(ui::TableView *) {
    const auto &list = onPurchases() ? purchaseList_ : rechargeList_;
    return list && list->hasMoreData();
}

void rechargeHistoryJailbreakViewController::load(bool first) {
    const bool purchases = onPurchases();
    // A reference to the member, so that the list made on first use is kept for later pages.
    std::shared_ptr<AlixPayOrderSonvelaList> &list = purchases ? purchaseList_ : rechargeList_;
    if (!list)
        list = RequestObj::makeShared<AlixPayOrderSonvelaList>();
    int *context = purchases ? (first ? &kPurchaseFirst : &kPurchaseMore) : (first ? &kRechargeFirst : &kRechargeMore);
    // The callback can fire after the screen is gone; the weak pointer then turns it into a no-op.
    QPointer<rechargeHistoryJailbreakViewController> self(this);
    list->initWithObserverContext(this, context, [self, purchases, first](const fnd::KeyChange &c) {
        if (self)
            self->onStatus(purchases, first, int(c.newValue.toInt64()));
    });
    if (purchases)
        first ? list->getUserPurchasesRefresh() : list->getUserPurchasesMore();
    else
        first ? list->getUserOrdersRefresh() : list->getUserOrdersMore();
    isLoading = true;
    common::showActivityIndicator(this);
}

void rechargeHistoryJailbreakViewController::onStatus(bool purchases, bool first, int status) {
    // Just 3 and 4 end a request: 3 brings a page, 4 an error. Other values leave the indicator
    // and isLoading untouched.
    if (status != 3 && status != 4)
        return;
    blankView_->setHidden(true);
    isLoading = false;
    common::hideActvityIndicator(this);
    AlixPayOrderSonvelaList &list = purchases ? *purchaseList_ : *rechargeList_;
    // Chosen by the flag captured when the request began, not by the selected tab, so an answer
    // arriving after a tab switch still fills its own table.
    RechargeListTableView *table = purchases ? purchaseTable_ : rechargeTable_;
    // The "more" spinner goes with every answer: a failed page leaves nothing loading.
    table->setTableFooterView(nullptr);
    // A failure keeps the rows already shown and leaves the blank note hidden.
    if (status == 4) {
        AccountUi::toast(ContextError::errorString(list.error().code()));
        return;
    }
    // Rows are appended, which relies on the list holding just the newest page: 20 rows shown plus
    // 20 received make 40. A first page replaces the old rows instead.
    if (purchases) {
        if (first)
            table->purchaseList.clear();
        table->purchaseList.insert(table->purchaseList.end(), list.presents.begin(), list.presents.end());
    } else {
        if (first)
            table->rechargeList.clear();
        table->rechargeList.insert(table->rechargeList.end(), list.orders.begin(), list.orders.end());
    }
    table->reloadData();
    const bool empty = purchases ? table->purchaseList.empty() : table->rechargeList.empty();
    // An empty further page merely means the end of the records, so the note is kept for an empty
    // first page.
    if (first && empty) {
        blankText_->setText(purchases ? QStringLiteral("您还没有消费过哦，快去送礼物吧") : QStringLiteral("您还没有充值过哦"));
        blankView_->setHidden(false);
    }
}

void rechargeHistoryJailbreakViewController::scrollViewDidScroll(ui::ScrollView *scrollView) {
    auto *table = qobject_cast<RechargeListTableView *>(scrollView);
    // An unfilled table must be skipped here: with height 0 and a 400-point frame the limit below
    // would be -400, and offset 0 would already count as the end.
    if (!table || table->isHidden() || isLoading || table->contentSize().height() <= 0)
        return;
    // With 1000 points of content in a 400-point frame, the next page is asked for from offset 600
    // on.
    if (table->contentOffset().y() < table->contentSize().height() - table->frame().height())
        return;
    if (!needMore(table)) {
        table->setTableFooterView(nullptr);
        return;
    }
    CoinLook::showLoadingFooter(table);
    doMore(table);
}
