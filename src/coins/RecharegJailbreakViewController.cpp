/*
 * Carries a purchase through a chain of callbacks. viewDidLoad asks for the balance and the
 * amounts, and the discounts follow when the balance is there. Choosing a row runs alixPay,
 * onOrder and showAlixPayApp; the chain then rests until an SVPayStatus notification reaches
 * rechargeFinished, which starts the check that ends in onOrderStatus. Order and check share
 * alixSonvela_, so each removes the old observer before adding its own. The progress box is
 * likewise shared by both halves.
 */
#include "RecharegJailbreakViewController.h"

#include "Account.h"
#include "AccountUi.h"
#include "AlertView.h"
#include "AlixPay.h"
#include "AlixPayOrderSonvela.h"
#include "AlixPayOrderSonvelaList.h"
#include "AppLog.h"
#include "Application.h"
#include "Button.h"
#include "Cheap.h"
#include "CheaperTableView.h"
#include "CoinLook.h"
#include "CoinPageLoader.h"
#include "CoinText.h"
#include "ContextError.h"
#include "Font.h"
#include "Label.h"
#include "NotificationCenter.h"
#include "ProgressBox.h"
#include "Scheduler.h"
#include "ScreenCommon.h"
#include "Session.h"
#include "TableView.h"
#include "TableViewCell.h"
#include "rechargeHistoryJailbreakViewController.h"

#include <algorithm>


namespace {
// Only the addresses of these matter: they tell the three observations apart, and the values are
// not read.
int kPayPricesContext, kPayOrderContext, kPayStatusContext;
// Where the payment app is installed from; a setting, since it is no part of the program.
QString installPage() {
    // A variable that is unset and one that is empty both read as an empty string, so either way
    // the default page is used.
    const QString configured = qEnvironmentVariable("SV_PAYAPP_INSTALL_URL");
    return configured.isEmpty() ? QStringLiteral("https://itunes.apple.com/cn/app/id333206289") : configured;
}
int statusOf(const fnd::KeyChange &c) { return int(c.newValue.toInt64()); }
}  // namespace

RecharegJailbreakViewController::RecharegJailbreakViewController(QObject *parent)
    : KBaseViewController(parent), loader_(new CoinPageLoader(this)) {}

RecharegJailbreakViewController::~RecharegJailbreakViewController() {
    // The notification handler captures a bare this, unlike the request handlers with their weak
    // pointers. Without this removal a later payment notification would call into a destroyed
    // screen.
    fnd::NotificationCenter::defaultCenter().removeObserver(this);
    removeProgress();
}

void RecharegJailbreakViewController::viewDidLoad() {
    KBaseViewController::viewDidLoad();
    ui::View *v = CoinLook::contentView(this);
    const double w = v->width();
    v->setBackgroundColor(QColor(242, 242, 242));
    nickName_ = new ui::Label(QRectF(20, 14, w - 40, 22));
    nickName_->setFont(ui::Font::systemFontOfSize(16));
    v->addSubview(nickName_);
    v->addSubview(CoinLook::coinIcon(QRectF(20, 44, 20, 20)));
    coinCount_ = new ui::Label(QRectF(48, 42, w - 68, 24));
    coinCount_->setFont(ui::Font::boldSystemFontOfSize(18));
    coinCount_->setTextColor(CoinLook::coinColour());
    v->addSubview(coinCount_);
    auto *buy = new ui::Button(QRectF(20, 80, w - 40, 40));
    buy->setTitle(QStringLiteral("支付宝充值"));
    buy->setBackgroundColor(CoinLook::priceColour());
    buy->setTitleColor(Qt::white);
    buy->addTarget(this, [this](ui::Control *) { onRecharge1Clicked(); }, ui::ControlEventTouchUpInside);
    v->addSubview(buy);
    // The table starts hidden and without height; getCheaperInfo later passes this same top left
    // corner to showLines together with the row height.
    cheaperTable_ = new CheaperTableView(QRectF(10, 136, w - 20, 0));
    cheaperTable_->setHidden(true);
    v->addSubview(cheaperTable_);

    // The pop-up is built here but not added to the page; onRecharge1Clicked does that.
    priceView_ = new ui::View(v->bounds());
    priceView_->setParent(this);   // the amounts pop-up comes and goes; the screen keeps it in between
    priceView_->setBackgroundColor(QColor(0, 0, 0, 120));
    priceTableView_ = new ui::TableView(QRectF(30, 80, w - 60, 260));
    priceTableView_->setDataSource(this);
    priceTableView_->setDelegate(this);
    priceView_->addSubview(priceTableView_);
    sectionHeader_ = new ui::View(QRectF(0, 0, w - 60, 38));
    sectionHeader_->setBackgroundColor(Qt::white);
    auto *header = new ui::Label(QRectF(13, 0, w - 86, 38));
    header->setText(QStringLiteral("选择充值金额"));
    sectionHeader_->addSubview(header);
    auto *close = new ui::Button(priceView_->bounds());
    close->setBackgroundColor(Qt::transparent);
    close->addTarget(this, [this](ui::Control *) { hiddenTableView(); }, ui::ControlEventTouchUpInside);
    // The close button fills the whole pop-up and is put at the bottom, under the table. A tap
    // beside the table therefore closes the pop-up, while a tap on a row still reaches the row.
    priceView_->insertSubview(close, 0);

    rechargeHistory_ = AccountUi::barButton(QStringLiteral("交易明细"));
    rechargeHistory_->setParent(this);   // the screen keeps it until its bar shows it
    rechargeHistory_->setFrame(QRectF(0, 0, 72, 40));
    rechargeHistory_->addTarget(this, [this](ui::Control *) { rechargeHistoryBtnClicked(); }, ui::ControlEventTouchUpInside);

    if (Account *me = Session::sharedSession()->account())
        nickName_->setText(me->nickName());
    sendGetBalance();
    fnd::NotificationCenter &center = fnd::NotificationCenter::defaultCenter();
    // Removing first keeps a single registration if the view is loaded again; with two, one
    // payment would start two status checks.
    center.removeObserver(this);
    center.addObserver(this, QStringLiteral("SVPayStatus"), [this](const fnd::Notification &n) { rechargeFinished(n.userInfo); });
    getTradeMoneys();
}

