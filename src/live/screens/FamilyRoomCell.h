#pragma once
// A family row (81 pt): strip, cover, lock, family name (moved right of the video mark when the
// family room has video), audience, welcome text and the shadow under a section's last row.

#include "TableViewCell.h"

class Room;
class UIAsyncImageView;
namespace ui {
class ImageView;
class Label;
}

class FamilyRoomCell : public ui::TableViewCell {
    Q_OBJECT
public:
    static constexpr double kRowHeight = 81;
    explicit FamilyRoomCell(const QString &reuseIdentifier = QStringLiteral("FamilyRoomCell"));

    void cellForRoom(const Room &room);

    UIAsyncImageView *roomImageView() const { return cover_; }
    ui::ImageView *lockImageView() const { return lock_; }
    ui::Label *roomNameLabel() const { return name_; }
    ui::Label *roomNumberLabel() const { return count_; }
    ui::Label *roomWelcomeLabel() const { return welcome_; }
    ui::ImageView *colorImageView() const { return strip_; }
    ui::ImageView *shadowImageView() const { return shadow_; }
    ui::ImageView *videoIconImageView() const { return video_; }

private:
    UIAsyncImageView *cover_ = nullptr;
    ui::ImageView *lock_ = nullptr;
    ui::Label *name_ = nullptr;
    ui::Label *count_ = nullptr;
    ui::Label *welcome_ = nullptr;
    ui::ImageView *strip_ = nullptr;
    ui::ImageView *shadow_ = nullptr;
    ui::ImageView *video_ = nullptr;
};
