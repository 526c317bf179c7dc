/*
 * Composes a post about a ranking or match result and sends it to the chosen platforms. buildShare
 * makes the text and link, the text box lets the user edit it, and send checks length,
 * authorisation and choice before postWeibo hands the posts to sns_. Answers return through
 * onSNSAPI and onOAuth. checked_ holds what the user wants and sent_ what has succeeded; together
 * they decide what is still to be posted and when the screen closes. WeChat stands apart: its
 * button sends at once, and its answer arrives as a notification.
 */
#include "LivingShareViewController.h"

#include "AccountRules.h"
#include "AlertView.h"
#include "Button.h"
#include "Font.h"
#include "Image.h"
#include "ImageView.h"
#include "KSNSCenter.h"
#include "KURL.h"
#include "Label.h"
#include "LivePanels.h"
#include "NotificationCenter.h"
#include "PanelTitleBar.h"
#include "Room.h"
#include "SNSCenter.h"
#include "SNSContent.h"
#include "Scheduler.h"
#include "ScreenCommon.h"
#include "ScreenFactory.h"
#include "SongShareGlue.h"
#include "StringCustom.h"
#include "TextView.h"
#include "iVelum.h"

namespace {
// Send order of the posts, and the order authorisations are asked in.
constexpr int kPostOrder[] = {LivingShareViewController::TencentWeibo, LivingShareViewController::SinaWeibo,
                              LivingShareViewController::QQZone};
constexpr int kAuthOrder[] = {LivingShareViewController::SinaWeibo, LivingShareViewController::TencentWeibo,
                              LivingShareViewController::QQZone};
constexpr int kWeChatScene = 769;
constexpr int kWeiboScene = 512;

QString baseImage(int platform) {
    switch (platform) {
    case LivingShareViewController::SinaWeibo: return QStringLiteral("sendWeibo_sinaWeiboIcon");
    case LivingShareViewController::TencentWeibo: return QStringLiteral("sendWeibo_tencentWeiboIcon");
    case LivingShareViewController::QQZone: return QStringLiteral("sendWeibo_QQZone_Icon");
    default: return QStringLiteral("sendWeibo_WX_Icon");
    }
}

// The default stands for QQ zone because only the platforms that need an authorisation are named
// here; buttonClick deals with WeChat before it gets this far.
QString platformName(int platform) {
    switch (platform) {
    case LivingShareViewController::SinaWeibo: return QStringLiteral("新浪微博");
    case LivingShareViewController::TencentWeibo: return QStringLiteral("腾讯微博");
    default: return QStringLiteral("QQ空间");
    }
}

// The toast of a post's answer. WeChat has its own text (it is no QQ zone share).
QString resultText(int platform, bool failed) {
    if (platform == LivingShareViewController::WeChat)
        return failed ? QStringLiteral("分享到微信失败") : QStringLiteral("已分享到微信");
    // Rows are indexed by platform number, with the failure text first and the success text
    // second. Row 0 is a filler so the numbers need no shift, and a number beyond the table gives
    // an empty text.
    static const char *const keys[][2] = {{"", ""},
                                          {"Send Tencent Zone Failed", "Send Tencent Zone Successful"},
                                          {"Send Tencent WeiBo Failed", "Send Tencent WeiBo Successful"},
                                          {"Send Sina WeiBo Failed", "Send Sina WeiBo Successful"}};
    if (platform == 6)
        return SongShareGlue::localizedText(QStringLiteral("Send Renren Failed"));
    if (platform < 1 || platform > 3)
        return QString();
    return SongShareGlue::localizedText(QLatin1String(keys[platform][failed ? 0 : 1]));
}

}  // namespace

LivingShareViewController::LivingShareViewController(QObject *parent) : KBaseViewController(parent) {}

// The notification centre's block is registered under this object, so it is taken out when the
// object goes.
LivingShareViewController::~LivingShareViewController() { fnd::NotificationCenter::defaultCenter().removeObserver(this); }

void LivingShareViewController::registerMaker() {
    ScreenFactory::registerScreen(QStringLiteral("LivingShareViewController"), [](const fnd::Value &setup) -> KBaseViewController * {
        auto *screen = new LivingShareViewController;
        // The type, room and place must be set before the view loads, since viewDidLoad builds the
        // text from them.
        screen->setShareType(int(setup.integerForKey("shareType")));
        screen->setCurrentRoom(LivePanels::roomOf(setup));
        screen->setRankStr(setup.dictionaryForKey(QStringLiteral("liveuser")).QVMStringForKey("rank_str"));
        return screen;
    });
}

// The link, the live counter and the check before sending all use this one measure, so their
// numbers can be compared.
int LivingShareViewController::weiboCountWord(const QString &text) { return AccountRules::weiboCountWord(text); }

