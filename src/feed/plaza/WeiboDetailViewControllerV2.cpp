/*
 * Shows one post as a full screen: it plays the post's recording with lyrics and the author's
 * photos behind it, and offers singing, following, liking, forwarding and commenting. `work()`
 * picks the post the screen is about, and nearly every step starts from it. `initView` builds the
 * views once, then `updateView` fills them and starts the requests; it runs again whenever the
 * shared play list moves to another post. Answers come back through observers that hold a
 * `QPointer` to the screen. Several delayed jobs carry a generation number, so a job outdated by a
 * newer one does nothing. Playback belongs to the shared `KPlayer`, so leaving the screen stops
 * the observing and the timer but not the music.
 */
#include "WeiboDetailViewControllerV2.h"

#include "AccompanyDownload.h"
#include "Account.h"
#include "Application.h"
#include "Button.h"
#include "FileDownloadManager.h"
#include "Font.h"
#include "Image.h"
#include "ImageView.h"
#include "KNViewController.h"
#include "KPlayer.h"
#include "Label.h"
#include "LikedTable.h"
#include "LyricScrollView.h"
#include "MoviePlayer.h"
#include "NotificationCenter.h"
#include "PhotoList.h"
#include "PhotoSlideshow.h"
#include "PlayItems.h"
#include "PlayList.h"
#include "PostMessageViewController.h"
#include "Scheduler.h"
#include "ScreenCommon.h"
#include "ScreenFactory.h"
#include "Session.h"
#include "Slider.h"
#include "Song.h"
#include "SongQueue.h"
#include "StringDate.h"
#include "StudioText.h"
#include "TapGestureRecognizer.h"
#include "TextView.h"
#include "UIAsyncImageView.h"
#include "UserRelation.h"
#include "ViewChat.h"

#include <QHash>
#include "WeiBo.h"
#include "WeiBoCounts.h"
#include "WeiboTableViewController.h"
#include "iVelum.h"

#include <QPointer>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextFrame>

#include <cmath>

namespace {

// Only the addresses of these ints are used: each one marks the observer of one kind of request.
// Their values are not read, but they must stay separate variables so that the addresses differ.
int kRelationContext = 0;

// The page's texts by their keys (a key without a text shows as it is).
QString detailText(const QString &key) {
    // Built on the first call and kept. The keys must match the callers' strings letter for
    // letter, spelling included, because a key that is not found is shown to the user as it
    // stands.
    static const QHash<QString, QString> texts = {
        {QStringLiteral("Anonymous cannot do this"), QStringLiteral("匿名用户不能操作")},
        {QStringLiteral("Operatioin failed"), QStringLiteral("操作失败")},
        {QStringLiteral("Post failed"), QStringLiteral("发布失败")},
    };
    return texts.value(key, key);
}
int kLikeContext = 0;
int kSongContext = 0;
int kAlbumContext = 0;
int kForwardContext = 0;
int kAccountContext = 0;

// The movie player's notifications, then the shared player's own.
const QStringList &observedNames() {
    // One list serves both adding and removing in `enablePlayerObserver`, so the two loops cover
    // the same names. A name added here is observed and released without further changes.
    static const QStringList names = media::MoviePlayer::notificationNames({QStringLiteral("kplayer_source_changed")});
    return names;
}

// The invitation a chorus is sung against: the work itself, or the partner post of a chorus.
std::shared_ptr<WeiBo> invitationOf(const std::shared_ptr<WeiBo> &work, const std::shared_ptr<WeiBo> &given) {
    // The first match wins: an invited work is its own invitation, then comes the work's partner,
    // then the partner of the post the screen was given. `work` is dereferenced at once and must
    // not be null, while `given` may be. The result can be null, so callers test it.
    if (work->isInvited())
        return work;
    if (work->isTogether() && work->combinedBy())
        return work->combinedBy();
    if (given && given->isTogether())
        return given->combinedBy();
    return nullptr;
}

// The label comes back without a parent. The caller has to add it to a view, which is also where
// the stacking order is decided.
ui::Label *detailLabel(const QRectF &frame, double size, const QColor &colour = Qt::white) {
    auto *label = new ui::Label(frame);
    label->setBackgroundColor(Qt::transparent);
    label->setTextColor(colour);
    label->setFont(ui::Font::systemFontOfSize(size));
    return label;
}

QString chorusGuideText(const WeiBo &post) {
    // An empty or non-numeric count converts to 0 and so gets the "nobody yet" text. A count of
    // "12" gives 还有12人合唱过.
    const int takes = post.hcCount().toInt();
    return takes > 0 ? QStringLiteral("还有%1人合唱过").arg(takes) : QStringLiteral("还没有人合唱过，你来试试吧!");
}

}  // namespace

WeiboDetailViewControllerV2::WeiboDetailViewControllerV2(QObject *parent) : KBaseViewController(parent) {}

WeiboDetailViewControllerV2::~WeiboDetailViewControllerV2() {
    // The player's names go first through the `observing_` flag, then the general removal takes
    // the rest: the counts and keyboard observers, which live as long as the screen.
    enablePlayerObserver(false);
    fnd::NotificationCenter::defaultCenter().removeObserver(this);
    stopTimer();
    ScreenFactory::itemDownloads()->unattachDelegate(this);
    // The lyric view holds this screen as its delegate, so its load is cancelled and the pointer
    // cleared before the screen is gone.
    if (m_lyricView) {
        m_lyricView->cancelLoad();
        m_lyricView->setDelegate(nullptr);
    }
    // Entries are null for requests that were not made or were reset, hence the test in the loop.
    // The casts bring the different request types to their common base so that one list can hold
    // them.
    for (RequestObj *request : {static_cast<RequestObj *>(m_ur.get()), static_cast<RequestObj *>(likeRequest_.get()),
                                static_cast<RequestObj *>(forwardRequest_.get()), static_cast<RequestObj *>(m_song.get()),
                                static_cast<RequestObj *>(m_photoList.get()), static_cast<RequestObj *>(m_account.get())})
        if (request)
            request->cancelRequest();
}

// For a post that replies to or forwards another, the work is that other post; otherwise it is the
// post itself. It is null only when the screen has no post. A non-null result therefore also means
// `weibo_` is set, which `updateView` relies on.
std::shared_ptr<WeiBo> WeiboDetailViewControllerV2::work() const {
    if (weibo_ && weibo_->replyTo())
        return weibo_->replyTo();
    return weibo_;
}

// Tags run from 1 to 4 and the array from 0 to 3, so tag 1 is `bottom_[0]`. Any other tag gives
// null rather than reading outside the array.
ui::Button *WeiboDetailViewControllerV2::bottomButton(int tag) const { return tag >= 1 && tag <= 4 ? bottom_[tag - 1] : nullptr; }

LyricScrollView *WeiboDetailViewControllerV2::lyricView() const { return m_lyricView; }

bool WeiboDetailViewControllerV2::isBubbleShown() const { return wRectView_ && !wRectView_->isHidden(); }

void WeiboDetailViewControllerV2::toast(const QString &text) {
    if (iVelum *t = iVelum::makeText(text))
        t->show();
}

// The order matters: `updateView` writes into the labels that `initView` creates, and returns
// without doing anything when they do not exist yet.
void WeiboDetailViewControllerV2::viewDidLoad() {
    KBaseViewController::viewDidLoad();
    likedDict_ = std::make_unique<LikedTable>(LikedTable::load());
    initView();
    updateView();
    // The work's counts changed by an action here or on another screen: they show at once.
    QPointer<WeiboDetailViewControllerV2> self(this);
    // The handler leaves the labels alone unless `apply` reports that it changed this post. It
    // then redraws from `work()`, since the counts on show may belong to the post replied to.
    fnd::NotificationCenter::defaultCenter().addObserver(this, WeiBoCounts::notificationName(), [self](const fnd::Notification &n) {
        if (!self || !self->weibo_ || !self->replyCount_ || !WeiBoCounts::apply(n.userInfo, *self->weibo_))
            return;
        if (const auto w = self->work())
            self->showCounts(*w);
    });
}

