/*
 * Drives the composer's share boxes, from the first tick to the service's answer. Presets, a
 * song's stored bits and taps set the checked flags in boxes_; a tap may raise a prompt, whose
 * dismissal starts a sign-in or unticks the box. Sending walks the checked, unsent boxes, builds
 * each message and hands it to the hub, which answers through onSNSAPI and onOAuth. total_ counts
 * shares still waiting for an answer and decides when Back works again. Authorisations should be
 * checked before postWeibo, which does not test them itself.
 */
#include "PostMessageShareTargets.h"

#include "Account.h"
#include "ActivityIndicatorView.h"
#include "AlertView.h"
#include "Button.h"
#include "Image.h"
#include "ImageView.h"
#include "KSNSCenter.h"
#include "PostMessageView.h"
#include "PostMessageViewController.h"
#include "SNSContent.h"
#include "SVTallyxLog.h"
#include "Session.h"
#include "SnsLogRequest2.h"
#include "Song.h"
#include "SongShareGlue.h"
#include "ThirdPlatformSnsLog.h"
#include "WeiBo.h"

#include <QHash>

namespace {

constexpr int kQQZone = SNSPlatformQQ;
constexpr int kTencentWeibo = SNSPlatformTencentWeibo;
constexpr int kSina = SNSPlatformSinaWeibo;
constexpr int kWeChat = SNSPlatformWeChat;
constexpr int kQQApp = SNSPlatformQQApp;
constexpr int kRenren = SNSPlatformRenren;
constexpr int kSpinnerTag = 9100;

// The four services a post is shared to, in the order of the authorisation check.
constexpr int kFollowers[] = {kSina, kTencentWeibo, kQQZone, kRenren};

// Rows are indexed by platform code and columns by State. Row 0 is empty because codes start at 1.
// A null entry means that state has no picture, and setButtonBGImage then leaves the box as it
// was.
const char *const kComposerBoxImages[7][4] = {
    {nullptr, nullptr, nullptr, nullptr},
    {"sendWeibo_QQZone_Icon", "sendWeibo_QQZone_Icon_pressed", "sendWeibo_QQZone_Icon_pressed_success",
     "sendWeibo_QQZone_Icon_pressed_error"},
    {"sendWeibo_tencentWeiboIcon", "sendWeibo_tencentWeiboIcon_pressed", "sendWeibo_tencentWeiboIcon_pressed_success",
     "sendWeibo_tencentWeiboIcon_pressed_error"},
    {"sendWeibo_sinaWeiboIcon", "sendWeibo_sinaWeiboIcon_pressed", "sendWeibo_sinaWeiboIcon_pressed_success",
     "sendWeibo_sinaWeiboIcon_pressed_error"},
    {"sendWeibo_WX_Icon", "sendWeibo_WX_Icon_pressed", "sendWeibo_WX_Icon_pressed_success", "sendWeibo_WX_Icon_pressed_error"},
    {"sendWeibo_QQSSO_Icon", "sendWeibo_QQSSO_Icon_pressed", nullptr, nullptr},
    {"sendWeibo_QQSSO_Icon", "sendWeibo_QQSSO_pressed", "sendWeibo_QQSSO_pressed_success", "sendWeibo_QQSSO_Icon_pressed_error"},
};

QString composerPlatformName(int platform) {
    switch (platform) {
    case kSina: return QStringLiteral("新浪微博");
    case kTencentWeibo: return QStringLiteral("腾讯微博");
    case kQQZone: return QStringLiteral("QQ空间");
    case kRenren: return QStringLiteral("人人");
    default: return QString();
    }
}

// Maps an alert's tag back to its platform. Zero is no platform, so didDismissWithButtonIndex can
// use it to ignore alerts that are not prompts of this class.
int composerPromptPlatform(int tag) {
    switch (tag) {
    case PostMessageShareTargets::kSinaPrompt: return kSina;
    case PostMessageShareTargets::kTencentWeiboPrompt: return kTencentWeibo;
    case PostMessageShareTargets::kQQZonePrompt: return kQQZone;
    case PostMessageShareTargets::kRenrenPrompt: return kRenren;
    case PostMessageShareTargets::kWeChatPrompt: return kWeChat;
    default: return 0;
    }
}

// Inverse of composerPromptPlatform; a platform added to one switch must be added to the other, or
// its prompt's answer is dropped.
int composerPromptTag(int platform) {
    switch (platform) {
    case kSina: return PostMessageShareTargets::kSinaPrompt;
    case kTencentWeibo: return PostMessageShareTargets::kTencentWeiboPrompt;
    case kQQZone: return PostMessageShareTargets::kQQZonePrompt;
    case kRenren: return PostMessageShareTargets::kRenrenPrompt;
    case kWeChat: return PostMessageShareTargets::kWeChatPrompt;
    default: return 0;
    }
}

QString composerSungBy(const QString &nick) { return QStringLiteral("%1 演唱了一首歌，大家都来听听吧。（ #Sonvela# 制作）").arg(nick); }

}  // namespace

