/*
 * Builds and drives a user card over a host screen, turning taps into server requests, room
 * messages or pushed screens. showOver sets the room and frame, showHeadViewForUID resets the card
 * and starts the profile, follow and white-list requests, and viewWillAppear then sets the "更多"
 * title and checks the black list. Each kind of request has its own owning member, replaced by a
 * fresh object for every call, and its answer comes back through observe. The answers update a few
 * flags, which decide the follow picture, the sheet's titles and what a sheet click does. Sheet
 * and alert clicks return here as delegate calls and are matched by pointer.
 */
#include "UserHeadViewController.h"

#include "Account.h"
#include "ActionSheet.h"
#include "AlertView.h"
#include "AppLog.h"
#include "BlackList.h"
#include "Button.h"
#include "ContextError.h"
#include "DateConstellation.h"
#include "Font.h"
#include "Image.h"
#include "ImageView.h"
#include "KBaseViewController.h"
#include "KNViewController.h"
#include "Layer.h"
#include "Label.h"
#include "LiveUser.h"
#include "ModelSupport.h"
#include "NavigationController.h"
#include "PhotoList.h"
#include "RequestStatus.h"
#include "Room.h"
#include "ScreenCommon.h"
#include "ScreenFactory.h"
#include "Session.h"
#include "SocketClient.h"
#include "SocketUser.h"
#include "UIAsyncImageView.h"
#include "UserRelation.h"
#include "VideoLivingSession.h"
#include "ViewChat.h"
#include "iVelum.h"

#include <QDate>
#include <QMetaObject>

#include <algorithm>
#include <cmath>

namespace {
// Fixed size of the white body. showHeadViewForUID centres it by taking half of each value from
// the centre of the view.
constexpr double kBodyWidth = 280;
constexpr double kBodyHeight = 200;
// 24 hours in seconds (24 * 60 * 60), matching the "24小时" shown in the sheet and in the kick
// alert.
constexpr int kKickSeconds = 86400;
// Much shorter than a real kick: it goes out after an owner black-lists somebody, to put him out
// of the room for the moment.
constexpr int kBlackListKickSeconds = 10;
constexpr int kKickAlertTag = 1;
constexpr int kBlackAlertTag = 2;

void cardToast(const QString &text) { iVelum::makeText(text)->show(); }
QString cardErrorText(const RequestObj &r) { return ContextError::errorStringFromError(r.error()); }

// Watches one request's status; the card may be gone when it answers.
template <class R, class F>
void observe(UserHeadViewController *card, R *request, F onStatus) {
    // Handlers run only for the finished and failed states, so intermediate states are dropped.
    // They read the request back through the card's member (self->account_, self->relation_ and so
    // on), not through a captured pointer, so that member must still hold the request that
    // answered. This is why callers end the old request before they replace it.
    QPointer<UserHeadViewController> self(card);
    request->initWithObserver(card, [self, onStatus](const fnd::KeyChange &c) {
        const int s = int(c.newValue.toInt64());
        if (self && (s == requeststatus::kFinished || s == requeststatus::kFailed))
            onStatus(self.data(), s == requeststatus::kFinished);
    });
}
}  // namespace

UserHeadViewController::UserHeadViewController(QObject *parent) : ui::ViewController(parent) {}

// Requests are ended while the members that hold them still exist.
UserHeadViewController::~UserHeadViewController() { cancelRequest(); }

// Reuses the host's direct child of this type if there is one, so opening the card for a second
// user refills the same views. Returns null without a host.
UserHeadViewController *UserHeadViewController::showOver(KBaseViewController *host, std::shared_ptr<Room> room, const QString &uid) {
    if (!host)
        return nullptr;
    auto *card = host->findChild<UserHeadViewController *>(QString(), Qt::FindDirectChildrenOnly);
    if (!card)
        card = new UserHeadViewController(host);
    // The view is fetched and framed before the card is filled, because showHeadViewForUID centres
    // the body in the bounds it finds.
    ui::View *cardView = card->view();
    cardView->setBackgroundColor(Qt::transparent);
    cardView->setFrame(host->view()->bounds());
    // The room must be in place before showHeadViewForUID, which reads it for the deputy flag and
    // for the white-list check.
    card->currentRoom = std::move(room);
    card->showHeadViewForUID(uid);
    card->viewController = host;
    // Called by hand, since the card's view is added as a plain subview here. It has to follow
    // showHeadViewForUID: both the "更多" title and the black-list check work on uid_.
    card->viewWillAppear(false);
    host->view()->addSubview(cardView);
    return card;
}

