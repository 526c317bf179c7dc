#include "SendGiftViewController.h"

#include "Account.h"
#include "AccountUi.h"
#include "AlertView.h"
#include "AppLog.h"
#include "Button.h"
#include "ContextError.h"
#include "Dispatch.h"
#include "Font.h"
#include "Gift.h"
#include "GiftList.h"
#include "GiftListTableView.h"
#include "Image.h"
#include "KUIMovingLabel.h"
#include "Label.h"
#include "Layer.h"
#include "ModelSupport.h"
#include "NotificationCenter.h"
#include "RadioRequestObj.h"
#include "SVSocketMessage.h"
#include "SVTallyxLog.h"
#include "Scheduler.h"
#include "ScreenCommon.h"
#include "ScreenFactory.h"
#include "Session.h"
#include "UIAsyncImageView.h"

namespace {
int kScreenCatalogueContext;
int kScreenBalanceContext;
int kScreenPurchaseContext;
const QString kSendGiftAck = QStringLiteral("kSVSocketClientSendgift");
double g_lastFreeGiftTime = 0;   // main thread only; shared by every instance

qint64 integerValue(const QString &text) { return text.trimmed().toLongLong(); }
}  // namespace

SendGiftViewController::SendGiftViewController(QObject *parent) : KBaseViewController(parent) {}

SendGiftViewController::~SendGiftViewController() {
    fnd::NotificationCenter::defaultCenter().removeObserver(this);
    for (RequestObj *m : {static_cast<RequestObj *>(giftList_.get()), static_cast<RequestObj *>(gift_.get())})
        if (m) {
            m->removeContextObserver(this);
            m->cancelRequest();
        }
    if (movingLabel_)
        movingLabel_->stopMoving();
}

void SendGiftViewController::registerMaker() {
    ScreenFactory::registerScreen(QStringLiteral("SendGiftViewController"), [](const fnd::Value &setup) -> KBaseViewController * {
        auto *screen = new SendGiftViewController;
        screen->userID = setup.QVMStringForKey("userID");
        screen->userName = setup.QVMStringForKey("userName");
        screen->roomId = setup.QVMStringForKey("roomId");
        screen->giftBanzouID = setup.QVMStringForKey("giftBanzouID");
        screen->giftTimeLimit = int(setup.integerForKey(QStringLiteral("giftTimeLimit")));
        return screen;
    });
}

KUIMovingLabel *SendGiftViewController::movingLabel() const { return movingLabel_; }

void SendGiftViewController::clearLastTime() { g_lastFreeGiftTime = 0; }

double SendGiftViewController::lastFreeGiftTime() { return g_lastFreeGiftTime; }

