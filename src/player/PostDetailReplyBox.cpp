/*
 * Runs the comment box at the bottom of the post detail page: it builds the bar, moves it with the
 * keyboard and sends the typed text. answer() records a comment as the target and opens the box;
 * sendComment() passes text and target id to sendAsComment() and closes the box, and the outcome
 * comes back in sendStatusChanged(). The transparent view above the bar is shown and hidden with
 * the keyboard, and so also tells whether the box is open. The views belong to the page and may be
 * gone, so the handlers check them first.
 */
#include "PostDetailReplyBox.h"

#include "UserInfoViewController.h"

#include "AlertView.h"
#include "Application.h"
#include "Button.h"
#include "ContextError.h"
#include "Font.h"
#include "GrowingTextView.h"
#include "ImageView.h"
#include "ModelFactory.h"
#include "NotificationCenter.h"
#include "PostDetailViews.h"
#include "PostRowText.h"
#include "ScreenCommon.h"
#include "Session.h"
#include "SongContext.h"
#include "Touch.h"
#include "UserInfoTableView.h"
#include "WeiBo.h"
#include "iVelum.h"

#include <QPointer>

using namespace postdetail;

void PostDetailReplyBox::build(double w, double h) {
    UserInfoViewController &p = page_;
    ui::View *root = p.view();
    // Covers the page above the bar. While visible it marks the area where a touch closes the box,
    // see touchClosesBox().
    p.clearView_ = new ui::View(QRectF(0, 0, w, h - kInputBarHeight));
    p.clearView_->setBackgroundColor(Qt::transparent);
    p.clearView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    p.clearView_->setHidden(true);
    root->addSubview(p.clearView_);

    p.inputView_ = new ui::View(QRectF(0, h - kInputBarHeight, w, kInputBarHeight));
    // The flexible top margin keeps the bar on the bottom edge when the page's height changes.
    p.inputView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleTopMargin);
    p.inputView_->setBackgroundColor(QColor(235, 235, 235));
    root->addSubview(p.inputView_);
    auto *entry = new ui::ImageView(QRectF(0, 0, w, kInputBarHeight));
    entry->setImage(postrow::decoration(QStringLiteral("MessageEntryBackground.png")).stretchable(13, 22));
    entry->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    p.inputView_->addSubview(entry);

    GrowingTextView *text = new GrowingTextView(QRectF(6, 7, w - 70, 30));
    p.commentTextView_ = text;
    // The field grows with its text from one line to four; willChangeHeight() makes the bar
    // follow.
    text->setMinNumberOfLines(1);
    text->setMaxNumberOfLines(4);
    text->setFont(ui::Font::systemFontOfSize(14));
    text->setBackgroundColor(Qt::white);
    text->setAutoresizingMask(ui::FlexibleWidth);
    text->layer()->setCornerRadius(5);
    text->setClipsToBounds(true);
    text->setDelegate(&p);
    // Measured after the font and line limits are set, since the height depends on them.
    text->setSize(QSizeF(text->width(), text->heightForText()));
    p.inputView_->addSubview(text);

    p.sendButton_ = new ui::Button(QRectF(w - 58, 7, 52, 30));
    p.sendButton_->setTitle(QStringLiteral("发送"));
    p.sendButton_->setTitleColor(Qt::white);
    p.sendButton_->setBackgroundColor(QColor(240, 120, 40));
    p.sendButton_->layer()->setCornerRadius(5);
    // Flexible left and top margins hold the button in the bar's lower right corner as the bar
    // grows.
    p.sendButton_->setAutoresizingMask(ui::FlexibleLeftMargin | ui::FlexibleTopMargin);
    p.sendButton_->addTarget(&p, &UserInfoViewController::sendComment, ui::ControlEventTouchUpInside);
    p.inputView_->addSubview(p.sendButton_);
    p.inputView_->bringSubviewToFront(p.sendButton_);
    p.inputView_->bringSubviewToFront(text);
}

void PostDetailReplyBox::observeKeyboard() {
    UserInfoViewController &p = page_;
    QPointer<UserInfoViewController> self(&p);
    auto shows = [self](const fnd::Notification &n) {
        if (self)
            self->replyBox_->keyboardWillShow(n);
    };
    auto &nc = fnd::NotificationCenter::defaultCenter();
    nc.addObserver(&p, ui::kKeyboardWillShowNotification, shows);
    // The keyboard can change height while it is open, for instance from 216 to 252. The same
    // handler serves, because it places the bar by the full height and not by a difference.
    nc.addObserver(&p, ui::kKeyboardWillChangeFrameNotification, shows);
    nc.addObserver(&p, ui::kKeyboardWillHideNotification, [self](const fnd::Notification &) {
        if (self)
            self->replyBox_->keyboardWillHide();
    });
}

void PostDetailReplyBox::keyboardWillShow(const fnd::Notification &n) {
    if (!page_.clearView_)
        return;
    page_.clearView_->setHidden(false);
    autoMovekeyBoard(ui::keyboardFrame(n.userInfo).height());
}

void PostDetailReplyBox::keyboardWillHide() {
    if (!page_.clearView_)
        return;
    page_.clearView_->setHidden(true);
    autoMovekeyBoard(0);
}

void PostDetailReplyBox::autoMovekeyBoard(double keyboardHeight) {
    ui::View *inputView = page_.inputView_;
    if (!inputView || !inputView->superview())
        return;
    QPointer<ui::View> input = inputView;
    const double parentHeight = inputView->superview()->height();
    ui::View::animate(
        0.25, 0, ui::AnimationOptionCurveEaseInOut,
        [input, parentHeight, keyboardHeight] {
            // Computed from the parent's bottom edge, so repeated notifications do not add up.
            // With a parent 480 high, a keyboard of 216 and a bar of 44, y is 220; with the
            // keyboard gone it is 436. The bar's height is read here, so a bar that has grown is
            // placed correctly too.
            if (input && input->superview())
                input->setFrame(QRectF(0, parentHeight - keyboardHeight - input->height(), input->superview()->width(), input->height()));
        },
        [input](bool) {
            if (input && input->superview())
                input->superview()->bringSubviewToFront(input);
        });
}