// Builds the views once with placeholder content; per-user content is filled in later. The ground
// is added first, so the body lies above it.
void UserHeadViewController::viewDidLoad() {
    ui::View *v = view();
    v->setBackgroundColor(Qt::transparent);
    // The dimmed ground (tag 11) closes the card when touched.
    auto *ground = new ui::Button(v->bounds());
    ground->setTag(11);
    ground->setBackgroundColor(QColor(0, 0, 0, 90));
    ground->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    QPointer<UserHeadViewController> self(this);
    ground->addTarget(this, [self](ui::Control *) { if (self) self->removeMySelf(); }, ui::ControlEventTouchUpInside);
    v->addSubview(ground);

    // The body starts at the origin, and showHeadViewForUID moves it to the centre on every
    // showing.
    body_ = new ui::View(QRectF(0, 0, kBodyWidth, kBodyHeight));
    body_->setBackgroundColor(Qt::white);
    body_->layer()->setCornerRadius(4);
    v->addSubview(body_);
    head_ = new UIAsyncImageView(QRectF(15, 15, 70, 70));
    head_->setImage(ui::Image::named(QStringLiteral("avatar_default")));
    head_->setUserInteractionEnabled(false);
    body_->addSubview(head_);
    // Makes a transparent label inside the body. The frames passed in are relative to the body,
    // not to the screen.
    auto label = [this](const QRectF &f, double size, const QColor &c) {
        auto *l = new ui::Label(f);
        l->setFont(ui::Font::systemFontOfSize(size));
        l->setTextColor(c);
        l->setBackgroundColor(Qt::transparent);
        body_->addSubview(l);
        return l;
    };
    name_ = label(QRectF(100, 18, 100, 22), 17, QColor(50, 50, 50));
    gender_ = new ui::ImageView(QRectF(204, 23, 12, 12));
    body_->addSubview(gender_);
    info_ = label(QRectF(100, 46, 170, 18), 12, QColor(120, 120, 120));
    levelImage_ = new UIAsyncImageView(QRectF(100, 68, 28, 16));
    levelImage_->setUserInteractionEnabled(false);
    body_->addSubview(levelImage_);
    levelText_ = label(QRectF(132, 68, 130, 16), 12, QColor(150, 120, 170));
    // The order must match ButtonTag, because a button's tag is its index plus one: "关注" at index
    // 0 gets tag 1 (Follow) and "送礼" at index 4 gets tag 5 (SendGift).
    const QStringList titles{QStringLiteral("关注"), QStringLiteral("相册"), QStringLiteral("更多"), QStringLiteral("私聊"),
                             QStringLiteral("送礼")};
    for (int i = 0; i < titles.size(); ++i) {
        // Buttons are 50 wide and 53 apart, so they start at x = 8, 61, 114, 167 and 220. The last
        // ends at 270, inside the 280 of the body.
        auto *b = new ui::Button(QRectF(8 + i * 53, 140, 50, 44));
        b->setTag(i + 1);
        b->setTitle(titles[i]);
        b->setTitleColor(QColor(186, 49, 172));
        b->setBackgroundColor(QColor(246, 241, 248));
        b->layer()->setCornerRadius(4);
        const int tag = i + 1;
        b->addTarget(this, [self, tag](ui::Control *) { if (self) self->buttonPressed(tag); }, ui::ControlEventTouchUpInside);
        body_->addSubview(b);
        buttons_ << b;
    }
}

ui::ActionSheet *UserHeadViewController::adminSheet() const { return sheet_; }
ui::AlertView *UserHeadViewController::tipsAlert() const { return kickAlert_; }
ui::AlertView *UserHeadViewController::tipsBlackAlert() const { return blackAlert_; }

// Tags count from 1 and the list from 0. An unknown tag, or a call before the buttons are built,
// gives null, which is why callers test the result.
ui::Button *UserHeadViewController::button(int tag) const { return buttons_.value(tag - 1, nullptr); }

// The state lives in the current BlackList object, so replacing blackList_ also replaces the known
// answer. Without an object the user counts as not listed.
bool UserHeadViewController::inMyBlackList() const { return blackList_ && blackList_->inMyBlackList; }

