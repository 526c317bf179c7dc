#include "RechargeListViewController.h"

#include "AccountUi.h"
#include "AlixPayOrderSonvelaList.h"
#include "CoinLook.h"
#include "ContextError.h"
#include "RechargeListTableView.h"
#include "ScreenCommon.h"

#include <QPointer>

namespace {
int kListFirst, kListMore;
}  // namespace

RechargeListViewController::RechargeListViewController(QObject *parent) : KBaseViewController(parent) {}

RechargeListViewController::~RechargeListViewController() {
    if (list_)
        list_->removeContextObserver(this);
}

void RechargeListViewController::viewDidLoad() {
    KBaseViewController::viewDidLoad();
    ui::View *v = CoinLook::contentView(this);
    table_ = new RechargeListTableView(v->bounds());
    table_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    table_->rechargeTableViewType = 2;
    table_->setKdelegate(this);
    v->addSubview(table_);
    AccountUi::installBar(this, QStringLiteral("交易明细"));
}

void RechargeListViewController::viewWillAppear(bool animated) {
    KBaseViewController::viewWillAppear(animated);
    load(true);
}

void RechargeListViewController::load(bool first) {
    if (!list_)
        list_ = RequestObj::makeShared<AlixPayOrderSonvelaList>();
    QPointer<RechargeListViewController> self(this);
    list_->initWithObserverContext(this, first ? &kListFirst : &kListMore, [self, first](const fnd::KeyChange &c) {
        if (self)
            self->onStatus(first, int(c.newValue.toInt64()));
    });
    first ? list_->getUserPurchasesRefresh() : list_->getUserPurchasesMore();
    isLoading = true;
    common::showActivityIndicator(this);
}

void RechargeListViewController::doMore() { load(false); }

void RechargeListViewController::onStatus(bool first, int status) {
    if (status != 3 && status != 4)
        return;
    isLoading = false;
    common::hideActvityIndicator(this);
    table_->setTableFooterView(nullptr);
    if (status == 4) {
        AccountUi::toast(ContextError::errorString(list_->error().code()));
        return;
    }
    if (first)
        table_->purchaseList = list_->presents;
    else
        table_->purchaseList.insert(table_->purchaseList.end(), list_->presents.begin(), list_->presents.end());
    table_->reloadData();
}

void RechargeListViewController::scrollViewDidScroll(ui::ScrollView *scrollView) {
    if (scrollView != table_ || isLoading || !list_ || table_->contentSize().height() <= 0)
        return;
    if (table_->contentOffset().y() < table_->contentSize().height() - table_->frame().height())
        return;
    if (!list_->hasMoreData()) {
        table_->setTableFooterView(nullptr);
        return;
    }
    CoinLook::showLoadingFooter(table_);
    doMore();
}