void RecharegJailbreakViewController::viewWillAppear(bool animated) {
    KBaseViewController::viewWillAppear(animated);
    common::hideTabBar(this, true);
    AccountUi::installBar(this, QStringLiteral("充值"), rechargeHistory_);
    fitPriceTable();
}

void RecharegJailbreakViewController::sendGetBalance() {
    // The discounts are requested from inside the balance callback, so the two loads of loader_
    // follow each other. The weak pointer covers a reply that arrives after the screen is gone.
    QPointer<RecharegJailbreakViewController> self(this);
    loader_->loadBalance([self](int balance) {
        if (!self)
            return;
        self->coinCount_->setText(QString::number(balance));
        self->getCheaperInfo();
    });
}

void RecharegJailbreakViewController::getTradeMoneys() {
    if (!alixPayPriceList_)
        alixPayPriceList_ = RequestObj::makeShared<AlixPayOrderSonvelaList>();
    QPointer<RecharegJailbreakViewController> self(this);
    // The observer is in place before getTradeMoney starts, so no state change is missed. On
    // success the table is measured again, since its height depends on the number of amounts; on
    // failure only the error text is shown.
    alixPayPriceList_->initWithObserverContext(this, &kPayPricesContext, [self](const fnd::KeyChange &c) {
        const int status = statusOf(c);
        if (!self || (status != 3 && status != 4))
            return;
        if (status == 4)
            AccountUi::toast(ContextError::errorString(self->alixPayPriceList_->error().code()));
        else
            self->fitPriceTable();
    });
    alixPayPriceList_->getTradeMoney();
}

void RecharegJailbreakViewController::getCheaperInfo() {
    QPointer<RecharegJailbreakViewController> self(this);
    loader_->loadDiscounts(nullptr, [self](const std::vector<Cheap> &lines) {
        if (self)
            self->cheaperTable_->showLines(lines, self->cheaperTable_->frame().topLeft(), kCheaperRow);
    });
}

void RecharegJailbreakViewController::fitPriceTable() {
    // The pop-up is as tall as its amounts, up to the room the page has.
    const double h = std::min(kPriceTableMax, 38 + 36.0 * numberOfRowsInSection(priceTableView_, 0));
    const QPointF centre = priceView_->bounds().center();
    // Half the height above the centre keeps the table in the middle: in a pop-up 480 high, a
    // table of 218 starts at 240 - 109 = 131.
    priceTableView_->setFrame(QRectF(priceTableView_->frame().x(), centre.y() - h / 2, priceTableView_->frame().width(), h));
    priceTableView_->reloadData();
}

int RecharegJailbreakViewController::numberOfRowsInSection(ui::TableView *, int) {
    // A list not yet created counts as no rows. The other methods lean on this: a row below this
    // count proves both that the list exists and that the index is valid.
    return alixPayPriceList_ ? int(alixPayPriceList_->orders.size()) : 0;
}