void WeiboDetailViewControllerV2::viewWillAppear(bool animated) {
    KBaseViewController::viewWillAppear(animated);
    common::hideTabBar(this, true);
    common::hideNavBar(this, true);
    // The comment count is read again on each return to the screen, because the user may come back
    // from the comment list or the composer. An empty count shows as 0.
    if (const auto w = work(); w && replyCount_)
        replyCount_->setText(w->replys().isEmpty() ? QStringLiteral("0") : w->replys());
}

void WeiboDetailViewControllerV2::viewDidAppear(bool animated) {
    KBaseViewController::viewDidAppear(animated);
    // The player is set going before the observers are added, so notifications sent during that
    // call do not reach `onPlayerEvent`. `updatePlayer` sets the button and slider itself for that
    // reason.
    updatePlayer();
    enablePlayerObserver(true);
    startTimer();
}

// Cancels the requests whose answers only matter while the screen is visible. A like is left
// running: its answer is what clears `isLiking_` and records the post as liked.
void WeiboDetailViewControllerV2::viewDidDisappear(bool animated) {
    KBaseViewController::viewDidDisappear(animated);
    enablePlayerObserver(false);
    stopTimer();
    if (m_ur)
        m_ur->cancelRequest();
    if (m_photoList)
        m_photoList->cancelRequest();
    if (m_account)
        m_account->cancelRequest();
    if (forwardRequest_)
        forwardRequest_->cancelRequest();
}

// Views added later lie above earlier ones, so the order of the `addSubview` calls is part of the
// layout: slideshow, lyrics, controls, and the forward box last so that it can cover the bottom
// buttons.
void WeiboDetailViewControllerV2::initView() {
    ui::View *root = view();
    const double w = root->bounds().width(), h = root->bounds().height();
    // Behind everything: the author's album as a slideshow on a dark ground the white texts read
    // on, then the lyrics. A tap on either hides the post bubble.
    backgroundView_ = new PhotoSlideshow(root->bounds());
    backgroundView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    backgroundView_->setBackgroundColor(QColor(34, 28, 46));
    root->addSubview(backgroundView_);
    QPointer<WeiboDetailViewControllerV2> self(this);
    // The test is needed because `hideWeibo` toggles: without it, a tap on the background while
    // the bubble is hidden would bring it back.
    auto hideOnTap = [self](ui::GestureRecognizer *) {
        if (self && self->isBubbleShown())
            self->hideWeibo();
    };
    backgroundView_->addGestureRecognizer(new ui::TapGestureRecognizer(backgroundView_, hideOnTap));
    // The lyrics end at h - 120 whatever the height, just above the buffering label at h - 118.
    // With h = 480 they span 190 to 360.
    m_lyricView = new LyricScrollView(QRectF(10, 190, w - 20, h - 310));
    m_lyricView->setAutoresizingMask(ui::FlexibleHeight);
    m_lyricView->initExtraData();
    m_lyricView->setType(1);
    m_lyricView->setSeekEnabled(false);
    m_lyricView->setTextSize(20);
    m_lyricView->setLineHeight(26);
    m_lyricView->setBackgroundColor(Qt::transparent);
    m_lyricView->setTextColor(Qt::white);
    m_lyricView->setTextColorHighlighted(QColor(23, 135, 221));
    m_lyricView->setShadowColor(Qt::black);
    m_lyricView->setDelegate(this);
    m_lyricView->addGestureRecognizer(new ui::TapGestureRecognizer(m_lyricView, hideOnTap));
    root->addSubview(m_lyricView);

    backButton_ = new ui::Button(QRectF(8, 8, 44, 30));
    backButton_->setTitle(QStringLiteral("返回"));
    backButton_->addTarget(this, &WeiboDetailViewControllerV2::onNavButtonClick, ui::ControlEventTouchUpInside);
    root->addSubview(backButton_);
    homeButton_ = new ui::Button(QRectF(56, 8, 44, 30));
    homeButton_->setTitle(QStringLiteral("首页"));
    homeButton_->addTarget(this, &WeiboDetailViewControllerV2::onHomeClick, ui::ControlEventTouchUpInside);
    root->addSubview(homeButton_);
    // The author's album in the photo browser, top right across from the way back.
    albumButton_ = new ui::Button(QRectF(w - 54, 8, 44, 30));
    albumButton_->setAutoresizingMask(ui::FlexibleLeftMargin);
    albumButton_->setTitle(QStringLiteral("相册"));
    albumButton_->addTarget(this, [self](ui::Control *) {
        if (self)
            self->openAlbum();
    }, ui::ControlEventTouchUpInside);
    root->addSubview(albumButton_);

    faceView_ = new UIAsyncImageView(QRectF(10, 46, 44, 44));
    faceView_->addTarget(this, &WeiboDetailViewControllerV2::onButtonClick, ui::ControlEventTouchUpInside);
    root->addSubview(faceView_);
    userNameLabel_ = detailLabel(QRectF(62, 46, 180, 18), 14);
    root->addSubview(userNameLabel_);
    genderImageView_ = new ui::ImageView(QRectF(62, 48, 14, 14));
    root->addSubview(genderImageView_);
    songName_ = detailLabel(QRectF(62, 66, w - 72, 16), 12, QColor(220, 220, 230));
    root->addSubview(songName_);
    timeLabel_ = detailLabel(QRectF(150, 84, 90, 14), 10, QColor(180, 180, 190));
    root->addSubview(timeLabel_);
    listenLabel_ = detailLabel(QRectF(62, 84, 84, 14), 10, QColor(180, 180, 190));
    root->addSubview(listenLabel_);

    // The post bubble, with its chorus guide under the text.
    wRectView_ = new ui::View(QRectF(10, 110, w - 20, 70));
    wRectView_->setBackgroundColor(Qt::transparent);
    root->addSubview(wRectView_);
    wRectView_->addGestureRecognizer(new ui::TapGestureRecognizer(wRectView_, [self](ui::GestureRecognizer *tap) {
        // The chorus guide inside the bubble answers its own taps (it lists the takes).
        if (self && !(self->hcGuideBGView_ && !self->hcGuideBGView_->isHidden() &&
                      self->hcGuideBGView_->bounds().contains(tap->locationInView(self->hcGuideBGView_))))
            self->onWeiboRectClick();
    }));
    // The text stops short of the hide button. With w = 320 the label spans 10 to 270 and the
    // button 272 to 296, inside a bubble 300 wide. The height of 20 is provisional, as
    // `adjustWeiboFrame` measures the real text.
    wLabel_ = detailLabel(QRectF(10, 8, w - 60, 20), 14);
    wLabel_->setNumberOfLines(0);
    wRectView_->addSubview(wLabel_);
    hiddenButton_ = new ui::Button(QRectF(w - 48, 4, 24, 24));
    hiddenButton_->setImage(ui::Image::named(QStringLiteral("wbdetail_hidder_back")), ui::ControlStateNormal);
    hiddenButton_->addTarget(this, &WeiboDetailViewControllerV2::onButtonClick, ui::ControlEventTouchUpInside);
    wRectView_->addSubview(hiddenButton_);
    hcGuideBGView_ = new ui::View(QRectF(10, 36, w - 60, 24));
    hcGuideBGView_->setBackgroundColor(Qt::transparent);
    wRectView_->addSubview(hcGuideBGView_);
    hcGuideLabel_ = detailLabel(QRectF(6, 3, w - 72, 18), 12);
    hcGuideBGView_->addSubview(hcGuideLabel_);
    // The guide counts the invitation's chorus takes; a tap lists them.
    hcGuideBGView_->addGestureRecognizer(new ui::TapGestureRecognizer(hcGuideBGView_, [self](ui::GestureRecognizer *) {
        if (self)
            self->onHeChangClick();
    }));

    leftTimeLabel_ = detailLabel(QRectF(w - 110, h - 84, 100, 14), 10);
    leftTimeLabel_->setTextAlignment(ui::TextAlignment::Right);
    leftTimeLabel_->setAutoresizingMask(ui::FlexibleTopMargin);
    leftTimeLabel_->setText(timeText(0, 0));
    root->addSubview(leftTimeLabel_);

    m_playButton_ = new ui::Button(QRectF(10, h - 100, 44, 30));
    m_playButton_->setAutoresizingMask(ui::FlexibleTopMargin);
    m_playButton_->addTarget(this, &WeiboDetailViewControllerV2::onPlayClick, ui::ControlEventTouchUpInside);
    root->addSubview(m_playButton_);
    setPlayImage(false);
    playerSlider_ = new ui::Slider(QRectF(60, h - 93, w - 70, 16));   // level with the play button
    playerSlider_->setAutoresizingMask(ui::FlexibleTopMargin | ui::FlexibleWidth);
    playerSlider_->setMinimumTrackImage(ui::Image::named(QStringLiteral("player_min")).stretchable(7, 1));
    playerSlider_->setMaximumTrackImage(ui::Image::named(QStringLiteral("player_max")).stretchable(7, 1));
    playerSlider_->setThumbImage(ui::Image::named(QStringLiteral("player_dot")));
    playerSlider_->setMinimumTrackTintColor(QColor(193, 127, 191));
    // The slider stays disabled until the player has something to seek in. `updatePlayer` enables
    // it for content already loaded, and `onPlayerEvent` does so once a duration is known or
    // playing begins.
    playerSlider_->setEnabled(false);
    playerSlider_->addTarget(this, &WeiboDetailViewControllerV2::onSeeking, ui::ControlEventValueChanged);
    root->addSubview(playerSlider_);
    busyLabel_ = detailLabel(QRectF(60, h - 118, 120, 14), 10);
    // Visible from the start, since a fresh work begins by loading. It goes when the duration
    // arrives or playback ends.
    busyLabel_->setText(QStringLiteral("缓冲中..."));
    busyLabel_->setAutoresizingMask(ui::FlexibleTopMargin);
    root->addSubview(busyLabel_);

    tryButton_ = new ui::Button(QRectF(w - 82, 46, 72, 56));
    tryButton_->addTarget(this, &WeiboDetailViewControllerV2::onNavButtonClick, ui::ControlEventTouchUpInside);
    root->addSubview(tryButton_);
    downloadPercent_ = detailLabel(QRectF(w - 82, 102, 72, 14), 11);
    downloadPercent_->setTextAlignment(ui::TextAlignment::Center);
    root->addSubview(downloadPercent_);

    // Follow, like, forward, comment: four equal controls along the bottom, a count on each.
    static const char *const images[] = {"wbdetail_focus", "wbdetail_favorite", "wbdetail_forward", "wbdetail_reply"};
    // Addresses of the label members, so that the loop can create each label and store it in its
    // own field. This order, the order of `images` and the button tags all have to agree.
    ui::Label **counts[] = {&focusCount_, &favoriteCount_, &forwardCount_, &replyCount_};
    // Each control takes a quarter of the width: with w = 320 the buttons are 80 wide and start at
    // 0, 80, 160 and 240.
    const double cw = w / 4;
    for (int i = 0; i < 4; ++i) {
        auto *button = new ui::Button(QRectF(i * cw, h - 62, cw, 40));
        button->setAutoresizingMask(ui::FlexibleTopMargin);
        // The tag is the array index plus one. `bottomButton` and the uses of `bottom_[Follow -
        // 1]` depend on this, and `onBottomButtonClick` chooses its action by it.
        button->setTag(i + 1);
        button->setImage(ui::Image::named(QString::fromLatin1(images[i])));
        button->setImage(ui::Image::named(QString::fromLatin1(images[i]) + QStringLiteral("_d")), ui::ControlStateHighlighted);
        button->addTarget(this, &WeiboDetailViewControllerV2::onBottomButtonClick, ui::ControlEventTouchUpInside);
        root->addSubview(button);
        bottom_[i] = button;
        *counts[i] = detailLabel(QRectF(i * cw, h - 20, cw, 14), 10);
        (*counts[i])->setTextAlignment(ui::TextAlignment::Center);
        (*counts[i])->setAutoresizingMask(ui::FlexibleTopMargin);
        root->addSubview(*counts[i]);
    }

    // The forward box waits below the screen; showing it slides it up over the bottom buttons.
    weiboView_ = new ui::View(QRectF(0, h, w, 150));
    weiboView_->setBackgroundColor(QColor(20, 16, 28, 230));
    root->addSubview(weiboView_);
    textView_ = new ui::TextView(QRectF(10, 10, w - 20, 90));
    weiboView_->addSubview(textView_);
    postView_ = new ui::View(QRectF(0, h + 150, w, 44));
    postView_->setBackgroundColor(QColor(20, 16, 28, 230));
    root->addSubview(postView_);
    const char *const postTitles[] = {"取消", "转发"};
    // `postTitles[tag - 1]` needs the two tags to be 1 and 2 in this order. A third button needs a
    // title at the matching place.
    for (int tag : {PostViewCancel, PostViewSend}) {
        auto *button = new ui::Button(QRectF(tag == PostViewCancel ? 10 : w - 90, 6, 80, 32));
        button->setTag(tag);
        button->setTitle(QString::fromUtf8(postTitles[tag - 1]));
        button->addTarget(this, &WeiboDetailViewControllerV2::onPostViewButtonClick, ui::ControlEventTouchUpInside);
        postView_->addSubview(button);
    }
    // The keyboard's height goes under the forward box's text, so its last line can be scrolled
    // above it; the inset goes again with the keyboard.
    auto &centre = fnd::NotificationCenter::defaultCenter();
    centre.addObserver(this, QLatin1String(ui::kKeyboardDidShowNotification), [self](const fnd::Notification &n) {
        if (self)
            self->keyboardChanged(ui::keyboardFrame(n.userInfo).height());
    });
    centre.addObserver(this, QLatin1String(ui::kKeyboardWillHideNotification), [self](const fnd::Notification &) {
        if (self)
            self->keyboardChanged(0);
    });
}

