// The live room screen, the face: header, photos, gifts and the chat input.
#include "VideoLivingViewController.h"
#include "VideoLivingViewController-internal.h"

#include "Account.h"
#include "Application.h"
#include "Button.h"
#include "Font.h"
#include "ChatTableView.h"
#include "GiftAnimationView.h"
#include "GiftBannerView.h"
#include "Image.h"
#include "ImageView.h"
#include "Label.h"
#include "ModelSupport.h"
#include "NotificationCenter.h"
#include "NowPlaying.h"
#include "PhotoList.h"
#include "PhotoSlideshow.h"
#include "Room.h"
#include "RoomChatInput.h"
#include "RoomGiftStage.h"
#include "RoomLyricView.h"
#include "RoomSingingView.h"
#include "RequestObj.h"
#include "RoomTonePanel.h"
#include "RoomTalkRules.h"
#include "RoomUserBar.h"
#include "SVSocketMessage.h"
#include "Scheduler.h"
#include "ScreenCommon.h"
#include "ScreenFactory.h"
#include "ScrollView.h"
#include "Session.h"
#include "SocketClient.h"
#include "SocketUser.h"
#include "SwipeGestureRecognizer.h"
#include "TapGestureRecognizer.h"
#include "UIAsyncImageView.h"
#include <QPointer>
#include <algorithm>
#include <cmath>

using namespace livingroom;

// ---------------------------------------------------------------- the face: header and photos

namespace {
// The device's now-playing information in the form the system's media controls read.
void setNowPlaying(const fnd::Value &image, const QString &title, const QString &artist, const QString &album) {
    // The dictionary is built afresh on each call, and the artist and artwork keys are left out
    // when there is nothing to put in them. A call without an image therefore carries no artwork
    // over from an earlier one.
    fnd::Value info = fnd::Value::dictionary();
    info.set(QStringLiteral("title"), title);
    info.set(QStringLiteral("albumTitle"), album);
    if (!artist.isEmpty())
        info.set(QStringLiteral("artist"), artist);
    if (!image.isNull())
        info.set(QStringLiteral("artwork"), image);
    NowPlaying::setNowPlayingInfo(info);
}
}  // namespace

