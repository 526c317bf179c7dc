#include "UserDetailViewController.h"

#include "Account.h"
#include "ActionSheet.h"
#include "AlertView.h"
#include "AppLog.h"
#include "Application.h"
#include "BlackList.h"
#include "Button.h"
#include "ContextError.h"
#include "DateConstellation.h"
#include "FeedBack.h"
#include "Gift.h"
#include "Font.h"
#include "Image.h"
#include "ImageCache.h"
#include "ImageView.h"
#include "ImagePickerDelegate.h"
#include "JQPhotoScrollViewController.h"
#include "KUserDetailTableViewV2.h"
#include "Label.h"
#include "Layer.h"
#include "MyUIImageView.h"
#include "NavigationController.h"
#include "NavigationBarFake.h"
#include "Notification.h"
#include "RQPageControl.h"
#include "PYXSimpleRefreshTableHeaderView.h"
#include "Screen.h"
#include "Scheduler.h"
#include "UserDefaults.h"
#include "Files.h"
#include "KVersion.h"
#include "PhotoAlbum.h"
#include "PhotoList.h"
#include "PhotoViewController.h"
#include "RQAlertPrompt.h"
#include "Room.h"
#include "SVTallyxLog.h"
#include "ScreenCommon.h"
#include "ScreenFactory.h"
#include "ScrollView.h"
#include "Session.h"
#include "SongContext.h"
#include "StringCustom.h"
#include "StringFrame.h"
#include "TextField.h"
#include "UIAsyncImageView.h"
#include "UserRelation.h"
#include "WeiBo.h"
#include "WeiBoList.h"
#include "Window.h"
#include "ZoneText.h"

#include <QDate>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace {
int kBalanceContext, kProfileContext, kPostsFirstContext, kPostsNextContext, kAlbumContext, kRelationContext, kBlackContext;
constexpr int kPostsCacheSlot = 13;
constexpr double kWidth = 320;
constexpr double kHeaderHeight = 319;
constexpr double kSignatureGrowth = 40;

int statusOf(const fnd::KeyChange &c) { return int(c.newValue.toInt64()); }

ui::Label *makeLabel(ui::View *parent, const QRectF &frame, double size, const QColor &color) {
    auto *label = new ui::Label(frame);
    label->setFont(ui::Font::systemFontOfSize(size));
    label->setTextColor(color);
    label->setBackgroundColor(Qt::transparent);
    parent->addSubview(label);
    return label;
}

// The small group badge of the account's level. Its address is built by a request object of its
// own: building it on the zone's account would end that account's running request (a profile
// read or an upload).
QString levelBadgeUrl(const Account &account) {
    Account asker;
    asker.assignFrom(account);
    return asker.getLevelImage(0, true);
}

QString countText(const QString &v) { return v.isEmpty() ? QStringLiteral("0") : v; }

void setButtonPictures(ui::Button *button, const QString &normal, const QString &highlighted = QString()) {
    if (!button)
        return;
    button->setBackgroundImage(ui::Image::named(normal));
    if (!highlighted.isEmpty())
        button->setBackgroundImage(ui::Image::named(highlighted), ui::ControlStateHighlighted);
}
}  // namespace

UserDetailViewController::UserDetailViewController(QObject *parent) : KBaseViewController(parent) {
    m_weiboList = std::make_unique<WeiBoList>();
    m_allWeiboList.reserve(20);
    needRefresh = true;
}

UserDetailViewController::~UserDetailViewController() {
    for (RequestObj *model : std::initializer_list<RequestObj *>{m_ur.get(), m_blackList.get(), m_weiboList.get(), gift_.get()})
        if (model)
            model->removeContextObserver(this);
    if (gift_)
        gift_->cancelRequest();
    if (m_account) {
        m_account->removeContextObserver(this);
        m_account->cancelRequest();
        m_account->photoList()->removeContextObserver(this);
        m_account->photoList()->cancelRequest();
    }
}

void UserDetailViewController::configure(UserDetailViewController *zone, const fnd::Value &setup) {
    const fnd::Value given = setup.value(QStringLiteral("account"));
    auto account = std::make_shared<Account>();
    const QString uid = given.QVMStringForKey(QStringLiteral("uid"));
    if (!uid.isEmpty())
        account->setUid(uid);
    if (given.boolForKey(QStringLiteral("isDirectAPI"))) {
        account->setIsDirectAPI(true);
        account->setDirectAPIPath(given.QVMStringForKey(QStringLiteral("directAPIPath")));
    }
    zone->setAccount(account);
    const QString title = setup.QVMStringForKey(QStringLiteral("title"));
    if (!title.isEmpty())
        zone->setTitle(title);
}

void UserDetailViewController::setAccount(std::shared_ptr<Account> account) {
    if (m_account) {
        m_account->removeContextObserver(this);
        m_account->cancelRequest();
    }
    m_account = std::move(account);
    m_user = m_account;
}

KUserDetailTableViewV2 *UserDetailViewController::tableView() const { return table_; }
RQPageControl *UserDetailViewController::pageControl() const { return pageControl_; }
PYXSimpleRefreshTableHeaderView *UserDetailViewController::pullHeader() const { return pyxHead_; }
UIAsyncImageView *UserDetailViewController::headLevelImage() const { return m_headLevelImage; }

bool UserDetailViewController::signedInUserIsAnonymous() const { return Session::sharedSession()->isAnonymous(); }

bool UserDetailViewController::isOwnAccount() const {
    Account *me = Session::sharedSession()->account();
    return m_account && me && !me->isAnonymous() && m_account->uid() == me->uid();
}

void UserDetailViewController::push(ui::ViewController *next) {
    if (!next)
        return;
    KBaseViewController::lastPushed = next;
    common::pushView(this, next);
}

// ---- life cycle ----

void UserDetailViewController::viewDidLoad() {
    KBaseViewController::viewDidLoad();
    if (!m_account)
        setAccount(std::make_shared<Account>());
    buildHeader();
    imageBackgroundHidenHeight = zoneBackgroundImageView->height() - kBandTop;
    table_->setLineNum(imageBackgroundHidenHeight);
    pyxHead_ = new PYXSimpleRefreshTableHeaderView(QRectF(0, -460, kWidth, 460));
    pyxHead_->setDelegate(this);
    pyxHead_->setOffsetHeight(imageBackgroundHidenHeight);
    table_->addSubview(pyxHead_);
    refresh();
    if (title().isEmpty())
        setTitle(QStringLiteral("空间"));
    reDraw(m_account);
    creteatePageControl();
    table_->reloadData();
}

void UserDetailViewController::viewWillAppear(bool animated) {
    KBaseViewController::viewWillAppear(animated);
    if (table_) {
        table_->setType(isOwnAccount() ? 1 : 0);
        table_->setContentInset(ui::EdgeInsets{-imageBackgroundHidenHeight, 0, 0, 0});
    }
    const bool own = isMyZone_ && isOwnAccount();
    if (postsArrow_)
        postsArrow_->setHidden(!isMyZone_);
    if (moreButton)
        setButtonPictures(moreButton, own ? QStringLiteral("userzone_my_level") : QStringLiteral("userzone_more"));
    if (photosButton)
        setButtonPictures(photosButton, own ? QStringLiteral("userzone_photo") : QStringLiteral("userzone_private_message"),
                          own ? QStringLiteral("userzone_photo") : QStringLiteral("userzone_private_message"));
    common::hideNavBar(this, false);
    common::hideTabBar(this, false);
    // The money button shows the balance as it is now (a recharge may have changed it).
    if (isOwnAccount() && !signedInUserIsAnonymous())
        sendGetBalance();
}

void UserDetailViewController::viewWillDisappear(bool animated) {
    KBaseViewController::viewWillDisappear(animated);
}

void UserDetailViewController::cancelRequest() {
    KBaseViewController::cancelRequest();
    if (m_account) {
        m_account->cancelRequest();
        m_account->photoList()->cancelRequest();
    }
    if (m_weiboList)
        m_weiboList->cancelRequest();
    if (m_ur)
        m_ur->cancelRequest();
    if (m_blackList)
        m_blackList->cancelRequest();
    isBusy = false;
}

// ---- header ----

UIAsyncImageView *UserDetailViewController::makeTile(ui::View *strip, int index, const QString &caption, ui::Label **countLabel) {
    const double x = 10 + index * 90;
    auto *tile = new UIAsyncImageView(QRectF(x, 8, 80, 70));
    tile->setImageLoadStype(1024);
    tile->addTarget(this, [this](ui::Control *c) { onFocus(c); }, ui::ControlEventTouchUpInside);
    strip->addSubview(tile);
    ui::Label *label = makeLabel(strip, QRectF(x, 80, 80, 20), 12, QColor(70, 70, 70));
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setText(caption);
    if (countLabel)
        *countLabel = label;
    return tile;
}