PostMessageShareTargets::PostMessageShareTargets(PostMessageViewController *composer)
    : composer_(composer), hub_(std::make_unique<KSNSCenter>(this)) {
    // Paints through box(), so this has an effect only if the composer's nib already exists;
    // showShareButton paints five of the boxes again at each appearance.
    for (int code = 1; code <= 6; ++code)
        setButtonBGImage(code, kUnchecked);
}

// Defined here, where KSNSCenter is a complete type, because the header only declares it forward
// and the unique_ptr needs the full type to delete it.
PostMessageShareTargets::~PostMessageShareTargets() = default;

// ---- flags ----

bool PostMessageShareTargets::isChecked(int platform) const {
    // The range test keeps the code inside boxes_, whose slot 0 is unused; a code outside 1 to 6
    // simply reads as unchecked.
    return platform >= 1 && platform <= 6 && boxes_[platform].checked;
}

void PostMessageShareTargets::setChecked(int platform, bool checked) {
    if (platform >= 1 && platform <= 6)
        boxes_[platform].checked = checked;
}

bool PostMessageShareTargets::isSent(int platform) const { return platform >= 1 && platform <= 6 && boxes_[platform].sent; }

bool PostMessageShareTargets::limitsText(bool withRenren) const {
    return isChecked(kSina) || isChecked(kTencentWeibo) || isChecked(kQQZone) || isChecked(kWeChat) ||
           (withRenren && isChecked(kRenren));
}

bool PostMessageShareTargets::followsPost() const {
    return isChecked(kSina) || isChecked(kTencentWeibo) || isChecked(kQQZone) || isChecked(kRenren);
}

bool PostMessageShareTargets::anyResharable() const {
    return isChecked(kSina) || isChecked(kQQZone) || isChecked(kTencentWeibo) || isChecked(kQQApp) || isChecked(kWeChat);
}

// The limit depends only on the flags at this moment, so it has to be called again after they
// change. With withRenren false, a checked Renren box alone leaves the longer limit in place.
void PostMessageShareTargets::refreshLimit(bool withRenren) {
    if (composer_)
        composer_->setContentLength(limitsText(withRenren) ? PostMessageViewController::kShareLimit
                                                           : PostMessageViewController::kLimit);
}

// ---- presets ----

namespace {
// There is no Renren column, so a preset leaves that box's flag as it was.
struct ComposerPreset {
    const char *name;
    bool qqZone, tencentWeibo, sina, qqApp, weChat;
};
const ComposerPreset kComposerPresets[] = {
    {"setWeiboesEnable", false, true, true, false, false},
    {"setSinaWeiboEnable", false, false, true, false, false},
    {"setQQWeiboeEnable", false, true, false, false, false},
    {"setQQSSOEnable", false, false, false, true, false},
    {"setWeixinEnable", false, false, false, false, true},
    {"setWeixinFriendCircleEnable", false, false, false, false, false},
    {"setNOEnable", false, false, false, false, false},
};
}  // namespace

// Matches the name exactly and returns false without touching a flag when nothing fits. Only
// checked flags change: the pictures and the text limit follow when showShareButton runs, so a
// preset belongs before it.
bool PostMessageShareTargets::applyPreset(const QString &name) {
    for (const ComposerPreset &p : kComposerPresets) {
        if (name != QLatin1String(p.name))
            continue;
        boxes_[kQQZone].checked = p.qqZone;
        boxes_[kTencentWeibo].checked = p.tencentWeibo;
        boxes_[kSina].checked = p.sina;
        boxes_[kQQApp].checked = p.qqApp;
        boxes_[kWeChat].checked = p.weChat;
        return true;
    }
    return false;
}