// Photos is left out on purpose of the tag list: the album needs just the uid, so it stays usable
// while the profile loads.
void UserHeadViewController::setButtonsEnabled(bool on) {
    for (int tag : {Follow, More, PrivateTalk, SendGift})
        if (ui::Button *b = button(tag))
            b->setEnabled(on);
}

// ---- roles ----

bool UserHeadViewController::isAdministrator() const {
    Session *s = Session::sharedSession();
    if (!currentRoom || s->isAnonymous())
        return false;
    const QString me = ModelSupport::currentUid();
    const QString owner = currentRoom->ownerSocketUser ? currentRoom->ownerSocketUser->uid : currentRoom->owner;
    return (!owner.isEmpty() && owner == me) || (!currentRoom->familyOwner.isEmpty() && currentRoom->familyOwner == me);
}

bool UserHeadViewController::viewerIsDeputy() const {
    return currentRoom && currentRoom->isDeputyAdmin(ModelSupport::currentUid());
}

// Concerns the user on the card, not the viewer: the room's owner, the family's owner and the
// deputies. A deputy's "更多" button mutes these users instead of offering to kick them.
bool UserHeadViewController::isProtectedUser() const {
    if (!currentRoom)
        return false;
    return (!currentRoom->owner.isEmpty() && uid_ == currentRoom->owner) || currentRoom->isDeputyAdmin(uid_) ||
           (!currentRoom->familyOwner.isEmpty() && uid_ == currentRoom->familyOwner);
}

// ---- showing ----

void UserHeadViewController::showHeadViewForUID(const QString &uid) {
    // Makes sure the view is built, since the body, labels and images used below are created in
    // viewDidLoad.
    view();
    uid_ = uid;
    profileLoaded_ = false;
    // Follow, more, chat and gift wait for headViewRefresh, because chat, gift and the black-list
    // alert use the nickname from the profile.
    setButtonsEnabled(false);
    // In a 320 by 568 view the centre is (160, 284), so the body goes to (20, 184).
    body_->setFrame(QRectF(view()->bounds().center().x() - kBodyWidth / 2, view()->bounds().center().y() - kBodyHeight / 2,
                           kBodyWidth, kBodyHeight));
    head_->setImage(ui::Image::named(QStringLiteral("avatar_default")));
    levelImage_->setImage(ui::Image());
    info_->setText(QString());
    levelText_->setText(QString());
    name_->setText(QString());
    gender_->setImage(ui::Image());

    // The previous user's profile request is ended before its object is replaced, so that its
    // answer does not fill the card of the new user.
    if (account_)
        account_->endRequests();
    account_ = std::make_unique<Account>();
    account_->setUid(uid);
    observe(this, account_.get(), [](UserHeadViewController *self, bool ok) {
        if (ok)
            self->headViewRefresh();
        else
            appLog(QStringLiteral("UserHeadViewController profile failed: %1").arg(cardErrorText(*self->account_)));
    });
    account_->setIsShowSimpleInfo(true);
    account_->refresh(Session::sharedSession());

    // Taken from the room at once; addDeputyUser corrects it later when a change succeeds or
    // fails.
    deputyUser_ = currentRoom && currentRoom->isDeputyAdmin(uid);
    // Shown as not followed until the relation request answers. An anonymous viewer keeps this
    // state, as getRelation returns early for him.
    followed_ = false;
    updateFollowButton();
    getRelation(0);
    inWhitelist_ = false;
    // The white list matters just to an owner in a show room, the one case where the sheet offers
    // it. isAdministrator must come first in the test, since it also rules out a null room.
    if (isAdministrator() && currentRoom->isShowRoom())
        whiteList(0);
    // Clearing the flag keeps the previous user's photoList_ from being opened: the next tap on
    // the album loads again.
    photoHasLoad_ = false;
}