// Prepares the start text, the link and the units left for typing. The kind picks the template,
// and the same words and link serve every platform.
void LivingShareViewController::buildShare() {
    SNSContent templates;
    const QString kind = shareType_ == LivePanels::ShareMatch ? QStringLiteral("room_pk") : QStringLiteral("room_rank");
    const QString base = templates.valueForKeyPath(QStringLiteral("sina.%1.url").arg(kind)).toString();
    const QString rid = room_ ? room_->rid : QString();
    // Both kinds fill their template: a post never shows a marker such as "<roomname>".
    shareWords_ = SNSContent::fillTemplate(templates.valueForKeyPath(QStringLiteral("sina.%1.msg").arg(kind)).toString(),
                                           {{QStringLiteral("roomname"), room_ ? room_->name : QString()},
                                            {QStringLiteral("roomid"), rid},
                                            {QStringLiteral("rank"), rankStr_}});
    KURL link(base);
    link.getParameter.set("sonvela", custom::base64EncodeXOR(QStringLiteral("rid=%1").arg(rid)));
    shareURL_ = link.urlEncode();
    // The link is added to the post later, so its length is taken off the limit now. A link of 20
    // units leaves the user kMaxUnits - 20.
    contentLength_ = kMaxUnits - weiboCountWord(shareURL_);
}

void LivingShareViewController::viewDidLoad() {
    KBaseViewController::viewDidLoad();
    sns_ = std::make_unique<KSNSCenter>(this);
    total_ = 0;
    // Has to run before the text box and counter are set up, as they use shareWords_ and
    // contentLength_.
    buildShare();
    ui::View *content = view();
    const double w = content->bounds().width() > 0 ? content->bounds().width() : 320;
    content->setBackgroundColor(QColor(238, 238, 240));
    auto *bar = new PanelTitleBar(w, QStringLiteral("分享"), QStringLiteral("发送"));
    QPointer<LivingShareViewController> self(this);
    bar->leftButton()->addTarget(this, [self](ui::Control *) { if (self) common::popView(self); }, ui::ControlEventTouchUpInside);
    bar->rightButton()->addTarget(this, [self](ui::Control *) { if (self) self->send(); }, ui::ControlEventTouchUpInside);
    content->addSubview(bar);

    const double top = PanelTitleBar::kHeight + 10;
    auto *picture = new ui::ImageView(QRectF(w - 100, top, 90, 90));
    // The opener left the picture in this property before pushing the screen; if it is not set,
    // the result is a null image.
    picture->setImage(ui::Image(property("shareImage").value<QImage>()));
    picture->setContentMode(ui::ContentMode::ScaleAspectFit);
    content->addSubview(picture);
    textView_ = new ui::TextView(QRectF(10, top, w - 120, 120));
    textView_->setFont(ui::Font::systemFontOfSize(15));
    textView_->setBackgroundColor(Qt::white);
    textView_->setText(shareWords_);
    textView_->setDelegate(this);
    content->addSubview(textView_);
    // Sits below the 90-high picture and ends level with the text box, at top + 120.
    count_ = new ui::Label(QRectF(w - 100, top + 100, 90, 20));
    count_->setFont(ui::Font::systemFontOfSize(13));
    count_->setTextAlignment(ui::TextAlignment::Right);
    count_->setBackgroundColor(Qt::transparent);
    content->addSubview(count_);
    // The platform bar.
    const double barTop = top + 130;
    // Four equal columns between margins of 10. A width of 320 gives a step of 75 and buttons at
    // 10, 85, 160 and 235.
    const double step = (w - 20) / 4;
    int i = 0;
    for (int platform : {SinaWeibo, TencentWeibo, QQZone, WeChat}) {
        auto *b = new ui::Button(QRectF(10 + step * i++, barTop, step, 44));
        b->setTag(platform);
        b->addTarget(this, [self, platform](ui::Control *) { if (self) self->buttonClick(platform); }, ui::ControlEventTouchUpInside);
        content->addSubview(b);
        buttons_[platform] = b;
    }
    // Called by hand to show the first count, because the start text was set before the delegate
    // and the label existed.
    textViewDidChange(textView_);
    showShareButton();
    // WeChat answers through the app's WeChat hand-off, not through the hub's listener.
    fnd::NotificationCenter::defaultCenter().addObserver(this, QStringLiteral("notif_wx_resp"), [self](const fnd::Notification &n) {
        // Takes an answer only while a WeChat share from this screen is waiting, and only once.
        // Other answers under the same notification name are ignored.
        if (self && self->wxPending_) {
            self->wxPending_ = false;
            self->onSNSAPI(WeChat, n.userInfo, !n.userInfo.boolForKey("result"));
        }
    });
}