void PostMessageShareTargets::setWeiboesEnable() { applyPreset(QStringLiteral("setWeiboesEnable")); }
void PostMessageShareTargets::setSinaWeiboEnable() { applyPreset(QStringLiteral("setSinaWeiboEnable")); }
void PostMessageShareTargets::setQQWeiboeEnable() { applyPreset(QStringLiteral("setQQWeiboeEnable")); }
void PostMessageShareTargets::setQQSSOEnable() { applyPreset(QStringLiteral("setQQSSOEnable")); }
void PostMessageShareTargets::setWeixinEnable() { applyPreset(QStringLiteral("setWeixinEnable")); }
void PostMessageShareTargets::setWeixinFriendCircleEnable() { applyPreset(QStringLiteral("setWeixinFriendCircleEnable")); }
void PostMessageShareTargets::setNOEnable() { applyPreset(QStringLiteral("setNOEnable")); }

// ---- boxes ----

ui::Button *PostMessageShareTargets::box(int platform) const {
    // Null until the composer has its nib, or once the composer is gone, since composer_ is a
    // QPointer. Callers must test the result.
    return composer_ && composer_->nib() ? composer_->nib()->shareBox(platform) : nullptr;
}

void PostMessageShareTargets::setButtonBGImage(int platform, int state) {
    // The range tests must come before the table lookup in the same condition, because they keep
    // its indexes valid.
    if (platform < 1 || platform > 6 || state < 0 || state > 3 || !kComposerBoxImages[platform][state])
        return;
    if (ui::Button *b = box(platform))
        b->setBackgroundImage(ui::Image::named(QLatin1String(kComposerBoxImages[platform][state])));
}

void PostMessageShareTargets::showShareButton() {
    // Reloads the stored authorisations first, since the isValid calls below decide which Weibo
    // boxes stay checked.
    hub_->syncFromLocal();
    // A work's targets are read once, when the composer first shows: later appearances (back
    // from the friend picker or a sign-in) keep what the user has chosen since.
    Song *song = composer_ ? composer_->uSong().get() : nullptr;
    if (song && !songBitsRead_) {
        songBitsRead_ = true;
        // Low bits are flags and the part from bit 16 up is the WeChat scene, the layout songBits
        // writes. For example 65560 is 65536 + 16 + 8: Sina and WeChat checked, scene 1. These
        // values replace whatever a preset had set for the five platforms.
        const int bits = song->snsChoise();
        boxes_[kSina].checked = bits & 8;
        boxes_[kTencentWeibo].checked = bits & 4;
        boxes_[kQQApp].checked = bits & 32;
        boxes_[kWeChat].checked = bits & 16;
        boxes_[kQQZone].checked = false;
        wx_scene = bits >> 16;
    }
    if (ui::Button *b = box(kQQApp))
        b->setHidden(!isChecked(kQQApp));
    if (ui::Button *b = box(kWeChat))
        b->setHidden(!isChecked(kWeChat));
    // If one of these three is checked, the two Weibo boxes are set from their authorisations and
    // QQ zone is cleared. With only Sina checked and both Weibo services authorised, both end up
    // checked; with neither authorised, none does.
    if (isChecked(kQQZone) || isChecked(kSina) || isChecked(kTencentWeibo)) {
        boxes_[kQQZone].checked = false;
        boxes_[kTencentWeibo].checked = hub_->isValid(kTencentWeibo);
        boxes_[kSina].checked = hub_->isValid(kSina);
    }
    for (int code : {kSina, kTencentWeibo, kQQZone, kWeChat, kQQApp})
        setButtonBGImage(code, isChecked(code) ? kChecked : kUnchecked);
    // Renren is left out of the limit here, while taps and prompt answers include it.
    refreshLimit(false);
}

