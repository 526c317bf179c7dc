#include "RechargeViewController.h"

#include "Account.h"
#include "AccountUi.h"
#include "AlertView.h"
#include "AppLog.h"
#include "Button.h"
#include "Cheap.h"
#include "CheaperTableView.h"
#include "CoinLook.h"
#include "CoinPageLoader.h"
#include "ContextError.h"
#include "Font.h"
#include "IAPOrderTableViewCell.h"
#include "IAPProduct.h"
#include "IAPProductList.h"
#include "Label.h"
#include "Layer.h"
#include "NotificationCenter.h"
#include "ProgressBox.h"
#include "ScreenCommon.h"
#include "ScrollView.h"
#include "Session.h"
#include "SongContext.h"
#include "WDPurchase.h"
#include "WDPurchaseManage.h"
#include "rechargeHistoryJailbreakViewController.h"

#include <algorithm>

namespace {
int kProductsContext;
}  // namespace

RechargeViewController::RechargeViewController(QObject *parent)
    : KBaseViewController(parent), loader_(new CoinPageLoader(this)) {}

RechargeViewController::~RechargeViewController() {
    fnd::NotificationCenter::defaultCenter().removeObserver(this);
    if (products_)
        products_->removeContextObserver(this);
}

void RechargeViewController::viewDidLoad() {
    KBaseViewController::viewDidLoad();
    setTitle(QStringLiteral("充值"));
    ui::View *v = contentView();
    v->setBackgroundColor(QColor(242, 240, 244));
    backgroundScrollView_ = new ui::ScrollView(v->bounds());
    backgroundScrollView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    v->addSubview(backgroundScrollView_);

    auto *header = new ui::View(QRectF(10, 12, 300, 78));
    header->setBackgroundColor(Qt::white);
    header->layer()->setCornerRadius(6);
    backgroundScrollView_->addSubview(header);
    header->addSubview(CoinLook::coinIcon(QRectF(12, 19, 40, 40)));
    userNameLabel_ = new ui::Label(QRectF(64, 12, 220, 20));
    userNameLabel_->setFont(ui::Font::systemFontOfSize(14));
    userNameLabel_->setTextColor(QColor(90, 90, 90));
    header->addSubview(userNameLabel_);
    auto *caption = new ui::Label(QRectF(64, 40, 70, 24));
    caption->setFont(ui::Font::systemFontOfSize(14));
    caption->setText(QStringLiteral("悦币余额"));
    header->addSubview(caption);
    balanceLabel_ = new ui::Label(QRectF(134, 36, 150, 30));
    balanceLabel_->setFont(ui::Font::boldSystemFontOfSize(24));
    balanceLabel_->setTextColor(CoinLook::coinColour());
    header->addSubview(balanceLabel_);

    iapOrderTableView_ = new ui::TableView(QRectF(10, 102, 300, 0));
    iapOrderTableView_->setDataSource(this);
    iapOrderTableView_->setDelegate(this);
    iapOrderTableView_->setRowHeight(kProductRow);
    iapOrderTableView_->setScrollEnabled(false);
    backgroundScrollView_->addSubview(iapOrderTableView_);
    cheaperTableView_ = new CheaperTableView(QRectF(10, 122, 300, 0));
    backgroundScrollView_->addSubview(cheaperTableView_);

    rechargeHistoryBtn_ = AccountUi::barButton(QStringLiteral("交易明细"));
    rechargeHistoryBtn_->setParent(this);   // shown only to a signed-in user; the screen keeps it
    rechargeHistoryBtn_->setFrame(QRectF(0, 0, 72, 40));
    rechargeHistoryBtn_->addTarget(this, [this](ui::Control *) { onRechargeHistoryBtnClicked(); }, ui::ControlEventTouchUpInside);

    loginButton_ = new LoginButton(v->bounds());
    loginButton_->setHidden(true);
    v->addSubview(loginButton_);

    if (!Session::sharedSession()->isAnonymous())
        prepareForBalance();
}

ui::View *RechargeViewController::contentView() { return CoinLook::contentView(this); }

