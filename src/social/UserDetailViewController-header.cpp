// The zone's header: its views, and their drawing for an account.

#include "UserDetailViewController.h"
#include "UserDetailViewController-internal.h"

#include "Account.h"
#include "AppLog.h"
#include "BlackList.h"
#include "Button.h"
#include "Font.h"
#include "Image.h"
#include "ImageView.h"
#include "KUserDetailTableViewV2.h"
#include "Label.h"
#include "Layer.h"
#include "MyUIImageView.h"
#include "NavigationController.h"
#include "NavigationBarFake.h"
#include "Room.h"
#include "ScreenCommon.h"
#include "ScrollView.h"
#include "StringFrame.h"
#include "UIAsyncImageView.h"

#include <algorithm>
#include <cmath>

using namespace userzone;

// ---- header ----

UIAsyncImageView *UserDetailViewController::makeTile(ui::View *strip, int index, const QString &caption, ui::Label **countLabel) {
    // Tiles are 80 wide and stand 90 apart: index 0 starts at 10, index 1 at 100 and index 6 at
    // 550. The caption is a sibling under the picture, not a child of it, so moving or hiding a
    // tile doesn't take its caption along.
    const double x = 10 + index * 90;
    auto *tile = new UIAsyncImageView(QRectF(x, 8, 80, 70));
    tile->setImageLoadStype(1024);
    // The tiles share onFocus, which recognises them by the pointer returned here. A new tile
    // needs its own branch there.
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
    // No server picture: the bundled one is shown with plain settings. Corner and load style are
    // set back because an earlier call may have rounded this same tile.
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
    // The picture sits inside the tile by 2 points on each side, so a tile of 80 by 70 shows it at
    // 76 by 66.
    tile->m_pImageView()->setFrame(tile->bounds().adjusted(kMargin, kMargin, -kMargin, -kMargin));
    // The bundled picture stands in until the server's arrives.
    tile->LoadImage(url, bundled);
}

