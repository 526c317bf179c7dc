#pragma once
// The room's user bar under the video area: the singer's avatar, name (at most 190 pt, the marks
// after it follow its width), gender, level and verified marks, the song's name and length, and
// the video switch. Without a singer it says so. In a match room the room's ranking button stands
// on the bar's right end (kRankTop), where a show's video switch stands in other rooms, clear of the
// lyric above the bar; it stays there while the bar slides away, and the switch of a video show
// goes above it.

#include "View.h"

#include <memory>

class SocketUser;
class UIAsyncImageView;
namespace ui {
class Button;
class ImageView;
class Label;
}

class RoomUserBar : public ui::View {
    Q_OBJECT
public:
    static constexpr double kNameMaxWidth = 190;
    static constexpr double kHeight = 44;
    // The top of the match room's ranking button (32 pt square, 8 pt from the right end), in the
    // bar's coordinates: the video switch's own place, below the lyric's lines.
    static constexpr double kRankTop = 6;

    explicit RoomUserBar(const QRectF &frame);

    // Redraws from the singer (null or without a positive uid: nobody sings). `video` is the
    // singer's show kind; `canPlayVideo` picks the switch's picture.
    void showSinger(const std::shared_ptr<SocketUser> &singer, bool video, bool canPlayVideo, bool matchRoom);
    // "%02d:%02d" of a song length in milliseconds (minutes may pass 99).
    static QString songLength(double bztimeMs);
    // The singer the bar shows (the avatar's custom object), or null.
    const SocketUser *shownSinger() const { return singer_.get(); }

    UIAsyncImageView *userHeadImageView() const { return head_; }
    ui::Label *userNameLabel() const { return name_; }
    ui::ImageView *genderImageView() const { return gender_; }
    UIAsyncImageView *userLevelImageView() const { return level_; }
    ui::ImageView *authImageView() const { return auth_; }
    ui::Label *songNameLabel() const { return songName_; }
    ui::Label *songTimeLabel() const { return songTime_; }
    ui::Label *morenLabel() const { return moren_; }
    ui::Button *videoOffButton() const { return videoOff_; }

    // The video switch above the bar's top edge (over the ranking button in a match room) stands
    // in the video area: the bar takes the touches that land on it.
    bool pointInside(const QPointF &point) const override;

private:
    UIAsyncImageView *head_ = nullptr;
    ui::Label *name_ = nullptr;
    ui::ImageView *gender_ = nullptr;
    UIAsyncImageView *level_ = nullptr;
    ui::ImageView *auth_ = nullptr;
    ui::Label *songName_ = nullptr;
    ui::Label *songTime_ = nullptr;
    ui::Label *moren_ = nullptr;
    ui::Button *videoOff_ = nullptr;
    double videoTop_ = 0;
    std::shared_ptr<SocketUser> singer_;
};