void WeiboDetailViewControllerV2::keyboardChanged(double height) {
    // The text view may not have an editor yet, in which case there is nothing to pad and the call
    // is dropped.
    if (!textView_ || !textView_->editor())
        return;
    // The space is added as the bottom margin of the document's root frame, so it scrolls with the
    // text and the box keeps its size. A keyboard 216 high gives a margin of 216, and its hiding
    // sets 0 again; negative heights count as 0.
    QTextFrame *root = textView_->editor()->document()->rootFrame();
    QTextFrameFormat format = root->frameFormat();
    format.setBottomMargin(std::max(0.0, height));
    root->setFrameFormat(format);
}

double WeiboDetailViewControllerV2::textBottomInset() const {
    if (!textView_ || !textView_->editor())
        return 0;
    return textView_->editor()->document()->rootFrame()->frameFormat().bottomMargin();
}

// ---- the author ----

void WeiboDetailViewControllerV2::requestAuthor() {
    const auto w = work();
    // The old request goes before any early return, so a work that needs no question is not left
    // with the previous author's answer on the way.
    if (m_account)
        m_account->cancelRequest();
    m_account.reset();
    // The post usually carries its author's fan count; only without it is the author asked.
    if (!w || w->uid().isEmpty() || !w->fansCount().isEmpty())
        return;
    m_account = std::make_unique<Account>();
    m_account->setUid(w->uid());
    m_account->setAction(Account::Refresh);
    QPointer<WeiboDetailViewControllerV2> self(this);
    const QString uid = w->uid();
    // The observer is set before `refresh`, so a status that changes at once is still heard.
    // Status 3 is the one taken as success; any other leaves the label as `updateView` set it.
    m_account->initWithObserverContext(this, &kAccountContext, [self, uid](const fnd::KeyChange &change) {
        if (!self || !self->m_account || change.newValue.toInt64() != 3)
            return;
        // An answer for an earlier work's author is not this one's.
        const auto shown = self->work();
        if (shown && shown->uid() == uid && self->focusCount_)
            self->focusCount_->setText(self->m_account->fansCount().isEmpty() ? QStringLiteral("0") : self->m_account->fansCount());
    });
    m_account->refresh(Session::sharedSession());
}

