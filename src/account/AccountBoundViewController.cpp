/*
 * Shows for four platforms whether each is bound, and turns taps into sign-in, bind, unbind or
 * logout requests. viewDidLoad builds the rows and showOriginView repaints them from the
 * KSNSCenter hub. A tap goes through codeForTag to the hub or to a question; bind, unbind and
 * logout then run on the screen's own copy of the account, whose status changes come back to
 * accountStatus. pendingCode_ ties a request to its answer, so it is set and the observer attached
 * before the request starts. A sign-in reports through onOAuth instead.
 */
#include "AccountBoundViewController.h"

#include "Account.h"
#include "AccountUi.h"
#include "AlertView.h"
#include "Button.h"
#include "ContextError.h"
#include "Image.h"
#include "ImageView.h"
#include "KSNSCenter.h"
#include "Label.h"
#include "Notification.h"
#include "NotificationCenter.h"
#include "ScreenCommon.h"
#include "Session.h"
#include "SongContext.h"
#include "SystemLog.h"

namespace {

// Equals the 0 that codeForTag gives for an unknown tag, so onControlTouchUpInside must drop 0
// before it could ask the logout question.
constexpr int kLogoutCode = 0;

struct Question {
    int code;
    int tag;
    const char *message;
    const char *confirm;
};
// Each code and each tag must stay unique: showAlertView searches by code, questionForTag by tag,
// and both stop at the first match.
constexpr Question kQuestions[] = {
    {1, 14, "您确定要解除与QQ空间的绑定吗！", "确定"},
    {2, 13, "您确定要解除与腾讯微博的绑定吗！", "确定"},
    {3, 12, "您确定要解除与sina微博的绑定吗！", "确定"},
    {6, 15, "您确定要解除与人人的绑定吗！", "确定"},
    {kLogoutCode, 11, "您确定要退出吗？", "退出"},
};

// Leads from an answered alert back to its question; a tag outside the table gives null.
const Question *questionForTag(int tag) {
    for (const Question &q : kQuestions)
        if (q.tag == tag)
            return &q;
    return nullptr;
}

}  // namespace

AccountBoundViewController::AccountBoundViewController(QObject *parent) : KBaseViewController(parent) {}

AccountBoundViewController::~AccountBoundViewController() {
    // The observer's handler captures this, so it must not stay on a context that could outlive
    // the screen.
    if (m_account && m_account->context())
        m_account->context()->removeObserver(this);
}

// Tags follow the rows from top to bottom, codes are the hub's numbers, and the middle two cross
// over: tag 2 is code 3 and tag 3 is code 2.
int AccountBoundViewController::codeForTag(int tag) {
    switch (tag) {
    case 1: return 1;
    case 2: return 3;
    case 3: return 2;
    case 4: return 6;
    default: return 0;
    }
}

void AccountBoundViewController::viewDidLoad() {
    KBaseViewController::viewDidLoad();
    ui::View *root = view();
    AccountUi::installBar(this, title().isEmpty() ? AccountUi::localized(QStringLiteral("AccountBound")) : title());
    const double w = root->width();
    struct PlatformRow {
        int tag;
        const char *name;
        Row *row;
    };
    // The pointers lead to the member rows, so the loop below fills the same rows that rowFor
    // hands out later.
    const PlatformRow platforms[] = {{1, "QQ空间", &qq_}, {2, "新浪微博", &sina_}, {3, "腾讯微博", &qqWeibo_}, {4, "人人网", &renren_}};
    // Rows are 50 high with a gap of 1, so they start at 15, 66, 117 and 168; y ends at 219 and
    // puts the logout button at 249.
    double y = 15;
    for (const PlatformRow &s : platforms) {
        auto *control = new ui::Button(QRectF(10, y, w - 20, 50));
        control->setTag(s.tag);
        control->setBackgroundColor(Qt::white);
        control->addTarget(this, &AccountBoundViewController::onControlTouchDown, ui::ControlEventTouchDown);
        control->addTarget(this, &AccountBoundViewController::onControlTouchUpInside, ui::ControlEventTouchUpInside);
        root->addSubview(control);
        auto *name = new ui::Label(QRectF(15, 0, 100, 50));
        name->setText(QString::fromUtf8(s.name));
        // Labels and image ignore touches so that a tap on them counts as a tap on the row's
        // control.
        name->setUserInteractionEnabled(false);
        control->addSubview(name);
        s.row->status = new ui::Label(QRectF(120, 0, 80, 50));
        s.row->status->setUserInteractionEnabled(false);
        control->addSubview(s.row->status);
        s.row->image = new ui::ImageView(QRectF(control->width() - 80, 15, 20, 20));
        s.row->image->setUserInteractionEnabled(false);
        control->addSubview(s.row->image);
        s.row->action = new ui::Label(QRectF(control->width() - 55, 0, 45, 50));
        s.row->action->setUserInteractionEnabled(false);
        control->addSubview(s.row->action);
        s.row->control = control;
        y += 51;
    }
    auto *logout = new ui::Button(QRectF(20, y + 30, w - 40, 44));
    logout->setTitle(QStringLiteral("退出登录"));
    logout->setBackgroundColor(QColor(230, 70, 90));
    logout->addTarget(this, [this](ui::Control *) { onButtonTouchUpInside(); }, ui::ControlEventTouchUpInside);
    root->addSubview(logout);

    // The hub must exist before showOriginView runs, which returns at once without it.
    snsCenter_ = std::make_unique<KSNSCenter>(this);
    // Requests run on a copy, so their context and observer are set on it and not on the session's
    // account. Without a session account m_account stays null, and bindSNS, unbindSNS and a
    // confirmed logout send nothing.
    if (Account *current = Session::sharedSession()->account())
        m_account = current->copy();
    showOriginView();
}