// Creates the header's views, hands the table its section views through fields, and finally
// records the gaps and heights between them. The numbers here are the positions at rest, for
// one-line texts; reDraw, fitTextBlock and placeAuthBadge later move views from these recorded
// values. It must therefore run before the first reDraw, and a change of a frame here changes the
// recorded gaps as well.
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

    // Added after the background, so the table lies over it. The pager in its first section is
    // transparent, which lets the picture show through.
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
    // The content is exactly one page at first, so there is nothing to page to yet.
    headerPager->setContentSize(headerPager->bounds().size());
    headerPager->setDelegate(this);
    headerPager->setBackgroundColor(Qt::transparent);
    const double top = kHeaderHeight - kBandTop;   // the first point that shows at rest
    // A dark band over the lowest 100 points keeps the white texts readable on a bright picture.
    // It takes no touches, so it doesn't block the views around it.
    auto *shade = new ui::View(QRectF(0, kHeaderHeight - 100, b.width(), 100));
    shade->setBackgroundColor(QColor(0, 0, 0, 90));
    shade->setUserInteractionEnabled(false);
    headerPager->addSubview(shade);
    userDetailHeadView = new UIAsyncImageView(QRectF(12, kHeaderHeight - 92, 72, 72));
    userDetailHeadView->setImageLoadStype(256);
    userDetailHeadView->setDefaultImage(ui::Image::named(QStringLiteral("avatar_default")));
    userDetailHeadView->addTarget(this, [this](ui::Control *c) { onFocus(c); }, ui::ControlEventTouchUpInside);
    headerPager->addSubview(userDetailHeadView);
    // The name row and the level row stand above the signature strip: nothing overlaps at rest.
    labelUserDetailViewnameLabel = makeLabel(headerPager, QRectF(94, kHeaderHeight - 100, 120, 20), 16, Qt::white);
    imageViewGender = new ui::ImageView(QRectF(216, kHeaderHeight - 98, 16, 16));
    headerPager->addSubview(imageViewGender);
    asyncVLevelImage = new UIAsyncImageView(QRectF(94, kHeaderHeight - 78, 16, 16));
    asyncVLevelImage->enableHighlight(false);
    headerPager->addSubview(asyncVLevelImage);
    levelNumber = makeLabel(headerPager, QRectF(114, kHeaderHeight - 78, 30, 16), 12, QColor(255, 220, 120));
    levelName = makeLabel(headerPager, QRectF(148, kHeaderHeight - 78, 80, 16), 12, QColor(255, 220, 120));
    authImageView = new ui::ImageView(QRectF(232, kHeaderHeight - 77, 14, 14));
    authImageView->setImage(ui::Image::named(QStringLiteral("weibo_auth_small")));
    // Hidden, like the verification text, until drawVerification finds a verified account.
    authImageView->setHidden(true);
    headerPager->addSubview(authImageView);
    // Under the names, one below the other: the signature (growing upwards), the verification
    // text (growing downwards) and the like and listen counts.
    signatureView = new ui::View(QRectF(94, kHeaderHeight - 60, 216, 22));
    // The background stretches from 3 points in, so the strip can grow with a longer signature
    // without distorting its edges.
    signatureBackgroundImgView = new ui::ImageView(signatureView->bounds());
    signatureBackgroundImgView->setImage(ui::Image::named(QStringLiteral("userzone_signature_background")).stretchable(3, 3));
    signatureView->addSubview(signatureBackgroundImgView);
    labelUserDetailViewnearestWeibo = makeLabel(signatureView, QRectF(4, 2, 208, 18), 12, Qt::white);
    // Zero means no limit on lines. How much of the text shows is decided by the height that
    // drawSignature gives the label.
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
    focusButton = new ui::Button(QRectF(246, kHeaderHeight - 104, 64, 26));
    focusButton->addTarget(this, [this](ui::Control *c) { onFocus(c); }, ui::ControlEventTouchUpInside);
    headerPager->addSubview(focusButton);
    photosButton = new ui::Button(QRectF(kWidth - 40, top + 12, 30, 30));
    photosButton->addTarget(this, [this](ui::Control *c) { onNewsButtonClick(c); }, ui::ControlEventTouchUpInside);
    headerPager->addSubview(photosButton);
    // The table draws its first section from this field, so the pager must be complete in
    // structure before the table asks for it.
    table_->userDeatilViewAsyImageView = headerPager;

    // Section 3: the tiles.
    buttonsScrollView = new ui::ScrollView(QRectF(0, 0, b.width(), 108));
    buttonsScrollView->setShowsHorizontalScrollIndicator(false);
    buttonsScrollView->setBackgroundColor(QColor(245, 245, 245));
    buttonsScrollView->setDelegate(this);
    // The index fixes the order in the strip. Most captions start empty because reDraw writes them
    // with the counts.
    asyncVFans = makeTile(buttonsScrollView, 0, QString(), &fansCountLabel);
    asyncVFollowes = makeTile(buttonsScrollView, 1, QString(), &followerCountLabel);
    asyncVPhotoes = makeTile(buttonsScrollView, 2, QString(), &photoCountLabel);
    asyncVHechang = makeTile(buttonsScrollView, 3, QString(), &hechangCountLabel);
    asyncVFavourites = makeTile(buttonsScrollView, 4, QString(), &favouriteCountLabel);
    asyncVLikeMe = makeTile(buttonsScrollView, 5, QStringLiteral("礼物"), &productCountLabel);
    asyRoom = makeTile(buttonsScrollView, 6, QString(), &labelRoom);
    // The eighth slot, at 10 + 7 * 90 = 640. The black list tile has its own container so that
    // reDraw can hide picture and caption together in other users' zones.
    blackListView = new ui::View(QRectF(10 + 7 * 90, 0, 90, 108));
    buttonsScrollView->addSubview(blackListView);
    m_asyncVBlackList = makeTile(blackListView, 0, QStringLiteral("黑名单"), &blackListLabel);
    // makeTile put the tile at x 10 inside the container. Moved to 0 it stands at 640 in the
    // strip, 90 points after the room tile like the others; the caption is moved the same way.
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
    // The arrow is drawn at half its picture's size, 10 points from the right edge and centred in
    // the 30 point caption. A picture of 24 by 24 gives 12 by 12 at y 9.
    postsArrow_ = new ui::ImageView(QRectF(b.width() - 10 - arrow.size().width() / 2, (30 - arrow.size().height() / 2) / 2,
                                           arrow.size().width() / 2, arrow.size().height() / 2));
    postsArrow_->setImage(arrow);
    postsArrow_->setUserInteractionEnabled(false);
    postsArrow_->setHidden(true);
    caption->addSubview(postsArrow_);
    // The control covers the caption in both kinds of zone, but a tap does something just in the
    // own one.
    caption->addTarget(this, [this](ui::Control *) {
        if (isMyZone_)
            getPost();
    }, ui::ControlEventTouchUpInside);
    postsCaption_ = caption;
    table_->userProductSignView = caption;

    // The recent-likers row: a caption and six faces; a face that carries an account opens it.
    // Its section is 0 pt tall, so no table shows it: the zone keeps it.
    auto *likers = new ui::View(QRectF(0, 0, b.width(), 60));
    likers->setParent(this);
    likers->setBackgroundColor(QColor(250, 250, 250));
    labelRecentLike = makeLabel(likers, QRectF(10, 4, 200, 16), 11, QColor(120, 120, 120));
    for (size_t i = 0; i < asyncVLastLikeMeViewHeads.size(); ++i) {
        // Faces are 36 wide and start 44 apart, which leaves 8 points between them.
        auto *face = new UIAsyncImageView(QRectF(10 + double(i) * 44, 22, 36, 36));
        face->setImageLoadStype(256);
        face->addTarget(this, [this](ui::Control *c) { onImageClick(c); }, ui::ControlEventTouchUpInside);
        likers->addSubview(face);
        asyncVLastLikeMeViewHeads[i] = face;
    }
    table_->userDeatilViewLastLikeMeView = likers;

    // The drawn bar shows these two only for a signed-in viewer (the money button only at the
    // root of the own zone), and a bar drops a button without deleting it: the zone keeps both.
    moreButton = new ui::Button(QRectF(0, 0, 44, 30));
    moreButton->setParent(this);
    moreButton->addTarget(this, [this](ui::Control *c) { onNewsButtonClick(c); }, ui::ControlEventTouchUpInside);
    moneyBtn = new ui::Button(QRectF(0, 0, 80, 30));
    moneyBtn->setParent(this);
    moneyBtn->setTitleColor(QColor(120, 84, 170));
    moneyBtn->setFont(ui::Font::systemFontOfSize(12));
    moneyBtn->setImage(ui::Image::named(QStringLiteral("gifts/gift_coin")));
    // Needs moneyBtn to exist already, as showBalance does nothing without it. With no account yet
    // the button shows 0 until a balance comes in.
    showBalance(m_account ? m_account->balance() : 0);
    moneyBtn->addTarget(this, [this](ui::Control *c) { onNewsButtonClick(c); }, ui::ControlEventTouchUpInside);
    auto *remind = new ui::Control(QRectF(235, 323, 84, 30));
    remind->addTarget(this, [this](ui::Control *) { onRemindViewClicked(); }, ui::ControlEventTouchUpInside);
    remindView = remind;
    remindView->setBackgroundColor(QColor(230, 90, 90));
    makeLabel(remindView, remindView->bounds(), 12, Qt::white)->setText(QStringLiteral("新礼物"));
    remindView->setHidden(true);
    table_->addSubview(remindView);
    // From here on the distances at rest are recorded. Later layout adds them to measured widths
    // and heights, so spacing stays as designed while texts change size. For the level row both
    // gaps are 4: 148 - (114 + 30) and 232 - (148 + 80).
    initialLevelGap_ = levelName->x() - levelNumber->frame().right();
    initialBadgeGap_ = authImageView->x() - levelName->frame().right();
    // The verification text starts 2 points under the signature: the signature ends 38 points
    // above the header's bottom and the text begins at 36.
    initialAuthGap_ = authView->y() - signatureView->frame().bottom();
    initialAuthHeight_ = authView->height();
    initialAuthLabelHeight_ = authTextLabel->height();
    initialLikeListenGap_ = likeListenView->y() - authView->frame().bottom();
    // In order: icon to like count 16 - 14 = 2, like count to listen icon 62 - 54 = 8, listen icon
    // to listen count 78 - 76 = 2.
    initialLikeGaps_ = {labelFavouriteCount->x() - imageViewLike->frame().right(),
                        imageViewListen->x() - labelFavouriteCount->frame().right(),
                        labelListenCount->x() - imageViewListen->frame().right()};
    initialSignatureY_ = signatureView->y();
    initialSignatureHeight_ = signatureView->height();
    initialSignatureLabelHeight_ = labelUserDetailViewnearestWeibo->height();
    // Cleared first so that building the header again doesn't leave the old views in the list.
    // Each entry pairs a view with its y at rest, from which fitTextBlock measures.
    nameRowBaseY_.clear();
    for (ui::View *v : std::initializer_list<ui::View *>{labelUserDetailViewnameLabel, imageViewGender, asyncVLevelImage, levelNumber,
                                                         levelName, authImageView, focusButton})
        nameRowBaseY_.emplace_back(v, v->y());
}