void UserDetailViewController::showTilePicture(UIAsyncImageView *tile, const QString &url, const QString &fallback) {
    if (!tile)
        return;
    const ui::Image bundled = ui::Image::named(fallback);
    if (url.isEmpty()) {
        tile->setImageLoadStype(UIAsyncImageView::StyleCropTop);
        tile->m_pImageView()->layer()->setCornerRadius(0);
        tile->setImage(bundled);
        return;
    }
    // The bundled tile pictures keep a transparent margin and round their corners: a picture
    // from the server is drawn inside the same margin with the same corners.
    constexpr double kMargin = 2, kCorner = 6;
    tile->setNCorner(kCorner);
    tile->setImageLoadStype(UIAsyncImageView::StyleRounded | UIAsyncImageView::StyleCropMiddle);
    tile->m_pImageView()->setFrame(tile->bounds().adjusted(kMargin, kMargin, -kMargin, -kMargin));
    tile->LoadImage(url, bundled);
}

void UserDetailViewController::buildHeader() {
    const QRectF b = view()->bounds();
    zoneBackgroundView = new ui::View(QRectF(0, 0, b.width(), kHeaderHeight));
    zoneBackgroundView->setClipsToBounds(false);
    zoneBackgroundImageView = new UIAsyncImageView(zoneBackgroundView->bounds());
    zoneBackgroundImageView->setUserInteractionEnabled(false);
    zoneBackgroundView->addSubview(zoneBackgroundImageView);
    // Darkens the picture as the header pager leaves its first page.
    backgroundColorView = new ui::View(zoneBackgroundView->bounds());
    backgroundColorView->setBackgroundColor(QColor(0, 0, 0, 160));
    backgroundColorView->setAlpha(0);
    backgroundColorView->setUserInteractionEnabled(false);
    zoneBackgroundView->addSubview(backgroundColorView);
    view()->addSubview(zoneBackgroundView);

    table_ = new KUserDetailTableViewV2(b);
    table_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    table_->setKdelegate(this);
    view()->addSubview(table_);
    // A post deleted from a row is gone from the zone's list too, so the next page or redraw
    // doesn't bring it back.
    connect(table_, &KUserDetailTableViewV2::postDeleted, this, [this] {
        if (table_)
            m_allWeiboList = table_->sourceData();
    });

    // Section 0: the pager over the background, holding the user's head, names and signature.
    headerPager = new ui::ScrollView(QRectF(0, 0, b.width(), kHeaderHeight));
    headerPager->setPagingEnabled(true);
    headerPager->setShowsHorizontalScrollIndicator(false);
    headerPager->setContentSize(headerPager->bounds().size());
    headerPager->setDelegate(this);
    headerPager->setBackgroundColor(Qt::transparent);
    const double top = kHeaderHeight - kBandTop;   // the first point that shows at rest
    auto *shade = new ui::View(QRectF(0, kHeaderHeight - 100, b.width(), 100));
    shade->setBackgroundColor(QColor(0, 0, 0, 90));
    shade->setUserInteractionEnabled(false);
    headerPager->addSubview(shade);
    userDetailHeadView = new UIAsyncImageView(QRectF(12, kHeaderHeight - 92, 72, 72));
    userDetailHeadView->setImageLoadStype(256);
    userDetailHeadView->setDefaultImage(ui::Image::named(QStringLiteral("avatar_default")));
    userDetailHeadView->addTarget(this, [this](ui::Control *c) { onFocus(c); }, ui::ControlEventTouchUpInside);
    headerPager->addSubview(userDetailHeadView);
    labelUserDetailViewnameLabel = makeLabel(headerPager, QRectF(94, kHeaderHeight - 92, 120, 20), 16, Qt::white);
    imageViewGender = new ui::ImageView(QRectF(216, kHeaderHeight - 90, 16, 16));
    headerPager->addSubview(imageViewGender);
    asyncVLevelImage = new UIAsyncImageView(QRectF(94, kHeaderHeight - 68, 16, 16));
    asyncVLevelImage->enableHighlight(false);
    headerPager->addSubview(asyncVLevelImage);
    levelNumber = makeLabel(headerPager, QRectF(114, kHeaderHeight - 68, 30, 16), 12, QColor(255, 220, 120));
    levelName = makeLabel(headerPager, QRectF(148, kHeaderHeight - 68, 80, 16), 12, QColor(255, 220, 120));
    authImageView = new ui::ImageView(QRectF(232, kHeaderHeight - 67, 14, 14));
    authImageView->setImage(ui::Image::named(QStringLiteral("weibo_auth_small")));
    authImageView->setHidden(true);
    headerPager->addSubview(authImageView);
    // Under the names, one below the other: the signature (growing upwards), the verification
    // text (growing downwards) and the like and listen counts.
    signatureView = new ui::View(QRectF(94, kHeaderHeight - 60, 216, 22));
    signatureBackgroundImgView = new ui::ImageView(signatureView->bounds());
    signatureBackgroundImgView->setImage(ui::Image::named(QStringLiteral("userzone_signature_background")).stretchable(3, 3));
    signatureView->addSubview(signatureBackgroundImgView);
    labelUserDetailViewnearestWeibo = makeLabel(signatureView, QRectF(4, 2, 208, 18), 12, Qt::white);
    labelUserDetailViewnearestWeibo->setNumberOfLines(0);
    headerPager->addSubview(signatureView);
    authView = new ui::View(QRectF(94, kHeaderHeight - 36, 216, 16));
    authView->setHidden(true);
    authTextBackground = new ui::ImageView(authView->bounds());
    authTextBackground->setImage(ui::Image::named(QStringLiteral("userzone_signature_background")).stretchable(3, 3));
    authView->addSubview(authTextBackground);
    authTextLabel = makeLabel(authView, QRectF(4, 1, 208, 14), 11, QColor(255, 220, 120));
    authTextLabel->setNumberOfLines(0);
    headerPager->addSubview(authView);
    likeListenView = new ui::View(QRectF(94, kHeaderHeight - 18, 216, 14));
    imageViewLike = new ui::ImageView(QRectF(0, 0, 14, 14));
    imageViewLike->setImage(ui::Image::named(QStringLiteral("weibo_count_like")));
    likeListenView->addSubview(imageViewLike);
    labelFavouriteCount = makeLabel(likeListenView, QRectF(16, 0, 38, 14), 11, Qt::white);
    imageViewListen = new ui::ImageView(QRectF(62, 0, 14, 14));
    imageViewListen->setImage(ui::Image::named(QStringLiteral("weibo_count_listen")));
    likeListenView->addSubview(imageViewListen);
    labelListenCount = makeLabel(likeListenView, QRectF(78, 0, 38, 14), 11, Qt::white);
    headerPager->addSubview(likeListenView);
    focusButton = new ui::Button(QRectF(246, kHeaderHeight - 96, 64, 26));
    focusButton->addTarget(this, [this](ui::Control *c) { onFocus(c); }, ui::ControlEventTouchUpInside);
    headerPager->addSubview(focusButton);
    photosButton = new ui::Button(QRectF(kWidth - 40, top + 12, 30, 30));
    photosButton->addTarget(this, [this](ui::Control *c) { onNewsButtonClick(c); }, ui::ControlEventTouchUpInside);
    headerPager->addSubview(photosButton);
    table_->userDeatilViewAsyImageView = headerPager;

    // Section 3: the tiles.
    buttonsScrollView = new ui::ScrollView(QRectF(0, 0, b.width(), 108));
    buttonsScrollView->setShowsHorizontalScrollIndicator(false);
    buttonsScrollView->setBackgroundColor(QColor(245, 245, 245));
    buttonsScrollView->setDelegate(this);
    asyncVFans = makeTile(buttonsScrollView, 0, QString(), &fansCountLabel);
    asyncVFollowes = makeTile(buttonsScrollView, 1, QString(), &followerCountLabel);
    asyncVPhotoes = makeTile(buttonsScrollView, 2, QString(), &photoCountLabel);
    asyncVHechang = makeTile(buttonsScrollView, 3, QString(), &hechangCountLabel);
    asyncVFavourites = makeTile(buttonsScrollView, 4, QString(), &favouriteCountLabel);
    asyncVLikeMe = makeTile(buttonsScrollView, 5, QStringLiteral("礼物"), &productCountLabel);
    asyRoom = makeTile(buttonsScrollView, 6, QString(), &labelRoom);
    blackListView = new ui::View(QRectF(10 + 7 * 90, 0, 90, 108));
    buttonsScrollView->addSubview(blackListView);
    m_asyncVBlackList = makeTile(blackListView, 0, QStringLiteral("黑名单"), &blackListLabel);
    m_asyncVBlackList->setFrame(QRectF(0, 8, 80, 70));
    blackListLabel->setFrame(QRectF(0, 80, 80, 20));
    table_->userDeatilViewMySongs = buttonsScrollView;

    // Section 5: the caption over the posts.
    // In the own zone it opens the own post list, as its arrow says.
    auto *caption = new ui::Control(QRectF(0, 0, b.width(), 30));
    caption->setBackgroundColor(QColor(235, 235, 240));
    m_signProductLabel = makeLabel(caption, QRectF(10, 5, 200, 20), 14, QColor(60, 60, 60));
    m_signProductLabel->setUserInteractionEnabled(false);
    const ui::Image arrow = ui::Image::named(QStringLiteral("findSong_more"));
    postsArrow_ = new ui::ImageView(QRectF(b.width() - 10 - arrow.size().width() / 2, (30 - arrow.size().height() / 2) / 2,
                                           arrow.size().width() / 2, arrow.size().height() / 2));
    postsArrow_->setImage(arrow);
    postsArrow_->setUserInteractionEnabled(false);
    postsArrow_->setHidden(true);
    caption->addSubview(postsArrow_);
    caption->addTarget(this, [this](ui::Control *) {
        if (isMyZone_)
            getPost();
    }, ui::ControlEventTouchUpInside);
    postsCaption_ = caption;
    table_->userProductSignView = caption;

    // The recent-likers row: a caption and six faces; a face that carries an account opens it.
    auto *likers = new ui::View(QRectF(0, 0, b.width(), 60));
    likers->setBackgroundColor(QColor(250, 250, 250));
    labelRecentLike = makeLabel(likers, QRectF(10, 4, 200, 16), 11, QColor(120, 120, 120));
    for (size_t i = 0; i < asyncVLastLikeMeViewHeads.size(); ++i) {
        auto *face = new UIAsyncImageView(QRectF(10 + double(i) * 44, 22, 36, 36));
        face->setImageLoadStype(256);
        face->addTarget(this, [this](ui::Control *c) { onImageClick(c); }, ui::ControlEventTouchUpInside);
        likers->addSubview(face);
        asyncVLastLikeMeViewHeads[i] = face;
    }
    table_->userDeatilViewLastLikeMeView = likers;

    moreButton = new ui::Button(QRectF(0, 0, 44, 30));
    moreButton->addTarget(this, [this](ui::Control *c) { onNewsButtonClick(c); }, ui::ControlEventTouchUpInside);
    moneyBtn = new ui::Button(QRectF(0, 0, 80, 30));
    moneyBtn->setTitleColor(QColor(120, 84, 170));
    moneyBtn->setFont(ui::Font::systemFontOfSize(12));
    moneyBtn->setImage(ui::Image::named(QStringLiteral("gifts/gift_coin")));
    showBalance(m_account ? m_account->balance() : 0);
    moneyBtn->addTarget(this, [this](ui::Control *c) { onNewsButtonClick(c); }, ui::ControlEventTouchUpInside);
    auto *remind = new ui::Control(QRectF(235, 323, 84, 30));
    remind->addTarget(this, [this](ui::Control *) { onRemindViewClicked(); }, ui::ControlEventTouchUpInside);
    remindView = remind;
    remindView->setBackgroundColor(QColor(230, 90, 90));
    makeLabel(remindView, remindView->bounds(), 12, Qt::white)->setText(QStringLiteral("新礼物"));
    remindView->setHidden(true);
    table_->addSubview(remindView);
    initialLevelGap_ = levelName->x() - levelNumber->frame().right();
    initialBadgeGap_ = authImageView->x() - levelName->frame().right();
    initialAuthGap_ = authView->y() - signatureView->frame().bottom();
    initialAuthHeight_ = authView->height();
    initialAuthLabelHeight_ = authTextLabel->height();
    initialLikeListenGap_ = likeListenView->y() - authView->frame().bottom();
    initialLikeGaps_ = {labelFavouriteCount->x() - imageViewLike->frame().right(),
                        imageViewListen->x() - labelFavouriteCount->frame().right(),
                        labelListenCount->x() - imageViewListen->frame().right()};
    initialSignatureY_ = signatureView->y();
    initialSignatureHeight_ = signatureView->height();
    initialSignatureLabelHeight_ = labelUserDetailViewnearestWeibo->height();
}