// Runs on loading and again each time the play list changes the post, so everything here has to
// overwrite what the earlier post left behind.
void WeiboDetailViewControllerV2::updateView() {
    const auto w = work();
    if (!w || !wLabel_)
        return;
    Session *session = Session::sharedSession();
    // The relation is only asked for when there is a signed-in user and an author other than that
    // user.
    if (!session->isAnonymous() && !w->uid().isEmpty() && !w->isMe()) {
        newRelation()->getRelationShipWithMe(session, w->uid());
    }
    requestAlbum();
    requestAuthor();
    m_lyricView->loadLyric(weibo_->lycURL().toString());
    adjustWeiboFrame(*w);
    faceView_->LoadImage(w->face());
    userNameLabel_->setText(w->nickname());
    // The gender mark follows the name; an author who gave none shows none.
    const double nameWidth = std::min(userNameLabel_->width(), std::ceil(userNameLabel_->sizeThatFits(QSizeF(2000, 18)).width()));
    genderImageView_->setFrame(QRectF(userNameLabel_->x() + nameWidth + 4, 48, 14, 14));
    genderImageView_->setHidden(!w->isMale() && !w->isFemale());
    genderImageView_->setImage(ui::Image::named(w->isFemale() ? QStringLiteral("wbdetail_female") : QStringLiteral("wbdetail_male")));
    songName_->setText(w->songName() + QStringLiteral(" - %1").arg(w->singerName()));
    timeLabel_->setText(date::dateStringSinceNow(w->addtime()));
    showCounts(*w);
    focusCount_->setText(w->fansCount());

    // Sing mode: an invitation, or a chorus (of the work or of the given post), sings the chorus part.
    isInvite_ = w->isInvited() || w->isTogether() || weibo_->isTogether();
    // The partner's deletion is remembered here and checked in `onNavButtonClick`, so the user
    // hears of it on the tap, before any download starts.
    const std::shared_ptr<WeiBo> partner = w->combinedBy() ? w->combinedBy() : weibo_->combinedBy();
    isDeleted_ = partner && partner->isDeleted();
    // Sets the plain look first. `getBanzouDetail` then replaces the text when the song is already
    // downloaded, downloading or paused, and the plain look remains when there is nothing to sing.
    setupTryButton(isInvite_, false);
    getBanzouDetail();
}

// ---- the sing part ----

void WeiboDetailViewControllerV2::getBanzouDetail() {
    const auto w = work();
    if (m_song)
        m_song->cancelRequest();
    m_song.reset();
    if (!w)
        return;
    auto song = RequestObj::makeShared<Song>();
    std::shared_ptr<WeiBo> invitation = isInvite_ ? invitationOf(w, weibo_) : nullptr;
    if (isInvite_) {
        song->takeInvitation(invitation.get());
    } else {
        if (w->bzid().isEmpty())
            return;   // a work without an accompaniment has nothing to sing
        song->setUid(w->bzid());
        song->setType(QStringLiteral("mp3"));
    }
    // A sing part already in the download queue is that one, with its transfer state.
    if (!song->uid().isEmpty()) {
        // Taking the queue's own object matters: the download callbacks compare the item's address
        // with `m_song`, so an equal copy would miss its own progress.
        if (SongQueue::SongPtr queued = SongQueue::shared().queuedDownload(song->uid())) {
            m_song = queued;
            linkDownloader();
            return;
        }
    }
    m_song = song;
    linkDownloader();
    QPointer<WeiboDetailViewControllerV2> self(this);
    // Held weakly, because the song keeps the callback and a strong pointer inside it would keep
    // the song alive. Comparing it with `m_song` drops an answer for a song that has since been
    // replaced.
    const std::weak_ptr<Song> asked = m_song;
    if (isInvite_) {
        // Without both ids there is nothing to ask the server for. The song stays in `m_song`, so
        // `onNavButtonClick` can still see that it is an invitation and examine its `fcid`.
        if (!invitation || invitation->tid().isEmpty() || invitation->fcid().isEmpty())
            return;
        m_song->allocContext(Session::sharedSession());
        m_song->getVerifyCode([self, asked](Song *, bool) {
            if (self && self->m_song && self->m_song == asked.lock())
                self->linkDownloader();
        });
        return;
    }
    if (w->bzid() == QLatin1String("-1"))
        return;
    m_song->allocContext(Session::sharedSession());
    m_song->initWithObserverContext(this, &kSongContext, [self, asked](const fnd::KeyChange &change) {
        const int status = int(change.newValue.toInt64());
        // Failure refreshes the button as well as success, so that it ends in a state the user can
        // tap. A tap then asks again if the path is still empty.
        if (self && (status == 3 || status == 4) && self->m_song && self->m_song == asked.lock())
            self->linkDownloader();
    });
    m_song->refresh(Session::sharedSession());
}

// Brings the sing button in line with the download queue. The states are tried in order: file
// present, downloading, paused, idle. It may be called at any time, since it drops the old
// attachment before making a new one and so stays attached to one song at most.
void WeiboDetailViewControllerV2::linkDownloader() {
    ItemDownloads *downloads = ScreenFactory::itemDownloads();
    downloads->unattachDelegate(this);
    if (!m_song || !downloadPercent_)
        return;
    Song &song = *m_song;
    const bool chorus = song.isInvite();
    if (downloads->hasLocalItem(song)) {
        downloadPercent_->setText(chorus ? QStringLiteral("合唱") : QStringLiteral("去唱"));
        tryButton_->setEnabled(true);
        return;
    }
    downloads->attach(song, this, this);
    if (downloads->isDownloading(song)) {
        // The fraction is cut, not rounded: 0.5 shows 50% and 0.999 shows 99%, so 100% does not
        // appear early. The button is disabled meanwhile, so a tap cannot start the same download
        // twice.
        downloadPercent_->setText(QStringLiteral("缓冲..%1%").arg(int(downloads->progressForItem(song) * 100)));
        tryButton_->setEnabled(false);
    } else if (downloads->isPaused(song)) {
        downloadPercent_->setText(QStringLiteral("续传"));
        tryButton_->setEnabled(true);
    } else {
        // Also takes back the pressed picture that `onNavButtonClick` set, for instance after a
        // failed download.
        setupTryButton(isInvite_, false);
        tryButton_->setEnabled(true);
    }
}

// Needs a non-null `m_song` with a known path; `onNavButtonClick` checks both. The text and the
// disabled button are set before the start, so the tap has an effect at once without waiting for
// the first progress call.
void WeiboDetailViewControllerV2::startDownload() {
    ItemDownloads *downloads = ScreenFactory::itemDownloads();
    if (downloads->isDownloading(*m_song))
        return;
    downloadPercent_->setText(QStringLiteral("缓冲..0%"));
    tryButton_->setEnabled(false);
    QPointer<WeiboDetailViewControllerV2> self(this);
    // The closure reads the state back from the queue when it is called, replacing the 0% set
    // above with whatever is true by then.
    AccompanyDownload::start(m_song, this, this, this, [self] {
        if (self)
            self->linkDownloader();
    });
    toast(StudioText::localized(QStringLiteral("Already push to DownloadQueue")));
}

// Needs `m_song` to be set and its file to be on the device, which `onNavButtonClick` has checked.
void WeiboDetailViewControllerV2::singDownloaded() {
    // The record room sings a copy of its own: the same song, never an invitation of its own.
    std::shared_ptr<Song> copy = m_song->copy();
    copy->setUid(m_song->uid());
    copy->setIsInvite(false);
    const QString file = ScreenFactory::itemDownloads()->localFile(*m_song);
    // The dictionary is made after the changes to the copy, so the record room receives the
    // changed values and `m_song` keeps its own. The file's address is added only when there is
    // one.
    fnd::Value song = copy->toDict();
    if (!file.isEmpty())
        song.set(QStringLiteral("fileURL"), file);
    KBaseViewController *room = ScreenFactory::create(QStringLiteral("RecordRoomViewController"),
                                                      fnd::Value{{"nib", QString("RecordRoomView")}, {"song", song}});
    room->setTitle(StudioText::localized(QStringLiteral("Record Room")));
    KBaseViewController::lastPushed = room;
    common::pushView(this, room);
}