// Settles the vertical places of the signature, verification text, counts and name rows from their
// current heights. drawSignature, drawVerification and showSignatureText set text and heights and
// then come here. Places are worked out from the recorded first positions, not from where a view
// stands now, so repeated calls don't push the rows further and further up.
void UserDetailViewController::fitTextBlock() {
    // The like and listen counts below the verification text when it shows, else below the
    // signature, at the first gap (none when that gap is under a point).
    const bool verified = !authView->isHidden();
    const double gap = initialLikeListenGap_ < 1 ? 0 : initialLikeListenGap_;
    auto moveTo = [](ui::View *v, double y) { v->setFrame(QRectF(v->x(), y, v->width(), v->height())); };
    // Keeps the bottom edge of the strip where it was at rest: a strip grown from 22 to 42 points
    // starts 20 points higher.
    const double signatureTop = initialSignatureY_ + initialSignatureHeight_ - signatureView->height();
    moveTo(signatureView, signatureTop);
    // Goes after the signature has been moved, as it reads the signature's bottom; the counts in
    // turn read the bottom of this one.
    if (verified)
        moveTo(authView, signatureView->frame().bottom() + initialAuthGap_);
    moveTo(likeListenView, (verified ? authView->frame().bottom() : signatureView->frame().bottom()) + gap);
    // A verification text that wraps would push the counts out of the header, where they are
    // cut: the block rises instead, keeping the counts' first distance to the header's bottom.
    const double overflow = likeListenView->frame().bottom() - (kHeaderHeight - kTextBlockBottomMargin);
    // The three views move by the same amount, so the gaps between them survive.
    if (overflow > 0)
        for (ui::View *v : {signatureView, authView, likeListenView})
            moveTo(v, v->y() - overflow);
    // The name and level rows stay above the block's first shown part, rising with it as it
    // grows: the signature strip, or without one the verification text, which may have risen
    // past the strip's place.
    const ui::View *top = !signatureView->isHidden() ? signatureView : verified ? authView : nullptr;
    // How far the first shown view stands above the signature's place at rest. A signature grown
    // by 20 lifts the name rows by 20. The result isn't allowed below 0, so a view that starts
    // lower leaves the rows at rest, and so does having neither view.
    const double rise = top ? std::max(0.0, initialSignatureY_ - top->y()) : 0;
    for (const auto &[v, y] : nameRowBaseY_)
        if (v)
            moveTo(v, y - rise);
}