void RechargeViewController::viewWillAppear(bool animated) {
    KBaseViewController::viewWillAppear(animated);
    common::hideTabBar(this, true);
    // The page opens at its top, whatever the move below the drawn bar did to its offset.
    backgroundScrollView_->setContentOffset(QPointF(0, 0));
    if (Session::sharedSession()->isAnonymous()) {
        loginButton_->createFullButton();
        loginButton_->setFullScreenLoginDelegate(this);
        loginButton_->setHidden(false);
        contentView()->bringSubviewToFront(loginButton_);
    } else {
        loginButton_->setHidden(true);
        AccountUi::installBar(this, QStringLiteral("充值"), rechargeHistoryBtn_);
    }
}

void RechargeViewController::prepareForBalance() {
    WDPurchaseManage::setPurchaseDelegate(this);
    drawSomething();
    sendGetBalance();
    common::showActivityIndicator(this);
    sendIAPGetProducts();
    fnd::NotificationCenter &center = fnd::NotificationCenter::defaultCenter();
    center.removeObserver(this);
    center.addObserver(this, QStringLiteral("notif_netWorkChanged"), [this](const fnd::Notification &) { reachabilityChanged(); });
}

void RechargeViewController::drawSomething() {
    if (Account *me = Session::sharedSession()->account())
        userNameLabel_->setText(me->nickName());
}

void RechargeViewController::sendGetBalance() {
    QPointer<RechargeViewController> self(this);
    loader_->loadBalance([self](int balance) {
        if (self)
            self->balanceLabel_->setText(QString::number(balance));
    });
}

void RechargeViewController::sendIAPGetProducts() {
    if (!products_)
        products_ = RequestObj::makeShared<IAPProductList>();
    QPointer<RechargeViewController> self(this);
    products_->initWithObserverContext(this, &kProductsContext, [self](const fnd::KeyChange &c) {
        const int status = int(c.newValue.toInt64());
        if (!self || (status != 3 && status != 4))
            return;
        if (status == 4) {
            self->removeProgress();
            common::hideActvityIndicator(self);
            AccountUi::toast(ContextError::errorString(self->products_->error().code()));
            return;
        }
        // No products: the table takes no room rather than a negative height.
        const double h = std::max(0.0, double(self->products_->products.size()) * kProductRow - 2);
        ui::TableView *table = self->iapOrderTableView_;
        table->setFrame(QRectF(table->frame().x(), table->frame().y(), table->frame().width(), h));
        self->backgroundScrollView_->setContentSize(QSizeF(320, table->frame().bottom() + kPageBottom));
        table->reloadData();
        self->removeProgress();
        common::hideActvityIndicator(self);
        self->sendCheaperInfo();
    });
    products_->refresh();
}

void RechargeViewController::sendCheaperInfo() {
    QPointer<RechargeViewController> self(this);
    loader_->loadDiscounts(
        [self] {
            if (!self)
                return;
            self->removeProgress();
            common::hideActvityIndicator(self);
        },
        [self](const std::vector<Cheap> &lines) {
            if (!self)
                return;
            const QRectF products = self->iapOrderTableView_->frame();
            self->cheaperTableView_->showLines(lines, QPointF(products.x(), products.bottom() + kGapBelowProducts), kCheaperRow);
            self->backgroundScrollView_->setContentSize(QSizeF(320, self->cheaperTableView_->frame().bottom() + kPageBottom));
        });
}

int RechargeViewController::numberOfRowsInSection(ui::TableView *, int) { return products_ ? int(products_->products.size()) : 0; }

ui::TableViewCell *RechargeViewController::cellForRowAtIndexPath(ui::TableView *table, const ui::IndexPath &indexPath) {
    auto *cell = qobject_cast<IAPOrderTableViewCell *>(table->dequeueReusableCellWithIdentifier(QStringLiteral("IAPOrderTableViewCell")));
    if (!cell)
        cell = new IAPOrderTableViewCell;
    if (products_ && indexPath.row >= 0 && indexPath.row < int(products_->products.size()))
        cell->drawCell(*products_->products[size_t(indexPath.row)]);
    return cell;
}