void UserDetailViewController::drawSignature(const std::shared_ptr<Account> &account) {
    QString text = account ? account->signature() : QString();
    if (account && text.isEmpty())
        text = account->defaultSign();
    // A very long signature would cost a long measurement for a block that grows 40 points at
    // most: what can show is measured.
    const QString shown = text.left(2000);
    const double width = labelUserDetailViewnearestWeibo->width();
    const double textHeight = frame::getStringSizeWithWidth(shown, width, labelUserDetailViewnearestWeibo->font().qfont()).height();
    const double extra = std::min(kSignatureGrowth, std::max(textHeight, initialSignatureLabelHeight_) - initialSignatureLabelHeight_);
    signatureView->setFrame(QRectF(signatureView->x(), initialSignatureY_ - extra, signatureView->width(), initialSignatureHeight_ + extra));
    labelUserDetailViewnearestWeibo->setFrame(QRectF(4, 2, width, initialSignatureLabelHeight_ + extra));
    signatureBackgroundImgView->setFrame(QRectF(0, 0, signatureView->width(), initialSignatureHeight_ + extra));
    showSignatureText(shown);
}

void UserDetailViewController::placeAuthBadge() {
    authImageView->setFrame(QRectF(levelName->frame().right() + initialBadgeGap_, authImageView->y(), authImageView->width(),
                                   authImageView->height()));
}

void UserDetailViewController::drawVerification(const std::shared_ptr<Account> &account) {
    const bool verified = account && account->isAuthAccount();
    authView->setHidden(!verified);
    authImageView->setHidden(!verified);
    if (verified) {
        authTextLabel->setText(account->auth().left(2000));
        const double width = authTextLabel->width();
        const double textHeight = frame::getStringSizeWithWidth(authTextLabel->text(), width, authTextLabel->font().qfont()).height();
        const double extra = std::min(kSignatureGrowth, std::max(textHeight, initialAuthLabelHeight_) - initialAuthLabelHeight_);
        // Below the signature at its first gap, growing downwards.
        authView->setFrame(QRectF(authView->x(), signatureView->frame().bottom() + initialAuthGap_, authView->width(), initialAuthHeight_ + extra));
        authTextLabel->setFrame(QRectF(authTextLabel->x(), authTextLabel->y(), width, initialAuthLabelHeight_ + extra));
        authTextBackground->setFrame(QRectF(0, 0, authView->width(), initialAuthHeight_ + extra));
        placeAuthBadge();
    }
    // The like and listen counts below the verification text when it shows, else below the
    // signature, at the first gap (none when that gap is under a point).
    const double gap = initialLikeListenGap_ < 1 ? 0 : initialLikeListenGap_;
    const double top = (verified ? authView->frame().bottom() : signatureView->frame().bottom()) + gap;
    likeListenView->setFrame(QRectF(likeListenView->x(), top, likeListenView->width(), likeListenView->height()));
}

void UserDetailViewController::showSignatureText(const QString &text) {
    labelUserDetailViewnearestWeibo->setText(text);
    // A user with neither a signature nor a server default has nothing to say: the dark strip
    // alone would read as a broken field, so it goes with its text.
    signatureView->setHidden(text.isEmpty());
}