// The text is the user's own signature, or the server's default when that is empty. Without an
// account it is empty and the strip disappears through showSignatureText.
void UserDetailViewController::drawSignature(const std::shared_ptr<Account> &account) {
    QString text = account ? account->signature() : QString();
    if (account && text.isEmpty())
        text = account->defaultSign();
    // A very long signature would cost a long measurement for a block that grows 40 points at
    // most: what can show is measured.
    const QString shown = text.left(2000);
    const double width = labelUserDetailViewnearestWeibo->width();
    const double textHeight = frame::getStringSizeWithWidth(shown, width, labelUserDetailViewnearestWeibo->font().qfont()).height();
    // Growth over the 18 points of one line, limited to kSignatureGrowth. Text of 50 points grows
    // the strip by 32, text of 90 is cut off at a growth of 40, and text shorter than a line gives
    // 0.
    const double extra = std::min(kSignatureGrowth, std::max(textHeight, initialSignatureLabelHeight_) - initialSignatureLabelHeight_);
    // The top goes up by as much as the height grows, so the lower edge stays and the strip
    // doesn't run into what is below.
    signatureView->setFrame(QRectF(signatureView->x(), initialSignatureY_ - extra, signatureView->width(), initialSignatureHeight_ + extra));
    labelUserDetailViewnearestWeibo->setFrame(QRectF(4, 2, width, initialSignatureLabelHeight_ + extra));
    signatureBackgroundImgView->setFrame(QRectF(0, 0, signatureView->width(), initialSignatureHeight_ + extra));
    // Comes last because it calls fitTextBlock, which reads the height set just above.
    showSignatureText(shown);
}