// Joins the parts that are known and skips the others. With isSingle 2, birthday "1990-05-06" and
// a city, the line holds "恋爱中", "05月06日", the sign and the city, in that order. Other isSingle
// values add nothing, and a birthday that is empty or not in yyyy-MM-dd form gives an invalid date
// and is left out.
QString UserHeadViewController::infoLine(int isSingle, const QString &birthday, const QString &city) {
    QString line;
    if (isSingle == 2)
        line += QStringLiteral("恋爱中  ");
    else if (isSingle == 1)
        line += QStringLiteral("单身  ");
    const QDate date = QDate::fromString(birthday, QStringLiteral("yyyy-MM-dd"));
    if (date.isValid())
        line += QStringLiteral("%1  %2座  ").arg(date.toString(QStringLiteral("MM月dd日")), constellation::getAstroWithMonth(date));
    if (!city.isEmpty())
        line += city;
    return line;
}

// Runs when the profile request has finished, so account_ is set and filled.
void UserHeadViewController::headViewRefresh() {
    profileLoaded_ = true;
    setButtonsEnabled(true);
    Account &a = *account_;
    const QString face = a.face_original();
    // The default face is set first, so it stays when the profile has no picture address.
    head_->setImage(ui::Image::named(QStringLiteral("avatar_default")));
    if (!face.isEmpty())
        head_->LoadImage(face, ui::Image::named(QStringLiteral("avatar_default")));
    // The name keeps its centre; the gender sign stays at its end.
    const QRectF before = name_->frame();
    const QString nick = a.nickName();
    // Measured in a practically unlimited box on one line, rounded up so that the text is not cut
    // by a fraction, and capped at kMaxNameWidth.
    const double width = std::min(kMaxNameWidth, std::ceil(name_->font().sizeOfText(nick, QSizeF(1e6, 1e6), 1).width()));
    name_->setText(nick);
    name_->setFrame(QRectF(before.center().x() - width / 2, before.y(), width, before.height()));
    // The sign moves by half the change in width, as the name grows equally on both sides. From
    // the first frame (x 100, width 100), a 60-wide name spans 120 to 180, and the sign moves from
    // 204 to 184, keeping its gap of 4. Because the step is relative to the frame before, it also
    // holds when the card is reused.
    gender_->setFrame(gender_->frame().translated((width - before.width()) / 2, 0));
    gender_->setImage(ui::Image::named(a.isMale() ? QStringLiteral("userzone_male") : QStringLiteral("userzone_female")));
    info_->setText(infoLine(a.isSingle(), a.birthday(), a.city()));
    photoHasLoad_ = false;
    // A verified account shows its verification text in red where others show their level. Both
    // branches set image, text and colour, since a reused card may still carry those of the other
    // kind.
    if (a.isAuthAccount()) {
        levelImage_->setImage(ui::Image::named(QStringLiteral("userinfo_SonvelaAuth_Min")));
        levelText_->setText(a.auth());
        levelText_->setTextColor(QColor::fromRgbF(0.751f, 0.245f, 0.207f));
    } else {
        // Clears the old badge first, because a user without a level picture loads none.
        levelImage_->setImage(ui::Image());
        const QString url = a.getLevelImage(0, false);
        if (!url.isEmpty())
            levelImage_->LoadImage(url);
        levelText_->setText(QStringLiteral("%1级  %2").arg(a.level(), a.levelName()));
        levelText_->setTextColor(QColor(150, 120, 170));
    }
    const QRectF lf = levelText_->frame();
    // Narrowed to the text's own width, at most 170; the left edge stays put.
    levelText_->setFrame(QRectF(lf.x(), lf.y(), std::min(170.0, std::ceil(levelText_->font().sizeOfText(levelText_->text(), QSizeF(1e6, 1e6), 1).width())),
                                lf.height()));
}

void UserHeadViewController::viewWillAppear(bool) {
    updateMoreTitle();
    checkBlackList();
}

// For a deputy looking at a protected user the button toggles the mute directly, so it carries the
// action's name. In other cases it opens a sheet and reads "更多". Called again after each toggle to
// keep the words right.
void UserHeadViewController::updateMoreTitle() {
    ui::Button *more = button(More);
    if (!more)
        return;
    if (viewerIsDeputy() && isProtectedUser())
        more->setTitle(VideoLivingSession::isForbidden(uid_) ? QStringLiteral("解除屏蔽") : QStringLiteral("屏蔽"));
    else
        more->setTitle(QStringLiteral("更多"));
}