void UserDetailViewController::reDraw(const std::shared_ptr<Account> &account) {
    m_user = account;
    // Background picture.
    zoneBackgroundImageView->setImageLoadStype(1024);
    const ui::Image defaultBackground = ui::Image::named(QStringLiteral("userzone_headimagebackgroundUp.jpg"));
    const QString home = account ? account->homeimage() : QString();
    if (!home.isEmpty()) {
        appLog(QStringLiteral("userzone homeimage %1").arg(home));
        if (UIAsyncImageView::isCachedForURL(home, true))
            zoneBackgroundImageView->LoadImage(home);
        else
            zoneBackgroundImageView->LoadImage(home, defaultBackground);
    } else {
        zoneBackgroundImageView->setImage(defaultBackground);
    }

    // The drawn bar: the money button at the root of the own zone, the more button always.
    if (auto *bar = qobject_cast<NavigationBarFake *>(common::navBarItem(this))) {
        if (!signedInUserIsAnonymous()) {
            if (bar->rightBarButtonItem() != moreButton)
                bar->setRightBarButtonItem(moreButton);
            const bool root = navigationController() && navigationController()->viewControllers().value(0) == this;
            if (root && isOwnAccount() && bar->leftBarButtonItem() != moneyBtn)
                bar->setLeftBarButtonItem(moneyBtn);
        }
    }
    moneyBtn->setHidden(!isOwnAccount());

    drawSignature(account);

    drawVerification(account);

    if (account) {
        fansCountLabel->setText(QStringLiteral("粉丝 %1").arg(countText(account->fansCount())));
        followerCountLabel->setText(QStringLiteral("关注 %1").arg(countText(account->followCount())));
        photoCountLabel->setText(QStringLiteral("相片 %1").arg(countText(account->picCount())));
        hechangCountLabel->setText(QStringLiteral("合唱 %1").arg(countText(account->inviteCount())));
        productCountLabel->setText(QStringLiteral("礼物"));
        favouriteCountLabel->setText(QStringLiteral("收藏 %1").arg(countText(account->favoriteCount())));
        blackListLabel->setText(QStringLiteral("黑名单"));
        labelFavouriteCount->setText(countText(account->likedCount()));
        labelListenCount->setText(countText(account->listenedCount()));
        // Icon, count, icon, count from left to right at their first gaps, each count as wide
        // as its text.
        const double likeGap = initialLikeGaps_[0], listenGap = initialLikeGaps_[1], countGap = initialLikeGaps_[2];
        auto fit = [](ui::Label *label, double x) {
            const double w = std::ceil(frame::getStringSizeWithWidth(label->text(), 1000, label->font().qfont()).width());
            label->setFrame(QRectF(x, label->y(), w, label->height()));
        };
        fit(labelFavouriteCount, imageViewLike->frame().right() + likeGap);
        imageViewListen->setFrame(QRectF(labelFavouriteCount->frame().right() + listenGap, imageViewListen->y(),
                                         imageViewListen->width(), imageViewListen->height()));
        fit(labelListenCount, imageViewListen->frame().right() + countGap);
    }

    if (!account || account->uid().isEmpty() || account->uid() == QLatin1String("0")) {
        labelUserDetailViewnameLabel->setText(QStringLiteral("游客"));
        showSignatureText(QStringLiteral("注册后有惊喜"));
        userDetailHeadView->setDefaultImage();
    } else {
        const QString nick = account->nickName();
        labelUserDetailViewnameLabel->setText(nick.isEmpty() ? account->userName() : nick);
        userDetailHeadView->setUrl(QString());
        if (!account->face().isEmpty())
            userDetailHeadView->LoadImage(account->face());
        imageViewGender->setImage(ui::Image::named(account->isMale() ? QStringLiteral("weibo_male_small") : QStringLiteral("weibo_female_small")));
        const double nameWidth = std::min(std::ceil(frame::getStringSizeWithWidth(labelUserDetailViewnameLabel->text(), 1000,
                                                                                  labelUserDetailViewnameLabel->font().qfont()).width()),
                                          kWidth - labelUserDetailViewnameLabel->x() - 2 * 4 - imageViewGender->width() - 70);
        QRectF nf = labelUserDetailViewnameLabel->frame();
        nf.setWidth(std::max(0.0, nameWidth));
        labelUserDetailViewnameLabel->setFrame(nf);
        imageViewGender->setFrame(QRectF(nf.right() + 4, imageViewGender->y(), imageViewGender->width(), imageViewGender->height()));
    }

    if (account && !account->level().isEmpty()) {
        asyncVLevelImage->LoadImage(levelBadgeUrl(*account));
        levelNumber->setText(QStringLiteral("%1级").arg(account->level()));
        levelName->setText(account->levelName());
        const double numberWidth = std::ceil(frame::getStringSizeWithWidth(levelNumber->text(), 1000, levelNumber->font().qfont()).width());
        levelNumber->setFrame(QRectF(levelNumber->x(), levelNumber->y(), numberWidth, levelNumber->height()));
        const double nameWidth = std::ceil(frame::getStringSizeWithWidth(levelName->text(), 1000, levelName->font().qfont()).width());
        levelName->setFrame(QRectF(levelNumber->frame().right() + initialLevelGap_, levelName->y(), nameWidth, levelName->height()));
        placeAuthBadge();
    }

    const std::shared_ptr<Room> room = account ? account->room() : nullptr;
    const bool hasRoom = room && !room->rid.isEmpty();
    asyRoom->setImageLoadStype(room && !room->imgpathNormal.isEmpty() ? 4 : 1024);
    const bool own = isOwnAccount();
    if (!own) {
        doAction(ContextRelationship);
        m_signProductLabel->setText(QStringLiteral("我的作品"));
        const bool female = account && account->isFemale();
        labelRecentLike->setText(female ? QStringLiteral("最近喜欢她的TA") : QStringLiteral("最近喜欢他的TA"));
        m_signProductLabel->setText(female ? QStringLiteral("她的作品") : QStringLiteral("他的作品"));
        buttonsScrollView->setContentSize(QSizeF(713, buttonsScrollView->height()));
        blackListView->setHidden(true);
        if (hasRoom) {
            asyRoom->LoadImage(room->imgpathNormal);
            labelRoom->setText(QStringLiteral("进入现场"));
        } else {
            asyRoom->setImage(ui::Image::named(QStringLiteral("userzone_show_room")));
            labelRoom->setText(QStringLiteral("尚未开启"));
        }
        applyFollowPictures();
    } else {
        m_signProductLabel->setText(QStringLiteral("我的作品"));
        buttonsScrollView->setContentSize(QSizeF(803, buttonsScrollView->height()));
        blackListView->setHidden(false);
        setButtonPictures(photosButton, QStringLiteral("userzone_photo"), QStringLiteral("userzone_photo"));
        asyRoom->enableHighlight(false);
        asyRoom->setImage(ui::Image::named(QStringLiteral("userzone_show_room")));
        if (hasRoom) {
            asyRoom->LoadImage(room->imgpathNormal);
            labelRoom->setText(QStringLiteral("我的现场"));
        } else {
            labelRoom->setText(QStringLiteral("开启现场"));
        }
    }

    struct TileLook {
        UIAsyncImageView *tile;
        QString url;
        const char *fallback;
    };
    const TileLook tiles[] = {
        {asyncVFans, account ? account->fans_img() : QString(), "userzone_fans"},
        {asyncVFavourites, account ? account->favorite_img() : QString(), "userzone_favourite"},
        {asyncVFollowes, account ? account->follow_img() : QString(), "userzone_follow"},
        {asyncVPhotoes, account ? account->album_img() : QString(), "userzone_photoes"},
        {asyncVHechang, account ? account->hc_img() : QString(), "userzone_hechang"},
    };
    for (const TileLook &t : tiles) {
        t.tile->enableHighlight(false);
        showTilePicture(t.tile, t.url, QString::fromLatin1(t.fallback));
    }
    asyncVFollowes->setImageLoadStype(32);
    asyncVLikeMe->enableHighlight(false);
    asyncVLikeMe->setImage(ui::Image::named(QStringLiteral("userzone_product")));
    m_asyncVBlackList->setImage(ui::Image::named(QStringLiteral("userzone_blacklist")));
}

void UserDetailViewController::showInfoImage() {
    SVTallyxLog::mcEvent(3, QStringLiteral("head_click_and_show_big_head"), QStringLiteral("show_big_head"));
    if (m_headView)
        m_headView->removeFromSuperviewAndDelete();
    const std::shared_ptr<Account> a = m_account;
    auto *card = new ui::Control(view()->bounds());
    card->setBackgroundColor(QColor(0, 0, 0, 160));
    card->addTarget(this, &UserDetailViewController::onHeadViewButtonClicked, ui::ControlEventTouchUpInside);
    auto *back = new ui::View(QRectF(30, 0, kWidth - 60, 300));
    back->setBackgroundColor(Qt::white);
    back->layer()->setCornerRadius(4);
    back->setUserInteractionEnabled(false);
    card->addSubview(back);
    auto *head = new UIAsyncImageView(QRectF((back->width() - 120) / 2, 16, 120, 120));
    head->setImageLoadStype(256);
    if (a && !a->face().isEmpty())
        head->LoadImage(a->face());
    back->addSubview(head);
    // The name and the gender sign, centred together: the name takes its text's width (at most 218).
    auto *nameBox = new ui::View(QRectF(10, 146, back->width() - 20, 22));
    nameBox->setUserInteractionEnabled(false);
    back->addSubview(nameBox);
    ui::Label *name = makeLabel(nameBox, QRectF(0, 0, 0, 22), 16, QColor(40, 40, 40));
    name->setShadowOffset(QPointF(0, 0.5));
    name->setText(a ? a->nickName() : QString());
    const double nameWidth = std::min(218.0, std::ceil(frame::getStringSizeWithWidth(name->text(), 1000, name->font().qfont()).width()));
    name->setFrame(QRectF(0, 0, nameWidth, 22));
    m_headViewGenderImage = new ui::ImageView(QRectF(nameWidth + 4, 3, 16, 16));
    m_headViewGenderImage->setImage(ui::Image::named(a && a->isMale() ? QStringLiteral("userzone_male") : QStringLiteral("userzone_female")));
    nameBox->addSubview(m_headViewGenderImage);
    const double boxWidth = nameWidth + 4 + 16;
    nameBox->setFrame(QRectF((back->width() - boxWidth) / 2, 146, boxWidth, 22));
    QString line;
    if (a) {
        if (a->isSingle() == 2)
            line += QStringLiteral("恋爱中  ");
        else if (a->isSingle() == 1)
            line += QStringLiteral("单身  ");
        const QDate birthday = QDate::fromString(a->birthday(), QStringLiteral("yyyy-MM-dd"));
        if (birthday.isValid())
            line += QStringLiteral("%1  %2座  ").arg(birthday.toString(QStringLiteral("MM月dd日")), constellation::getAstroWithMonth(birthday));
        line += a->city();
    }
    ui::Label *astro = makeLabel(back, QRectF(10, 172, back->width() - 20, 18), 12, QColor(110, 110, 110));
    astro->setTextAlignment(ui::TextAlignment::Center);
    astro->setText(line);
    ui::Label *sign = makeLabel(back, QRectF(16, 196, back->width() - 32, 60), 12, QColor(80, 80, 80));
    sign->setNumberOfLines(3);
    sign->setText(a ? (a->signature().isEmpty() ? a->defaultSign() : a->signature().left(300)) : QString());
    ui::Label *level = makeLabel(back, QRectF(10, 264, back->width() - 20, 20), 12, QColor(200, 140, 40));
    level->setTextAlignment(ui::TextAlignment::Center);
    m_headLevelImage = new UIAsyncImageView(QRectF(16, 266, 16, 16));
    m_headLevelImage->enableHighlight(false);
    back->addSubview(m_headLevelImage);
    if (a && !a->level().isEmpty()) {
        level->setText(QStringLiteral("%1级  %2").arg(a->level(), a->levelName()));
        // The card's badge is the header's size ("s", code 0): the level is no size code.
        m_headLevelImage->LoadImage(levelBadgeUrl(*a));
    }
    back->setCenter(QPointF(card->width() / 2, card->height() / 2));
    view()->addSubview(card);
    m_headView = card;
}