void SendGiftViewController::viewDidLoad() {
    KBaseViewController::viewDidLoad();
    ui::View *v = view();
    const double w = v->bounds().width(), h = v->bounds().height();
    v->setBackgroundColor(QColor(242, 240, 244));
    QPointer<SendGiftViewController> self(this);

    titleView_ = new ui::View(QRectF(0, 0, w, kTitleHeight));
    titleView_->setBackgroundColor(QColor(233, 84, 107));
    titleView_->setAutoresizingMask(ui::FlexibleWidth);
    v->addSubview(titleView_);
    leftNavBtn_ = new ui::Button(QRectF(0, 0, 44, kTitleHeight));
    leftNavBtn_->setImage(ui::Image::named(QStringLiteral("nav_back")));
    leftNavBtn_->addTarget(this, [self](ui::Control *) {
        if (self)
            self->backToPre();
    }, ui::ControlEventTouchUpInside);
    titleView_->addSubview(leftNavBtn_);
    auto titleLabel = [this](const QRectF &frame, ui::TextAlignment align) {
        auto *l = new ui::Label(frame);
        l->setFont(ui::Font::boldSystemFontOfSize(17));
        l->setTextColor(Qt::white);
        l->setBackgroundColor(Qt::transparent);
        l->setTextAlignment(align);
        titleView_->addSubview(l);
        return l;
    };
    noUserLabel_ = titleLabel(QRectF(60, 0, w - 120, kTitleHeight), ui::TextAlignment::Center);
    userNameLabel_ = titleLabel(QRectF(44, 0, w / 2 - 44, kTitleHeight), ui::TextAlignment::Right);
    giftLabel_ = titleLabel(QRectF(w / 2 + 4, 0, 80, kTitleHeight), ui::TextAlignment::Left);
    giftLabel_->setText(QStringLiteral("送礼物"));

    countView_ = new ui::View(QRectF(10, kTitleHeight + 8, w - 20, kCountHeight));
    countView_->setBackgroundColor(Qt::white);
    countView_->layer()->setBorderWidth(0.5);
    countView_->layer()->setBorderColor(QColor(192, 194, 207));
    v->addSubview(countView_);
    auto *caption = new ui::Label(QRectF(12, 0, 70, kCountHeight));
    caption->setFont(ui::Font::systemFontOfSize(14));
    caption->setText(QStringLiteral("悦币余额："));
    countView_->addSubview(caption);
    balanceLabel_ = new ui::Label(QRectF(82, 0, 120, kCountHeight));
    balanceLabel_->setFont(ui::Font::boldSystemFontOfSize(16));
    balanceLabel_->setTextColor(QColor(233, 84, 107));
    countView_->addSubview(balanceLabel_);
    auto *charge = new ui::Button(QRectF(countView_->bounds().width() - 72, 8, 62, kCountHeight - 16));
    charge->setTitle(QStringLiteral("充值"));
    charge->setTitleColor(Qt::white);
    charge->setBackgroundColor(QColor(233, 84, 107));
    charge->layer()->setCornerRadius(4);
    charge->addTarget(this, [self](ui::Control *) {
        if (self)
            self->toChargeVC();
    }, ui::ControlEventTouchUpInside);
    countView_->addSubview(charge);

    const double top = countView_->frame().bottom() + 8;
    adView_ = new ui::View(QRectF(0, top, w, kAdHeight));
    adView_->setBackgroundColor(QColor(250, 246, 250));
    adView_->setHidden(true);
    v->addSubview(adView_);
    adsImageView_ = new UIAsyncImageView(QRectF(8, 4, kAdHeight - 8, kAdHeight - 8));
    adView_->addSubview(adsImageView_);
    movingLabel_ = new KUIMovingLabel(QRectF(kAdHeight + 4, 0, w - kAdHeight - 12, kAdHeight));
    movingLabel_->setSpeed(15);
    movingLabel_->setLabelgap(80);
    adView_->addSubview(movingLabel_);
    auto *adTap = new ui::Button(adView_->bounds());
    adTap->addTarget(this, [self](ui::Control *) {
        if (self)
            self->onAdClick();
    }, ui::ControlEventTouchUpInside);
    adView_->addSubview(adTap);

    giftListTable_ = new GiftListTableView(QRectF(0, top, w, h - top));
    giftListTable_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    giftListTable_->setBackgroundColor(Qt::white);
    v->addSubview(giftListTable_);

    if (!userName.isEmpty()) {
        noUserLabel_->setHidden(true);
        userNameLabel_->setHidden(false);
        userNameLabel_->setText(QStringLiteral("给 %1").arg(userName));
        giftLabel_->setHidden(false);
    } else {
        noUserLabel_->setHidden(false);
        noUserLabel_->setText(QStringLiteral("送礼物"));
        userNameLabel_->setHidden(true);
        giftLabel_->setHidden(true);
    }
    giftListTable_->viewController = this;
    giftListTable_->setGiftListTableType(0);
    fnd::NotificationCenter::defaultCenter().addObserver(this, kSendGiftAck, [self](const fnd::Notification &n) {
        if (self)
            self->receiveNotification(n);
    });
    isFirstTime_ = true;
    alertArray_.clear();
}

void SendGiftViewController::viewWillAppear(bool animated) {
    KBaseViewController::viewWillAppear(animated);
    if (isFirstTime_) {
        isFirstTime_ = false;
        readGiftListFromCache();
    }
    common::hideNavBar(this, true);
    common::hideTabBar(this, true);
    getMyBalance();
}