void WeiboDetailViewControllerV2::progressChanged(Song *item, float progress) {
    // Compares addresses, so progress of another item, or of a song this screen has since
    // replaced, does not touch the button.
    if (!m_song || item != m_song.get() || !downloadPercent_)
        return;
    downloadPercent_->setText(QStringLiteral("缓冲..%1%").arg(int(progress * 100)));
    tryButton_->setEnabled(false);
}

void WeiboDetailViewControllerV2::downloadFinished(Song *item) {
    if (!m_song || item != m_song.get() || !downloadPercent_)
        return;
    tryButton_->setEnabled(true);
    downloadPercent_->setText(m_song->isInvite() ? QStringLiteral("合唱") : QStringLiteral("独唱"));
    // The user may have hidden the bubble during the download, and the sing button with it. Both
    // return so that the finished song can be sung.
    showWeibo();
    toast(QStringLiteral("歌曲下载完毕"));
}

void WeiboDetailViewControllerV2::downloadError(Song *item) {
    if (m_song && item == m_song.get())
        linkDownloader();
}

// Fits the bubble to its text and guide, then starts the countdown that hides it. It is called
// with the post from `work()`, and the views from `initView` must exist.
void WeiboDetailViewControllerV2::adjustWeiboFrame(const WeiBo &post) {
    const double width = wLabel_->frame().width();
    wLabel_->setText(post.real_content());
    // Measured at the label's fixed width, so only the height varies; rounding up keeps the last
    // line from being cut. Text beyond 2000 is clipped.
    const double textHeight = std::min(2000.0, std::ceil(wLabel_->sizeThatFits(QSizeF(width, 2000)).height()));
    wLabel_->setFrame(QRectF(wLabel_->frame().topLeft(), QSizeF(width, textHeight)));
    // The guide speaks of the invitation: the work itself, or the partner post of a chorus.
    const WeiBo *guided = post.isInvited() ? &post : post.combinedBy() ? post.combinedBy().get() : nullptr;
    if (!guided && weibo_ && weibo_->replyTo() && weibo_->replyTo()->isInvited())
        guided = weibo_->replyTo().get();
    hcGuideBGView_->setHidden(!guided);
    if (guided) {
        hcGuideLabel_->setText(chorusGuideText(*guided));
        Chat::addChatImage(hcGuideBGView_, ui::Image::named(QStringLiteral("wbdetail_hcbg")), QPointF(8, 24));
    }
    const double guideTop = wLabel_->frame().bottom() + 6;
    hcGuideBGView_->setFrame(QRectF(QPointF(hcGuideBGView_->frame().x(), guideTop), hcGuideBGView_->frame().size()));
    // The bubble ends 8 below its last visible part. Text 20 high ends at 28, the guide then spans
    // 34 to 58, and the bottom is 66; without a guide it is 36, which the next step raises to the
    // minimum of 40.
    const double bottom = guided ? hcGuideBGView_->frame().bottom() + 8 : wLabel_->frame().bottom() + 8;
    const double oldHeight = wRectView_->frame().height();
    const double grown = std::max(bottom, 40.0) - oldHeight;
    QRectF bubble = wRectView_->frame();
    bubble.setHeight(oldHeight + grown);
    // Half of the change goes above and half below, so the bubble's centre stays put over repeated
    // layouts. From top 110 and height 70, a new height of 66 gives top 112, and the centre
    // remains 145. A negative `grown` shrinks it the same way.
    bubble.moveTop(bubble.top() - grown / 2);
    wRectView_->setFrame(bubble);
    Chat::addChatImage(wRectView_, ui::Image::named(QStringLiteral("wbdetail_m_bg")), QPointF(15, 16));
    wRectView_->setHidden(false);
    // The bubble goes after a while; a later layout or a hide outdates this one.
    const int generation = ++bubbleGeneration_;
    QPointer<WeiboDetailViewControllerV2> self(this);
    fnd::Scheduler::instance().afterDelay(this, kBubbleSeconds, [self, generation] {
        if (self && self->bubbleGeneration_ == generation)
            self->hideWeibo();
    });
}

// Toggles rather than only hiding: when the bubble is already hidden, this shows it again. Callers
// that only want it gone test `isBubbleShown` first, and the timed call is covered by the
// generation number, which each hide or show raises. The back and sing buttons follow the bubble.
void WeiboDetailViewControllerV2::hideWeibo() {
    ++bubbleGeneration_;
    const bool hide = !wRectView_->isHidden();
    wRectView_->setHidden(hide);
    backButton_->setHidden(hide);
    tryButton_->setHidden(hide);
    downloadPercent_->setHidden(hide);
}

void WeiboDetailViewControllerV2::showWeibo() {
    // Raising the number cancels a pending timed hide and no new one is started, so a bubble shown
    // this way stays until a tap or the next layout.
    ++bubbleGeneration_;
    for (ui::View *v : {static_cast<ui::View *>(wRectView_), static_cast<ui::View *>(backButton_),
                        static_cast<ui::View *>(tryButton_), static_cast<ui::View *>(downloadPercent_)})
        v->setHidden(false);
}

// ---- the album ----

void WeiboDetailViewControllerV2::requestAlbum() {
    const auto w = work();
    if (m_photoList)
        m_photoList->cancelRequest();
    m_photoList.reset();
    // Cleared before the early return, so the photo browser counts no pictures until the new
    // author's album has arrived.
    photoHasLoad_ = false;
    if (!w || w->uid().isEmpty())
        return;
    // The album of an earlier work must not land on this one: its request goes with it.
    m_photoList = std::make_unique<PhotoList>();
    m_photoList->setUid(w->uid());
    QPointer<WeiboDetailViewControllerV2> self(this);
    m_photoList->initWithObserverContext(this, &kAlbumContext, [self](const fnd::KeyChange &change) {
        if (!self || !self->m_photoList || change.newValue.toInt64() != 3)
            return;
        self->photoHasLoad_ = true;
        self->loadPhotos();
    });
    m_photoList->refresh();
}

void WeiboDetailViewControllerV2::loadPhotos() {
    // An album without a list is passed on as an empty one, so the slideshow is told in both
    // cases.
    if (m_photoList)
        backgroundView_->loadPhotos(m_photoList->bimages().value_or(QList<Photo>()));
}

void WeiboDetailViewControllerV2::performTransition() { backgroundView_->performTransition(); }

int WeiboDetailViewControllerV2::numberOfPhotosInPhotoBrowser() const {
    // All three conditions are needed: the flag says that an answer came, the request may have
    // been reset, and the list itself is optional. `photoAtIndex` relies on this, because an index
    // below the count proves that the list exists.
    return photoHasLoad_ && m_photoList && m_photoList->bimages() ? int(m_photoList->bimages()->size()) : 0;
}

QString WeiboDetailViewControllerV2::photoAtIndex(int index) const {
    if (index < 0 || index >= numberOfPhotosInPhotoBrowser())
        return QString();
    return m_photoList->bimages()->at(index).url();
}

void WeiboDetailViewControllerV2::openAlbum() {
    const int count = numberOfPhotosInPhotoBrowser();
    if (count == 0) {
        toast(QStringLiteral("相册为空"));
        return;
    }
    fnd::Value photos = fnd::Value::array();
    for (int i = 0; i < count; ++i)
        photos.append(fnd::Value(photoAtIndex(i)));
    KBaseViewController *browser =
        ScreenFactory::create(QStringLiteral("QNPhotoBrowser"), fnd::Value{{"photos", photos}, {"displayActionButton", true}});
    KBaseViewController::lastPushed = browser;
    common::hideTabBar(this, true);
    presentViewController(new KNViewController(browser), true);
}