// Builds the view tree once the controller's view exists. The labels, hatView_ and
// videoLivingView_ are used here without null checks, so they must be there before this runs.
// Other methods test titleView_, loadingView_, singingView_ or giftStage_ to learn whether this
// has run, and return quietly if it has not.
void VideoLivingViewController::initFace() {
    ui::View *content = view();
    songBackgroundView_ = new UIAsyncImageView(content->bounds());
    songBackgroundView_->setImageLoadStype(1024);
    songBackgroundView_->setImage(ui::Image::named(QStringLiteral("VideoRoom_background.jpg")));
    content->insertSubview(songBackgroundView_, 0);
    photoShow_ = new PhotoSlideshow(videoLivingView_->bounds());
    // The singer's photos only cross-fade behind the lyrics.
    photoShow_->setTransitions(PhotoSlideshow::Transitions::Fade);
    videoLivingView_->insertSubview(photoShow_, 0);
    lyricView_ = new RoomLyricView(QRectF(0, 110, 320, 110));
    videoLivingView_->insertSubviewAbove(lyricView_, photoShow_);
    // The closures below hold the controller through a QPointer, which turns null when it is
    // destroyed. A tap, an animation end or a timer that comes late then does nothing.
    QPointer<VideoLivingViewController> self(this);
    videoLivingView_->addGestureRecognizer(new ui::TapGestureRecognizer(this, [self](ui::GestureRecognizer *) {
        if (self)
            self->handleTap();
    }));

    // The title bar: the room's name, then the row of id, owner mark and listener count.
    titleView_ = new ui::View(QRectF(0, 0, 320, 62));
    titleView_->setBackgroundColor(QColor(0, 0, 0, 90));
    // The title bar is placed relative to roomNameLabel_ while that label is still a child of the
    // content view. The loop below then moves the label into the bar, so the two steps cannot be
    // swapped.
    content->insertSubviewBelow(titleView_, roomNameLabel_);
    for (ui::View *v : std::initializer_list<ui::View *>{roomNameLabel_, songTimeLabel_})
        titleView_->addSubview(v);
    roomUserInfoView_ = new ui::View(QRectF(60, 44, 200, 16));
    titleView_->addSubview(roomUserInfoView_);
    // The starting frames of this row also set its spacing. The id ends at 80, the icon spans 86
    // to 100 and the count starts at 104, which gives gaps of 6 and 4 that ajustUserInfoView reads
    // back from the frames.
    roomIdLabel_->setFrame(QRectF(0, 0, 80, 16));
    roomIdLabel_->setTextAlignment(ui::TextAlignment::Left);
    roomUserInfoView_->addSubview(roomIdLabel_);
    auto *icon = new ui::ImageView(QRectF(86, 1, 14, 14));
    icon->setImage(ui::Image::named(QStringLiteral("roomList_admin_online")));
    roomUserIcon_ = icon;
    roomUserInfoView_->addSubview(icon);
    userCountLabel_->setFrame(QRectF(104, 0, 60, 16));
    roomUserInfoView_->addSubview(userCountLabel_);

    // The bar's bottom edge lies at y 270 whatever kHeight is. The rank button, the singing bar
    // and the gift banners take their places from this frame, so moving it moves them too.
    userBar_ = new RoomUserBar(QRectF(0, 270 - RoomUserBar::kHeight, 320, RoomUserBar::kHeight));
    content->insertSubviewBelow(userBar_, hatView_);
    userBar_->showSinger(nullptr, false, canPlayVideo(), false);
    // 榜, the way into a match room's ranking, stands on the user bar's right end, below the
    // lyric (whose second line ends against the right edge). It is the room's own, not the bar's:
    // it stays there, in reach, while the bars slide away.
    matchRankButton_ = new ui::Button(QRectF(userBar_->frame().right() - 40, userBar_->frame().top() + RoomUserBar::kRankTop, 32, 32));
    matchRankButton_->setTitle(QStringLiteral("榜"));
    matchRankButton_->setTitleColor(Qt::white);
    matchRankButton_->setBackgroundColor(QColor(233, 84, 107, 200));
    matchRankButton_->setHidden(true);
    matchRankButton_->addTarget(this, [self](ui::Control *) {
        if (self)
            self->toRankViewController();
    }, ui::ControlEventTouchUpInside);
    content->insertSubviewAbove(matchRankButton_, userBar_);
    // While I sing, my own bar takes the user bar's place (with the time of my turn).
    singingView_ = new RoomSingingView(userBar_->frame());
    singingView_->setHidden(true);
    singingView_->onButton = [self](int tag) {
        if (self)
            self->showToneView(tag);
    };
    content->insertSubviewAbove(singingView_, userBar_);
    // The label belongs to singingView_. This pointer only lets the controller write the time into
    // it.
    micTimeLabel_ = singingView_->timeLabel();
    // The live mark over the video area comes and goes with the title.
    // Top right of the video area: the back button holds the left.
    auto *tag = new ui::Label(QRectF(content->bounds().width() - 44, titleView_->frame().bottom() + 6, 36, 16));
    tag->setText(QStringLiteral("直播"));
    tag->setFont(ui::Font::systemFontOfSize(11));
    tag->setTextColor(Qt::white);
    tag->setTextAlignment(ui::TextAlignment::Center);
    tag->setBackgroundColor(QColor(230, 60, 90, 200));
    tagIconView_ = tag;
    content->insertSubviewAbove(tagIconView_, titleView_);
    loadingView_ = new ui::View(QRectF(0, 0, 120, 30));
    loadingView_->setBackgroundColor(QColor(0, 0, 0, 150));
    loadingView_->layer()->setCornerRadius(4);
    loadingView_->setCenter(QPointF(content->bounds().width() / 2, videoLivingView_->frame().height() / 2 - 5));
    loadingLabel_ = new ui::Label(loadingView_->bounds());
    loadingLabel_->setTextColor(Qt::white);
    loadingLabel_->setFont(ui::Font::systemFontOfSize(14));
    loadingLabel_->setTextAlignment(ui::TextAlignment::Center);
    loadingView_->addSubview(loadingLabel_);
    loadingView_->setHidden(true);
    content->insertSubviewAbove(loadingView_, tagIconView_);
    userBar_->userHeadImageView()->setUserInteractionEnabled(true);
    userBar_->userHeadImageView()->addGestureRecognizer(new ui::TapGestureRecognizer(this, [self](ui::GestureRecognizer *) {
        if (self)
            self->onMicUserHead();
    }));

    // The banner strip ends exactly where the user bar begins: its top is the bar's top less the
    // banner height.
    giftStage_ = new RoomGiftStage(content, videoLivingView_,
                                   QRectF(0, userBar_->frame().top() - GiftBannerView::kHeight, 320, GiftBannerView::kHeight), this);
    addBottomBar();

    // Behind the input while typing: a tap or a swipe ends typing.
    keybordBackview_ = new ui::View(content->bounds());
    keybordBackview_->setBackgroundColor(QColor(0, 0, 0, 80));
    keybordBackview_->setHidden(true);
    keybordBackview_->addGestureRecognizer(new ui::TapGestureRecognizer(this, [self](ui::GestureRecognizer *) {
        if (self)
            self->hideKeyBord();
    }));
    // Each recognizer is given a single direction, so it takes four of them for a swipe any way to
    // end typing.
    for (unsigned direction : {ui::SwipeGestureRecognizer::Right, ui::SwipeGestureRecognizer::Left, ui::SwipeGestureRecognizer::Up,
                               ui::SwipeGestureRecognizer::Down}) {
        auto *swipe = new ui::SwipeGestureRecognizer(this, [self](ui::GestureRecognizer *) {
            if (self)
                self->hideKeyBord();
        });
        swipe->setDirection(direction);
        keybordBackview_->addGestureRecognizer(swipe);
    }
    content->addSubview(keybordBackview_);
    // The singer's tone panel below the screen's bottom edge, sliding up over a dimmed room.
    m_volumeBackView = new ui::View(content->bounds());
    m_volumeBackView->setBackgroundColor(QColor(0, 0, 0, 60));
    m_volumeBackView->setHidden(true);
    content->addSubview(m_volumeBackView);
    // The panel's top equals the content height, so it starts wholly out of view. It is given
    // m_volumeBackView, the dimmed view, which has to be created first.
    tonePanel_ = new RoomTonePanel(QRectF(0, content->bounds().height(), 320, 180), m_volumeBackView);
    tonePanel_->setAutoresizingMask(ui::FlexibleTopMargin);
    content->addSubview(tonePanel_);
    m_volumeBackView->addGestureRecognizer(new ui::TapGestureRecognizer(this, [self](ui::GestureRecognizer *) {
        if (self)
            self->tonePanel_->isTongViewShow(false);
    }));
    wireMediaControls();
    tonePanel_->initToneSegment();
    // The pop-up gifts go over everything but the input.
    content->bringSubviewToFront(giftStage_->animationView());
}