void UserDetailViewController::onHeadViewButtonClicked() {
    if (m_headView)
        m_headView->removeFromSuperviewAndDelete();
    common::hideTabBar(this, false);
}

// ---- loading ----

void UserDetailViewController::refresh() {
    if (!m_account)
        return;
    if (!isOwnAccount() && !signedInUserIsAnonymous())
        checkBlackList();
    const bool named = !m_account->uid().isEmpty() && m_account->uid() != QLatin1String("0");
    if (named || m_account->isDirectAPI())
        getAccountRefresh();
}

void UserDetailViewController::getAccountRefresh() {
    QPointer<UserDetailViewController> self(this);
    m_account->initWithObserverContext(this, &kProfileContext, [self](const fnd::KeyChange &c) {
        if (self)
            self->onProfileStatus(statusOf(c));
    });
    if (m_account->isDirectAPI())
        m_account->setDirectAPIPath(m_account->directAPIPath());
    m_account->refresh(Session::sharedSession());
}

void UserDetailViewController::onProfileStatus(int status) {
    if (status == 3) {
        updateView();
        if (needRefresh) {
            m_weiboList->reset();
            getReleaseWeiboRefresh();
            QPointer<UserDetailViewController> self(this);
            m_account->getPhotos(this, [self](const fnd::KeyChange &c) {
                if (self)
                    self->onAlbumStatus(statusOf(c));
            }, &kAlbumContext);
        }
    } else if (status == 4) {
        ZoneText::toast(ContextError::errorString(m_account->error().code()));
        appLog(QStringLiteral("UserDetailViewController profile error %1").arg(m_account->error().code()));
    }
    if (status == 3 || status == 4)
        finishPullHeader();
}

void UserDetailViewController::finishPullHeader() {
    if (pyxHead_ && table_)
        pyxHead_->pyxRefreshScrollViewDataSourceDidFinishedLoading(table_);
}

void UserDetailViewController::pyxRefreshTableHeaderDidTriggerRefresh(PYXRefreshTableHeaderView *) {
    getReleaseWeiboRefresh();
    needRefresh = true;
    refresh();
}

bool UserDetailViewController::pyxRefreshTableHeaderDataSourceIsLoading(PYXRefreshTableHeaderView *) {
    return m_weiboList && m_weiboList->isStarted();
}

QDateTime UserDetailViewController::pyxRefreshTableHeaderDataSourceLastUpdated(PYXRefreshTableHeaderView *) {
    return QDateTime::currentDateTime();
}

void UserDetailViewController::updateView() {
    if (!table_)
        return;
    table_->setAccount(m_account);
    reDraw(m_account);
    table_->reloadData();
    bringOverlaysToFront();
}

void UserDetailViewController::bringOverlaysToFront() {
    if (!table_)
        return;
    if (pyxHead_)
        table_->bringSubviewToFront(pyxHead_);
    if (pageControl_)
        table_->bringSubviewToFront(pageControl_);
    if (remindView)
        table_->bringSubviewToFront(remindView);
}

void UserDetailViewController::getReleaseWeiboRefresh() {
    WeiBoList &list = *m_weiboList;
    list.setUser_id(m_account->uid());
    list.setType(0);
    QPointer<UserDetailViewController> self(this);
    list.initWithObserverContext(this, &kPostsFirstContext, [self](const fnd::KeyChange &c) {
        if (self)
            self->onPostsStatus(statusOf(c), true);
    });
    list.refresh(Session::sharedSession());
}

void UserDetailViewController::getReleaseWeiboMore() {
    isBusy = true;
    WeiBoList &list = *m_weiboList;
    list.setUser_id(m_account->uid());
    list.setType(0);
    QPointer<UserDetailViewController> self(this);
    list.initWithObserverContext(this, &kPostsNextContext, [self](const fnd::KeyChange &c) {
        if (self)
            self->onPostsStatus(statusOf(c), false);
    });
    list.gotoNextPage(Session::sharedSession());
}

void UserDetailViewController::reloadPosts() {
    if (!table_)
        return;
    table_->setSourceData(m_allWeiboList);
    table_->reloadData();
    bringOverlaysToFront();
}

void UserDetailViewController::onPostsStatus(int status, bool firstPage) {
    if (status == 4) {
        isBusy = false;
        finishPullHeader();
        if (table_)
            table_->reloadData();
        return;
    }
    if (status != 3)
        return;
    finishPullHeader();
    const auto &page = m_weiboList->weiboList();
    if (firstPage) {
        m_allWeiboList.clear();
        m_allWeiboList.insert(m_allWeiboList.end(), page.begin(), page.end());
        // An empty reply empties the list on screen too.
        reloadPosts();
        if (isOwnAccount() && isMyZone_ && !page.empty()) {
            WeiBoList cached;
            cached.fillWithArray(m_allWeiboList);
            Session::sharedSession()->setCacheObject(kPostsCacheSlot, cached);
        }
    } else {
        isBusy = false;
        m_allWeiboList.insert(m_allWeiboList.end(), page.begin(), page.end());
        reloadPosts();
    }
}

void UserDetailViewController::onAlbumStatus(int status) {
    if (status == 3)
        addToAlbum(*m_account->photoList());
    else if (status == 4)
        appLog(QStringLiteral("UserDetailViewController album error %1").arg(m_account->photoList()->error().code()));
}

void UserDetailViewController::addToAlbum(const PhotoList &list) {
    const QList<PhotoPair> pairs = PhotoAlbum::pairsOf(list);
    if (pairs.isEmpty()) {
        photos_.reset();
        return;
    }
    // The album screen may hold the old album: it keeps its own copy of what it shows.
    photos_ = std::make_shared<PhotoAlbum>();
    photos_->pairs = pairs;
}

void UserDetailViewController::insertToAlbum(const PhotoList &list, int position) {
    const QList<PhotoPair> pairs = PhotoAlbum::pairsOf(list);
    if (pairs.isEmpty())
        return;
    if (!photos_)
        photos_ = std::make_shared<PhotoAlbum>();
    // A reply that lists the whole album brings photos we have: only the new ones go in.
    QSet<QString> known;
    for (const PhotoPair &p : photos_->pairs)
        if (!p.big.pid().isEmpty())
            known.insert(p.big.pid());
    int at = std::clamp(position, 0, photos_->count());
    for (const PhotoPair &p : pairs) {
        if (!p.big.pid().isEmpty() && known.contains(p.big.pid()))
            continue;
        photos_->pairs.insert(at++, p);
    }
}

bool UserDetailViewController::needMore(ui::TableView *) { return m_weiboList && m_weiboList->hasMoreData() && !isBusy; }

void UserDetailViewController::doMore(ui::TableView *) { getReleaseWeiboMore(); }

// ---- actions ----

void UserDetailViewController::onNewsButtonClick(ui::View *sender) {
    if (sender == moreButton) {
        if (signedInUserIsAnonymous()) {
            pushLoginView();
        } else if (isOwnAccount()) {
            KBaseViewController *page = ScreenFactory::create(
                QStringLiteral("WebViewController"), fnd::Value{{"nib", QString("WebView")}, {"url", m_account->copy()->getLevelWebViewUrl()}});
            page->setTitle(QStringLiteral("等级"));
            push(page);
        } else {
            showActionSheetViewBlackList();
        }
    } else if (sender == photosButton) {
        if (signedInUserIsAnonymous()) {
            pushLoginView();
        } else if (!isOwnAccount()) {
            SVTallyxLog::mcEvent(3, QStringLiteral("private_message_click"), QStringLiteral("send_private_message"));
            push(ScreenFactory::create(QStringLiteral("NewChatViewController"),
                                       fnd::Value{{"privateMessageFromID", m_account->uid()}, {"userName", m_account->nickName()}}));
        }
    } else if (sender == moneyBtn) {
        appLog(QStringLiteral("进入账户界面"));
        push(ScreenFactory::create(QStringLiteral("RechargeViewController"), fnd::Value{{"nib", QString("RechargeViewController")}}));
    }
}

