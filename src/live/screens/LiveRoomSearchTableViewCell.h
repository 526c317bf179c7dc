#pragma once
// A search result: a room ("LiveRoomSearchTableViewCell") or a family ("FamilySearchCell"):
// strip, cover, name (moved right of the video mark for video rooms), "管理员: " and the owner
// with his gender badge right after the text, audience, lock, online sign, id or member count
// and the welcome text.

#include "TableViewCell.h"

class Room;
class UIAsyncImageView;
namespace ui {
class ImageView;
class Label;
}

class LiveRoomSearchTableViewCell : public ui::TableViewCell {
    Q_OBJECT
public:
    static constexpr double kRowHeight = 81;
    explicit LiveRoomSearchTableViewCell(const QString &reuseIdentifier);

    // `ownerGap` and `ownerX` are the table's measure of the first cell (see the table).
    void fill(const Room &room, int row, bool family, double ownerGap, double ownerX);

    ui::ImageView *colorImageView() const { return strip_; }
    UIAsyncImageView *faceAsyImgView() const { return face_; }
    ui::Label *roomName() const { return roomName_; }
    ui::Label *ownerName() const { return owner_; }
    ui::ImageView *roomSignImageView() const { return sign_; }
    ui::Label *peopleCountLabel() const { return count_; }
    ui::ImageView *userGender() const { return gender_; }
    ui::ImageView *lockImage() const { return lock_; }
    ui::Label *roomID() const { return roomID_; }
    ui::Label *welcomeLabel() const { return welcome_; }
    ui::ImageView *videoIconImageView() const { return video_; }

private:
    ui::ImageView *strip_ = nullptr;
    UIAsyncImageView *face_ = nullptr;
    ui::Label *roomName_ = nullptr;
    ui::Label *owner_ = nullptr;
    ui::ImageView *sign_ = nullptr;
    ui::Label *count_ = nullptr;
    ui::ImageView *gender_ = nullptr;
    ui::ImageView *lock_ = nullptr;
    ui::Label *roomID_ = nullptr;
    ui::Label *welcome_ = nullptr;
    ui::ImageView *video_ = nullptr;
};