void PostMessageShareTargets::buttonClick(ui::Control *sender) {
    if (!sender)
        return;
    // The button's tag holds its platform code, which is also the index into boxes_.
    const int code = sender->tag();
    switch (code) {
    case kSina:
    case kTencentWeibo:
    case kQQZone:
    case kWeChat:
        // A share that has gone out cannot be unticked or sent again, so the tap changes nothing.
        if (isSent(code))
            break;
        boxes_[code].checked = !boxes_[code].checked;
        setButtonBGImage(code, isChecked(code) ? kChecked : kUnchecked);
        // WeChat asks each time it is ticked, because the prompt picks the destination. The others
        // ask only without a valid authorisation. The box is already checked by then, and
        // cancelling the prompt unticks it again.
        if (isChecked(code) && (code == kWeChat || !hub_->isValid(code)))
            showPopAlertView(code);
        break;
    case kRenren:
        // Taps only ever tick this box; it is unticked by a cancelled prompt or a failed sign-in.
        if (isChecked(kRenren))
            break;
        boxes_[kRenren].checked = true;
        setButtonBGImage(kRenren, kChecked);
        if (!hub_->isValid(kRenren))
            showPopAlertView(kRenren);
        break;
    case kQQApp:
        boxes_[kQQApp].checked = !boxes_[kQQApp].checked;
        setButtonBGImage(kQQApp, isChecked(kQQApp) ? kChecked : kUnchecked);
        break;
    default:
        return;
    }
    refreshLimit(true);
}

void PostMessageShareTargets::showPopAlertView(int platform) {
    ui::AlertView *alert = nullptr;
    if (platform == kWeChat) {
        // Button order matters: didDismissWithButtonIndex reads 1 as a friend and 2 as the friend
        // circle. Without WeChat installed there is only the cancel button, so closing the alert
        // unticks the box.
        if (SNSCenter::isWXAppInstalled())
            alert = new ui::AlertView(QStringLiteral("提醒"), QStringLiteral("请选择要分享的方式"), this, QStringLiteral("取消"),
                                      {QStringLiteral("发给微信好友"), QStringLiteral("分享到微信朋友圈")});
        else
            alert = new ui::AlertView(QStringLiteral("提醒"), QStringLiteral("您没有安装微信"), this, QStringLiteral("取消"), {});
    } else if (!composerPlatformName(platform).isEmpty()) {
        alert = new ui::AlertView(QStringLiteral("提醒"),
                                  QStringLiteral("“%1”还没有获得授权哦，现在去授权？").arg(composerPlatformName(platform)), this,
                                  QStringLiteral("取消"), {QStringLiteral("授权")});
    }
    // Platforms without a display name, such as the QQ app, have no prompt.
    if (!alert)
        return;
    // The tag is how the delegate methods learn which platform was asked about.
    alert->setTag(composerPromptTag(platform));
    alert->show();
}

void PostMessageShareTargets::clickedButtonAtIndex(ui::AlertView *alert, int buttonIndex) {
    // Only a choice other than cancel in an authorisation prompt puts the keyboard away; choosing
    // a WeChat destination leaves it alone.
    if (alert && alert->tag() != kWeChatPrompt && buttonIndex != 0 && composer_)
        composer_->dismissKeyboard();
}

// Turns the answer into state: a WeChat choice sets the scene, an accepted authorisation starts
// the sign-in, and anything else unticks the box that the tap had ticked.
void PostMessageShareTargets::didDismissWithButtonIndex(ui::AlertView *alert, int buttonIndex) {
    if (!alert)
        return;
    hub_->syncFromLocal();
    const int tag = alert->tag();
    const int platform = composerPromptPlatform(tag);
    if (!platform)
        return;
    if (tag == kWeChatPrompt) {
        if (buttonIndex == 2) {
            wx_scene = 1;
        } else if (buttonIndex == 1) {
            wx_scene = 0;
        } else {
            boxes_[kWeChat].checked = false;
            setButtonBGImage(kWeChat, kUnchecked);
        }
        // Without a song there is no upload to wait for, so the existing post is shared at once.
        // With a song the choice is only remembered, for songBits and callSSO to use later.
        const bool hasSong = composer_ && composer_->uSong();
        if (isChecked(kWeChat) && !hasSong && !isSent(kWeChat)) {
            sendWeixin(wx_scene);
            return;
        }
    } else if (buttonIndex == 1) {
        // The box stays checked while the sign-in runs; onOAuth clears it if that fails.
        hub_->logIn(platform);
    } else {
        boxes_[platform].checked = false;
        setButtonBGImage(platform, kUnchecked);
    }
    refreshLimit(true);
}