void UserDetailViewController::showBalance(std::int64_t coins) {
    if (moneyBtn)
        moneyBtn->setTitle(QStringLiteral("  %1").arg(custom::moneyFormat(coins)));
}

void UserDetailViewController::sendGetBalance() {
    if (!gift_)
        gift_ = std::make_unique<Gift>();
    QPointer<UserDetailViewController> self(this);
    gift_->initWithObserverContext(this, &kBalanceContext, [self](const fnd::KeyChange &c) {
        const int status = statusOf(c);
        if (!self || !self->gift_ || (status != 3 && status != 4))
            return;
        if (status == 4) {
            appLog(QStringLiteral("balance failed: %1").arg(self->gift_->error().code()));
            return;
        }
        if (self->m_account)
            self->m_account->setBalance(self->gift_->balance);
        self->showBalance(self->gift_->balance);
    });
    gift_->SendGetMyBalance();
}

bool UserDetailViewController::checkHaveChangeToPush(ui::View *sender) {
    if (!m_account)
        return false;
    QString count, key;
    if (sender == asyncVFans) {
        count = m_account->fansCount();
        key = QStringLiteral("Fan Count Is Zero");
    } else if (sender == asyncVFavourites) {
        count = m_account->favoriteCount();
        key = QStringLiteral("Favorite Count Is Zero");
    } else if (sender == asyncVFollowes) {
        count = m_account->followCount();
        key = QStringLiteral("Follow Count Is Zero");
    } else if (sender == asyncVLikeMe) {
        count = m_account->likedCount();
        key = QStringLiteral("Like Count Is Zero");
    } else {
        return true;
    }
    if (count.toLongLong() > 0)
        return true;
    ZoneText::toast(ZoneText::localized(key));
    return false;
}

void UserDetailViewController::onFocus(ui::View *sender) {
    if (!m_account)
        return;
    if (sender == focusButton) {
        if (signedInUserIsAnonymous()) {
            pushLoginView();
            return;
        }
        if (isOwnAccount())
            return;
        common::showActivityIndicator(this);
        if (m_blackList && m_blackList->inMyBlackList)
            delBlackList();
        if (!m_isFollowed) {
            SVTallyxLog::mcEvent(3, QStringLiteral("follow_click"), QStringLiteral("follow_someone"));
            doAction(ContextFollow);
        } else {
            SVTallyxLog::mcEvent(3, QStringLiteral("unfollow_click"), QStringLiteral("unfollow_someone"));
            doAction(ContextUnfollow);
        }
        return;
    }
    if (sender == userDetailHeadView) {
        common::hideTabBar(this, true);
        imageClicked();
    } else if (sender == asyncVFans) {
        if (checkHaveChangeToPush(sender)) {
            SVTallyxLog::mcEvent(3, QStringLiteral("fans_click"), QStringLiteral("enter_fans_list"));
            getFans();
        }
    } else if (sender == asyncVFollowes) {
        if (checkHaveChangeToPush(sender)) {
            SVTallyxLog::mcEvent(3, QStringLiteral("follow_click"), QStringLiteral("enter_follow_list"));
            getFollowers();
        }
    } else if (sender == asyncVPhotoes) {
        openAlbum();
    } else if (sender == asyncVHechang) {
        const QString invites = m_account->inviteCount();
        if (invites.isEmpty() || invites == QLatin1String("0")) {
            ZoneText::toast(ZoneText::localized(isMyZone_ ? QStringLiteral("You Not Have Hechang Invited")
                                                          : QStringLiteral("User Not Have Hechang Invited")));
            return;
        }
        SVTallyxLog::mcEvent(3, QStringLiteral("hechang_click"), QStringLiteral("enter_hechang_list"));
        onHeChangClick();
    } else if (sender == asyncVLikeMe) {
        // The gift list opens whatever the like count: a user may have gifts and no likes.
        appLog(QStringLiteral("礼物点击"));
        push(ScreenFactory::create(QStringLiteral("GiftViewController"), fnd::Value{{"nib", QString("GiftViewController")}, {"giftUserId", m_account->uid()}}));
    } else if (sender == asyncVFavourites) {
        if (checkHaveChangeToPush(sender)) {
            SVTallyxLog::mcEvent(3, QStringLiteral("favourite_click"), QStringLiteral("enter_favourite_list"));
            getFavorite();
        }
    } else if (sender == asyRoom) {
        openRoom();
    }
}

// The fans list opens from the fans button whatever the count (the tile checks it first).
void UserDetailViewController::getFans() {
    KBaseViewController *list = ScreenFactory::create(
        QStringLiteral("UserTotalRankingViewController"),
        fnd::Value{{"nib", QString("UserTotalRankingTableView")}, {"title", ZoneText::localized(QStringLiteral("Fans"))},
                   {"userList", fnd::Value{{"user_id", m_account->uid()}, {"type", 0}}}});
    list->setTitle(ZoneText::localized(QStringLiteral("Fans")));
    push(list);
}

void UserDetailViewController::getFollowers() {
    KBaseViewController *list = ScreenFactory::create(
        QStringLiteral("UserTotalRankingViewController"),
        fnd::Value{{"nib", QString("UserTotalRankingTableView")}, {"title", ZoneText::localized(QStringLiteral("Followers"))},
                   {"userList", fnd::Value{{"user_id", m_account->uid()}, {"type", 1}}}});
    list->setTitle(ZoneText::localized(QStringLiteral("Followers")));
    push(list);
}

void UserDetailViewController::getPost() {
    KBaseViewController *list = ScreenFactory::create(QStringLiteral("WeiboTableViewController"),
                                                      fnd::Value{{"nib", QString("WeiboTableView")}, {"list", QString("postList")}, {"uid", m_account->uid()}});
    list->setTitle(ZoneText::localized(QStringLiteral("Posted Message")));
    push(list);
}

void UserDetailViewController::getFavorite() {
    const bool own = isMyZone_;
    KBaseViewController *list = ScreenFactory::create(
        QStringLiteral("WeiboTableViewController"),
        fnd::Value{{"nib", QString("WeiboTableView")}, {"list", own ? QString("myFavoriteList") : QString("favoriteList")}, {"uid", m_account->uid()}});
    list->setTitle(ZoneText::localized(own ? QStringLiteral("My Favorite") : QStringLiteral("Ta's Favorite")));
    push(list);
}

void UserDetailViewController::onHeChangClick() {
    KBaseViewController *list = ScreenFactory::create(QStringLiteral("WeiboTableViewController"),
                                                      fnd::Value{{"nib", QString("WeiboTableView")}, {"list", QString("heChangList")}, {"uid", m_account->uid()}});
    list->setTitle(QStringLiteral("Ta的合唱邀请"));
    push(list);
}

void UserDetailViewController::openAlbum() {
    if (!photos_ || photos_->isEmpty()) {
        ZoneText::toast(ZoneText::localized(QStringLiteral("User Not Have Photos")));
        return;
    }
    SVTallyxLog::mcEvent(3, QStringLiteral("photo_click"), QStringLiteral("enter_photo_list"));
    auto *album = new PhotoViewController;
    album->setIsMe(isMyZone_ && isOwnAccount());
    album->setTitleName(QStringLiteral("%1张").arg(photos_->count()));
    album->setImagesArray(photos_);
    // The zone disappears under the album and, appearing again when it closes, shows its tab bar.
    PhotoViewController::present(this, album);
}

void UserDetailViewController::openRoom() {
    const std::shared_ptr<Room> room = m_account->room();
    const bool hasRoom = room && !room->rid.isEmpty();
    if (isOwnAccount()) {
        if (!hasRoom) {
            KBaseViewController *manage = ScreenFactory::create(QStringLiteral("ManageRoomViewController"),
                                                                fnd::Value{{"nib", QString("ManageRoomViewController")}, {"isCreateNewRoom", true}});
            QPointer<UserDetailViewController> self(this);
            manage->setAction([self] {
                if (!self || !self->m_account)
                    return;
                // The room form saves the new room on the session's account; the zone's own copy
                // takes it from there before entering.
                Account *signedIn = Session::sharedSession()->account();
                if (signedIn && signedIn != self->m_account.get() && signedIn->room())
                    self->m_account->setRoom(signedIn->room());
                const std::shared_ptr<Room> made = self->m_account->room();
                if (made && !made->rid.isEmpty())
                    self->pushVideoLivingRoom(made->toDict());
            });
            push(manage);
        } else {
            pushVideoLivingRoom(room->toDict());
        }
        appLog(QStringLiteral("进入本人房间"));
        return;
    }
    if (!hasRoom) {
        auto *alert = new ui::AlertView(QString(), QStringLiteral("本人尚未开通房间, 请去其他地方转转"), nullptr, QStringLiteral("确定"));
        alert->show();
        return;
    }
    pushVideoLivingRoom(room->toDict());
    appLog(QStringLiteral("进入他人房间"));
}

