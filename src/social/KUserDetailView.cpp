/*
 * Draws one half of a user header and runs the follow button. The constructor builds the subviews
 * of the chosen part only, and reDraw fills them from an Account. In the counts part, reDraw also
 * asks for the relationship to a user other than the signed-in one. Each request goes through
 * doAction, which keeps a single UserRelation at a time, and its status comes back to
 * onRelationStatus, which updates the follow flag and the caption.
 */
#include "KUserDetailView.h"

#include "Account.h"
#include "AppLog.h"
#include "Button.h"
#include "Font.h"
#include "Image.h"
#include "ImageClickedDelegate.h"
#include "ImageView.h"
#include "Label.h"
#include "Session.h"
#include "StringFrame.h"
#include "UIAsyncImageView.h"
#include "UserRelation.h"
#include "ViewChat.h"
#include "ZoneText.h"

#include <cmath>
#include <tuple>

namespace {
// Only its address is used, as the key under which the status observer is registered; the value is
// never read.
int kRelationContext;

// An empty count is shown as 0, so the label is not left blank.
QString countText(const QString &v) { return v.isEmpty() ? QStringLiteral("0") : v; }

// The tag lets setTaggedText find the label later without a member for it.
ui::Label *label(ui::View *parent, const QRectF &frame, double size, int tag = 0) {
    auto *l = new ui::Label(frame);
    l->setFont(ui::Font::systemFontOfSize(size));
    l->setBackgroundColor(Qt::transparent);
    l->setTag(tag);
    parent->addSubview(l);
    return l;
}

// Rounded up, so the frame is not a fraction narrower than its text: 23.2 becomes 24.
double textWidth(ui::Label *l) { return std::ceil(frame::getStringSizeWithWidth(l->text(), 1000, l->font().qfont()).width()); }
}  // namespace

// The part never changes afterwards, and the control pointers of the other part stay null. Code
// shared by both parts therefore checks part_ before it uses them.
KUserDetailView::KUserDetailView(Part part, const QRectF &frame) : ui::View(frame), part_(part) {
    if (part_ == ProfilePart)
        buildProfilePart();
    else
        buildCountsPart();
}

// The relation's observer is registered for this view, so it is removed before the view goes.
KUserDetailView::~KUserDetailView() { cancelRequest(); }

void KUserDetailView::buildProfilePart() {
    userDetailHeadView = new UIAsyncImageView(QRectF(10, 10, 70, 70));
    userDetailHeadView->setTag(TagHead);
    userDetailHeadView->setImageLoadStype(UIAsyncImageView::StyleRounded);
    userDetailHeadView->addTarget(this, [this](ui::Control *) { onImageClick(userDetailHeadView); }, ui::ControlEventTouchUpInside);
    addSubview(userDetailHeadView);
    label(this, QRectF(90, 12, 220, 22), 16, TagName);
    label(this, QRectF(90, 36, 220, 36), 12, TagSignature)->setNumberOfLines(2);
    labelListenCount = label(this, QRectF(90, 80, 40, 16), 12);
    // The icon and the liked count start at x 0; reDraw moves them once the width of the listened
    // count is known.
    imageViewLike = new ui::ImageView(QRectF(0, 80, 16, 16));
    imageViewLike->setImage(ui::Image::named(QStringLiteral("weibo_count_like")));
    addSubview(imageViewLike);
    labelFavouriteCount = label(this, QRectF(0, 80, 40, 16), 12);
}