void PostMessageShareTargets::showActivityIndicator(int platform) {
    if (platform != kQQZone && platform != kTencentWeibo && platform != kSina && platform != kRenren)
        return;
    ui::Button *b = box(platform);
    // The tag lookup allows repeated calls: songBits may already have started the spinner that
    // postWeibo asks for again, and a second one would be left behind when hideActvityIndicator
    // removes one.
    if (!b || b->viewWithTag(kSpinnerTag))
        return;
    auto *spinner = new ui::ActivityIndicatorView(ui::ActivityIndicatorView::Gray);
    spinner->setTag(kSpinnerTag);
    spinner->setFrame(QRectF(5, 5, 20, 20));
    b->addSubview(spinner);
    spinner->startAnimating();
}

void PostMessageShareTargets::hideActvityIndicator(int platform) {
    if (ui::Button *b = box(platform))
        if (ui::View *spinner = b->viewWithTag(kSpinnerTag))
            spinner->removeFromSuperviewAndDelete();
}

bool PostMessageShareTargets::isSpinning(int platform) const {
    ui::Button *b = box(platform);
    return b && b->viewWithTag(kSpinnerTag);
}

void PostMessageShareTargets::stopSpinners(bool withRenren) {
    for (int code : {kSina, kQQZone, kTencentWeibo})
        hideActvityIndicator(code);
    if (withRenren)
        hideActvityIndicator(kRenren);
}

void PostMessageShareTargets::storeDisabledFlags() {
    // The hub is given a "disabled" flag, hence the negation.
    for (int code : {kSina, kTencentWeibo, kQQZone, kWeChat, kRenren})
        hub_->enable(code, !isChecked(code));
}

// ---- sending ----

bool PostMessageShareTargets::checkAuthorisations() {
    // Starts at most one sign-in per call. With Sina and Renren both unauthorised, the first call
    // signs in to Sina and Renren's turn comes only on a later call.
    for (int code : kFollowers) {
        if (isChecked(code) && !isSent(code) && !hub_->isValid(code)) {
            hub_->logIn(code);
            return false;
        }
    }
    return true;
}

int PostMessageShareTargets::songBits() {
    int bits = 0;
    const std::pair<int, int> map[] = {{kSina, 8}, {kTencentWeibo, 4}, {kQQZone, 2}, {kRenren, 64}, {kQQApp, 32}};
    for (const auto &[code, bit] : map)
        if (isChecked(code))
            bits |= bit;
    // The scene is shifted above all the flags, the highest of which is 64, so the two cannot
    // overlap. WeChat with scene 1 plus Sina gives 65536 + 16 + 8 = 65560.
    if (isChecked(kWeChat))
        bits |= 16 | (wx_scene << 16);
    for (int code : kFollowers)
        if (isChecked(code))
            showActivityIndicator(code);
    return bits;
}

QString PostMessageShareTargets::link(int platform) const {
    const WeiBo *source = composer_ ? composer_->sourcePost() : nullptr;
    if (!source)
        return QString();
    const QString fcid = source->fcid();
    // Renren's link is built from the post's own play address; the other platforms look theirs up
    // in SNSContent under a key that can depend on the WeChat scene.
    if (platform == kRenren)
        return SongShareGlue::shareLink(const_cast<WeiBo *>(source)->play_url_data(), kRenren, fcid);
    const QString key = SongShareGlue::linkKey(platform, wx_scene);
    // No key means no link for this platform, so the result is a null string.
    if (key.isNull())
        return QString();
    SNSContent content;
    // The QQ app's link names the QQ platform.
    return SongShareGlue::shareLink(content.valueForKeyPath(key).toString(), platform == kQQApp ? kQQZone : platform, fcid);
}

QString PostMessageShareTargets::nickname() const {
    const WeiBo *source = composer_ ? composer_->sourcePost() : nullptr;
    return source ? source->nickname() : QString();
}

void PostMessageShareTargets::countShare(const char *event) {
    if (composer_)
        composer_->showWithGradient();
    // Raised before the message is handed to the hub, so even an answer that arrives during the
    // send finds its share counted. onSNSAPI takes it off again.
    ++total_;
    SVTallyxLog::mcEvent(3, QLatin1String(event), fnd::Value(QStringLiteral("share")));
}