void UserDetailViewController::imageClicked() {
    if (isMyZone_) {
        if (signedInUserIsAnonymous()) {
            pushLoginView();
            return;
        }
        uploadPhotoType = 0;
        showActionSheetView();
        return;
    }
    showInfoImage();
}

void UserDetailViewController::showActionSheetView() {
    auto *sheet = new ui::ActionSheet(QString(), this, ZoneText::localized(QStringLiteral("Cancel")), ZoneText::localized(QStringLiteral("PhoLibray")),
                                      {ZoneText::localized(QStringLiteral("Canmera")), ZoneText::localized(QStringLiteral("Check Original Image"))});
    sheet->setTag(kPhotoSheetTag);
    ui::Window *key = ui::Application::sharedApplication()->keyWindow();
    sheet->showInView(key ? static_cast<ui::View *>(key) : view());
}

void UserDetailViewController::pushRecentLikeUserZone(const std::shared_ptr<Account> &account) {
    if (!account)
        return;
    auto *zone = new UserDetailViewController;
    zone->setAccount(account);
    zone->setTitle(ZoneText::localized(QStringLiteral("User Zone")));
    push(zone);
}

void UserDetailViewController::onRefresh() {
    if (m_account && m_account->isAnonymous() && (m_account->uid().isEmpty() || m_account->uid() == QLatin1String("0"))) {
        ZoneText::toast(QStringLiteral("匿名用户不能操作"));
        return;
    }
    refresh();
}

void UserDetailViewController::onImageClick(ui::Control *sender) {
    auto *face = qobject_cast<UIAsyncImageView *>(sender);
    auto *liker = face ? qobject_cast<Account *>(face->customObject.data()) : nullptr;
    if (liker)
        pushRecentLikeUserZone(liker->copy());
}

void UserDetailViewController::onRemindViewClicked() {
    appLog(QStringLiteral("提醒view点击"));
    QPointer<UserDetailViewController> self(this);
    QPointer<ui::View> remind(remindView);
    ui::View::animate(1.0, [remind] { if (remind) remind->setAlpha(0); }, [self, remind](bool) {
        if (remind) {
            remind->setHidden(true);
            remind->setAlpha(1);
        }
        if (!self || !self->m_account)
            return;
        self->push(ScreenFactory::create(QStringLiteral("GiftViewController"),
                                         fnd::Value{{"nib", QString("GiftViewController")}, {"giftUserId", self->m_account->uid()}}));
        Notification::sharedNotification()->clearFromFromNewGiftCount();
    });
}

// ---- follow, black list, report ----

void UserDetailViewController::doAction(int context) {
    if (signedInUserIsAnonymous() || !m_user || m_user->uid() == QLatin1String("0") || m_user->uid().isEmpty())
        return;
    // A follow or unfollow on its way is not given up for a question: its answer tells the state
    // (the black-list removal that runs beside a follow asks the relation when it is done).
    if (context == ContextRelationship && m_ur && m_ur->isInFlight() && urContext_ != ContextRelationship)
        return;
    // The request it replaces goes with it, so a late answer can't set the follow flag.
    if (m_ur) {
        m_ur->removeContextObserver(this);
        m_ur->cancelRequest();
    }
    m_ur = std::make_unique<UserRelation>();
    urContext_ = context;
    QPointer<UserDetailViewController> self(this);
    m_ur->initWithObserverContext(this, &kRelationContext, [self, context](const fnd::KeyChange &c) {
        if (self)
            self->onRelationStatus(context, statusOf(c));
    });
    Session *session = Session::sharedSession();
    switch (context) {
    case ContextRelationship:
        m_ur->getRelationShipWithMe(session, m_user->uid());
        break;
    case ContextFollow:
        m_ur->followSomeOne(session, m_user->uid());
        break;
    case ContextUnfollow:
        m_ur->unfollowSomeOne(session, m_user->uid());
        break;
    default:
        break;
    }
}

void UserDetailViewController::onRelationStatus(int context, int status) {
    if (status != 3 && status != 4)
        return;
    common::hideActvityIndicator(this);
    if (status == 4) {
        ZoneText::toast(ContextError::errorString(m_ur ? m_ur->error().code() : 0));
        appLog(QStringLiteral("UserDetailViewController Fail"));
    } else {
        m_isFollowed = context == ContextRelationship ? (m_ur && m_ur->follow) : context == ContextFollow;
    }
    applyFollowPictures();
}

void UserDetailViewController::applyFollowPictures() {
    if (!focusButton || isOwnAccount())
        return;
    if (m_isFollowed) {
        focusButton->setBackgroundImage(ui::Image::named(QStringLiteral("userzong_focused")));
        focusButton->setBackgroundImage(ui::Image::named(QStringLiteral("userzong_focused")), ui::ControlStateHighlighted);
    } else {
        setButtonPictures(focusButton, QStringLiteral("userzong_focus"), QStringLiteral("userzong_focus_clicked"));
    }
    if (m_blackList && m_blackList->inMyBlackList)
        focusButton->setBackgroundImage(ui::Image::named(QStringLiteral("userzong_cancelBlackList")));
}

void UserDetailViewController::checkBlackList() { sendBlackList(ContextBlackCheck); }

void UserDetailViewController::addBlackList() { sendBlackList(ContextBlackAdd); }

void UserDetailViewController::delBlackList() { sendBlackList(ContextBlackDel); }

void UserDetailViewController::sendBlackList(int context) {
    if (!m_blackList)
        m_blackList = std::make_unique<BlackList>();
    QPointer<UserDetailViewController> self(this);
    m_blackList->initWithObserverContext(this, &kBlackContext, [self, context](const fnd::KeyChange &c) {
        if (self)
            self->onBlackListStatus(context, statusOf(c));
    });
    const QString uid = m_account->uid();
    if (context == ContextBlackCheck)
        m_blackList->checkUserRelationBlackLists(uid);
    else if (context == ContextBlackAdd)
        m_blackList->addUserToBlackList(uid);
    else
        m_blackList->delUserFromBlackList(uid);
}

void UserDetailViewController::onBlackListStatus(int context, int status) {
    if (status != 3 && status != 4)
        return;
    switch (context) {
    case ContextBlackCheck:
        if (status == 4)
            appLog(QStringLiteral("context_blackListRelation Fail"));
        break;
    case ContextBlackAdd:
        if (status == 3)
            ZoneText::toast(QStringLiteral("成功加入黑名单，以后不会收到任何关于此人的信息"));
        else
            appLog(QStringLiteral("context_blackListAdd Fail"));
        break;
    case ContextBlackDel:
        common::hideActvityIndicator(this);
        if (status == 3) {
            ZoneText::toast(QStringLiteral("该用户已从黑名单中移除"));
            m_isFollowed = false;
            doAction(ContextRelationship);
        } else {
            appLog(QStringLiteral("context_blackListDel Fail"));
            ZoneText::toast(QStringLiteral("移除黑名单中失败"));
        }
        break;
    default:
        break;
    }
    applyFollowPictures();
}

void UserDetailViewController::showActionSheetViewBlackList() {
    const bool listed = m_blackList && m_blackList->inMyBlackList;
    auto *sheet = new ui::ActionSheet(QString(), this, QStringLiteral("取消"), QStringLiteral("举报此人"),
                                      {listed ? QStringLiteral("移除黑名单") : QStringLiteral("拉入黑名单")});
    sheet->setTag(kMoreSheetTag);
    ui::Window *key = ui::Application::sharedApplication()->keyWindow();
    sheet->showInView(key ? static_cast<ui::View *>(key) : view());
}

void UserDetailViewController::showActionSheetViewReport() {
    auto *sheet = new ui::ActionSheet(QString(), this, QStringLiteral("取消"), QString(),
                                      {QStringLiteral("政治或色情内容"), QStringLiteral("歌曲来源（引用原唱、非手机录制）"),
                                       QStringLiteral("侵权（盗用他人作品和肖像）"), QStringLiteral("人身攻击、辱骂类文字"),
                                       QStringLiteral("发垃圾评论进行骚扰"), QStringLiteral("其他原因")});
    sheet->setTag(kReportSheetTag);
    ui::Window *key = ui::Application::sharedApplication()->keyWindow();
    sheet->showInView(key ? static_cast<ui::View *>(key) : view());
}

void UserDetailViewController::clickedButtonAtIndex(ui::ActionSheet *sheet, int buttonIndex) {
    const int tag = sheet ? sheet->tag() : 0;
    if (tag == kPhotoSheetTag) {
        switch (buttonIndex) {
        case 0:
            OpenPhoLibray(dynamic_cast<ImagePickerDelegate *>(this));
            break;
        case 1:
            OpenCanmera(dynamic_cast<ImagePickerDelegate *>(this));
            break;
        case 2:
            showInfoImage();
            break;
        default:
            common::hideTabBar(this, false);
            break;
        }
        return;
    }
    if (tag == kMoreSheetTag) {
        if (buttonIndex == 0) {
            showActionSheetViewReport();
        } else if (buttonIndex == 1) {
            if (m_blackList && m_blackList->inMyBlackList)
                delBlackList();
            else
                addBlackList();
        }
        return;
    }
    if (tag == kReportSheetTag) {
        if (buttonIndex >= 0 && buttonIndex <= 4) {
            reportUser(sheet->buttonTitleAtIndex(buttonIndex));
        } else if (buttonIndex == 5) {
            appLog(QStringLiteral("report other reason"));
            alertAction();
        }
        return;
    }
    KBaseViewController::clickedButtonAtIndex(sheet, buttonIndex);
}