// The ranking is for logged-in users: an anonymous session gets hasNotLogin() and no screen is
// pushed.
void VideoLivingViewController::toRankViewController() {
    if (Session::sharedSession()->isAnonymous()) {
        hasNotLogin();
        return;
    }
    common::pushView(this, ScreenFactory::create(QStringLiteral("LiveRoomRankViewController"),
                                                 fnd::Value{{"nib", QString("LiveRoomRankViewController")}, {"room", videoRoom_->toDict()}, {"rid", roomId()}}));
}

void VideoLivingViewController::updateUserInfoView() {
    if (!titleView_ || iHoldTheMic())
        return;
    // This has to come before hiddenTitleInfo(false) below, which returns early as long as the
    // singing view is shown.
    showSingingView(false);
    tonePanel_->isTongViewShow(false);
    roomNameLabel_->setText(videoRoom_->name);
    roomIdLabel_->setText(QStringLiteral("ID:%1").arg(roomId()));
    userBar_->showSinger(onMicUser_, onMicUser_ && onMicUser_->isVideo(), canPlayVideo(), videoRoom_->isMatchRoom());
    matchRankButton_->setHidden(!videoRoom_->isMatchRoom());
    hiddenTitleInfo(false);
}

// Slides the title up and the user bar down by their own heights, or brings both back. Only
// transforms change, never frames, so the identity transform restores the exact places.
// titleHasHidden_ changes when the animation ends, not when it starts, so a second tap within the
// half second asks for the same direction again.
void VideoLivingViewController::hiddenTitleInfo(bool hide) {
    if (!titleView_)
        return;
    QPointer<VideoLivingViewController> self(this);
    if (hide) {
        const double up = titleView_->frame().height(), down = userBar_->frame().height();
        ui::View::animate(0.5, [self, up, down] {
            if (!self)
                return;
            self->titleView_->setTransform(QTransform::fromTranslate(0, -up));
            self->userBar_->setTransform(QTransform::fromTranslate(0, down));
            self->tagIconView_->setAlpha(0);
        }, [self](bool) {
            if (!self)
                return;
            self->titleHasHidden_ = true;
            // Out of sight, not lying over the chat tabs below the video area.
            self->titleView_->setHidden(true);
            self->userBar_->setHidden(true);
            self->tagIconView_->setHidden(true);
        });
        return;
    }
    // My own bar stays while I sing: the room's bars do not come back over it.
    if (isSingingViewShown())
        return;
    // The views must be visible before the animation starts, or the slide back would not be seen.
    // Hiding works the other way round and sets the hidden flag only at the end.
    titleView_->setHidden(false);
    userBar_->setHidden(false);
    tagIconView_->setHidden(false);
    ui::View::animate(0.5, [self] {
        if (!self)
            return;
        self->titleView_->setTransform(QTransform());
        self->userBar_->setTransform(QTransform());
        self->tagIconView_->setAlpha(1);
    }, [self](bool) {
        if (!self)
            return;
        // Cancelling first keeps one timer at most. If the bars finish coming back at second 1 and
        // again at second 4, the hide due at 6 is dropped and they leave at 9.
        auto &scheduler = fnd::Scheduler::instance();
        scheduler.cancelPrevious(self, QStringLiteral("hideTitle"));
        scheduler.afterDelay(self, 5.0, [self] {
            if (self)
                self->hiddenTitleInfo(true);
        }, QStringLiteral("hideTitle"));
        self->titleHasHidden_ = false;
    });
}