void PostMessageShareTargets::report(int logCode) {
    const WeiBo *source = composer_ ? composer_->sourcePost() : nullptr;
    if (!source)
        return;
    // One report per share: a fresh context on a shared report object would drop the report
    // still on its way when two shares go out together.
    auto *log = new ThirdPlatformSnsLog();
    log->allocContext(Session::sharedSession());
    // Nothing here keeps the pointer, so the object has to free itself once its report is done.
    log->setDeletesItselfWhenDone(true);
    log->sendThirdPlathomSNSLogWithTid(source->tid(), logCode);
}

void PostMessageShareTargets::postWeibo(const QString &text) {
    WeiBo *source = composer_ ? composer_->sourcePost() : nullptr;
    if (!source)
        return;
    composer_->setFcid(source->fcid());
    const QString cover = source->cover_url_data();
    const QString title = source->nickname() + QStringLiteral(" - ") + source->song_name();
    // Both values go into one arg call, so a "%2" typed by the user stays as text. With two
    // chained calls the link would replace it there too.
    auto message = [&text](const QString &link) { return QStringLiteral("%1: \n%2 ( #Sonvela# 制作)").arg(text, link); };
    // The sent flag is set only by a successful answer, so calling this again after a failure
    // repeats just the shares that did not get through.
    if (isChecked(kTencentWeibo) && !isSent(kTencentWeibo)) {
        showActivityIndicator(kTencentWeibo);
        countShare("tencentWeibo");
        report(3);
        hub_->sendMessage(kTencentWeibo, message(link(kTencentWeibo)), cover);
    }
    if (isChecked(kSina) && !isSent(kSina)) {
        showActivityIndicator(kSina);
        countShare("sinaWeibo");
        report(2);
        hub_->sendMessage(kSina, message(link(kSina)), cover);
    }
    if (isChecked(kQQZone) && !isSent(kQQZone)) {
        showActivityIndicator(kQQZone);
        countShare("tencentQQ");
        report(0);
        const QString l = link(kQQZone);
        hub_->sendMessage(kQQZone, message(l), composerSungBy(source->nickname()), title, QImage(), cover, QString(), l, 0);
    }
    if (isChecked(kRenren) && !isSent(kRenren)) {
        showActivityIndicator(kRenren);
        countShare("renrenshare");
        const QString l = link(kRenren);
        // The link is not part of this text; it travels as its own argument.
        hub_->sendMessage(kRenren, QStringLiteral("%1 ( #Sonvela# 制作)").arg(text),
                          QStringLiteral("我演唱了一首歌，大家都来听听吧。（ #Sonvela# 制作）"), title, QImage(), cover, QString(), l, 0);
    }
}

void PostMessageShareTargets::sendWeixin(int scene) {
    WeiBo *source = composer_ ? composer_->sourcePost() : nullptr;
    // Both posts are needed: source gives the title, cover and link, while outsideWeibo gives the
    // message text.
    if (!source || !composer_->outsideWeibo())
        return;
    const QString title = source->nickname() + QStringLiteral(" - ") + source->song_name();
    const QString l = link(kWeChat);
    // A null image is passed when the composer has no nib yet.
    const QImage picture = composer_->nib() ? composer_->nib()->shareWeixinImageView->image().qimage() : QImage();
    report(1);
    hub_->sendMessage(kWeChat, composer_->outsideWeibo()->real_content(), QString(), title, picture,
                      QStringLiteral("%1&sns=weixin").arg(source->cover_url_data()), l, l, scene);
}

void PostMessageShareTargets::callSSO(const QString &) {
    WeiBo *source = composer_ ? composer_->sourcePost() : nullptr;
    if (!source)
        return;
    // The titles and the QQ text below are built from the nickname, so an empty one is filled from
    // the signed-in account first. This changes the post itself.
    if (source->nickname().isEmpty())
        if (Account *me = Session::sharedSession()->account())
            source->setNickname(me->nickName());
    // The post a video upload made is a video even when the server's reply does not say so.
    const Song *song = composer_->uSong().get();
    const bool video = source->isVideo() || (song && song->isVideo() && song->weibo().get() == source);
    // Videos add 0x400 to the scene passed on, so scene 1 becomes 1025; wx_scene itself keeps the
    // plain value that link() and songBits() rely on.
    if (isChecked(kWeChat) && !isSent(kWeChat))
        sendWeixin(wx_scene + (video ? 0x400 : 0));
    if (isChecked(kQQApp)) {
        const QString title = source->nickname() + QStringLiteral(" - ") + source->song_name();
        const QImage picture = composer_->nib() ? composer_->nib()->shareWeixinImageView->image().qimage() : QImage();
        report(0);
        const QString text = composerSungBy(source->nickname());
        // Sent under the QQ zone code, with the link made for the QQ app.
        hub_->sendMessage(kQQZone, text, text, title, picture, QString(), QString(), link(kQQApp), 257);
    }
}