void SendGiftViewController::viewWillDisappear(bool animated) {
    if (giftList_)
        giftList_->cancelRequest();
    if (gift_)
        gift_->cancelRequest();
    // Closing sends nothing: the alerts forget this screen before they go.
    const QList<QPointer<ui::AlertView>> open = alertArray_;
    alertArray_.clear();
    for (const QPointer<ui::AlertView> &a : open)
        if (a) {
            a->setDelegate(nullptr);
            a->dismissWithClickedButtonIndex(1, false);
        }
    KBaseViewController::viewWillDisappear(animated);
}

void SendGiftViewController::readGiftListFromCache() {
    if (!giftList_)
        giftList_ = ModelSupport::makeModel<GiftList>();
    // The cached catalogue shows as soon as the screen is up; the server's follows.
    QPointer<SendGiftViewController> self(this);
    fnd::mainAsync([self] {
        if (!self)
            return;
        Session::sharedSession()->fillWithCache(kCacheSlot, *self->giftList_);
        if (!self->giftList_->gifts.empty()) {
            self->giftListTable_->giftCountListArray = self->giftList_->gifts;
            self->giftListTable_->reloadData();
        }
        self->updateADNews();
        self->getGiftList();
        common::showActivityIndicator(self);
    });
}

void SendGiftViewController::getGiftList() {
    if (!giftList_)
        giftList_ = ModelSupport::makeModel<GiftList>();
    QPointer<SendGiftViewController> self(this);
    giftList_->initWithObserverContext(this, &kScreenCatalogueContext, [self](const fnd::KeyChange &c) {
        if (!self)
            return;
        const int status = int(c.newValue.toInt64());
        if (status == 3) {
            self->hideIndicator();
            self->giftListTable_->giftCountListArray = self->giftList_->gifts;
            Session::sharedSession()->setCacheObject(kCacheSlot, *self->giftList_);
            self->updateADNews();
        } else if (status == 4) {
            self->hideIndicator();
            self->toast(ContextError::errorString(self->giftList_->error().code()));
        }
        self->giftListTable_->reloadData();
    });
    giftList_->getGiftList();
}

void SendGiftViewController::getMyBalance() {
    if (!gift_)
        gift_ = ModelSupport::makeModel<Gift>();
    QPointer<SendGiftViewController> self(this);
    gift_->initWithObserverContext(this, &kScreenBalanceContext, [self](const fnd::KeyChange &c) {
        if (!self)
            return;
        const int status = int(c.newValue.toInt64());
        if (status == 3)
            self->balanceLabel_->setText(QStringLiteral("%1悦币").arg(self->gift_->balance));
        else if (status == 4)
            self->toast(ContextError::errorString(self->gift_->error().code()));
    });
    gift_->SendGetMyBalance();
}

void SendGiftViewController::updateADNews() {
    movingLabel_->setTextColor(QColor(120, 93, 122));
    movingLabel_->setTextFont(ui::Font::systemFontOfSize(12));
    const bool hasItem = giftList_ && giftList_->adNews && !giftList_->adNews->items.empty();
    const double strip = adView_->frame().height();
    if (hasItem && adView_->isHidden()) {
        adView_->setHidden(false);
        const RadioItem &item = giftList_->adNews->items.front();
        movingLabel_->setText(item.title);
        adsImageView_->LoadImage(item.image);
        const QRectF t = giftListTable_->frame();
        giftListTable_->setFrame(QRectF(t.x(), t.y() + strip, t.width(), t.height() - strip));
        movingLabel_->startMoving();
    } else if (!hasItem && !adView_->isHidden()) {
        adView_->setHidden(true);
        movingLabel_->stopMoving();
        const QRectF t = giftListTable_->frame();
        giftListTable_->setFrame(QRectF(t.x(), t.y() - strip, t.width(), t.height() + strip));
    }
}

bool SendGiftViewController::hasReceiver() const { return integerValue(userID) > 0; }

void SendGiftViewController::sendGift(const std::shared_ptr<Gift> &gift) {
    if (!gift)
        return;
    if (!hasReceiver()) {
        toast(QStringLiteral("当前麦上没有用户"));
        return;
    }
    confirmSendGift_ = gift;
    showAlert(QStringLiteral("确认给%1送%2吗？").arg(userName, gift->name), kConfirmTag);
}