void VideoLivingViewController::handleTap() { hiddenTitleInfo(!titleHasHidden_); }

void VideoLivingViewController::showLoadingView(const QString &text) {
    if (!loadingView_)
        return;
    loadingLabel_->setText(text);
    loadingView_->setHidden(false);
}

void VideoLivingViewController::hideLoadingView() {
    if (loadingView_)
        loadingView_->setHidden(true);
}

// Gives the text only while the view is showing. The label keeps its last text after
// hideLoadingView, and that must not be reported as current.
QString VideoLivingViewController::loadingText() const {
    return loadingView_ && !loadingView_->isHidden() ? loadingLabel_->text() : QString();
}

bool VideoLivingViewController::isSingingViewShown() const { return singingView_ && !singingView_->isHidden(); }

// Swaps the room's bars and my own bar at once, without animation. With show false it only lifts
// the hidden flags; slides and alpha left by an earlier hide are undone by hiddenTitleInfo(false),
// which updateUserInfoView calls afterwards.
void VideoLivingViewController::showSingingView(bool show) {
    if (!singingView_)
        return;
    if (show) {
        // A pending hide would otherwise fire during my turn and animate bars that are already
        // hidden.
        fnd::Scheduler::instance().cancelPrevious(this, QStringLiteral("hideTitle"));
        titleHasHidden_ = true;
    }
    titleView_->setHidden(show);
    userBar_->setHidden(show);
    tagIconView_->setHidden(show);
    // My own bar has no 榜: it comes back with the room's bars.
    matchRankButton_->setHidden(show || !videoRoom_ || !videoRoom_->isMatchRoom());
    singingView_->setHidden(!show);
    if (!show) {
        tonePanel_->isTongViewShow(false);
        dropLeaveMicQuestion();
    }
    // A singer queues again only in a show room, where the turn goes on across songs.
    if (ui::Button *queue = bottomButton(3))
        queue->setHidden(show && !isShowRoom());
}

