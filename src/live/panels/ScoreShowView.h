#pragma once
// The panel that pops up over a match room after one's own song: the singer, his place, the
// song, the gifts it earned and its score. The share button (tag 1) hands a watermarked picture
// of the panel to the live share screen and closes; the close button (tag 2) only closes.

#include "View.h"

#include <QPointer>

#include <memory>

class KBaseViewController;
class LiveUser;
class Room;
class UIAsyncImageView;
namespace ui {
class Button;
class ImageView;
class Label;
}

class ScoreShowView : public ui::View {
    Q_OBJECT
public:
    enum Tag { kShare = 1, kClose = 2 };
    static constexpr double kPopSeconds = 0.3;

    explicit ScoreShowView(const QRectF &frame);
    static ScoreShowView *createView(const QRectF &frame) { return new ScoreShowView(frame); }

    std::shared_ptr<Room> currentRoom;
    // The room screen that shows the panel and pushes the share screen.
    QPointer<KBaseViewController> viewController;

    void updateScoreView(const std::shared_ptr<LiveUser> &user);
    void snapAndShare(int tag);
    void removeSelf();

    ui::View *shareView() const { return shareView_; }
    UIAsyncImageView *headImageView() const { return head_; }
    ui::Label *userNameLabel() const { return name_; }
    ui::Label *rankLabel() const { return rank_; }
    ui::Label *songNameLabel() const { return song_; }
    ui::Label *giftNumberLabel() const { return giftNumber_; }
    ui::Label *giftValueLabel() const { return giftValue_; }
    ui::Label *scoreLabel() const { return score_; }
    ui::ImageView *genderImageView() const { return gender_; }
    ui::Button *button(int tag) const { return tag == kShare ? share_ : close_; }

private:
    ui::Label *addLabel(const QRectF &frame, double size, const QColor &colour);

    std::shared_ptr<LiveUser> currentUser_;
    ui::View *shareView_ = nullptr;
    UIAsyncImageView *head_ = nullptr;
    ui::View *nameView_ = nullptr;
    ui::Label *name_ = nullptr;
    ui::Label *rank_ = nullptr;
    ui::Label *song_ = nullptr;
    ui::Label *giftNumber_ = nullptr;
    ui::Label *giftValue_ = nullptr;
    ui::Label *score_ = nullptr;
    ui::ImageView *gender_ = nullptr;
    UIAsyncImageView *rankImage_ = nullptr;
    ui::Button *share_ = nullptr;
    ui::Button *close_ = nullptr;
};