void UserDetailViewController::placeAuthBadge() {
    // The mark follows the level name, whose width depends on its text. It is called from
    // drawVerification and again from reDraw once the level name has been resized; without the
    // second call the mark would keep its place beside the old name.
    authImageView->setFrame(QRectF(levelName->frame().right() + initialBadgeGap_, authImageView->y(), authImageView->width(),
                                   authImageView->height()));
}

// Expects the signature to be drawn already, since the text is placed under the signature's bottom
// edge. For an unverified account it hides text and mark and leaves their frames alone.
void UserDetailViewController::drawVerification(const std::shared_ptr<Account> &account) {
    const bool verified = account && account->isAuthAccount();
    authView->setHidden(!verified);
    authImageView->setHidden(!verified);
    if (verified) {
        // Limited to 2000 characters to keep the measurement cheap; the few lines that can show
        // are far shorter.
        authTextLabel->setText(account->auth().left(2000));
        const double width = authTextLabel->width();
        const double textHeight = frame::getStringSizeWithWidth(authTextLabel->text(), width, authTextLabel->font().qfont()).height();
        // Same rule as the signature, from a first height of 14: text of 40 points adds 26. The
        // label, its view and the background grow by the same amount, which keeps the padding
        // around the text.
        const double extra = std::min(kSignatureGrowth, std::max(textHeight, initialAuthLabelHeight_) - initialAuthLabelHeight_);
        // Below the signature at its first gap, growing downwards.
        authView->setFrame(QRectF(authView->x(), signatureView->frame().bottom() + initialAuthGap_, authView->width(), initialAuthHeight_ + extra));
        authTextLabel->setFrame(QRectF(authTextLabel->x(), authTextLabel->y(), width, initialAuthLabelHeight_ + extra));
        authTextBackground->setFrame(QRectF(0, 0, authView->width(), initialAuthHeight_ + extra));
        placeAuthBadge();
    }
    // Needed for an unverified account too: the counts then move up to stand directly under the
    // signature.
    fitTextBlock();
}

// Also used by reDraw for a visitor, whose prompt replaces the signature. Hiding or showing the
// strip changes which view the name rows stand on, hence the new layout.
void UserDetailViewController::showSignatureText(const QString &text) {
    labelUserDetailViewnearestWeibo->setText(text);
    // A user with neither a signature nor a server default has nothing to say: the dark strip
    // alone would read as a broken field, so it goes with its text.
    signatureView->setHidden(text.isEmpty());
    fitTextBlock();
}

// Call it after the bundled room picture has been set, as reDraw does; the other way round the
// bundled picture would replace the cover.
void UserDetailViewController::showRoomCover(const std::shared_ptr<Room> &room) {
    // A load without an address shows the default face in place of the tile's picture: a room
    // without a cover keeps the room picture set before.
    if (room && !room->rid.isEmpty() && !room->imgpathNormal.isEmpty())
        asyRoom->LoadImage(room->imgpathNormal);
}