// Publishes in two steps: the texts at once with no picture, then everything again once the cover
// has loaded. Without a cover, or when loading fails, the first step stands.
void VideoLivingViewController::setScreenWithUser(const std::shared_ptr<SocketUser> &user) {
    const QString title = QStringLiteral("现场秀 - %1").arg(videoRoom_->name);
    const QString name = user ? user->name : QString();
    const QString album = QStringLiteral("ID: %1").arg(roomId());
    setNowPlaying(fnd::Value(), title, name.isEmpty() ? QStringLiteral("我") : name, album);
    const QString cover = videoRoom_->imgpathNormal;
    if (cover.isEmpty())
        return;
    QPointer<VideoLivingViewController> self(this);
    UIAsyncImageView::classLoadImage(cover, [self, title, name, album](const ui::Image &image) {
        // A cover can arrive after the room was left. Publishing it then would put the old room
        // back on the system's media controls.
        if (self && !self->isLeaveRoom_)
            setNowPlaying(fnd::Value(image.pngData()), title, name, album);
    }, [](const ImageError &) {});
}

// Shrinks the id and count labels to their text, keeps the gaps between the three items and
// centres the row on x 160, the middle of a 320 wide screen. With an id 50 wide and a count 20
// wide, the icon moves to 56, the count to 74, the box becomes 94 wide and starts at 113.
void VideoLivingViewController::ajustUserInfoView() {
    if (!roomUserInfoView_)
        return;
    const QRectF id = roomIdLabel_->frame(), icon = roomUserIcon_->frame(), count = userCountLabel_->frame();
    // The gaps are measured before any frame changes. As they are kept in the new frames, the
    // method can run again after each text change without the row drifting.
    const double gap1 = icon.left() - id.right(), gap2 = count.left() - icon.right();
    // The huge box keeps the text on one line, and rounding up stops a fractional width from
    // cutting off its end.
    auto textWidth = [](ui::Label *l) { return std::ceil(l->font().sizeOfText(l->text(), QSizeF(1e6, 1e6), 1).width()); };
    QRectF newId = id;
    newId.setWidth(textWidth(roomIdLabel_));
    roomIdLabel_->setFrame(newId);
    QRectF newIcon = icon;
    newIcon.moveLeft(newId.right() + gap1);
    roomUserIcon_->setFrame(newIcon);
    QRectF newCount = count;
    newCount.moveLeft(newIcon.right() + gap2);
    newCount.setWidth(textWidth(userCountLabel_));
    userCountLabel_->setFrame(newCount);
    QRectF box = roomUserInfoView_->frame();
    box.setWidth(newCount.right());
    box.moveLeft(160 - box.width() / 2);
    roomUserInfoView_->setFrame(box);
}

void VideoLivingViewController::getCustomBackgroundImage() {
    const ui::Image fallback = ui::Image::named(QStringLiteral("VideoRoom_background.jpg"));
    // With neither a room id nor an fid there is nothing to look a picture up by, so the default
    // background is used, just as when the room gives an empty address.
    const QString url = roomId().isEmpty() && videoRoom_->fid.isEmpty() ? QString() : videoRoom_->getRoomBackgroundImage();
    if (url.isEmpty()) {
        songBackgroundView_->setImage(fallback);
        return;
    }
    // A picture that does not load leaves the default one.
    songBackgroundView_->LoadImage(url, fallback);
}