ui::TableViewCell *RecharegJailbreakViewController::cellForRowAtIndexPath(ui::TableView *table, const ui::IndexPath &indexPath) {
    ui::TableViewCell *cell = table->dequeueReusableCellWithIdentifier(QStringLiteral("rechargePriceCell"));
    if (!cell) {
        cell = new ui::TableViewCell(ui::TableViewCell::StyleDefault, QStringLiteral("rechargePriceCell"));
        auto *label = new ui::Label(QRectF(13, 0, 200, 35));
        // The tag is how the label is found again in a reused cell, where this block does not run.
        label->setTag(101);
        label->setFont(ui::Font::fontWithName(QStringLiteral("Helvetica"), 16));
        label->setTextColor(QColor(60, 60, 60));
        cell->contentView()->addSubview(label);
    }
    const int row = indexPath.row;
    auto *label = qobject_cast<ui::Label *>(cell->contentView()->viewWithTag(101));
    // The bounds test must come before the index, and the entry itself is tested too because it is
    // a pointer.
    if (label && row >= 0 && row < numberOfRowsInSection(table, 0) && alixPayPriceList_->orders[size_t(row)])
        label->setText(alixPayPriceList_->orders[size_t(row)]->text);
    return cell;
}

void RecharegJailbreakViewController::onRecharge1Clicked() {
    appLog(QStringLiteral("onRecharge1Clicked"));
    // With no amounts the user is told to wait, yet the pop-up still opens; fitPriceTable fills it
    // when the amounts arrive.
    if (numberOfRowsInSection(priceTableView_, 0) == 0)
        AccountUi::toast(QStringLiteral("请求中请稍后"));
    CoinLook::contentView(this)->addSubview(priceView_);
}

void RecharegJailbreakViewController::hiddenTableView() { priceView_->removeFromSuperview(); }

void RecharegJailbreakViewController::didSelectRowAtIndexPath(ui::TableView *table, const ui::IndexPath &indexPath) {
    appLog(QStringLiteral("row is %1, section is %2").arg(indexPath.row).arg(indexPath.section));
    table->deselectRowAtIndexPath(indexPath, true);
    // alixPay indexes the orders without a test of its own, so a bad row has to be stopped here.
    if (indexPath.row < 0 || indexPath.row >= numberOfRowsInSection(table, 0))
        return;
    // Must be set before alixPay, which takes the chosen amount from this field and not from an
    // argument.
    selectRow_ = indexPath.row;
    showProgress(QStringLiteral("正在跳转到支付宝，请稍后…"));
    alixPay();
    hiddenTableView();
}

void RecharegJailbreakViewController::alixPay() {
    // Needs a loaded price list and a selectRow_ within it.
    const std::shared_ptr<AlixPayOrderSonvela> offer = alixPayPriceList_->orders[size_t(selectRow_)];
    if (!alixSonvela_)
        alixSonvela_ = RequestObj::makeShared<AlixPayOrderSonvela>();
    // The text counts coins while total_fee below is the money to pay: an amount of 100 gives
    // "100Sonvela币" for both subject and body.
    alixSonvela_->subject = alixSonvela_->body = QStringLiteral("%1Sonvela币").arg(offer->amount);
    alixSonvela_->payPlatform = QStringLiteral("alixPay");
    alixSonvela_->total_fee = offer->total_fee;
    // After an earlier purchase the observer still attached may be that of the status check. Left
    // in place, it would take the end of this order request for a check result.
    alixSonvela_->removeContextObserver(this);
    QPointer<RecharegJailbreakViewController> self(this);
    alixSonvela_->initWithObserverContext(this, &kPayOrderContext, [self](const fnd::KeyChange &c) {
        if (self)
            self->onOrder(statusOf(c));
    });
    alixSonvela_->getAlixPayOrder();
}

QString RecharegJailbreakViewController::orderIdOf(const QString &order) {
    // For a="1"&out_trade_no="A12"&b="6" the second part matches, and removing the key and the
    // quotation marks leaves A12. The first match wins.
    for (const QString &part : order.split(QLatin1Char('&'))) {
        if (!part.contains(QLatin1String("out_trade_no")))
            continue;
        appLog(QStringLiteral("cut str is %1").arg(part));
        QString id = part;
        id.remove(QStringLiteral("out_trade_no=")).remove(QLatin1Char('"'));
        appLog(QStringLiteral("after cut str is %1").arg(id));
        return id;
    }
    return order;
}