void LivingShareViewController::viewWillAppear(bool animated) {
    KBaseViewController::viewWillAppear(animated);
    common::hideNavBar(this, true);
    common::hideTabBar(this, true);
    if (textView_)
        textView_->becomeFirstResponder();
}

void LivingShareViewController::viewWillDisappear(bool animated) {
    KBaseViewController::viewWillDisappear(animated);
    for (int platform : kAuthOrder)
        sns_->enable(platform, !checked_[platform]);
}

// Reads the stored authorisations first, then starts with each authorised platform checked. WeChat
// starts unchecked whatever its state, since checking it means sending.
void LivingShareViewController::showShareButton() {
    sns_->syncFromLocal();
    for (int platform : kAuthOrder)
        checked_[platform] = sns_->isValid(platform);
    checked_[WeChat] = false;
    for (int platform = QQZone; platform <= WeChat; ++platform)
        setButtonImage(platform, checked_[platform] ? Checked : Unchecked);
}

// The state is the index of the suffix: a failed Sina post gives
// "sendWeibo_sinaWeiboIcon_pressed_error". Unknown platforms or states and missing buttons are
// skipped.
void LivingShareViewController::setButtonImage(int platform, int state) {
    static const char *const suffix[] = {"", "_pressed", "_pressed_success", "_pressed_error"};
    if (valid(platform) && buttons_[platform] && state >= 0 && state <= Failed)
        buttons_[platform]->setImage(ui::Image::named(baseImage(platform) + QLatin1String(suffix[state])));
}

void LivingShareViewController::textViewDidChange(ui::TextView *textView) {
    if (!count_ || !textView)
        return;
    const int units = weiboCountWord(textView->text());
    // Shows the units left, not those used; the number goes below zero once the text is too long.
    count_->setText(QString::number(contentLength_ - units));
    count_->setTextColor(units < contentLength_ ? QColor(70, 70, 70) : QColor(Qt::red));
}

void LivingShareViewController::buttonClick(int platform) {
    // A platform that already has the post can be neither unchecked nor sent to again.
    if (!valid(platform) || sent_[platform])
        return;
    checked_[platform] = !checked_[platform];
    if (platform == WeChat) {
        // Checked before anything is sent: without the app the choice is taken back and no answer
        // is waited for.
        if (checked_[WeChat] && !SNSCenter::isWXAppInstalled()) {
            checked_[WeChat] = false;
            iVelum::makeText(QStringLiteral("您还没有安装微信"))->show();
            return;
        }
        setButtonImage(WeChat, checked_[WeChat] ? Checked : Unchecked);
        if (checked_[WeChat]) {
            // Set before the hand-off, so that the answer is accepted however soon it comes.
            wxPending_ = true;
            sns_->sendMessage(WeChat, textView_ ? textView_->text() : QString(), QString(), QStringLiteral("我的现场秀"),
                              property("shareImage").value<QImage>(), QString(), QString(), QString(), kWeChatScene);
        }
        return;
    }
    setButtonImage(platform, checked_[platform] ? Checked : Unchecked);
    // The button already looks checked while the question is open; refusing it in the alert
    // unchecks it again.
    if (checked_[platform] && !sns_->isValid(platform))
        askAuthorisation(platform);
}

// Only one question is open at a time. The old one is cancelled before authPlatform_ changes, so
// that an answer set off by the dismissal still applies to the old platform.
void LivingShareViewController::askAuthorisation(int platform) {
    if (authAlert_)
        authAlert_->dismissWithClickedButtonIndex(authAlert_->cancelButtonIndex(), false);
    authPlatform_ = platform;
    authAlert_ = new ui::AlertView(QStringLiteral("提醒"), QStringLiteral("“%1”还没有获得授权哦，现在去授权？").arg(platformName(platform)),
                                   this, QStringLiteral("取消"), {QStringLiteral("授权")});
    authAlert_->show();
}

void LivingShareViewController::clickedButtonAtIndex(ui::AlertView *alert, int buttonIndex) {
    if (alert != authAlert_ || !valid(authPlatform_))
        return;
    const int platform = authPlatform_;
    // Cleared at the first answer, so a second one from the same alert finds no valid platform and
    // returns.
    authPlatform_ = 0;
    if (buttonIndex == alert->firstOtherButtonIndex()) {
        // Puts the keyboard away before the login starts; onOAuth brings it back.
        if (textView_)
            textView_->resignFirstResponder();
        sns_->logIn(platform);
    } else {
        checked_[platform] = false;
        setButtonImage(platform, Unchecked);
    }
}