// Works out the invitation afresh by the same rule as the sing button. If there is none, or it has
// no `fcid`, the tap has no effect.
void WeiboDetailViewControllerV2::onHeChangClick() {
    const auto w = work();
    const std::shared_ptr<WeiBo> invitation = w ? invitationOf(w, weibo_) : nullptr;
    if (!invitation || invitation->fcid().isEmpty())
        return;
    auto *takes = new WeiboTableViewController;
    takes->createFanChangList(invitation->fcid());
    takes->setTitle(QStringLiteral("合唱列表"));
    KBaseViewController::lastPushed = takes;
    common::pushView(this, takes);
}

// ---- the forward box ----

void WeiboDetailViewControllerV2::showPostView(bool show) {
    const double shift = show ? -kPostViewShift : kPostViewShift;
    const double h = view()->height();
    // Only move what is on the other side: a second show or hide leaves the box where it is.
    if (show == (weiboView_->y() < h))
        return;
    // The animation step may run after the views are gone, so it holds them weakly and tests each
    // one.
    QPointer<ui::View> box(weiboView_), bar(postView_);
    ui::View::animate(0.3, 0.8, ui::AnimationOptionNone, [box, bar, shift] {
        for (ui::View *v : {box.data(), bar.data()})
            if (v)
                v->setFrame(v->frame().translated(0, shift));
    });
    if (!show)
        textView_->resignFirstResponder();
}

void WeiboDetailViewControllerV2::onPostViewButtonClick(ui::Control *control) {
    // A null control gives tag 0, which matches neither button, so the call ends without sending.
    const int tag = control ? control->tag() : 0;
    if (tag == PostViewCancel) {
        showPostView(false);
        return;
    }
    const auto w = work();
    if (tag != PostViewSend || !w)
        return;
    if (forwardRequest_)
        forwardRequest_->cancelRequest();
    // This post is only the carrier of the request: it takes the ids from the work and receives
    // the status, so the work itself is not altered by the sending.
    forwardRequest_ = std::make_unique<WeiBo>();
    forwardRequest_->setTid(w->tid());
    forwardRequest_->setFcid(w->fcid());
    QPointer<WeiboDetailViewControllerV2> self(this);
    forwardRequest_->initWithObserverContext(this, &kForwardContext, [self](const fnd::KeyChange &change) {
        if (self)
            self->onForwardStatus(int(change.newValue.toInt64()));
    });
    // The text is read before the box closes. The box does not wait for the server; the outcome
    // appears later as a toast from `onForwardStatus`.
    forwardRequest_->plzfWeiBo(Session::sharedSession(), textView_->text(), 1, w.get());
    showPostView(false);
}

void WeiboDetailViewControllerV2::onForwardStatus(int status) {
    if (status == 3)
        toast(PostMessageViewController::localizedText(QStringLiteral("Post Successfully")));
    else if (status == 4)
        toast(detailText(QStringLiteral("Post failed")));
}

// ---- playing ----

QString WeiboDetailViewControllerV2::workURL() const {
    const auto w = work();
    if (!w)
        return QString();
    const QUrl local = FileDownloadManager::sharedManager()->urlForItem(PlayItems::fromWeiBo(w));
    return !local.isEmpty() ? local.toString() : w->songURL().toString();
}

void WeiboDetailViewControllerV2::setPlayImage(bool playing) {
    m_playButton_->setImage(ui::Image::named(playing ? QStringLiteral("pause") : QStringLiteral("play")));
    m_playButton_->setTitle(playing ? QStringLiteral("暂停") : QStringLiteral("播放"));
}

void WeiboDetailViewControllerV2::updatePlayer() {
    const QString url = workURL();
    if (url.isEmpty())
        return;
    KPlayer *kplayer = KPlayer::defaultPlayer();
    media::MoviePlayer *player = kplayer->player();
    // Already the shared player's content (from a list or an earlier visit): keep it playing.
    if (player && player->contentURL() == url) {
        // The content may be paused, so the button takes the player's real state instead of
        // assuming that it plays.
        setPlayImage(player->playbackState() == media::MoviePlayer::kStatePlaying);
        playerSlider_->setEnabled(true);
        return;
    }
    // The slider is locked before the new content starts, as its position would still refer to the
    // previous one. The button shows pause at once, ahead of the player's own notification.
    playerSlider_->setEnabled(false);
    kplayer->play(QUrl(url));
    setPlayImage(true);
}

void WeiboDetailViewControllerV2::enablePlayerObserver(bool enable) {
    // Appearing, disappearing and destruction all call this, so repeated calls must change
    // nothing. Without the flag, a second enable would register each name twice and handle every
    // event twice.
    if (enable == observing_)
        return;
    observing_ = enable;
    auto &centre = fnd::NotificationCenter::defaultCenter();
    if (!enable) {
        // Only the player's names: the keyboard's stay heard while the screen lives.
        for (const QString &name : observedNames())
            centre.removeObserver(this, name);
        return;
    }
    QPointer<WeiboDetailViewControllerV2> self(this);
    for (const QString &name : observedNames())
        centre.addObserver(this, name, [self](const fnd::Notification &n) {
            if (self)
                self->onPlayerEvent(n);
        });
}

// Turns the player's notifications into the state of the button, slider, labels and timer. It
// looks the player up only if one exists, so handling an event does not create one; the branches
// treat a missing player as not loaded or stopped.
void WeiboDetailViewControllerV2::onPlayerEvent(const fnd::Notification &notification) {
    if (!playerSlider_)
        return;
    const QString &name = notification.name;
    media::MoviePlayer *player = KPlayer::exists() ? KPlayer::defaultPlayer()->player() : nullptr;
    if (name == QLatin1String(media::MoviePlayer::kDurationAvailableNotification)) {
        startTimer();
        playerSlider_->setEnabled(true);
        busyLabel_->setHidden(true);
    } else if (name == QLatin1String(media::MoviePlayer::kLoadStateDidChangeNotification)) {
        const int load = player ? player->loadState() : 0;
        // The load state is a set of flags, so stalled is tested before playable: if both are set,
        // stalled wins. The button stays disabled until a later change reports playable without
        // stalled.
        if (load & media::MoviePlayer::kLoadStalled) {
            setPlayImage(false);
            m_playButton_->setEnabled(false);
        } else if (load & media::MoviePlayer::kLoadPlayable) {
            m_playButton_->setEnabled(true);
        }
    } else if (name == QLatin1String(media::MoviePlayer::kPlaybackDidFinishNotification)) {
        stopTimer();
        busyLabel_->setHidden(true);
        setPlayImage(false);
        // Remembered for `onPlayClick`, which then has to restart the content instead of resuming
        // it.
        playFinished_ = true;
        playerSlider_->setEnabled(false);
        playerSlider_->setValue(playerSlider_->maximumValue());
        leftTimeLabel_->setText(QStringLiteral("00:00"));
    } else if (name == QLatin1String(media::MoviePlayer::kPlaybackStateDidChangeNotification)) {
        switch (player ? player->playbackState() : media::MoviePlayer::kStateStopped) {
        case media::MoviePlayer::kStatePaused:
            stopTimer();
            setPlayImage(false);
            break;
        case media::MoviePlayer::kStatePlaying:
            startTimer();
            setPlayImage(true);
            playerSlider_->setEnabled(true);
            break;
        case media::MoviePlayer::kStateStopped:
            stopTimer();
            setPlayImage(false);
            playerSlider_->setValue(playerSlider_->minimumValue());
            leftTimeLabel_->setText(QStringLiteral("00:00"));
            break;
        default:
            break;
        }
    } else if (name == QLatin1String("kplayer_source_changed")) {
        // The play list moved on to another post: this screen follows it.
        const std::shared_ptr<WeiBo> current = PlayItems::weibo(PlayList::defaultPlayList()->currentItem());
        // Compares the objects, not their ids. The test stops the screen from reloading everything
        // when the source changes but the post does not.
        if (current && current != weibo_) {
            // The post is replaced first because both calls below read it through `work()`.
            // `updatePlayer` usually finds the player on the new address already and then only
            // adopts its state.
            weibo_ = current;
            updateView();
            updatePlayer();
        }
    }
}