// Keeps one photo request alive at most, the one for the current singer. The previous list is
// dropped first, even when there is no new singer to load for; in that case the slideshow is
// cleared.
void VideoLivingViewController::getCurrentAnchorPhotoes() {
    if (m_photoList) {
        // The observer goes before the request is cancelled, so a status change caused by the
        // cancel does not reach the handler below.
        m_photoList->removeContextObserver(this);
        m_photoList->cancelRequest();
        m_photoList.reset();
    }
    if (!onMicUser_ || onMicUser_->uid.isEmpty()) {
        removePhotoAsyImgages();
        return;
    }
    m_photoList = ModelSupport::makeModel<PhotoList>();
    m_photoList->setUid(onMicUser_->uid);
    QPointer<VideoLivingViewController> self(this);
    // The list holds this handler, so a shared pointer captured in it would keep the list alive
    // through itself. The weak pointer avoids that cycle.
    std::weak_ptr<PhotoList> weak = m_photoList;
    m_photoList->initWithObserver(this, [self, weak](const fnd::KeyChange &c) {
        const auto list = weak.lock();
        // Once the singer has changed, m_photoList is another list or empty. An answer from the
        // earlier one is ignored, so its photos cannot show behind the new singer.
        if (!self || !list || list != self->m_photoList)
            return;
        const int status = int(c.newValue.toInt64());
        // mediaType_ is checked when the answer arrives, not when it was asked for, because it may
        // have changed meanwhile. A finished list without photos is passed on as an empty one.
        if (status == kFinished && self->mediaType_ == 2)
            self->photoShow_->loadPhotos(list->bimages().value_or(QList<Photo>()));
        else if (status == kFailed)
            self->errorTip(list->error().code());
    });
    // Started only after the observer is in place, so that no status change is missed.
    m_photoList->refresh();
}

void VideoLivingViewController::removePhotoAsyImgages() {
    // An album still on its way would bring the pictures back: it is not waited for any more.
    if (m_photoList)
        m_photoList->cancelRequest();
    if (photoShow_)
        photoShow_->clear();
}

void VideoLivingViewController::loadLyricByBzid(const QString &bzid, int type) {
    if (lyricView_)
        lyricView_->loadLyricByBzid(bzid, type);
}

// ---------------------------------------------------------------- the face: gifts

void VideoLivingViewController::onGiftLine(const SVSocketMessage &msg) {
    if (!giftStage_)
        return;
    // The stage handles the gift and may return no line. In that case nothing is added to the
    // public chat, which is lists_[0].
    if (auto line = giftStage_->onGift(msg, onMicUser_))
        addMessageToArray(lists_[0], line);
}

void VideoLivingViewController::removeAllGiftQueue() {
    if (giftStage_)
        giftStage_->removeAllGiftQueue();
}

// ---------------------------------------------------------------- the face: chat input

RoomChatInput *VideoLivingViewController::inputView() const { return static_cast<RoomChatInput *>(inputBar_.data()); }

// An empty uid is ignored before messageToUserID_ is touched, so the earlier recipient stays in
// place.
void VideoLivingViewController::showPrivateTextTo(const QString &uid, const QString &placeHolder) {
    if (uid.isEmpty())
        return;
    messageToUserID_ = uid;
    showTextView(QString(), placeHolder, true);
}