void RechargeViewController::didSelectRowAtIndexPath(ui::TableView *table, const ui::IndexPath &indexPath) {
    table->deselectRowAtIndexPath(indexPath, true);
    if (!products_ || indexPath.row < 0 || indexPath.row >= int(products_->products.size()))
        return;
    const IAPProduct &product = *products_->products[size_t(indexPath.row)];
    appLog(QStringLiteral("recharge row %1: %2").arg(indexPath.row).arg(product.productId));
    if (WDPurchaseManage::requestProduct(product.productId))
        showProgress(QStringLiteral("正在请求......"));
}

void RechargeViewController::requestedProduct(WDPurchase *, const QString &, const QString &, const QString &price,
                                              const QString &) {
    if (price.isNull()) {
        alert(QStringLiteral("Appstore暂不支持该商品"), QStringLiteral("该商品在Appstore上暂时不支持，请稍后再试。"), QStringLiteral("好的"));
        removeProgress();
        return;
    }
    purchaseProduct();
}

void RechargeViewController::purchaseProduct() {
    const StoreProduct *product = WDPurchaseManage::purchaseInstance()->validProduct();
    if (!product)
        return;
    if (WDPurchaseManage::purchaseProduct(product)) {
        showProgress(QStringLiteral("正在连接中......"));
    } else {
        removeProgress();
        alert(QStringLiteral("Allow Purchases"),
              QStringLiteral("You must first enable In-App Purchase in your iOS Settings before making this purchase."),
              QStringLiteral("OK"));
    }
}

void RechargeViewController::successfulPurchase(WDPurchase *, bool restored, const QString &identifier, const QByteArray &) {
    appLog(QStringLiteral("purchase of %1 done (restored %2)").arg(identifier).arg(restored));
}

void RechargeViewController::failedPurchase(WDPurchase *, int code, const QString &) {
    if (code != 2)
        alert(QStringLiteral("支付失败"), QStringLiteral("连接Apple服务器失败. 请稍后重试"), QStringLiteral("好"));
    removeProgress();
}

void RechargeViewController::incompleteRestore(WDPurchase *) {
    alert(QStringLiteral("Restore Issue"),
          QStringLiteral("A prior purchase transaction could not be found. To restore the purchased product, tap the Buy button. "
                         "Paid customers will NOT be charged again, but the purchase will be restored."),
          QStringLiteral("OK"));
}

void RechargeViewController::failedRestore(WDPurchase *, int, const QString &) {
    alert(QStringLiteral("Restore Stopped"),
          QStringLiteral("Either you cancelled the request or your prior purchase could not be restored. Please try again later, "
                         "or contact the app's customer support for assistance."),
          QStringLiteral("OK"));
}

void RechargeViewController::checkPurchaseFromServer(int verdict) {
    if (verdict == 1)
        sendGetBalance();
    else if (verdict == 0)
        AccountUi::toast(QStringLiteral("交易正在处理中，请稍后查看订单状态"));
    removeProgress();
}

void RechargeViewController::reachabilityChanged() {
    // Any change of the network, lost or back, may have cut a store request short: the user is
    // told to check the connection and the purchase in progress is no longer shown.
    alert(QStringLiteral("温馨提示"), QStringLiteral("无法连接到iTunes Store，请检查网络连接!"), QStringLiteral("好"));
    removeProgress();
}

void RechargeViewController::onRechargeHistoryBtnClicked() {
    rechargeHistoryJailbreakViewController::pushFrom(this);
}

void RechargeViewController::onLoginButtonClicked() {
    if (!Session::sharedSession()->isAnonymous())
        return;
    QPointer<RechargeViewController> self(this);
    pushLoginView([self] {
        if (!self)
            return;
        common::popToSelf(self, true);
        self->prepareForBalance();
    });
}

QString RechargeViewController::progressText() const { return progress_ ? progress_->labelText() : QString(); }

void RechargeViewController::showProgress(const QString &text) { CoinLook::showProgress(progress_, contentView(), text); }

void RechargeViewController::removeProgress() { CoinLook::removeProgress(progress_); }

void RechargeViewController::alert(const QString &title, const QString &message, const QString &button) {
    (new ui::AlertView(title, message, nullptr, button))->show();
}