void KUserDetailView::buildCountsPart() {
    int x = 10;
    // Each entry carries the address of a member, so the loop can store the button it makes in
    // fansButton, followsButton or photosButton.
    for (auto [button, tag, caption] : {std::tuple{&fansButton, int(TagFans), "粉丝"}, std::tuple{&followsButton, int(TagFollows), "关注"},
                                        std::tuple{&photosButton, int(TagPhotos), "相片"}}) {
        auto *b = new ui::Button(QRectF(x, 10, 60, 44));
        b->setTitle(QString::fromUtf8(caption));
        b->setTitleColor(Qt::darkGray);
        // onFocus passes on to the delegate whatever is not the follow button, so these three taps
        // end in buttonClicked.
        b->addTarget(this, [this, b](ui::Control *) { onFocus(b); }, ui::ControlEventTouchUpInside);
        addSubview(b);
        // The count is a subview of its button, in the top 20 of its 44 points.
        label(b, QRectF(0, 0, 60, 20), 14, tag)->setTextAlignment(ui::TextAlignment::Center);
        *button = b;
        // 60 for the button and 6 for the gap: the buttons start at 10, 76 and 142.
        x += 66;
    }
    focusButton = new ui::Button(QRectF(220, 14, 90, 36));
    focusButton->addTarget(this, [this](ui::Control *) { onFocus(focusButton); }, ui::ControlEventTouchUpInside);
    addSubview(focusButton);
    // The icon stays empty until the own zone's edit picture; the caption says what a tap does.
    imageViewEditProfile = new ui::ImageView(QRectF(4, 10, 16, 16));
    focusButton->addSubview(imageViewEditProfile);
    labelEditText = label(focusButton, QRectF(22, 0, 66, 36), 14);
    labelEditText->setText(QStringLiteral("加关注"));
}

// A tag that this part lacks, or that belongs to something other than a label, is ignored.
void KUserDetailView::setTaggedText(int tag, const QString &text) {
    if (auto *l = qobject_cast<ui::Label *>(viewWithTag(tag)))
        l->setText(text);
}

void KUserDetailView::reDraw(const std::shared_ptr<Account> &account) {
    // Stored before anything else, because doAction further down takes the uid from it.
    m_user = account;
    if (account) {
        if (part_ == CountsPart) {
            setTaggedText(TagFans, countText(account->fansCount()));
            setTaggedText(TagFollows, countText(account->followCount()));
            setTaggedText(TagPhotos, countText(account->picCount()));
        } else {
            labelFavouriteCount->setText(countText(account->likedCount()));
            labelListenCount->setText(countText(account->listenedCount()));
            // The three items are set in a row by measured width. A listened count 30 wide
            // starting at 90 ends at 120, so the icon goes to 125 and the liked count to 140.
            QRectF listen = labelListenCount->frame();
            listen.setWidth(textWidth(labelListenCount));
            labelListenCount->setFrame(listen);
            imageViewLike->setOrigin(QPointF(listen.right() + 5, imageViewLike->y()));
            labelFavouriteCount->setFrame(QRectF(imageViewLike->x() + 15, labelFavouriteCount->y(), textWidth(labelFavouriteCount),
                                                 labelFavouriteCount->height()));
        }
    }
    // An account without a real uid, empty or 0, is treated as a visitor, and no relationship is
    // asked for it.
    const bool someone = account && !account->isAnonymous() && !account->uid().isEmpty() && account->uid() != QLatin1String("0");
    if (someone) {
        if (part_ == ProfilePart) {
            const QString nick = account->nickName();
            // The user name stands in when there is no nickname.
            setTaggedText(TagName, nick.isEmpty() ? account->userName() : nick);
            const QString sign = account->signature();
            // What the two-line label can show; a huge signature is never laid out whole.
            setTaggedText(TagSignature, (sign.isEmpty() ? account->defaultSign() : sign).left(300));
            userDetailHeadView->LoadImage(account->face());
        } else {
            Account *me = Session::sharedSession()->account();
            // The own zone gets the edit caption and picture and sends no request, as there is no
            // relationship with oneself to ask for.
            if (me && !me->isAnonymous() && me->uid() == account->uid()) {
                labelEditText->setText(QStringLiteral("编辑 "));
                imageViewEditProfile->setImage(ui::Image::named(QStringLiteral("userzong_edit")));
            } else {
                doAction(ContextRelationship);
            }
        }
    } else if (part_ == ProfilePart) {
        setTaggedText(TagName, QStringLiteral("游客"));
        setTaggedText(TagSignature, QStringLiteral("注册后有惊喜"));
        userDetailHeadView->setDefaultImage();
    }
}

