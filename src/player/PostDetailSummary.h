#pragma once
// PostDetailSummary: the author summary under the post detail page's header: follow with the
// author's fan count, favourite with its heart animation, comment, forward and the author's
// album, each with the request it sends on a model of its own.
// Belongs to UserInfoViewController, which owns it and whose state it works on.

#include <QString>

class UserInfoViewController;
namespace ui {
class Button;
class Control;
class Label;
}

class PostDetailSummary {
public:
    explicit PostDetailSummary(UserInfoViewController &page) : page_(page) {}
    PostDetailSummary(const PostDetailSummary &) = delete;
    PostDetailSummary &operator=(const PostDetailSummary &) = delete;

    void build(double width);
    ui::Button *button(int tag) const;
    void updateView();
    void showCounts();   // the favourite, comment and forward counts of the shown post
    void doAction(int kind);
    void onButtonClick(ui::Control *sender);
    void showFollowState();

    void firstAnimation();
    void resetView();
    void disappearAnimation();

private:
    void statusChanged(int kind, int status);
    void showFans(const QString &count);
    void showPhotoCount();   // "相册" with the author's photo count once it is known

    UserInfoViewController &page_;
    ui::Label *followLabel_ = nullptr;   // "关注", beside the fan count
    QString photosOf_;                   // the author whose photo count the page holds
};
