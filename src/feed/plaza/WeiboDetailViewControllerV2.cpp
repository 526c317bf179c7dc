#include "WeiboDetailViewControllerV2.h"

#include "Button.h"
#include "Font.h"
#include "Image.h"
#include "KPlayer.h"
#include "KGrideTableView.h"
#include "Label.h"
#include "MoviePlayer.h"
#include "LikedTable.h"
#include "PostMessageViewController.h"
#include "Scheduler.h"
#include "ScreenCommon.h"
#include "Session.h"
#include "StringDate.h"
#include "UIAsyncImageView.h"
#include "UserRelation.h"
#include "ViewChat.h"
#include "WeiBo.h"
#include "WeiboTableViewController.h"
#include "iVelum.h"

#include <QPointer>

#include <cmath>

namespace {

int kRelationContext = 0;
int kLikeContext = 0;

ui::Label *detailLabel(const QRectF &frame, double size, const QColor &colour = Qt::white) {
    auto *label = new ui::Label(frame);
    label->setBackgroundColor(Qt::transparent);
    label->setTextColor(colour);
    label->setFont(ui::Font::systemFontOfSize(size));
    return label;
}

QString chorusGuideText(const WeiBo &post) {
    const int takes = post.hcCount().toInt();
    return takes > 0 ? QStringLiteral("还有%1人合唱过").arg(takes) : QStringLiteral("还没有人合唱过，你来试试吧!");
}

}  // namespace

WeiboDetailViewControllerV2::WeiboDetailViewControllerV2(QObject *parent) : KBaseViewController(parent) {}

WeiboDetailViewControllerV2::~WeiboDetailViewControllerV2() {
    stopTimer();
    if (m_ur)
        m_ur->cancelRequest();
    if (likeRequest_)
        likeRequest_->cancelRequest();
}

std::shared_ptr<WeiBo> WeiboDetailViewControllerV2::work() const {
    if (weibo_ && weibo_->replyTo())
        return weibo_->replyTo();
    return weibo_;
}

ui::Button *WeiboDetailViewControllerV2::bottomButton(int tag) const { return tag >= 1 && tag <= 4 ? bottom_[tag - 1] : nullptr; }

bool WeiboDetailViewControllerV2::isBubbleShown() const { return wRectView_ && !wRectView_->isHidden(); }

void WeiboDetailViewControllerV2::toast(const QString &text) {
    if (iVelum *t = iVelum::makeText(text))
        t->show();
}

void WeiboDetailViewControllerV2::viewDidLoad() {
    KBaseViewController::viewDidLoad();
    likedDict_ = std::make_unique<LikedTable>(LikedTable::load());
    initView();
    updateView();
}

void WeiboDetailViewControllerV2::viewWillAppear(bool animated) {
    KBaseViewController::viewWillAppear(animated);
    common::hideTabBar(this, true);
    common::hideNavBar(this, true);
    if (const auto w = work(); w && replyCount_)
        replyCount_->setText(w->replys().isEmpty() ? QStringLiteral("0") : w->replys());
}

void WeiboDetailViewControllerV2::viewDidAppear(bool animated) {
    KBaseViewController::viewDidAppear(animated);
    updatePlayer();
    startTimer();
}

void WeiboDetailViewControllerV2::viewDidDisappear(bool animated) {
    KBaseViewController::viewDidDisappear(animated);
    stopTimer();
    if (m_ur)
        m_ur->cancelRequest();
}

