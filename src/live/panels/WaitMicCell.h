#pragma once
// One row of the room's user lists (mic queue, audience, family members and applications): the
// avatar, the name with its gender, level and verified badges following the text, the song line,
// the video mark, and a state mark that depends on the list (on-mic animation, admin marks,
// family roles) or, for applications, the approve button and the decision text.

#include "TableViewCell.h"

#include <QPointer>

#include <memory>

class KBaseViewController;
class KTableViewButton;
class LiveUser;
class Room;
class UIAsyncImageView;
namespace ui {
class ImageView;
class Label;
class View;
}

class WaitMicCell : public ui::TableViewCell {
    Q_OBJECT
public:
    static constexpr double kRowHeight = 58;
    static constexpr double kNameX = 68;
    explicit WaitMicCell(const QString &reuseIdentifier);

    // The row's user and what the row shows of him; `nameText` is the label's text.
    void cellForWaitCell(const std::shared_ptr<LiveUser> &user);
    // The name label takes the text's width up to `maxWidth`; the badges follow its end.
    void layoutName(const QString &nameText, double maxWidth);

    UIAsyncImageView *UserHeadImageView() const { return head_; }
    UIAsyncImageView *levelImageView() const { return level_; }
    ui::Label *userNameLabel() const { return name_; }
    ui::Label *songNameLabel() const { return song_; }
    ui::ImageView *genderImageView() const { return gender_; }
    ui::ImageView *onMicImageView() const { return onMic_; }
    ui::ImageView *videoIconImageView() const { return video_; }
    ui::ImageView *authImageView() const { return auth_; }
    ui::View *isSingView() const { return singView_; }
    ui::ImageView *lastCellShadow() const { return shadow_; }
    KTableViewButton *applyButton() const { return apply_; }
    ui::Label *applyStatusLabel() const { return applyStatus_; }

    int userType = 0;
    std::shared_ptr<LiveUser> currentUser;
    // The screen that owns the list (weak): the avatar opens the user card over it.
    QPointer<KBaseViewController> viewController;
    std::shared_ptr<Room> room;

    // The avatar's tap: the card of another user; the own row does nothing.
    void showUserHead();

private:
    void showStateMark();
    // Moves the name and its badges to the line at `y`.
    void placeNameLine(double y);

    UIAsyncImageView *head_ = nullptr;
    UIAsyncImageView *level_ = nullptr;
    ui::Label *name_ = nullptr;
    ui::Label *song_ = nullptr;
    ui::ImageView *gender_ = nullptr;
    ui::ImageView *onMic_ = nullptr;
    ui::ImageView *video_ = nullptr;
    ui::ImageView *auth_ = nullptr;
    ui::View *singView_ = nullptr;
    ui::ImageView *shadow_ = nullptr;
    KTableViewButton *apply_ = nullptr;
    ui::Label *applyStatus_ = nullptr;
};