void UserDetailViewController::alertAction() {
    auto *prompt = new RQAlertPrompt(QStringLiteral("举报原因"), this, QStringLiteral("取消"), QStringLiteral("提交"));
    prompt->show();
}

void UserDetailViewController::willDismissWithButtonIndex(ui::AlertView *alert, int buttonIndex) {
    auto *prompt = qobject_cast<RQAlertPrompt *>(alert);
    if (!prompt || buttonIndex == 0)
        return;
    ui::TextField *field = prompt->textFieldAtIndex(0);
    const QString text = field ? field->text() : QString();
    appLog(QStringLiteral("report reason %1").arg(text.left(200)));
    if (!text.trimmed().isEmpty())
        reportUser(text);
}

void UserDetailViewController::reportUser(const QString &reason) {
    if (!feedBack_)
        feedBack_ = std::make_unique<FeedBack>();
    Account *me = Session::sharedSession()->account();
    feedBack_->reportReason = reason.left(500);
    feedBack_->toUid = m_account->uid();
    feedBack_->toNickname = m_account->nickName();
    feedBack_->fromUid = me ? me->uid() : QString();
    // The thanks wait for the server: a report that did not arrive says so.
    QPointer<UserDetailViewController> self(this);
    static int reportContext;
    feedBack_->initWithObserverContext(this, &reportContext, [self](const fnd::KeyChange &c) {
        const int status = statusOf(c);
        if (!self || !self->feedBack_ || (status != 3 && status != 4))
            return;
        if (status == 3)
            ZoneText::toast(QStringLiteral("谢谢您提供的举报信息，我们会尽快处理"));
        else
            ZoneText::toast(ContextError::errorString(self->feedBack_->error().code()));
    });
    feedBack_->reportIssue(3);
}

// ---- scrolling ----

void UserDetailViewController::scrollViewDidScroll(ui::ScrollView *scrollView) {
    if (scrollView == buttonsScrollView) {
        // The reminder points at the gifts tile: once the strip is scrolled past it, it fades out.
        if (remindView && !remindView->isHidden() && remindView->alpha() > 0 && buttonsScrollView->contentOffset().x() >= 250) {
            QPointer<ui::View> remind(remindView);
            ui::View::animate(1.0, [remind] { if (remind) remind->setAlpha(0); }, [remind](bool) {
                if (!remind)
                    return;
                remind->setHidden(true);
                remind->setAlpha(1);
            });
        }
        return;
    }
    if (scrollView == headerPager) {
        const double x = headerPager->contentOffset().x();
        const bool backToFirst = beforeOffsetX == headerPager->width() && x == 0;
        if (x != beforeOffsetX && !backToFirst) {
            const double width = headerPager->contentSize().width();
            if (backgroundColorView && width > 0)
                backgroundColorView->setAlpha(std::clamp(x / width, 0.0, 1.0));
            beforeOffsetX = x;
        }
        return;
    }
    if (scrollView != table_)
        return;
    const double H = imageBackgroundHidenHeight;
    const double nowY = table_->contentOffset().y();
    // The background follows the finger one to one above the top and below the hidden band and
    // at three quarters inside it. It moves by the difference of where the two offsets put it, so
    // a fling that jumps over a band edge (or the whole band) in one step lands where a slow
    // scroll would have, instead of drifting for the rest of the visit.
    auto place = [H](double y) {
        if (y <= 0)
            return -y;
        if (y <= H)
            return -0.75 * y;
        return -0.75 * H - (y - H);
    };
    synchronizationY += place(nowY) - place(beforeOffsetY);
    rotateType_ = nowY <= 0 ? 0 : nowY <= H ? 1 : 2;
    zoneBackgroundView->setTransform(QTransform::fromTranslate(0, synchronizationY));
    if (pyxHead_)
        pyxHead_->pyxRefreshScrollViewDidScroll(table_);
    beforeOffsetY = nowY;
}

void UserDetailViewController::scrollViewDidEndDragging(ui::ScrollView *scrollView, bool) {
    if (scrollView != buttonsScrollView && pyxHead_ && table_)
        pyxHead_->pyxRefreshScrollViewDidEndDragging(table_);
}

void UserDetailViewController::scrollViewDidEndDecelerating(ui::ScrollView *scrollView) {
    if (scrollView == buttonsScrollView || scrollView != headerPager)
        return;
    appLog(QStringLiteral("header pager offset %1").arg(headerPager->contentOffset().x()));
    const double width = headerPager->width();
    if (pageControl_ && width > 0)
        pageControl_->setCurrentPage(int(std::floor(headerPager->contentOffset().x() / width)));
}

void UserDetailViewController::creteatePageControl() {
    if (!table_ || !headerPager)
        return;
    const double width = view()->width();
    const int pages = width > 0 ? int(headerPager->contentSize().width() / width) : 0;
    if (!pageControl_) {
        pageControl_ = new RQPageControl;
        pageControl_->setDefersCurrentPageDisplay(true);
        pageControl_->setIndicatorDiameter(6);
        pageControl_->setIndicatorSpace(15);
        pageControl_->setNumberOfPages(pages);
        pageControl_->setFrame(QRectF((width - pageControl_->sizeForNumberOfPages(pages).width()) / 2, 89, 0, 0));
        pageControl_->setCurrentPage(0);
        table_->addSubview(pageControl_);
    } else {
        pageControl_->setNumberOfPages(pages);
        pageControl_->setCurrentPage(pageControl_->currentPage());
    }
    bringOverlaysToFront();
}

// ---- first-run overlays ----

void UserDetailViewController::showGuidePage() {
    const QString path = KBaseViewController::guideCachePath();
    const QString version = KVersion::currentVersion();
    fnd::Value flags = fnd::Value::fromPlist(fnd::files::readAll(path)).dictionaryForKey(version);
    if (!flags.isDictionary())
        flags = fnd::Value::dictionary();
    if (flags.boolForKey(screenClassName()) || guideView_)
        return;
    ui::Application *app = ui::Application::sharedApplication();
    ui::Window *window = view()->window() ? view()->window() : app->keyWindow() ? app->keyWindow() : app->firstWindow();
    ui::View *host = window ? static_cast<ui::View *>(window) : view();
    auto *guide = new ui::Control(host->bounds());
    auto *picture = new ui::ImageView(guide->bounds());
    const bool tall = ui::Screen::mainScreen().currentModeSize() == QSizeF(640, 1136);
    picture->setImage(ui::Image::named(tall ? QStringLiteral("userzone_guide_iphone5") : QStringLiteral("userzone_guide")));
    picture->setUserInteractionEnabled(false);
    guide->addSubview(picture);
    guide->addTarget(this, [this](ui::Control *) { guideViewDisappear(); }, ui::ControlEventTouchUpInside);
    host->addSubview(guide);
    guideView_ = guide;
    // Only the running version's entry is kept.
    flags.set(screenClassName(), true);
    fnd::Value cache = fnd::Value::dictionary();
    cache.set(version, flags);
    fnd::files::createDirectories(QFileInfo(path).absolutePath());
    fnd::files::writeAtomically(path, cache.toPlist());
}

void UserDetailViewController::guideViewDisappear() {
    QPointer<ui::View> guide(guideView_);
    if (!guide)
        return;
    ui::View::animate(0.3, [guide] { if (guide) guide->setAlpha(0); }, [guide](bool) {
        if (guide)
            guide->removeFromSuperviewAndDelete();
    });
}

void UserDetailViewController::showSlideView() {
    static const QString key = QStringLiteral("showGuide");
    static const QString flag = QStringLiteral("SVMyzoneFirstShow");
    const QString version = KVersion::currentVersion();
    fnd::UserDefaults &defaults = fnd::UserDefaults::standard();
    fnd::Value all = defaults.dictionaryForKey(key);
    if (!all.isDictionary())
        all = fnd::Value::dictionary();
    fnd::Value entry = all.dictionaryForKey(version);
    if (entry.isDictionary() && entry.boolForKey(flag)) {
        defaults.setObject(all, key);
        return;
    }
    if (!entry.isDictionary()) {
        // A new version starts afresh: what older ones remembered goes.
        all = fnd::Value::dictionary();
        entry = fnd::Value::dictionary();
    }
    if (buttonsScrollView)
        buttonsScrollView->setContentOffset(QPointF(483, 0));
    QPointer<UserDetailViewController> self(this);
    fnd::afterDelay(this, 0.5, [self] {
        if (self)
            self->scrollButtonsView();
    });
    entry.set(flag, true);
    all.set(version, entry);
    defaults.setObject(all, key);
}