// Opens the input for public or private text. The tab is switched to match because sendMessage
// chooses the kind of message by the selected tab alone; with the wrong tab, a private text would
// go out to the room.
void VideoLivingViewController::showTextView(const QString &text, const QString &placeHolder, bool isPrivate) {
    const int tab = isPrivate ? 1 : 0;
    if (hatView_->selectIndex() != tab)
        HatRefreshHeadButtonClicked(hatView_, tab);
    ui::View *content = view();
    if (!inputView()) {
        auto *input = new RoomChatInput(content->bounds().width());
        QPointer<VideoLivingViewController> self(this);
        input->onSend = [self] {
            if (self)
                self->sendMessage();
        };
        // When the input grows by 18, the video area moves up by the same 18, so the two keep
        // touching. A negative delta moves it back down.
        input->onGrow = [self](double delta) {
            if (!self)
                return;
            QRectF f = self->videoLivingView_->frame();
            f.translate(0, -delta);
            self->videoLivingView_->setFrame(f);
        };
        input->onBeginEditing = [self] {
            if (self)
                self->publicChatTableView()->setContentOffset(self->publicChatTableView()->contentOffset(), false);
        };
        // The input follows the keyboard while it exists.
        fnd::NotificationCenter::defaultCenter().addObserver(input, QStringLiteral("UIKeyboardWillShowNotification"),
                                                             [self](const fnd::Notification &n) {
                                                                 // The flag is true only while typing is open. A
                                                                 // keyboard notice that comes at another time must
                                                                 // not pull the input up.
                                                                 if (self && self->receiveKeybordNotification_)
                                                                     self->autoMovekeyBoard(ui::keyboardFrame(n.userInfo).height());
                                                             });
        inputBar_ = input;
    }
    // Starts just below the bottom edge, from where autoMovekeyBoard slides it up.
    QRectF f = inputView()->frame();
    f.moveTop(content->bounds().height());
    inputView()->setFrame(f);
    content->addSubview(inputView());
    inputView()->textView()->setPlaceholder(placeHolder);
    inputView()->textView()->setText(text);
    keybordBackview_->setHidden(false);
    // The order matters: the dimmed view covers the room first, then the input goes above it.
    // Reversed, a tap on the input would land on the dimmed view and end typing.
    content->bringSubviewToFront(keybordBackview_);
    content->bringSubviewToFront(inputView());
    // Set before the text view takes focus, since the keyboard notice may be posted during that
    // very call and would be dropped with the flag still false.
    receiveKeybordNotification_ = true;
    inputView()->textView()->becomeFirstResponder();
}

void VideoLivingViewController::autoMovekeyBoard(double height) {
    if (!inputView())
        return;
    ui::View *content = view();
    const double h = content->bounds().height();
    QPointer<VideoLivingViewController> self(this);
    QPointer<RoomChatInput> input = inputView();
    // A keyboard that shows may take no room (a desktop has none on screen): the input then sits
    // at the bottom. Only the end of typing (a negative height) takes it away.
    if (height >= 0) {
        ui::View::animate(0.25, [self, input, h, height] {
            if (!self || !input)
                return;
            QRectF f = input->frame();
            f = QRectF(0, h - height - f.height(), 320, f.height());
            input->setFrame(f);
            QRectF v = self->videoLivingView_->frame();
            // Lifts the video area just enough for its bottom to meet the input's top. On a 480
            // high screen with a 216 keyboard and a 44 input, the input's top is 220, so a video
            // area 270 high moves to -50. With a keyboard height of 0 the input's top is 436, and
            // the area stays at 0.
            v.moveTop(-std::max(0.0, v.height() - f.top()));
            self->videoLivingView_->setFrame(v);
            // The chat's lines show below the input, none half under it.
            self->chatPagerFrom(std::max(f.bottom(), self->hatView_->frame().bottom()));
        }, [self, input](bool) {
            if (self && input)
                self->view()->bringSubviewToFront(input);
        });
        return;
    }
    ui::View::animate(0.25, [self, input, h] {
        if (!self || !input)
            return;
        QRectF f = input->frame();
        f.moveTop(h);
        input->setFrame(f);
        QRectF v = self->videoLivingView_->frame();
        v.moveTopLeft(QPointF(0, 0));
        self->videoLivingView_->setFrame(v);
        self->chatPagerFrom(self->hatView_->frame().bottom());
    }, [input](bool) {
        // The input is deleted only after it has slid out. The closure holds a QPointer because it
        // may already be gone by then.
        if (input)
            input->removeFromSuperviewAndDelete();
    });
}

// Ends typing. The flag is checked and then cleared, so a second call does not start the closing
// animation again. The -1 is the negative height that autoMovekeyBoard takes as the end of typing.
void VideoLivingViewController::hideKeyBord() {
    if (inputView())
        inputView()->textView()->resignFirstResponder();
    keybordBackview_->setHidden(true);
    if (receiveKeybordNotification_)
        autoMovekeyBoard(-1);
    receiveKeybordNotification_ = false;
}