void AccountBoundViewController::viewWillAppear(bool animated) {
    KBaseViewController::viewWillAppear(animated);
    common::hideTabBar(this, true);
}

void AccountBoundViewController::didReceiveMemoryWarning() {
    // Visibility is read before the base class handles the warning, the loaded state after it: the
    // hub and account go only if the screen was off screen and its view is now unloaded.
    const bool offScreen = !isVisible();
    KBaseViewController::didReceiveMemoryWarning();
    if (!offScreen || isViewLoaded())
        return;
    // The hub and the account come back with the view.
    if (m_account && m_account->context())
        m_account->context()->removeObserver(this);
    // Reset only after the observer is removed, since the context is reached through this account.
    m_account.reset();
    snsCenter_.reset();
}

const AccountBoundViewController::Row *AccountBoundViewController::rowFor(int code) const {
    switch (code) {
    case 1: return &qq_;
    case 3: return &sina_;
    case 2: return &qqWeibo_;
    case 6: return &renren_;
    default: return nullptr;
    }
}

ui::Label *AccountBoundViewController::statusLabel(int code) const { return rowFor(code) ? rowFor(code)->status.data() : nullptr; }
ui::Label *AccountBoundViewController::actionLabel(int code) const { return rowFor(code) ? rowFor(code)->action.data() : nullptr; }
ui::Button *AccountBoundViewController::control(int code) const { return rowFor(code) ? rowFor(code)->control.data() : nullptr; }

void AccountBoundViewController::showOriginView() {
    if (!snsCenter_)
        return;
    snsCenter_->syncFromLocal();
    for (int code : {1, 3, 2, 6}) {
        const Row *row = rowFor(code);
        // The row's pointers are null before the view is built and again once its labels are
        // destroyed, so there is nothing to paint.
        if (!row->status)
            return;
        bool bound = false;
        if (code == 6) {
            const bool valid = snsCenter_->isValid(6), fresh = snsCenter_->isNew(6);
            fnd::systemLog(QStringLiteral("renren isValid %1 isNew %2").arg(valid).arg(fresh));
            // Renren counts as bound when its token is valid and not marked new; the other three
            // ask the hub's isBind.
            bound = valid && !fresh;
        } else {
            bound = snsCenter_->isBind(code);
        }
        row->status->setText(bound ? QStringLiteral("已绑定") : QStringLiteral("未绑定"));
        row->status->setTextColor(bound ? QColor(149, 149, 149) : QColor(54, 54, 54));
        row->action->setText(bound ? QStringLiteral("取消") : QStringLiteral("添加"));
        row->image->setImage(ui::Image::named(bound ? QStringLiteral("AccountBound_cancel") : QStringLiteral("AccountBound_add")));
    }
}

void AccountBoundViewController::onControlTouchDown(ui::Control *sender) {
    if (sender)
        sender->setAlpha(0.7);
}

void AccountBoundViewController::onControlTouchUpInside(ui::Control *sender) {
    if (!sender || !snsCenter_)
        return;
    sender->setAlpha(1.0);
    snsCenter_->syncFromLocal();
    const int code = codeForTag(sender->tag());
    if (!code)
        return;
    // A valid token still marked new is bound straight away, a valid one that is not new leads to
    // the unbind question, and no valid token means signing in first.
    if (snsCenter_->isValid(code) && snsCenter_->isNew(code)) {
        showSimpleHUD();
        bindSNS(code, snsCenter_->OAuthString(code));
    } else if (snsCenter_->isValid(code)) {
        showAlertView(code);
    } else {
        // A fresh sign-in is bound by the hub itself, because the user is logged in.
        showSimpleHUD();
        snsCenter_->logIn(code);
    }
}

