/*
 * Takes one chat line, hands it to the socket client and stays open until the server answers.
 * Mode, recipient and room have to be set before the view loads, as the factory's maker does,
 * because the title is built only once there. viewDidLoad also subscribes to the two chat
 * notifications, which lead to receiveNotification. Neither sending nor a refusal touches the
 * text, so the user can edit it and send again.
 */
#include "TempChatViewController.h"

#include "Account.h"
#include "AlertView.h"
#include "Button.h"
#include "ContextError.h"
#include "Font.h"
#include "Label.h"
#include "LivePanels.h"
#include "NotificationCenter.h"
#include "PanelTitleBar.h"
#include "Room.h"
#include "RoomMessageNotice.h"
#include "SVSocketMessage.h"
#include "ScreenCommon.h"
#include "ScreenFactory.h"
#include "Session.h"
#include "SocketClient.h"
#include "TextView.h"
#include "iVelum.h"

namespace {
// Both names are observed whichever mode the screen is in.
constexpr const char *kAcks[] = {"kSVSocketClientSendtalk", "kSVSocketClientSendtalkto"};
// The server's refusal of a line longer than its limit.
constexpr int kTooLong = 513;
}  // namespace

TempChatViewController::TempChatViewController(QObject *parent) : KBaseViewController(parent) {}

// Ends the registrations viewDidLoad made under this object.
TempChatViewController::~TempChatViewController() { fnd::NotificationCenter::defaultCenter().removeObserver(this); }

void TempChatViewController::registerMaker() {
    ScreenFactory::registerScreen(QStringLiteral("TempChatViewController"), [](const fnd::Value &setup) -> KBaseViewController * {
        auto *screen = new TempChatViewController;
        // A set-up without "isPrivate" means a whisper; only an explicit false opens the screen
        // for a public line.
        screen->setPrivate(!setup.contains("isPrivate") || setup.boolForKey(QStringLiteral("isPrivate")));
        screen->setToUser(setup.QVMStringForKey("toUid"), setup.QVMStringForKey("toName"));
        screen->setCurrentRoom(LivePanels::roomOf(setup));
        return screen;
    });
}

void TempChatViewController::setToUser(const QString &uid, const QString &nickName) {
    toUid_ = uid;
    toName_ = nickName;
}

// For the name Li this gives "(悄悄说)Li" for a whisper and "(大家说)Li" for a public line.
QString TempChatViewController::title() const {
    return (isPrivate_ ? QStringLiteral("(悄悄说)%1") : QStringLiteral("(大家说)%1")).arg(toName_);
}

void TempChatViewController::viewDidLoad() {
    KBaseViewController::viewDidLoad();
    ui::View *content = view();
    // Falls back to 320 while the view has no width yet, since the frames below are computed from
    // it.
    const double w = content->bounds().width() > 0 ? content->bounds().width() : 320;
    content->setBackgroundColor(QColor(238, 238, 240));
    auto *bar = new PanelTitleBar(w, title(), QStringLiteral("发送"));
    QPointer<TempChatViewController> self(this);
    bar->leftButton()->addTarget(this, [self](ui::Control *) { if (self) self->backToPreview(); }, ui::ControlEventTouchUpInside);
    send_ = bar->rightButton();
    send_->addTarget(this, [self](ui::Control *) { if (self) self->sendMessage(); }, ui::ControlEventTouchUpInside);
    content->addSubview(bar);

    textView_ = new ui::TextView(QRectF(10, PanelTitleBar::kHeight + 10, w - 20, 120));
    textView_->setFont(ui::Font::systemFontOfSize(15));
    textView_->setBackgroundColor(Qt::white);
    textView_->setAutoresizingMask(ui::FlexibleWidth);
    textView_->setDelegate(this);
    content->addSubview(textView_);
    // The hint is a label of its own lying over the text view. It takes no touches, so a tap on it
    // still reaches the text below.
    holder_ = new ui::Label(QRectF(16, PanelTitleBar::kHeight + 14, w - 32, 20));
    holder_->setText(QStringLiteral("说点什么吧..."));
    holder_->setFont(ui::Font::systemFontOfSize(15));
    holder_->setTextColor(QColor(170, 170, 170));
    holder_->setBackgroundColor(Qt::transparent);
    holder_->setUserInteractionEnabled(false);
    content->addSubview(holder_);

    auto &center = fnd::NotificationCenter::defaultCenter();
    for (const char *name : kAcks)
        center.addObserver(this, QLatin1String(name), [self](const fnd::Notification &n) {
            const SVSocketMessage *m = RoomMessageNotice::messageOf(n);
            // A notification that carries no message gives null and is dropped.
            if (self && m)
                self->receiveNotification(*m);
        });
}

void TempChatViewController::viewWillAppear(bool animated) {
    KBaseViewController::viewWillAppear(animated);
    common::hideNavBar(this, true);
    // Taking the focus brings up the keyboard at once; viewWillDisappear gives the focus back as
    // the screen leaves.
    if (textView_)
        textView_->becomeFirstResponder();
}

void TempChatViewController::viewWillDisappear(bool animated) {
    KBaseViewController::viewWillDisappear(animated);
    if (textView_)
        textView_->resignFirstResponder();
}

// The hint shows only while the text is empty, so it returns when the last character is deleted.
void TempChatViewController::textViewDidChange(ui::TextView *textView) {
    if (holder_ && textView)
        holder_->setHidden(!textView->text().isEmpty());
}

// Only an empty text is stopped here; the length limit is the server's to enforce. A missing
// account or room is passed on as an empty id. The screen doesn't close here but when the answer
// arrives.
void TempChatViewController::sendMessage() {
    const QString text = textView_ ? textView_->text() : QString();
    if (text.isEmpty()) {
        (new ui::AlertView(QString(), QStringLiteral("消息不能为空"), nullptr, QStringLiteral("确定")))->show();
        return;
    }
    Account *me = Session::sharedSession()->account();
    const QString uid = me ? me->uid() : QString();
    const QString rid = room_ ? room_->rid : QString();
    // The recipient's id goes along in both modes, so a public line is also addressed to someone.
    if (isPrivate_)
        SocketClient::sendChatPrivateMessage(uid, rid, text, toUid_);
    else
        SocketClient::sendChatMessage(uid, rid, text, toUid_);
}

// Code 513 toasts the limit the message itself carries, so a max of 70 shows 70 in the text. Any
// other code but 0 toasts its error string, and 0 confirms and closes the screen.
void TempChatViewController::receiveNotification(const SVSocketMessage &m) {
    // Other people's lines are relayed under the same names: only the answer to our own counts.
    if (!m.isAck())
        return;
    if (m.errorCode == kTooLong) {
        iVelum::makeText(QStringLiteral("最大输入字符不超过%1个字").arg(m.max))->show();
    } else if (m.errorCode != 0) {
        iVelum::makeText(ContextError::errorString(m.errorCode))->show();
    } else {
        iVelum::makeText(QStringLiteral("发送成功"))->show();
        backToPreview();
    }
}

// Shared exit of the back button and of an accepted line.
void TempChatViewController::backToPreview() { common::popView(this); }

// ---- parts, for tests and owners ----

ui::TextView *TempChatViewController::messageTextView() const { return textView_; }
ui::Label *TempChatViewController::holderLabel() const { return holder_; }
ui::Button *TempChatViewController::sendButton() const { return send_; }