// Posts only when each check passes; any failed check ends the attempt and leaves text and choices
// as they are.
void LivingShareViewController::send() {
    const QString text = textView_ ? textView_->text() : QString();
    const int units = weiboCountWord(text);
    if (units > contentLength_) {
        (new ui::AlertView(QStringLiteral("错误"), QStringLiteral("输入内容超过了字数限制！"), nullptr, QStringLiteral("确定")))->show();
        return;
    }
    if (units == 0) {
        iVelum::makeText(QStringLiteral("输入内容不能为空"))->show();
        return;
    }
    sns_->syncFromLocal();
    // Starts at most one login per tap. With Sina and Tencent both checked but not authorised, the
    // first tap logs in to Sina, the second to Tencent, and the third posts, provided both logins
    // succeed.
    for (int platform : kAuthOrder)
        if (checked_[platform] && !sent_[platform] && !sns_->isValid(platform)) {
            sns_->logIn(platform);   // the user sends again once it is authorised
            return;
        }
    // WeChat does not count here, as it has been sent from its own button.
    if (!checked_[SinaWeibo] && !checked_[TencentWeibo] && !checked_[QQZone]) {
        iVelum::makeText(QStringLiteral("请至少选择一个平台"))->show();
        return;
    }
    postWeibo();
}

void LivingShareViewController::postWeibo() {
    const QString text = textView_ ? textView_->text() : QString();
    const QImage picture = property("shareImage").value<QImage>();
    for (int platform : kPostOrder) {
        // Skipping what was sent makes a second tap a retry: if Sina succeeded and QQ zone failed,
        // only QQ zone gets the post again.
        if (!checked_[platform] || sent_[platform])
            continue;
        ++total_;
        // Both values go into one arg() call, so a "%1" or "%2" typed by the user stays as text
        // and is not replaced.
        sns_->sendMessage(platform, QStringLiteral("%1 来自:%2").arg(text, shareURL_), QString(), QStringLiteral("Sonvela现场秀"),
                          picture, QString(), QString(), shareURL_, kWeiboScene);
        common::showActivityIndicator(this);
        if (textView_)
            textView_->resignFirstResponder();
    }
}

// Handles the answer to one post. A failed platform stays checked and unsent, which keeps the
// screen open and lets the next send try it again.
void LivingShareViewController::onSNSAPI(int platform, const fnd::Value &, bool isFailed) {
    common::hideActvityIndicator(this);
    if (isFailed) {
        setButtonImage(platform, Failed);
        // WeChat is left out because buttonClick does not add it to total_; only postWeibo does.
        if (platform != WeChat)
            --total_;
        iVelum::makeText(resultText(platform, true))->show();
        return;
    }
    setButtonImage(platform, Sent);
    if (platform >= QQZone && platform <= SinaWeibo) {
        sent_[platform] = true;
        --total_;
    }
    iVelum::makeText(resultText(platform, false))->show();
    closeWhenAllSent();
}

// Leaves once every checked platform has its post. With Sina and QQ zone checked, Sina's success
// alone changes nothing; QQ zone's success starts the delay. If only WeChat was used, the screen
// stays open.
void LivingShareViewController::closeWhenAllSent() {
    for (int platform : kAuthOrder)
        if (checked_[platform] && !sent_[platform])
            return;
    if (!checked_[SinaWeibo] && !checked_[TencentWeibo] && !checked_[QQZone])
        return;
    QPointer<LivingShareViewController> self(this);
    // The delay leaves the toast and the success icon in view for a moment; the guard covers a
    // screen closed by hand meanwhile.
    fnd::Scheduler::instance().afterDelay(this, kCloseDelay, [self] {
        if (self)
            common::popView(self);
    });
}

// A successful login changes no choice and posts nothing, so the platform stays checked for the
// next tap on send. A failed one is unchecked.
void LivingShareViewController::onOAuth(int platform, bool isFailed) {
    common::hideActvityIndicator(this);
    if (isFailed && valid(platform)) {
        setButtonImage(platform, Unchecked);
        // Tests checked_ before it is cleared below; in the other order the message would not
        // appear.
        if (platform == SinaWeibo && checked_[SinaWeibo] && !sent_[SinaWeibo]) {
            total_ = 0;
            iVelum::makeText(QStringLiteral("新浪微博授权失败，请重新授权"))->show();
        }
        checked_[platform] = false;
    }
    QPointer<LivingShareViewController> self(this);
    // Returns the keyboard after a second, whether the login succeeded or failed.
    fnd::Scheduler::instance().afterDelay(this, 1.0, [self] {
        if (self && self->textView_)
            self->textView_->becomeFirstResponder();
    });
}

// ---- parts, for tests and owners ----

ui::TextView *LivingShareViewController::textView() const { return textView_; }
ui::Label *LivingShareViewController::wordCountLabel() const { return count_; }
ui::Button *LivingShareViewController::platformButton(int platform) const { return valid(platform) ? buttons_[platform].data() : nullptr; }