bool SendGiftViewController::canSendFreeGift() {
    const double now = fnd::wallTime();
    if (g_lastFreeGiftTime == 0 || giftTimeLimit == 0 || now - g_lastFreeGiftTime >= giftTimeLimit)
        return true;
    toast(QStringLiteral("管理员限制了刷免费礼物的频率，请稍后发送"));
    return false;
}

void SendGiftViewController::clickedButtonAtIndex(ui::AlertView *alert, int buttonIndex) {
    alertArray_.removeAll(QPointer<ui::AlertView>(alert));
    if (buttonIndex != 0)
        return;
    if (alert->tag() == kRechargeTag) {
        toChargeVC();
        return;
    }
    if (alert->tag() != kConfirmTag || !confirmSendGift_)
        return;
    if (integerValue(confirmSendGift_->price) == 0) {
        if (!canSendFreeGift())
            return;
        g_lastFreeGiftTime = fnd::wallTime();
    }
    buy();
}

void SendGiftViewController::buy() {
    if (!gift_)
        gift_ = ModelSupport::makeModel<Gift>();
    QPointer<SendGiftViewController> self(this);
    gift_->initWithObserverContext(this, &kScreenPurchaseContext, [self](const fnd::KeyChange &c) {
        if (self)
            self->purchaseFinished(int(c.newValue.toInt64()));
    });
    const Account *me = Session::sharedSession()->account();
    const qint64 level = me ? integerValue(me->level()) : 0;
    if (level != 0 && level < confirmSendGift_->minLevel) {
        toast(ContextError::errorString(kLevelTooLow));
        return;
    }
    gift_->SendGiftToUid(userID, confirmSendGift_->gid, QString(), 1, roomId, giftBanzouID);
    common::showActivityIndicator(this);
}

void SendGiftViewController::purchaseFinished(int status) {
    if (status == 3) {
        hideIndicator();
        toast(QStringLiteral("发送礼物成功"));
        QPointer<SendGiftViewController> self(this);
        fnd::mainAsync([self] {
            if (self)
                self->getMyBalance();
        });
        common::popView(this);
    } else if (status == 4) {
        const RequestError error = gift_->error();
        if (error.code() == kLowBalance)
            showAlert(QStringLiteral("余额不足，去充值？"), kRechargeTag);
        hideIndicator();
        toast(ContextError::errorString(error.code()));
        SVTallyxLog::mcEvent(0, QStringLiteral("sendGiftError"), fnd::Value(error.description()));
    }
}

void SendGiftViewController::showAlert(const QString &message, int tag) {
    auto *alert = new ui::AlertView(QString(), message, this, QStringLiteral("确定"), {QStringLiteral("取消")});
    alert->setTag(tag);
    alertArray_.append(alert);
    alert->show();
}

void SendGiftViewController::receiveNotification(const fnd::Notification &n) {
    appLog(QStringLiteral("receiveNotification %1").arg(n.name));
    if (n.name != kSendGiftAck || !n.object)
        return;
    const auto *msg = static_cast<const SVSocketMessage *>(n.object);
    if (!msg->isAck())
        return;
    toast(msg->errorCode != 0 ? ContextError::errorString(msg->errorCode) : QStringLiteral("发送成功"));
}

void SendGiftViewController::backToPre() { common::popView(this); }

void SendGiftViewController::toChargeVC() {
    KBaseViewController *recharge = ScreenFactory::create(QStringLiteral("RechargeViewController"),
                                                          fnd::Value{{"nib", QString("RechargeViewController")}});
    KBaseViewController::lastPushed = recharge;
    common::pushView(this, recharge);
}

void SendGiftViewController::onAdClick() {
    if (giftList_ && giftList_->adNews && !giftList_->adNews->items.empty())
        pushRadioItemView(giftList_->adNews->items.front());
}

void SendGiftViewController::toast(const QString &text) {
    if (!text.isEmpty())
        AccountUi::toast(text);
}

void SendGiftViewController::hideIndicator() { common::hideActvityIndicator(this); }