void WeiboDetailViewControllerV2::initView() {
    ui::View *root = view();
    const double w = root->bounds().width(), h = root->bounds().height();
    // Behind everything: a dark ground the white texts read on.
    auto *backgroundView = new ui::View(root->bounds());
    backgroundView->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    backgroundView->setBackgroundColor(QColor(34, 28, 46));
    root->addSubview(backgroundView);

    backButton_ = new ui::Button(QRectF(8, 8, 44, 30));
    backButton_->setTitle(QStringLiteral("返回"));
    backButton_->addTarget(this, &WeiboDetailViewControllerV2::onNavButtonClick, ui::ControlEventTouchUpInside);
    root->addSubview(backButton_);

    faceView_ = new UIAsyncImageView(QRectF(10, 46, 44, 44));
    faceView_->addTarget(this, &WeiboDetailViewControllerV2::onButtonClick, ui::ControlEventTouchUpInside);
    root->addSubview(faceView_);
    userNameLabel_ = detailLabel(QRectF(62, 46, 180, 18), 14);
    root->addSubview(userNameLabel_);
    songName_ = detailLabel(QRectF(62, 66, w - 72, 16), 12, QColor(220, 220, 230));
    root->addSubview(songName_);
    timeLabel_ = detailLabel(QRectF(150, 84, 90, 14), 10, QColor(180, 180, 190));
    root->addSubview(timeLabel_);
    listenLabel_ = detailLabel(QRectF(62, 84, 84, 14), 10, QColor(180, 180, 190));
    root->addSubview(listenLabel_);

    // The post bubble, with its chorus guide under the text.
    wRectView_ = new ui::View(QRectF(10, 110, w - 20, 70));
    wRectView_->setBackgroundColor(QColor(255, 255, 255, 40));
    root->addSubview(wRectView_);
    wLabel_ = detailLabel(QRectF(10, 8, w - 60, 20), 14);
    wLabel_->setNumberOfLines(0);
    wRectView_->addSubview(wLabel_);
    hiddenButton_ = new ui::Button(QRectF(w - 48, 4, 24, 24));
    hiddenButton_->setTitle(QStringLiteral("×"));
    hiddenButton_->addTarget(this, &WeiboDetailViewControllerV2::onButtonClick, ui::ControlEventTouchUpInside);
    wRectView_->addSubview(hiddenButton_);
    hcGuideBGView_ = new ui::View(QRectF(10, 36, w - 60, 24));
    hcGuideBGView_->setBackgroundColor(QColor(233, 84, 107, 160));
    wRectView_->addSubview(hcGuideBGView_);
    hcGuideLabel_ = detailLabel(QRectF(6, 3, w - 72, 18), 12);
    hcGuideBGView_->addSubview(hcGuideLabel_);

    leftTimeLabel_ = detailLabel(QRectF(w - 110, h - 84, 100, 14), 10);
    leftTimeLabel_->setTextAlignment(ui::TextAlignment::Right);
    leftTimeLabel_->setAutoresizingMask(ui::FlexibleTopMargin);
    leftTimeLabel_->setText(timeText(0, 0));
    root->addSubview(leftTimeLabel_);

    m_playButton_ = new ui::Button(QRectF(10, h - 100, 44, 30));
    m_playButton_->setTitle(QStringLiteral("播放"));
    m_playButton_->setAutoresizingMask(ui::FlexibleTopMargin);
    m_playButton_->addTarget(this, &WeiboDetailViewControllerV2::onPlayClick, ui::ControlEventTouchUpInside);
    root->addSubview(m_playButton_);

    tryButton_ = new ui::Button(QRectF(w - 82, 46, 72, 56));
    tryButton_->addTarget(this, &WeiboDetailViewControllerV2::onNavButtonClick, ui::ControlEventTouchUpInside);
    root->addSubview(tryButton_);
    downloadPercent_ = detailLabel(QRectF(w - 82, 102, 72, 14), 11);
    downloadPercent_->setTextAlignment(ui::TextAlignment::Center);
    root->addSubview(downloadPercent_);

    // Follow, like, forward, comment: four equal controls along the bottom, a count on each.
    static const char *const images[] = {"wbdetail_focus", "wbdetail_favorite", "wbdetail_forward", "wbdetail_reply"};
    ui::Label **counts[] = {&focusCount_, &favoriteCount_, &forwardCount_, &replyCount_};
    const double cw = w / 4;
    for (int i = 0; i < 4; ++i) {
        auto *button = new ui::Button(QRectF(i * cw, h - 62, cw, 40));
        button->setAutoresizingMask(ui::FlexibleTopMargin);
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
}

void WeiboDetailViewControllerV2::updateView() {
    const auto w = work();
    if (!w || !wLabel_)
        return;
    Session *session = Session::sharedSession();
    if (!session->isAnonymous() && !w->uid().isEmpty() && !w->isMe()) {
        newRelation()->getRelationShipWithMe(session, w->uid());
    }
    adjustWeiboFrame(*w);
    faceView_->LoadImage(w->face());
    userNameLabel_->setText(w->nickname());
    songName_->setText(w->songName() + QStringLiteral(" - %1").arg(w->singerName()));
    timeLabel_->setText(date::dateStringSinceNow(w->addtime()));
    replyCount_->setText(w->replys().isEmpty() ? QStringLiteral("0") : w->replys());
    forwardCount_->setText(w->forwards().isEmpty() ? QStringLiteral("0") : w->forwards());
    if (!w->likedCount().isEmpty())
        favoriteCount_->setText(w->likedCount());
    listenLabel_->setText(w->listenedCount());
    focusCount_->setText(w->fansCount());

    // Sing mode: an invitation, or a chorus (of the work or of the given post), sings the chorus part.
    isInvite_ = w->isInvited() || w->isTogether() || weibo_->isTogether();
    const std::shared_ptr<WeiBo> partner = w->combinedBy() ? w->combinedBy() : weibo_->combinedBy();
    isDeleted_ = partner && partner->isDeleted();
    setupTryButton(isInvite_, false);
}

void WeiboDetailViewControllerV2::adjustWeiboFrame(const WeiBo &post) {
    const double width = wLabel_->frame().width();
    wLabel_->setText(post.real_content());
    const double textHeight = std::min(2000.0, std::ceil(wLabel_->sizeThatFits(QSizeF(width, 2000)).height()));
    wLabel_->setFrame(QRectF(wLabel_->frame().topLeft(), QSizeF(width, textHeight)));
    // The guide speaks of the invitation: the work itself, or the partner post of a chorus.
    const WeiBo *guided = post.isInvited() ? &post : post.combinedBy() ? post.combinedBy().get() : nullptr;
    if (!guided && weibo_ && weibo_->replyTo() && weibo_->replyTo()->isInvited())
        guided = weibo_->replyTo().get();
    hcGuideBGView_->setHidden(!guided);
    if (guided)
        hcGuideLabel_->setText(chorusGuideText(*guided));
    const double guideTop = wLabel_->frame().bottom() + 6;
    hcGuideBGView_->setFrame(QRectF(QPointF(hcGuideBGView_->frame().x(), guideTop), hcGuideBGView_->frame().size()));
    const double bottom = guided ? hcGuideBGView_->frame().bottom() + 8 : wLabel_->frame().bottom() + 8;
    const double oldHeight = wRectView_->frame().height();
    const double grown = std::max(bottom, 40.0) - oldHeight;
    QRectF bubble = wRectView_->frame();
    bubble.setHeight(oldHeight + grown);
    bubble.moveTop(bubble.top() - grown / 2);
    wRectView_->setFrame(bubble);
    wRectView_->setHidden(false);
    // The bubble goes after a while; a later layout or a hide outdates this one.
    const int generation = ++bubbleGeneration_;
    QPointer<WeiboDetailViewControllerV2> self(this);
    fnd::Scheduler::instance().afterDelay(this, kBubbleSeconds, [self, generation] {
        if (self && self->bubbleGeneration_ == generation)
            self->hideWeibo();
    });
}

void WeiboDetailViewControllerV2::hideWeibo() {
    ++bubbleGeneration_;
    const bool hide = !wRectView_->isHidden();
    wRectView_->setHidden(hide);
    backButton_->setHidden(hide);
    tryButton_->setHidden(hide);
    downloadPercent_->setHidden(hide);
}

void WeiboDetailViewControllerV2::showWeibo() {
    ++bubbleGeneration_;
    for (ui::View *v : {static_cast<ui::View *>(wRectView_), static_cast<ui::View *>(backButton_),
                        static_cast<ui::View *>(tryButton_), static_cast<ui::View *>(downloadPercent_)})
        v->setHidden(false);
}

// ---- playing ----

QString WeiboDetailViewControllerV2::workURL() const {
    const auto w = work();
    return w ? w->songURL().toString() : QString();
}

void WeiboDetailViewControllerV2::updatePlayer() {
    const QString url = workURL();
    if (url.isEmpty())
        return;
    KPlayer *kplayer = KPlayer::defaultPlayer();
    media::MoviePlayer *player = kplayer->player();
    // Already the shared player's content (from a list or an earlier visit): keep it playing.
    if (player && player->contentURL() == url) {
        m_playButton_->setTitle(player->playbackState() == media::MoviePlayer::kStatePlaying ? QStringLiteral("暂停")
                                                                                                : QStringLiteral("播放"));
        return;
    }
    kplayer->play(QUrl(url));
    m_playButton_->setTitle(QStringLiteral("暂停"));
}

void WeiboDetailViewControllerV2::onPlayClick(ui::Control *) {
    media::MoviePlayer *player = KPlayer::defaultPlayer()->player();
    if (!player || player->contentURL() != workURL()) {
        updatePlayer();
        return;
    }
    const int state = player->playbackState();
    if (state == media::MoviePlayer::kStateStopped || state == media::MoviePlayer::kStatePaused) {
        player->play();
        m_playButton_->setTitle(QStringLiteral("暂停"));
    } else {
        player->pause();
        m_playButton_->setTitle(QStringLiteral("播放"));
    }
}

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

void WeiboDetailViewControllerV2::stopTimer() { ++timerGeneration_; }

void WeiboDetailViewControllerV2::onTimerUpdate() {
    media::MoviePlayer *player = KPlayer::defaultPlayer()->player();
    if (!player || player->contentURL() != workURL())
        return;
    const double duration = player->duration();
    const double position = player->currentPlaybackTime();
    if (duration > 0 && std::isfinite(position))
        leftTimeLabel_->setText(timeText(position, duration));
}

QString WeiboDetailViewControllerV2::timeText(double position, double duration) {
    const int p = std::max(0, int(position)), d = std::max(0, int(duration));
    return QString::asprintf("%02d:%02d/%02d:%02d", p / 60, p % 60, d / 60, d % 60);
}

void WeiboDetailViewControllerV2::setupTryButton(bool chorus, bool clicked) {
    const QString base = chorus ? QStringLiteral("wbdetail_hechang") : QStringLiteral("wbdetail_woyaochang");
    const ui::Image image = ui::Image::named(clicked ? base + QStringLiteral("_pressed") : base);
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
    const bool invitationGone = w && w->isInvited() && w->fcid().isEmpty();
    if (isDeleted_ || invitationGone) {
        toast(QStringLiteral("该合唱邀请已被删除！"));
        return;
    }
}

void WeiboDetailViewControllerV2::onButtonClick(ui::Control *control) {
    const auto w = work();
    if (control == faceView_ && w)
        pushUserZoneViewWithUid(w->uid());
    else if (control == hiddenButton_)
        hideWeibo();
}

void WeiboDetailViewControllerV2::onBottomButtonClick(ui::Control *control) {
    const int tag = control ? control->tag() : 0;
    if (tag != Like && Session::sharedSession()->isAnonymous()) {
        toast(QStringLiteral("Anonymous cannot do this"));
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
    if (m_isFollowed)
        return;
    UserRelation *relation = newRelation();
    Chat::beginIndicatorView(bottom_[Follow - 1]);
    relation->followSomeOne(Session::sharedSession(), w->uid());
}

UserRelation *WeiboDetailViewControllerV2::newRelation() {
    // One relation request at a time: a new question replaces the one still on its way.
    if (m_ur)
        m_ur->cancelRequest();
    m_ur = std::make_unique<UserRelation>();
    QPointer<WeiboDetailViewControllerV2> self(this);
    m_ur->initWithObserverContext(this, &kRelationContext, [self](const fnd::KeyChange &change) {
        if (self)
            self->onRelationStatus(int(change.newValue.toInt64()));
    });
    return m_ur.get();
}

void WeiboDetailViewControllerV2::onRelationStatus(int status) {
    if (status != 3 && status != 4)
        return;
    Chat::stopShowIndicatorView(bottom_[Follow - 1]);
    if (status != 3 || !m_ur)
        return;
    switch (m_ur->actionType) {
    case 0: setFollowed(m_ur->follow); break;
    case 1: setFollowed(true); break;
    case 2: setFollowed(false); break;
    default: break;
    }
}

void WeiboDetailViewControllerV2::setFollowed(bool followed) {
    m_isFollowed = followed;
    const QString name = followed ? QStringLiteral("wbdetail_focus_e") : QStringLiteral("wbdetail_focus");
    bottom_[Follow - 1]->setImage(ui::Image::named(name));
    bottom_[Follow - 1]->setImage(ui::Image::named(followed ? name : name + QStringLiteral("_d")), ui::ControlStateHighlighted);
}

void WeiboDetailViewControllerV2::likeWork() {
    const auto w = work();
    if (!w)
        return;
    if (isLiking_ || (likedDict_ && likedDict_->contains(w->fcid()))) {
        toast(QStringLiteral("您已经喜欢过了"));
        return;
    }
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
}

void WeiboDetailViewControllerV2::onLikeStatus(int status) {
    if (!likeRequest_ || (status != 3 && status != 4))
        return;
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
    toast(QStringLiteral("Operatioin failed"));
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