bool PostDetailReplyBox::shouldBeginEditing() {
    UserInfoViewController &p = page_;
    // Without a login the login page opens instead of the keyboard, and false keeps editing from
    // starting. After the login the page comes back, but the box is not opened again by this code.
    if (anonymous()) {
        QPointer<UserInfoViewController> self(&p);
        p.pushLoginView([self] {
            if (self)
                common::popToSelf(self);
        });
        return false;
    }
    // Type 7 is the forwards list. The page goes to the comments tab first, so the comment is
    // written under the list it will appear in.
    if (p.tableView_ && p.tableView_->type() == 7)
        p.onReplyBtnClicked();
    return true;
}

void PostDetailReplyBox::didBeginEditing() {
    // Setting the offset to its present value without animation stops a scroll that is still
    // running.
    if (page_.tableView_)
        page_.tableView_->setContentOffset(page_.tableView_->contentOffset(), false);
}

void PostDetailReplyBox::willChangeHeight(GrowingTextView *input, double height) {
    ui::View *inputView = page_.inputView_;
    if (!inputView)
        return;
    // Negative when the field grows: from 30 to 48 gives -18, so the bar's top moves up by 18 and
    // its height grows by 18. The bottom edge stays on the keyboard.
    const double d = input->height() - height;
    inputView->setFrame(QRectF(inputView->x(), inputView->y() + d, inputView->width(), inputView->height() - d));
}

bool PostDetailReplyBox::touchClosesBox(const ui::Touch &touch) {
    ui::View *clear = page_.clearView_;
    // False means the touch was not used here: the box is closed or the touch fell outside the
    // clear area.
    if (!clear || clear->isHidden() || !clear->pointInside(touch.locationInView(clear)))
        return false;
    hideTextView();
    return true;
}

void PostDetailReplyBox::answer(QObject *row) {
    auto *post = qobject_cast<WeiBo *>(row);
    if (!post)
        return;
    // The target keeps only the answered comment's id: the row may go while the box is open.
    page_.replyTarget_ = ModelFactory::make<WeiBo>();
    page_.replyTarget_->setTid(post->tid());
    page_.replyTarget_->setNickname(post->nickname());
    // The target is set before the box opens, so a text sent from it already has its addressee.
    showTextViewWithHolder(QStringLiteral("回复:%1").arg(post->nickname()));
}

void PostDetailReplyBox::showTextViewWithHolder(const QString &holder) {
    if (!page_.commentTextView_)
        return;
    page_.commentTextView_->setPlaceholder(holder);
    // Taking focus brings up the keyboard, whose notification then moves the bar; nothing is moved
    // here.
    page_.commentTextView_->becomeFirstResponder();
}

void PostDetailReplyBox::hideTextView() {
    GrowingTextView *text = page_.commentTextView_;
    if (!text)
        return;
    // Closing discards the draft as well as the target, so the next comment does not go to the one
    // answered before.
    text->resignFirstResponder();
    text->setPlaceholder(QString());
    text->setText(QString());
    page_.replyTarget_.reset();
}

void PostDetailReplyBox::sendComment() {
    if (!page_.commentTextView_)
        return;
    const QString text = page_.commentTextView_->text();
    if (text.isEmpty()) {
        (new ui::AlertView(QStringLiteral("温馨提示"), QStringLiteral("请输入评论内容"), nullptr, QStringLiteral("确定")))->show();
        return;
    }
    WeiBo *target = page_.replyTarget();
    if (!target)
        return;
    // Must come before hideTextView(), which clears the field and drops replyTarget_, the object
    // the target may be.
    sendAsComment(target->tid(), text);
    hideTextView();
}

// Sent through a post object of the page's own that holds the target's id, so the shared post's
// requests go on undisturbed and the target may go while the text is on its way.
void PostDetailReplyBox::sendAsComment(const QString &tid, const QString &text) {
    UserInfoViewController &p = page_;
    // The page has one sender, so a new comment cancels a request still running for the last one.
    if (p.sender_)
        p.sender_->cancelRequest();
    p.sender_.reset(new WeiBo);
    p.sender_->setTid(tid);
    p.sender_->allocContext(Session::sharedSession());
    QPointer<UserInfoViewController> self(&p);
    // Attached before the request starts, so that even an immediate answer is heard.
    p.sender_->context()->addObserver(&p, QStringLiteral("status"), [self](const fnd::KeyChange &c) {
        if (self)
            self->replyBox_->sendStatusChanged(int(c.newValue.toInt64()));
    });
    p.sender_->plzfWeiBo(Session::sharedSession(), text, 2, p.sender_.get());
    common::showActivityIndicator(&p);
}

void PostDetailReplyBox::sendStatusChanged(int status) {
    // Values other than 3 and 4 are passed over, and the spinner keeps running until one of them
    // arrives.
    if (status == 3) {
        iVelum::makeText(QStringLiteral("发送成功"))->show();
        common::hideActvityIndicator(&page_);
        // The list and its count read again, so the comment just sent shows where it belongs.
        page_.refreshReplyList();
    } else if (status == 4) {
        common::hideActvityIndicator(&page_);
        // Code 0 stands in when the sender is already gone, so a message is shown in either case.
        iVelum::makeText(ContextError::errorString(page_.sender_ ? page_.sender_->error().code() : 0))->show();
    }
}