// Closes the card but keeps the object for the next showing; running requests are not ended here.
// An open sheet is dismissed by its cancel index and the alerts by index 1 ("取消"), so closing the
// card does not confirm a kick or a black-listing.
void UserHeadViewController::removeMySelf() {
    if (sheet_)
        sheet_->dismissWithClickedButtonIndex(sheet_->cancelButtonIndex(), false);
    if (kickAlert_)
        kickAlert_->dismissWithClickedButtonIndex(1, false);
    if (blackAlert_)
        blackAlert_->dismissWithClickedButtonIndex(1, false);
    if (isViewLoaded())
        view()->removeFromSuperview();
}

// Each request object is created on first need, so any of them may still be null.
void UserHeadViewController::cancelRequest() {
    if (account_)
        account_->endRequests();
    if (relation_)
        relation_->endRequests();
    if (photoList_)
        photoList_->endRequests();
    if (lUser_)
        lUser_->endRequests();
    if (deputy_)
        deputy_->endRequests();
    if (blackList_)
        blackList_->endRequests();
}

// ---- buttons ----

bool UserHeadViewController::needsLogin() {
    if (!Session::sharedSession()->isAnonymous())
        return false;
    if (KBaseViewController *host = viewController) {
        QPointer<KBaseViewController> h(host);
        host->pushLoginView([h] {
            if (h)
                common::popToSelf(h);
        });
    }
    return true;
}

void UserHeadViewController::buttonPressed(int tag) {
    if (tag != Photos && needsLogin())
        return;
    switch (tag) {
    case Follow:
        // The spinner is stopped in getRelation's answer. getRelation returns early for anonymous
        // viewers, but needsLogin has already turned those away here.
        if (ui::Button *b = button(Follow))
            Chat::beginIndicatorView(b);
        // Action 1 follows and 2 unfollows, so a tap reverses the state now shown.
        getRelation(followed_ ? 2 : 1);
        break;
    case Photos:
        // A loaded album opens without another request until the card is filled again.
        if (!photoHasLoad_)
            loadAlbum();
        else
            openAlbum();
        break;
    case More:
        showMoreSheet();
        break;
    case PrivateTalk: {
        KBaseViewController *host = viewController;
        if (!host)
            return;
        const QString nick = account_ ? account_->nickName() : QString();
        // The method is looked up by its normalised signature, which must match the slot exactly,
        // without spaces. A host that lacks it falls through to the separate chat screen below.
        if (host->screenClassName() == QLatin1String("VideoLivingViewController") &&
            host->metaObject()->indexOfMethod("showPrivateTextTo(QString,QString)") >= 0) {
            // The room writes the whisper in its own input line.
            QMetaObject::invokeMethod(host, "showPrivateTextTo", Q_ARG(QString, uid_), Q_ARG(QString, QStringLiteral("悄悄地 @%1:").arg(nick)));
            removeMySelf();
            return;
        }
        fnd::Value setup = fnd::Value::dictionary();
        setup.set("isPrivate", true);
        setup.set("toUid", uid_);
        setup.set("toName", nick);
        if (currentRoom)
            setup.set("room", currentRoom->toDict());
        common::pushView(host, ScreenFactory::create(QStringLiteral("TempChatViewController"), setup));
        break;
    }
    case SendGift: {
        KBaseViewController *host = viewController;
        if (!host)
            return;
        fnd::Value setup = fnd::Value::dictionary();
        setup.set("userID", uid_);
        setup.set("roomId", currentRoom ? currentRoom->rid : QString());
        setup.set("userName", account_ ? account_->nickName() : QString());
        setup.set("giftBanzouID", QStringLiteral("0"));
        common::pushView(host, ScreenFactory::create(QStringLiteral("SendGiftViewController"), setup));
        break;
    }
    default:
        break;
    }
}

// Action 0 asks for the present relation, 1 follows, 2 unfollows. The three share relation_, so a
// new call replaces one still running.
void UserHeadViewController::getRelation(int action) {
    if (Session::sharedSession()->isAnonymous())
        return;
    if (relation_)
        relation_->endRequests();
    relation_ = std::make_unique<UserRelation>();
    observe(this, relation_.get(), [action](UserHeadViewController *self, bool ok) {
        if (ui::Button *b = self->button(Follow))
            Chat::stopShowIndicatorView(b);
        if (!ok) {
            cardToast(cardErrorText(*self->relation_));
            appLog(QStringLiteral("UserDetailViewController Fail"));
            return;
        }
        // A query takes the server's answer, while a change takes the state it asked for: true
        // after 1, false after 2. On failure the code above returns first, so followed_ keeps its
        // old value.
        self->followed_ = action == 0 ? self->relation_->follow : action == 1;
        self->updateFollowButton();
    });
    Session *s = Session::sharedSession();
    if (action == 0)
        relation_->getRelationShipWithMe(s, uid_);
    else if (action == 1)
        relation_->followSomeOne(s, uid_);
    else
        relation_->unfollowSomeOne(s, uid_);
}

