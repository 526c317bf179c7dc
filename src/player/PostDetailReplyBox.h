#pragma once
// PostDetailReplyBox: the post detail page's reply box: the input bar at the bottom that follows
// the keyboard, the dimming view that closes it, the chosen comment it answers, and sending its
// text as a comment through a post object of the page's own.
// Belongs to UserInfoViewController, which owns it and whose state it works on.

#include <QString>

class GrowingTextView;
class QObject;
class UserInfoViewController;
namespace fnd {
struct Notification;
}
namespace ui {
class Touch;
}

class PostDetailReplyBox {
public:
    explicit PostDetailReplyBox(UserInfoViewController &page) : page_(page) {}
    PostDetailReplyBox(const PostDetailReplyBox &) = delete;
    PostDetailReplyBox &operator=(const PostDetailReplyBox &) = delete;

    void build(double width, double height);
    void observeKeyboard();

    void keyboardWillShow(const fnd::Notification &n);
    void keyboardWillHide();
    void autoMovekeyBoard(double keyboardHeight);
    bool shouldBeginEditing();
    void didBeginEditing();
    void willChangeHeight(GrowingTextView *input, double height);
    // Whether the touch closed the box (a tap on the dimming view above it).
    bool touchClosesBox(const ui::Touch &touch);

    void answer(QObject *row);
    void showTextViewWithHolder(const QString &holder);
    void hideTextView();
    void sendComment();
    void sendAsComment(const QString &tid, const QString &text);

private:
    void sendStatusChanged(int status);

    UserInfoViewController &page_;
};