void WeiboDetailViewControllerV2::onPlayClick(ui::Control *) {
    media::MoviePlayer *player = KPlayer::defaultPlayer()->player();
    // The shared player may have been given other content meanwhile, so a tap then loads this post
    // instead of pausing someone else's.
    if (!player || player->contentURL() != workURL()) {
        updatePlayer();
        return;
    }
    if (playFinished_) {
        player->stop();
        player->play();   // a work whose load failed is asked for again
        playFinished_ = false;
        setPlayImage(true);
        // A known duration means that the content is still loaded, so no buffering text is needed;
        // with a duration of 0 it shows until the duration arrives.
        busyLabel_->setHidden(player->duration() > 0);
        return;
    }
    const int state = player->playbackState();
    if (state == media::MoviePlayer::kStateStopped || state == media::MoviePlayer::kStatePaused) {
        player->play();
        setPlayImage(true);
    } else {
        // Any state other than stopped or paused counts as active, so a tap pauses it.
        player->pause();
        setPlayImage(false);
    }
}

void WeiboDetailViewControllerV2::onSeeking(ui::Control *) {
    media::MoviePlayer *player = KPlayer::exists() ? KPlayer::defaultPlayer()->player() : nullptr;
    // The slider's value is a fraction of the length, the counterpart of `now / duration` in
    // `onTimerUpdate`: 0.25 of 240 seconds seeks to 60. Without a known duration there is no
    // position to compute.
    if (player && player->duration() > 0)
        player->setCurrentPlaybackTime(player->duration() * playerSlider_->value());
}

void WeiboDetailViewControllerV2::onUIEventSeek(QObject *, double schedule) {
    media::MoviePlayer *player = KPlayer::exists() ? KPlayer::defaultPlayer()->player() : nullptr;
    if (player)
        player->setCurrentPlaybackTime(schedule);
}

// Keeps itself going: each run does one update and books the next 0.1 s later. Starting again is
// harmless, because it raises the number and the pending run of the old chain then finds a
// mismatch and ends. With 4 pending, a new start makes it 5, and the run holding 4 returns.
void WeiboDetailViewControllerV2::startTimer() {
    const int generation = ++timerGeneration_;
    QPointer<WeiboDetailViewControllerV2> self(this);
    fnd::Scheduler::instance().afterDelay(this, 0.1, [self, generation] {
        if (!self || self->timerGeneration_ != generation)
            return;
        self->onTimerUpdate();
        self->startTimer();
    });
}

// A booked run cannot be taken back here; raising the number makes it end without an update or a
// successor.
void WeiboDetailViewControllerV2::stopTimer() { ++timerGeneration_; }

void WeiboDetailViewControllerV2::onTimerUpdate() {
    // Comes before the player checks, so the pictures keep changing even if the shared player is
    // on other content. They stop with the timer, for example on pause.
    if (++stage_ % kSlideshowTicks == 0)
        performTransition();
    media::MoviePlayer *player = KPlayer::exists() ? KPlayer::defaultPlayer()->player() : nullptr;
    if (!player || player->contentURL() != workURL())
        return;
    const double duration = player->duration();
    const double position = player->currentPlaybackTime();
    // A position that is not finite counts as 0, since converting it to an integer below would be
    // undefined. The lyrics take milliseconds: 12.5 seconds becomes 12500.
    const double now = std::isfinite(position) ? position : 0;
    m_lyricView->setSchedule(int(std::trunc(now * 1000)));
    if (duration > 0) {
        // While a finger is on the slider its value is left alone, or the knob would jump back on
        // each tick. The time label continues to follow the playback.
        if (!playerSlider_->isTouchInside())
            playerSlider_->setValue(now / duration);
        leftTimeLabel_->setText(timeText(now, duration));
    }
}

QString WeiboDetailViewControllerV2::timeText(double position, double duration) {
    // Fractions are dropped and negative values become 0. A position of 75.9 in 200 seconds gives
    // 01:15/03:20. Hours are not split off: 3725 seconds reads 62:05.
    const int p = std::max(0, int(position)), d = std::max(0, int(duration));
    return QString::asprintf("%02d:%02d/%02d:%02d", p / 60, p % 60, d / 60, d % 60);
}

void WeiboDetailViewControllerV2::setupTryButton(bool chorus, bool clicked) {
    const QString base = chorus ? QStringLiteral("wbdetail_hechang") : QStringLiteral("wbdetail_woyaochang");
    const ui::Image image = ui::Image::named(clicked ? base + QStringLiteral("_pressed") : base);
    // All three states get the same picture, so the pressed look is controlled by `clicked` and
    // not by the control. A click also leaves the text alone, because it may be showing a download
    // state.
    for (unsigned state : {unsigned(ui::ControlStateNormal), unsigned(ui::ControlStateHighlighted), unsigned(ui::ControlStateSelected)})
        tryButton_->setImage(image, state);
    if (!clicked)
        downloadPercent_->setText(chorus ? QStringLiteral("要合唱") : QStringLiteral("我要唱"));
}

// ---- buttons ----

void WeiboDetailViewControllerV2::onNavButtonClick(ui::Control *control) {
    if (control == backButton_) {
        common::popView(this);
        return;
    }
    if (control != tryButton_)
        return;
    setupTryButton(isInvite_, true);
    const auto w = work();
    // An invitation whose `fcid` is empty counts as removed. Both the work and the song are
    // checked, as the invitation may be the partner's post and not the work.
    const bool invitationGone = (w && w->isInvited() && w->fcid().isEmpty()) || (m_song && m_song->isInvite() && m_song->fcid().isEmpty());
    if (isDeleted_ || invitationGone) {
        toast(QStringLiteral("该合唱邀请已被删除！"));
        return;
    }
    // Tried before the path, because a song already on the device can be sung without any answer
    // from the server.
    if (m_song && ScreenFactory::itemDownloads()->hasLocalItem(*m_song)) {
        singDownloaded();
        return;
    }
    // Not yet known where the part lies (no answer, or a failed one): ask again.
    if (!m_song || m_song->path().isEmpty()) {
        toast(QStringLiteral("下载失败，请重试！"));
        getBanzouDetail();
        return;
    }
    startDownload();
}

void WeiboDetailViewControllerV2::onButtonClick(ui::Control *control) {
    const auto w = work();
    if (control == faceView_ && w)
        pushUserZoneViewWithUid(w->uid());
    else if (control == hiddenButton_)
        hideWeibo();
}

void WeiboDetailViewControllerV2::onHomeClick(ui::Control *) { common::gotoHome(this); }

void WeiboDetailViewControllerV2::onWeiboRectClick() {
    if (isBubbleShown())
        hideWeibo();
}

void WeiboDetailViewControllerV2::onBottomButtonClick(ui::Control *control) {
    const int tag = control ? control->tag() : 0;
    // Liking is open to anonymous users; the other three actions need an account.
    if (tag != Like && Session::sharedSession()->isAnonymous()) {
        toast(detailText(QStringLiteral("Anonymous cannot do this")));
        return;
    }
    switch (tag) {
    case Follow: followAuthor(); break;
    case Like: likeWork(); break;
    case Forward: forwardWork(); break;
    case Comment: commentWork(); break;
    default: break;
    }
}

void WeiboDetailViewControllerV2::followAuthor() {
    const auto w = work();
    if (!w)
        return;
    if (w->isMe()) {
        toast(QStringLiteral("您不能关注自己"));
        return;
    }
    // A known follow is left as it is: this button does not unfollow, and the tap passes without a
    // message.
    if (m_isFollowed)
        return;
    UserRelation *relation = newRelation();
    // The indicator runs until `onRelationStatus` hears a success or failure. The animation below
    // does not wait for that, and the button's picture changes only on success.
    Chat::beginIndicatorView(bottom_[Follow - 1]);
    relation->followSomeOne(Session::sharedSession(), w->uid());
    firstAnimation(FollowAnimation);
}