void RecharegJailbreakViewController::onOrder(int status) {
    if (status != 3 && status != 4)
        return;
    if (status == 4) {
        // The payment app is not called on this path, so the box shown in didSelectRowAtIndexPath
        // has to be taken down here.
        removeProgress();
        AccountUi::toast(ContextError::errorString(alixSonvela_->error().code()));
        return;
    }
    const QString order = alixSonvela_->order;
    appLog(QStringLiteral("str is %1").arg(order));
    // The id is stored on the shared order object, which checkoutAlixPay uses again for the status
    // request. The order string itself goes on to the app unchanged, because it is signed.
    alixSonvela_->payId = orderIdOf(order);
    showAlixPayApp(order);
}

void RecharegJailbreakViewController::showAlixPayApp(const QString &order) {
    const int result = AlixPay::shared()->pay(order, QStringLiteral("AlixPaySonvela"));
    // The owner is weak: a screen that went away runs nothing.
    fnd::Scheduler::instance().afterDelay(this, 1.0, [this] { removeProgress(); });
    if (result == AlixPay::SignatureError) {
        appLog(QStringLiteral("签名错误！"));
    } else if (result == AlixPay::NotInstalled) {
        auto *alert = new ui::AlertView(QStringLiteral("提示"), QStringLiteral("您还没有安装支付宝快捷支付，请先安装。"), this,
                                        QStringLiteral("取消"), {QStringLiteral("确定")});
        alert->setTag(kInstallAlertTag);
        alert->show();
    }
}

void RecharegJailbreakViewController::clickedButtonAtIndex(ui::AlertView *alert, int buttonIndex) {
    // Index 1 is the confirm button, after cancel at 0. The tag ties the answer to the install
    // question.
    if (alert->tag() == kInstallAlertTag && buttonIndex == 1)
        ui::Application::sharedApplication()->openURL(QUrl(installPage()));
}

void RecharegJailbreakViewController::rechargeFinished(const fnd::Value &status) {
    // A missing flag counts as false. Even a true one only starts the question to the server; the
    // balance on screen waits for that answer.
    if (status.value(QStringLiteral("success")).toBool(false))
        checkoutAlixPay();
}

void RecharegJailbreakViewController::checkoutAlixPay() {
    appLog(QStringLiteral("查交易成功与否"));
    showProgress(QStringLiteral("支付处理中......"));
    // The notification can reach a screen that has made no order yet, so the object may have to be
    // created here as well.
    if (!alixSonvela_)
        alixSonvela_ = RequestObj::makeShared<AlixPayOrderSonvela>();
    // The order observer must go: otherwise the check's own status 3 would run onOrder and send
    // the order to the payment app a second time.
    alixSonvela_->removeContextObserver(this);
    QPointer<RecharegJailbreakViewController> self(this);
    alixSonvela_->initWithObserverContext(this, &kPayStatusContext, [self](const fnd::KeyChange &c) {
        if (self)
            self->onOrderStatus(statusOf(c));
    });
    alixSonvela_->checkAlixPayOrderStatus();
}

void RecharegJailbreakViewController::onOrderStatus(int status) {
    if (status != 3 && status != 4)
        return;
    // Done before the branches, so the box is gone on success, on failure and on the silent return
    // below.
    removeProgress();
    if (status == 4) {
        AccountUi::toast(ContextError::errorString(alixSonvela_->error().code()));
        return;
    }
    QString key;
    // Two values share a name: the parameter is the state of the request, this field the state of
    // the order. Order state 2 is paid and updates the balance, 1 is not paid, 3 is still in
    // progress, and other values end without an alert.
    if (alixSonvela_->status == 2) {
        coinCount_->setText(alixSonvela_->balance);
        key = QStringLiteral("Purchase Success");
    } else if (alixSonvela_->status == 1) {
        key = QStringLiteral("AlixPay Purchase Failed");
    } else if (alixSonvela_->status == 3) {
        key = QStringLiteral("kPurchasing");
    } else {
        return;
    }
    // With one button and nothing to decide, the alert gets no delegate, so clickedButtonAtIndex
    // is not involved.
    auto *alert = new ui::AlertView(QStringLiteral("提示"), CoinText::localized(key), nullptr, QStringLiteral("确定"));
    alert->setTag(kResultAlertTag);
    alert->show();
}

void RecharegJailbreakViewController::rechargeHistoryBtnClicked() {
    appLog(QStringLiteral("rechargeHistoryBtnClicked"));
    rechargeHistoryJailbreakViewController::pushFrom(this);
}

// The weak pointer reads as null once the box is deleted, which gives an empty text here.
QString RecharegJailbreakViewController::progressText() const { return progress_ ? progress_->labelText() : QString(); }

void RecharegJailbreakViewController::showProgress(const QString &text) {
    CoinLook::showProgress(progress_, CoinLook::contentView(this), text);
}

void RecharegJailbreakViewController::removeProgress() { CoinLook::removeProgress(progress_); }