// An empty refusal means the message may go. A missing account counts as level 0. The time comes
// from the same clock sendMessage uses to stamp lastMessageSendTime_, so the two can be compared.
bool VideoLivingViewController::canSendMessage() {
    Account *a = Session::sharedSession()->account();
    const double now = fnd::Scheduler::instance().wallTime();
    const QString refusal =
        RoomTalkRules::refusal(*videoRoom_, family_, myUid(), a ? a->level().toInt() : 0, now, lastMessageSendTime_);
    uninstallTips(refusal);
    return refusal.isEmpty();
}

// Sends by the selected tab: 1 is private, 0 is public, and on any other tab nothing is sent and
// the text stays.
void VideoLivingViewController::sendMessage() {
    if (!inputView())
        return;
    const QString text = inputView()->textView()->text();
    if (text.isEmpty()) {
        uninstallTips(QStringLiteral("请输入发送的内容"));
        return;
    }
    switch (hatView_->selectIndex()) {
    case 1:
        SocketClient::sendChatPrivateMessage(myUid(), roomId(), text, messageToUserID_);
        inputView()->textView()->setText(QString());
        break;
    case 0:
        // A refused message returns before the text is cleared, so what was typed can be sent
        // later.
        if (!canSendMessage())
            return;
        SocketClient::sendChatMessage(myUid(), roomId(), text, messageToUserID_);
        inputView()->textView()->setText(QString());
        // Only public messages set this time. A private one does not delay the next public one.
        lastMessageSendTime_ = fnd::Scheduler::instance().wallTime();
        break;
    default:
        break;
    }
}

void VideoLivingViewController::cancelPerform() { fnd::Scheduler::instance().cancelPrevious(this, QStringLiteral("scrollToEnd")); }

// Each call restarts the wait: calls at second 0 and second 3 lead to a single scroll at second 8.
void VideoLivingViewController::startPerform() {
    cancelPerform();
    QPointer<VideoLivingViewController> self(this);
    fnd::Scheduler::instance().afterDelay(this, 5.0, [self] {
        if (self)
            self->scrollToEnd();
    }, QStringLiteral("scrollToEnd"));
}

void VideoLivingViewController::scrollToEnd() {
    // The selected index is forced into 0 to 2 before it is used on lists_, so a value such as -1
    // picks the first list.
    ChatTableView *list = lists_[size_t(std::clamp(hatView_->selectIndex(), 0, 2))];
    // The parked lines are flushed before the reload, and the scroll comes last, so that it goes
    // to the end of the complete list.
    list->flushParked();
    list->reloadData();
    list->scrollToBottom(false);
}

// A tap on a chat line starts a reply to its speaker. Lines of the third list, rows out of range
// and system lines are ignored.
void VideoLivingViewController::didSelectIndex(ChatTableView *list, const ui::IndexPath &path) {
    if (!list || list == lists_[2] || path.row < 0 || path.row >= int(list->chatArray().size()))
        return;
    if (Session::sharedSession()->isAnonymous()) {
        hasNotLogin();
        return;
    }
    const auto line = list->chatArray()[size_t(path.row)];
    if (!line || line->uid == QLatin1String(ChatTableView::kSystemUid))
        return;
    const bool isPrivate = list == lists_[1];
    QString uid = line->uid, name;
    if (line->uid == myUid()) {
        // My own line: the one I spoke to, when I spoke to someone.
        if (!line->sockerUserTo || line->sockerUserTo->uid.isEmpty())
            return;
        uid = line->sockerUserTo->uid;
        name = line->sockerUserTo->name;
    } else {
        // The sender's own name is preferred; the line's nickName stands in when there is no
        // sender or the name is empty.
        name = line->sockerUserFrom && !line->sockerUserFrom->name.isEmpty() ? line->sockerUserFrom->name : line->nickName;
    }
    messageToUserID_ = uid;
    // The "@name:" is only the placeholder and is not part of the text. The recipient travels in
    // messageToUserID_, which is why it is set first.
    showTextView(QString(), (isPrivate ? QStringLiteral("悄悄地 @%1:") : QStringLiteral("@%1:")).arg(name), isPrivate);
}