// Fills the whole header from one account and may be called again whenever the account changes. A
// null account is allowed and draws the visitor's look. The order matters in places: the signature
// comes before the verification text that hangs below it, the visitor's prompt after the signature
// it replaces, and the level name before the mark beside it.
void UserDetailViewController::reDraw(const std::shared_ptr<Account> &account) {
    m_user = account;
    // Background picture.
    zoneBackgroundImageView->setImageLoadStype(1024);
    const ui::Image defaultBackground = ui::Image::named(QStringLiteral("userzone_headimagebackgroundUp.jpg"));
    const QString home = account ? account->homeimage() : QString();
    if (!home.isEmpty()) {
        appLog(QStringLiteral("userzone homeimage %1").arg(home));
        // A cached picture is loaded without the default one, which would otherwise flash up for a
        // moment on each redraw.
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
            // The button is set just when it isn't there yet, so repeated redraws leave the bar
            // alone.
            if (bar->rightBarButtonItem() != moreButton)
                bar->setRightBarButtonItem(moreButton);
            // The zone is the root when it is the first page of its navigation. Further down the
            // left side isn't given to the money button.
            const bool root = navigationController() && navigationController()->viewControllers().value(0) == this;
            if (root && isOwnAccount() && bar->leftBarButtonItem() != moneyBtn)
                bar->setLeftBarButtonItem(moneyBtn);
        }
    }
    // Hides the button by ownership alone, whatever the bar holds at this moment.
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
        // Measured at a width of 1000, far more than a count needs, so the text stays on one line;
        // rounding up keeps the last digit from being clipped.
        auto fit = [](ui::Label *label, double x) {
            const double w = std::ceil(frame::getStringSizeWithWidth(label->text(), 1000, label->font().qfont()).width());
            label->setFrame(QRectF(x, label->y(), w, label->height()));
        };
        // The three steps run from left to right, each starting at the edge the step before has
        // just set. A like count of 19.3 points becomes 20 wide and ends at 36, the listen icon
        // goes to 44 and ends at 58, and the listen count starts at 60.
        fit(labelFavouriteCount, imageViewLike->frame().right() + likeGap);
        imageViewListen->setFrame(QRectF(labelFavouriteCount->frame().right() + listenGap, imageViewListen->y(),
                                         imageViewListen->width(), imageViewListen->height()));
        fit(labelListenCount, imageViewListen->frame().right() + countGap);
    }

    // No account, an empty id and id \"0\" are handled alike: the zone shows a visitor with a
    // prompt to register.
    if (!account || account->uid().isEmpty() || account->uid() == QLatin1String("0")) {
        labelUserDetailViewnameLabel->setText(QStringLiteral("游客"));
        // Overrides the text that drawSignature has put there, so it must stay after that call.
        showSignatureText(QStringLiteral("注册后有惊喜"));
        userDetailHeadView->setDefaultImage();
    } else {
        const QString nick = account->nickName();
        // An account without a nickname is shown by its user name.
        labelUserDetailViewnameLabel->setText(nick.isEmpty() ? account->userName() : nick);
        userDetailHeadView->setUrl(QString());
        if (!account->face().isEmpty())
            userDetailHeadView->LoadImage(account->face());
        imageViewGender->setImage(ui::Image::named(account->isMale() ? QStringLiteral("weibo_male_small") : QStringLiteral("weibo_female_small")));
        // The name is as wide as its text, up to what leaves room for the gender icon and the
        // follow button. On a screen 320 wide the limit is 320 - 94 - 8 - 16 - 70 = 132; the icon
        // then ends at 94 + 132 + 4 + 16 = 246, exactly where the follow button starts.
        const double nameWidth = std::min(std::ceil(frame::getStringSizeWithWidth(labelUserDetailViewnameLabel->text(), 1000,
                                                                                  labelUserDetailViewnameLabel->font().qfont()).width()),
                                          kWidth - labelUserDetailViewnameLabel->x() - 2 * 4 - imageViewGender->width() - 70);
        QRectF nf = labelUserDetailViewnameLabel->frame();
        // On a very narrow screen the limit could go below zero, and a frame must not get a
        // negative width.
        nf.setWidth(std::max(0.0, nameWidth));
        labelUserDetailViewnameLabel->setFrame(nf);
        // The icon is placed from the name's new right edge and keeps its own height in the row,
        // which fitTextBlock controls.
        imageViewGender->setFrame(QRectF(nf.right() + 4, imageViewGender->y(), imageViewGender->width(), imageViewGender->height()));
    }

    if (account && !account->level().isEmpty()) {
        asyncVLevelImage->LoadImage(levelBadgeUrl(*account));
        levelNumber->setText(QStringLiteral("%1级").arg(account->level()));
        levelName->setText(account->levelName());
        const double numberWidth = std::ceil(frame::getStringSizeWithWidth(levelNumber->text(), 1000, levelNumber->font().qfont()).width());
        // Number, name and mark are laid out from left to right. A number 26 wide ends at 140, the
        // name starts at 144, and if it is 40 wide the mark goes to 188.
        levelNumber->setFrame(QRectF(levelNumber->x(), levelNumber->y(), numberWidth, levelNumber->height()));
        const double nameWidth = std::ceil(frame::getStringSizeWithWidth(levelName->text(), 1000, levelName->font().qfont()).width());
        levelName->setFrame(QRectF(levelNumber->frame().right() + initialLevelGap_, levelName->y(), nameWidth, levelName->height()));
        // The level name has just changed its width, so the mark that drawVerification placed has
        // to move again.
        placeAuthBadge();
    }

    const std::shared_ptr<Room> room = account ? account->room() : nullptr;
    // Same test as in openRoom, so the caption under the tile agrees with what a tap does.
    const bool hasRoom = room && !room->rid.isEmpty();
    asyRoom->setImageLoadStype(room && !room->imgpathNormal.isEmpty() ? 4 : 1024);
    const bool own = isOwnAccount();
    if (!own) {
        // Another user's zone asks for the relationship on each redraw; the follow button is drawn
        // further down from what is known by then.
        doAction(ContextRelationship);
        m_signProductLabel->setText(QStringLiteral("我的作品"));
        // Without an account the wording falls back to the male form.
        const bool female = account && account->isFemale();
        labelRecentLike->setText(female ? QStringLiteral("最近喜欢她的TA") : QStringLiteral("最近喜欢他的TA"));
        m_signProductLabel->setText(female ? QStringLiteral("她的作品") : QStringLiteral("他的作品"));
        // 90 points less than the 803 of the own zone, one tile slot, because the black list tile
        // is hidden here and the strip shouldn't scroll to an empty place.
        buttonsScrollView->setContentSize(QSizeF(713, buttonsScrollView->height()));
        blackListView->setHidden(true);
        asyRoom->setImage(ui::Image::named(QStringLiteral("userzone_show_room")));
        showRoomCover(room);
        labelRoom->setText(hasRoom ? QStringLiteral("进入现场") : QStringLiteral("尚未开启"));
        // Draws the buttons for someone else's zone; the own zone gives photosButton its picture
        // directly instead.
        applyFollowPictures();
    } else {
        m_signProductLabel->setText(QStringLiteral("我的作品"));
        buttonsScrollView->setContentSize(QSizeF(803, buttonsScrollView->height()));
        blackListView->setHidden(false);
        setButtonPictures(photosButton, QStringLiteral("userzone_photo"), QStringLiteral("userzone_photo"));
        asyRoom->enableHighlight(false);
        asyRoom->setImage(ui::Image::named(QStringLiteral("userzone_show_room")));
        showRoomCover(room);
        // The owner is offered to open a room where a visitor just reads that there is none,
        // matching the two branches of openRoom.
        labelRoom->setText(hasRoom ? QStringLiteral("我的现场") : QStringLiteral("开启现场"));
    }

    // One row per tile that may have a picture from the server, so the five are drawn by the same
    // loop.
    struct TileLook {
        UIAsyncImageView *tile;
        QString url;
        const char *fallback;
    };
    // An account without a picture for a tile, or no account at all, gives an empty address, and
    // showTilePicture then draws the bundled fallback.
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
    // The gift tile and the black list tile have no address on the account that is read here, so
    // they get their bundled pictures directly and don't go through showTilePicture.
    asyncVLikeMe->setImage(ui::Image::named(QStringLiteral("userzone_product")));
    m_asyncVBlackList->setImage(ui::Image::named(QStringLiteral("userzone_blacklist")));
}