void UserHeadViewController::updateFollowButton() {
    if (ui::Button *b = button(Follow)) {
        // The pictures carry the words.
        b->setBackgroundImage(ui::Image::named(followed_ ? QStringLiteral("BigHead_cancelFocus") : QStringLiteral("BigHead_focus")));
        b->setTitle(QString());
    }
}

void UserHeadViewController::loadAlbum() {
    if (Session::sharedSession()->isAnonymous())
        return;
    if (photoList_)
        photoList_->endRequests();
    photoList_ = std::make_unique<PhotoList>();
    photoList_->setUid(uid_);
    // The flag is set before openAlbum and just on success, so a failed load is tried again at the
    // next tap.
    observe(this, photoList_.get(), [](UserHeadViewController *self, bool ok) {
        if (ui::Button *b = self->button(Photos))
            Chat::stopShowIndicatorView(b);
        if (!ok) {
            cardToast(cardErrorText(*self->photoList_));
            return;
        }
        self->photoHasLoad_ = true;
        self->openAlbum();
    });
    if (ui::Button *b = button(Photos))
        Chat::beginIndicatorView(b);
    photoList_->refresh();
}

void UserHeadViewController::openAlbum() {
    // Without a loaded list this yields an empty optional, so a missing list and an empty one end
    // in the same message.
    const auto &big = photoList_ ? photoList_->bimages() : std::optional<QList<Photo>>();
    if (!big || big->isEmpty()) {
        cardToast(QStringLiteral("相册为空"));
        return;
    }
    KBaseViewController *host = viewController;
    if (!host)
        return;
    // The album lives in the app's own navigation, whose drawn bar carries the title and the
    // back button that closes it.
    KBaseViewController *viewer = ScreenFactory::create(QStringLiteral("PhotoViewController"), photoList_->albumScreenValues());
    auto *nav = new KNViewController(viewer);
    // Remembered so that dismissPhotoViewController can close it. It is a QPointer, so it turns
    // null when the album's navigation is destroyed.
    photoVC_ = nav;
    host->presentViewController(nav, true);
}

void UserHeadViewController::dismissPhotoViewController() {
    if (photoVC_ && photoVC_->presentingViewController())
        photoVC_->dismissViewControllerAnimated(false);
}

// ---- room actions ----

QString UserHeadViewController::blackTitle() const {
    return inMyBlackList() ? QStringLiteral("移除黑名单") : QStringLiteral("拉入黑名单");
}

// Chooses the titles by the viewer's role, testing the owner before the deputy. The position of
// each title is a contract with clickedButtonAtIndex, which knows just the tag and the index, so
// both must change together.
void UserHeadViewController::showMoreSheet() {
    QStringList titles;
    const bool show = currentRoom && currentRoom->isShowRoom();
    if (isAdministrator()) {
        sheetTag_ = 1;
        const QString deputy = deputyUser_ ? QStringLiteral("解除副管理员") : QStringLiteral("添加副管理员");
        if (show)
            titles = {inWhitelist_ ? QStringLiteral("不允许排麦") : QStringLiteral("允许排麦"), deputy, QStringLiteral("踢出房间24小时")};
        else
            titles = {QStringLiteral("踢出房间24小时"), deputy};
        // A deputy must be dismissed before he can be black-listed. The title goes last so that
        // leaving it out does not shift the others.
        if (!deputyUser_)
            titles << blackTitle();
    } else if (viewerIsDeputy()) {
        if (isProtectedUser()) {
            // The mute is the one action a deputy has on a protected user, so it happens without a
            // sheet.
            toggleMute();
            return;
        }
        sheetTag_ = 111;
        titles = {QStringLiteral("踢出房间24小时"), blackTitle()};
    } else {
        sheetTag_ = 11;
        titles = {VideoLivingSession::isForbidden(uid_) ? QStringLiteral("解除屏蔽") : QStringLiteral("屏蔽"), blackTitle()};
    }
    if (sheet_)
        sheet_->dismissWithClickedButtonIndex(sheet_->cancelButtonIndex(), false);
    // The first title is passed apart from the rest, yet clicks count it as index 0 and the others
    // from 1. For an owner in a show room and a user who is no deputy: 0 allow-mic, 1 deputy, 2
    // kick, 3 black list.
    auto *sheet = new ui::ActionSheet(QString(), this, QStringLiteral("取消"), titles.front(), titles.mid(1));
    sheet->setTag(sheetTag_);
    sheet_ = sheet;
    sheet->showInView(viewController ? viewController->view() : view());
}