void AccountBoundViewController::onButtonTouchUpInside() {
    fnd::systemLog(QStringLiteral("登出"));
    if (Session::sharedSession()->isAnonymous())
        AccountUi::toast(AccountUi::localized(QStringLiteral("Already Logout")));
    else
        showAlertView(kLogoutCode);
}

void AccountBoundViewController::showAlertView(int code) {
    for (const Question &q : kQuestions) {
        if (q.code != code)
            continue;
        auto *alert = new ui::AlertView(QStringLiteral("提醒"), QString::fromUtf8(q.message), this,
                                        QString::fromUtf8(q.confirm), {QStringLiteral("取消")});
        // The tag is all that clickedButtonAtIndex has to recognise the question: code 6 goes out
        // as tag 15 and comes back as code 6.
        alert->setTag(q.tag);
        alert->show();
        return;
    }
}

void AccountBoundViewController::clickedButtonAtIndex(ui::AlertView *alert, int buttonIndex) {
    const Question *q = questionForTag(alert->tag());
    // Index 0 is the confirming button; any other index leaves everything as it was.
    if (!q || buttonIndex != 0)
        return;
    if (q->code == kLogoutCode) {
        if (!m_account)
            return;
        pendingCode_ = kLogoutCode;
        observeAccount();
        m_account->logout();
        showSimpleHUD();
        return;
    }
    showSimpleHUD();
    unbindSNS(q->code);
}

// Callers make sure m_account is set. The old context loses its observer before allocContext is
// called, so an earlier request can't report here a second time.
void AccountBoundViewController::observeAccount() {
    if (m_account->context())
        m_account->context()->removeObserver(this);
    m_account->allocContext(Session::sharedSession());
    // The address of pendingCode_ serves as the observer's context mark, which accountStatus
    // compares; its value is the platform code.
    m_account->context()->addObserver(this, QStringLiteral("status"),
                                      [this](const fnd::KeyChange &c) { accountStatus(c); }, &pendingCode_);
}

void AccountBoundViewController::bindSNS(int code, const QString &oAuthStr) {
    if (!m_account)
        return;
    // Code and observer come before the request, so that even an early status change finds both in
    // place.
    pendingCode_ = code;
    observeAccount();
    m_account->bindSNS(snsCenter_->keyOfOAuth(code), code, oAuthStr);
}

void AccountBoundViewController::unbindSNS(int code) {
    if (!m_account)
        return;
    pendingCode_ = code;
    observeAccount();
    m_account->unbindSNS(snsCenter_->keyOfOAuth(code), code);
}

void AccountBoundViewController::accountStatus(const fnd::KeyChange &change) {
    if (!m_account || change.context != &pendingCode_)
        return;
    const int status = m_account->context()->status();
    // Only 3 and 4 end a request: 4 is handled as the failure, 3 goes on to the success steps.
    // Other values leave the indicator up.
    if (status != 3 && status != 4)
        return;
    hideSimpleHUD();
    const int action = m_account->action();
    if (status == 4) {
        AccountUi::toast(ContextError::errorString(m_account->error().code()));
        return;
    }
    // Logging out clears the hub's sign-ins, tells the listeners of "notif_logout", empties the
    // notifications and closes the screen, so it returns without repainting the rows.
    if (action == Account::Logout) {
        if (snsCenter_)
            snsCenter_->logOut();
        AccountUi::toast(AccountUi::localized(QStringLiteral("Already Logout")));
        fnd::NotificationCenter::defaultCenter().post(QStringLiteral("notif_logout"), this);
        Notification::sharedNotification()->clearAll();
        common::popView(this);
        return;
    }
    if (action == Account::Bind) {
        AccountUi::toast(AccountUi::localized(QStringLiteral("Bound Success")));
    } else if (action == Account::Unbind) {
        AccountUi::toast(AccountUi::localized(QStringLiteral("NoBound Success")));
        // The token goes; the platform's disabled flag stays as the user set it.
        if (snsCenter_)
            snsCenter_->logOut(pendingCode_);
    }
    showOriginView();
}

void AccountBoundViewController::showSimpleHUD() { common::showActivityIndicatorWithTime(this, 10); }

void AccountBoundViewController::hideSimpleHUD() { common::hideActvityIndicator(this); }

// Answers the logIn started by a row. A failure only takes the indicator down; the rows are
// repainted only after a success.
void AccountBoundViewController::onOAuth(int, bool isFailed) {
    hideSimpleHUD();
    if (isFailed)
        return;
    AccountUi::toast(AccountUi::localized(QStringLiteral("Bound Success")));
    showOriginView();
}

void AccountBoundViewController::onSNSAPI(int, const fnd::Value &, bool isFailed) {
    hideSimpleHUD();
    fnd::systemLog(QStringLiteral("onSNSAPI is failed %1").arg(isFailed));
}