// Takes the taps of all four buttons. In the profile part focusButton is null, so everything goes
// to the delegate there.
void KUserDetailView::onFocus(ui::View *sender) {
    if (sender != focusButton || !focusButton) {
        onImageClick(sender);
        return;
    }
    if (Session::sharedSession()->isAnonymous()) {
        ZoneText::toast(ZoneText::localized(QStringLiteral("Anonymous cannot do this")));
        return;
    }
    Account *me = Session::sharedSession()->account();
    // Without a shown user, or on the own zone, there is nobody to follow.
    if (!m_user || (me && me->uid() == m_user->uid()))
        return;
    // Started before the request; onRelationStatus removes it when the request finishes or fails.
    Chat::beginIndicatorView(focusButton);
    // followed_ changes only when a request finishes, so after a failure the next tap tries the
    // same action again.
    doAction(followed_ ? ContextUnfollow : ContextFollow);
}

void KUserDetailView::onImageClick(ui::View *sender) {
    if (imageClickedDelegate_)
        imageClickedDelegate_->buttonClicked(sender);
}

void KUserDetailView::doAction(int context) {
    // The request it replaces goes with it, so a late answer can't set the follow flag.
    if (m_ur) {
        // The observer goes before the cancel, so a status change caused by cancelling does not
        // reach this view.
        m_ur->removeContextObserver(this);
        m_ur->cancelRequest();
    }
    m_ur = std::make_unique<UserRelation>();
    if (!m_user || m_user->uid().isEmpty())
        return;
    QPointer<KUserDetailView> self(this);
    // Registered before the request starts, so no status is missed. The lambda keeps the context
    // it was made with, so an answer is read as the reply to its own request, and the QPointer
    // covers a view that is already gone.
    m_ur->initWithObserverContext(this, &kRelationContext, [self, context](const fnd::KeyChange &c) {
        if (self)
            self->onRelationStatus(context, int(c.newValue.toInt64()));
    });
    Session *session = Session::sharedSession();
    if (context == ContextRelationship)
        m_ur->getRelationShipWithMe(session, m_user->uid());
    else if (context == ContextFollow)
        m_ur->followSomeOne(session, m_user->uid());
    else if (context == ContextUnfollow)
        m_ur->unfollowSomeOne(session, m_user->uid());
}

// Status 4 is a failure and leaves the follow flag alone; 3 means finished; all others are passed
// over.
void KUserDetailView::onRelationStatus(int context, int status) {
    if (status == 4) {
        appLog(QStringLiteral("KUserDetailView Fail"));
        if (part_ == CountsPart)
            Chat::stopShowIndicatorView(focusButton);
        return;
    }
    if (status != 3)
        return;
    if (part_ == CountsPart)
        Chat::stopShowIndicatorView(focusButton);
    // Only the relationship query reads the flag from the answer. After a follow or unfollow the
    // result is known from what was asked.
    if (context == ContextRelationship)
        followed_ = m_ur && m_ur->follow;
    else if (context == ContextFollow)
        followed_ = true;
    else if (context == ContextUnfollow)
        followed_ = false;
    // The caption names what the next tap does, not the present state: a followed user shows the
    // unfollow text.
    if (part_ == CountsPart)
        labelEditText->setText(followed_ ? QStringLiteral("取消关注") : QStringLiteral("加关注"));
}

// Also stops the request of the Account itself, which is shared with whoever else holds it. Both
// pointers are checked, so it can be called before anything was drawn.
void KUserDetailView::cancelRequest() {
    if (m_ur) {
        m_ur->removeContextObserver(this);
        m_ur->cancelRequest();
    }
    if (m_user)
        m_user->cancelRequest();
}