UserRelation *WeiboDetailViewControllerV2::newRelation() {
    // One relation request at a time: a new question replaces the one still on its way.
    if (m_ur)
        m_ur->cancelRequest();
    m_ur = std::make_unique<UserRelation>();
    QPointer<WeiboDetailViewControllerV2> self(this);
    // The returned pointer still belongs to `m_ur` and dies with the next call of this method, so
    // callers use it at once and do not keep it. The observer is in place before they send
    // anything.
    m_ur->initWithObserverContext(this, &kRelationContext, [self](const fnd::KeyChange &change) {
        if (self)
            self->onRelationStatus(int(change.newValue.toInt64()));
    });
    return m_ur.get();
}

void WeiboDetailViewControllerV2::onRelationStatus(int status) {
    if (status != 3 && status != 4)
        return;
    // Stopped for both outcomes, before the failure is sorted out, so the button does not keep
    // spinning after an error.
    Chat::stopShowIndicatorView(bottom_[Follow - 1]);
    if (status != 3 || !m_ur)
        return;
    // The kind of request decides the meaning of success: for 0 the answer itself carries the
    // relation, while after 1 the author is followed and after 2 no longer.
    switch (m_ur->actionType) {
    case 0: setFollowed(m_ur->follow); break;
    case 1: setFollowed(true); break;
    case 2: setFollowed(false); break;
    default: break;
    }
}

void WeiboDetailViewControllerV2::showCounts(const WeiBo &w) {
    replyCount_->setText(w.replys().isEmpty() ? QStringLiteral("0") : w.replys());
    forwardCount_->setText(w.forwards().isEmpty() ? QStringLiteral("0") : w.forwards());
    // During a like the label already shows the raised number, so a counts update must not put the
    // old one back. An empty count leaves the label unchanged.
    if (!w.likedCount().isEmpty() && !isLiking_)
        favoriteCount_->setText(w.likedCount());
    listenLabel_->setText(w.listenedCount());
}

void WeiboDetailViewControllerV2::setFollowed(bool followed) {
    m_isFollowed = followed;
    const QString name = followed ? QStringLiteral("wbdetail_focus_e") : QStringLiteral("wbdetail_focus");
    bottom_[Follow - 1]->setImage(ui::Image::named(name));
    // A followed author's button uses one picture for both states; only the plain one has a `_d`
    // variant for the press.
    bottom_[Follow - 1]->setImage(ui::Image::named(followed ? name : name + QStringLiteral("_d")), ui::ControlStateHighlighted);
}

void WeiboDetailViewControllerV2::likeWork() {
    const auto w = work();
    if (!w)
        return;
    // Refuses a second like both while one is on its way and once the `fcid` is in the saved
    // table.
    if (isLiking_ || (likedDict_ && likedDict_->contains(w->fcid()))) {
        toast(QStringLiteral("您已经喜欢过了"));
        return;
    }
    // The raised count is shown before the server answers: "41" becomes 42 and an empty count
    // becomes 1. The work's own count is left alone, which lets `onLikeStatus` restore the label
    // from it.
    favoriteCount_->setText(QString::number(w->likedCount().toInt() + 1));
    isLiking_ = true;
    likeRequest_ = std::make_unique<WeiBo>();
    likeRequest_->setTid(w->tid());
    likeRequest_->setFcid(w->fcid());
    QPointer<WeiboDetailViewControllerV2> self(this);
    likeRequest_->initWithObserverContext(this, &kLikeContext, [self](const fnd::KeyChange &change) {
        if (self)
            self->onLikeStatus(int(change.newValue.toInt64()));
    });
    likeRequest_->like();
    firstAnimation(LikeAnimation);
}

// Plays one picture in three steps: it grows and fades to 0.1, then fades to 0, then is removed.
// Each later step checks the generation and the view, so a new tap or a closed screen ends the old
// sequence.
void WeiboDetailViewControllerV2::firstAnimation(int type) {
    m_enumAnimationType = type;
    // A second tap restarts the picture: the steps still pending for the last one lapse.
    if (m_viewFocus)
        m_viewFocus->removeFromSuperviewAndDelete();
    const int generation = ++animationGeneration_;
    auto *focus = new ui::ImageView(animationStart());
    focus->setImage(ui::Image::named(type == FollowAnimation ? QStringLiteral("wbdetail_focus_animation")
                                                             : QStringLiteral("wbdetail_like_animation")));
    focus->setUserInteractionEnabled(false);
    view()->addSubview(focus);
    m_viewFocus = focus;
    QPointer<ui::View> weak(focus);
    ui::View::animate(kAnimationStepSeconds, [weak] {
        if (!weak)
            return;
        QRectF grown(QPointF(), animationGrown());
        // The new rectangle starts at the origin and is then centred on the starting one, so the
        // picture grows evenly in all directions.
        grown.moveCenter(animationStart().center());
        weak->setFrame(grown);
        weak->setAlpha(0.1);
    });
    // The fade and the removal follow on the app's clock, so a test steps through them.
    QPointer<WeiboDetailViewControllerV2> self(this);
    fnd::Scheduler::instance().afterDelay(this, kAnimationStepSeconds, [self, generation] {
        if (!self || self->animationGeneration_ != generation || !self->m_viewFocus)
            return;
        QPointer<ui::View> fading(self->m_viewFocus);
        ui::View::animate(kAnimationStepSeconds, [fading] {
            if (fading)
                fading->setAlpha(0);
        });
        fnd::Scheduler::instance().afterDelay(self.data(), kAnimationStepSeconds, [self, generation] {
            if (!self || self->animationGeneration_ != generation || !self->m_viewFocus)
                return;
            self->m_viewFocus->removeFromSuperviewAndDelete();
            self->m_viewFocus = nullptr;
        });
    });
}

void WeiboDetailViewControllerV2::onLikeStatus(int status) {
    if (!likeRequest_ || (status != 3 && status != 4))
        return;
    // Released for either outcome, or no further like would be accepted on this screen.
    isLiking_ = false;
    const auto w = work();
    if (status == 3) {
        if (likedDict_)
            likedDict_->add(likeRequest_->fcid());
        return;
    }
    // Not counted after all: the count goes back and the user may try again.
    if (w)
        favoriteCount_->setText(w->likedCount().isEmpty() ? QString() : w->likedCount());
    toast(detailText(QStringLiteral("Operatioin failed")));
}

void WeiboDetailViewControllerV2::forwardWork() {
    const auto w = work();
    if (!w || w->isDeleted()) {
        toast(QStringLiteral("原帖已被删除，不能分享"));
        return;
    }
    auto *composer = new PostMessageViewController;
    composer->setWeiboId(w->tid());
    composer->setTitle(QStringLiteral("转发歌曲"));
    // The composer gets the post the screen was given, while the ids come from the work, so
    // forwarding a forwarded post refers to the original.
    composer->setOutsideWeibo(weibo_);
    composer->setFcid(w->fcid());
    composer->setType(PostMessageViewController::kForward);
    KBaseViewController::lastPushed = composer;
    common::pushController(this, composer, AnimationInfo(fnd::Value{{"type", QString("4")}}));
}

void WeiboDetailViewControllerV2::commentWork() {
    const auto w = work();
    if (!w || w->isDeleted()) {
        toast(QStringLiteral("原帖已被删除，不能评论"));
        return;
    }
    // With no comments to list, the user goes straight to writing one; an empty or non-numeric
    // count is treated the same. A count of "3" opens the list instead.
    if (w->replys().toInt() <= 0) {
        auto *composer = new PostMessageViewController;
        composer->setWeiboId(w->tid());
        composer->setType(PostMessageViewController::kComment);
        composer->setTitle(QStringLiteral("发表评论"));
        KBaseViewController::lastPushed = composer;
        common::pushController(this, composer, AnimationInfo(fnd::Value{{"type", 4}}));
        return;
    }
    auto *comments = new WeiboTableViewController;
    comments->createReplyList(w->tid());
    KBaseViewController::lastPushed = comments;
    common::pushView(this, comments);
}