void PostMessageShareTargets::markPostFailed() {
    for (int code : kFollowers) {
        if (!isChecked(code))
            continue;
        hideActvityIndicator(code);
        // The checked flag stays set, so the next send includes this platform again.
        setButtonBGImage(code, kFailed);
    }
}

// ---- answers ----

void PostMessageShareTargets::onSNSAPI(int platform, const fnd::Value &, bool isFailed) {
    hideActvityIndicator(platform);
    if (composer_)
        composer_->hideProgressBox();
    // Also decides whose answers are counted: these four are the ones postWeibo adds to total_. An
    // answer from another platform changes neither the count nor a box.
    static const QHash<int, std::pair<const char *, const char *>> keys = {
        {kQQZone, {"Send Tencent Zone Failed", "Send Tencent Zone Successful"}},
        {kTencentWeibo, {"Send Tencent WeiBo Failed", "Send Tencent WeiBo Successful"}},
        {kSina, {"Send Sina WeiBo Failed", "Send Sina WeiBo Successful"}},
        {kRenren, {"Send Renren Failed", nullptr}},
    };
    if (keys.contains(platform)) {
        const auto &k = keys.value(platform);
        --total_;
        if (isFailed) {
            setButtonBGImage(platform, kFailed);
            if (composer_)
                composer_->showKeyBorad();
            PostMessageViewController::toast(SongShareGlue::localizedText(QLatin1String(k.first)));
        } else {
            setButtonBGImage(platform, kSent);
            boxes_[platform].sent = true;
            // Renren has no success text, so its box picture is the only sign.
            if (k.second)
                PostMessageViewController::toast(SongShareGlue::localizedText(QLatin1String(k.second)));
        }
    }
    if (!composer_)
        return;
    // Back is released once nothing is waiting, whether the shares succeeded or failed.
    if (total_ < 1)
        composer_->setBackEnabled(true);
    // The composer closes only when each checked box of the four was sent. If Sina succeeds and QQ
    // zone fails, it stays open for another try.
    for (int code : kFollowers)
        if (isChecked(code) && !isSent(code))
            return;
    composer_->leaveAfterDelay(1.0);
}

void PostMessageShareTargets::onOAuth(int platform, bool isFailed) {
    if (composer_)
        composer_->hideProgressBox();
    if (isFailed) {
        // Must be read before the loop below clears the checked flags.
        const bool sinaPending = platform == kSina && isChecked(kSina) && !isSent(kSina);
        setButtonBGImage(platform, kUnchecked);
        // One failed sign-in unticks all four services, not just the one that failed.
        for (int code : kFollowers) {
            boxes_[code].checked = false;
            setButtonBGImage(code, kUnchecked);
        }
        if (sinaPending) {
            // Drops the count of waiting shares so that Back can be released right away.
            total_ = 0;
            PostMessageViewController::toast(QStringLiteral("新浪微博授权失败，请重新授权"));
            if (composer_)
                composer_->setBackEnabled(true);
        }
        refreshLimit(true);
    }
    if (composer_)
        composer_->showKeyBoradAfter(1.0);
}

// Unlike the other services, a failed WeChat share is unticked instead of showing the error
// picture, so it must be ticked again, with a new destination choice, to retry.
void PostMessageShareTargets::onWeixinResult(bool ok) {
    boxes_[kWeChat].sent = ok;
    if (ok) {
        setButtonBGImage(kWeChat, kSent);
    } else {
        boxes_[kWeChat].checked = false;
        setButtonBGImage(kWeChat, kUnchecked);
    }
    SnsLogRequest2::send(QStringLiteral("weixin"), ok, QStringLiteral(""));
}