void UserHeadViewController::clickedButtonAtIndex(ui::ActionSheet *sheet, int index) {
    // Clicks from a sheet that has since been replaced are ignored.
    if (!sheet || sheet != sheet_)
        return;
    // Forgotten before acting, so that a later removeMySelf does not dismiss a sheet that has
    // already answered.
    sheet_ = nullptr;
    if (index < 0 || index == sheet->cancelButtonIndex())
        return;
    const bool show = currentRoom && currentRoom->isShowRoom();
    switch (sheet->tag()) {
    case 1:
        if (show) {
            if (index == 0)
                whiteList(inWhitelist_ ? 2 : 1);
            else if (index == 1)
                addDeputyUser(!deputyUser_);
            else if (index == 2)
                kickConfirm();
            else if (index == 3)
                blackListAction();
        } else {
            if (index == 0)
                kickConfirm();
            else if (index == 1)
                addDeputyUser(!deputyUser_);
            else if (index == 2)
                blackListAction();
        }
        break;
    case 11:
        if (index == 0)
            toggleMute();
        else if (index == 1)
            blackListAction();
        break;
    case 111:
        if (index == 0)
            kickConfirm();
        else if (index == 1)
            blackListAction();
        break;
    default:
        break;
    }
}

void UserHeadViewController::toggleMute() {
    if (VideoLivingSession::isForbidden(uid_))
        VideoLivingSession::removeForbiddenUser(uid_);
    else
        VideoLivingSession::addForbiddenUser(uid_);
    updateMoreTitle();
}

// The confirming button is index 0 and "取消" index 1; the alert handler and removeMySelf depend on
// this order.
void UserHeadViewController::kickConfirm() {
    auto *alert = new ui::AlertView(QString(), QStringLiteral("确定将他踢出房间24小时吗"), this, QStringLiteral("确定"), {QStringLiteral("取消")});
    alert->setTag(kKickAlertTag);
    kickAlert_ = alert;
    alert->show();
}

// Removal runs at once, while adding asks first and continues in the alert handler.
void UserHeadViewController::blackListAction() {
    if (inMyBlackList()) {
        if (blackList_)
            blackList_->endRequests();
        blackList_ = std::make_unique<BlackList>();
        // The fresh object starts as listed, so the sheet keeps offering removal until the server
        // confirms, and also after a failure.
        blackList_->inMyBlackList = true;
        observe(this, blackList_.get(), [](UserHeadViewController *self, bool ok) {
            if (!ok) {
                appLog(QStringLiteral("context_blackListDel Fail"));
                cardToast(QStringLiteral("移除黑名单中失败"));
                return;
            }
            cardToast(QStringLiteral("该用户已从黑名单中移除"));
            self->blackList_->inMyBlackList = false;
            self->followed_ = false;
            self->updateFollowButton();
        });
        blackList_->delUserFromBlackList(uid_);
        return;
    }
    const QString nick = account_ ? account_->nickName() : QString();
    auto *alert = new ui::AlertView(QString(), QStringLiteral("确认将%1加入黑名单吗").arg(nick), this, QStringLiteral("确定"),
                                    {QStringLiteral("取消")});
    alert->setTag(kBlackAlertTag);
    blackAlert_ = alert;
    alert->show();
}

void UserHeadViewController::clickedButtonAtIndex(ui::AlertView *alert, int index) {
    // Index 0 is "确定"; any other index leaves the state untouched.
    if (!alert || index != 0)
        return;
    const QString me = ModelSupport::currentUid();
    const QString rid = currentRoom ? currentRoom->rid : QString();
    if (alert == kickAlert_) {
        // Cleared before removeMySelf, which would otherwise dismiss this same alert again.
        kickAlert_ = nullptr;
        SocketClient::sendKickSomeoneMessage(me, rid, uid_, kKickSeconds);
        removeMySelf();
        return;
    }
    if (alert != blackAlert_)
        return;
    blackAlert_ = nullptr;
    if (blackList_)
        blackList_->endRequests();
    blackList_ = std::make_unique<BlackList>();
    observe(this, blackList_.get(), [](UserHeadViewController *self, bool ok) {
        if (!ok) {
            appLog(QStringLiteral("context_blackListAdd Fail"));
            return;
        }
        cardToast(QStringLiteral("成功拉入黑名单，以后不会收到任何关于此人的信息"));
        self->blackList_->inMyBlackList = true;
        // The room's owner also sends him out, briefly.
        if (self->isAdministrator())
            SocketClient::sendKickSomeoneMessage(ModelSupport::currentUid(), self->currentRoom ? self->currentRoom->rid : QString(),
                                                 self->uid_, kBlackListKickSeconds);
    });
    blackList_->addUserToBlackList(uid_);
}

// Starts a fresh query for the user on the card. blackTitle reads the result from blackList_
// itself, so the handler has just failures to log.
void UserHeadViewController::checkBlackList() {
    if (uid_.isEmpty() || Session::sharedSession()->isAnonymous())
        return;
    if (blackList_)
        blackList_->endRequests();
    blackList_ = std::make_unique<BlackList>();
    observe(this, blackList_.get(), [](UserHeadViewController *, bool ok) {
        if (!ok)
            appLog(QStringLiteral("context_blackListRelation Fail"));
    });
    blackList_->checkUserRelationBlackLists(uid_);
}

// Uses deputy_ rather than lUser_, so changing a deputy does not end a white-list request that is
// still running.
void UserHeadViewController::addDeputyUser(bool add) {
    if (deputy_)
        deputy_->endRequests();
    deputy_ = std::make_unique<LiveUser>();
    deputy_->uid = uid_;
    deputy_->rid = currentRoom ? currentRoom->rid : QString();
    observe(this, deputy_.get(), [add](UserHeadViewController *self, bool ok) {
        if (!ok) {
            // A failed change means the old state stands, which is the opposite of the one asked
            // for.
            self->deputyUser_ = !add;
            cardToast(cardErrorText(*self->deputy_));
            if (!add)
                appLog(QStringLiteral("删除副管理员失败"));
            return;
        }
        self->deputyUser_ = add;
        cardToast(add ? QStringLiteral("添加副管理员成功") : QStringLiteral("删除副管理员成功"));
        // The room object is shared with its other holders, so its list is changed in place: no
        // duplicate on adding, every copy gone on removing.
        if (self->currentRoom) {
            if (add && !self->currentRoom->admins.contains(self->uid_))
                self->currentRoom->admins << self->uid_;
            if (!add)
                self->currentRoom->admins.removeAll(self->uid_);
        }
    });
    if (add)
        deputy_->AddDeputyAdmin(uid_);
    else
        deputy_->delDeputyAdmin(uid_);
}

// Action 0 asks, 1 adds, 2 removes. inWhitelist_ then decides whether the sheet offers to allow or
// to forbid.
void UserHeadViewController::whiteList(int action) {
    if (lUser_)
        lUser_->endRequests();
    lUser_ = std::make_unique<LiveUser>();
    lUser_->uid = uid_;
    lUser_->rid = currentRoom ? currentRoom->rid : QString();
    observe(this, lUser_.get(), [action](UserHeadViewController *self, bool ok) {
        if (ok) {
            self->inWhitelist_ = action == 0 ? self->lUser_->isAllowed : action == 1;
            return;
        }
        const RequestError e = self->lUser_->error();
        // A failed add still counts as listed when the error code is 605, and as not listed
        // otherwise. A failed removal leaves the user listed, and a failed query leaves the flag
        // as it was.
        if (action == 1)
            self->inWhitelist_ = e.code() == 605;
        else if (action == 2)
            self->inWhitelist_ = true;
        cardToast(ContextError::errorStringFromError(e));
    });
    if (action == 0)
        lUser_->checkInWhiteList();
    else if (action == 1)
        lUser_->addToWhitList();
    else
        lUser_->delFromWhiteList();
}
