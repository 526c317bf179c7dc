#pragma once
// A room row: the coloured strip, the cover or the live user's face, the owner's name with his
// gender and level badges following the text, the room's name, its audience and a lock.

#include "TableViewCell.h"

#include <memory>

class LiveUser;
class Room;
class UIAsyncImageView;
namespace ui {
class ImageView;
class Label;
}

class LiveRoomFriendTableViewCell : public ui::TableViewCell {
    Q_OBJECT
public:
    static constexpr double kRowHeight = 81;
    static constexpr double kMaxOwnerWidth = 180;
    explicit LiveRoomFriendTableViewCell(const QString &reuseIdentifier = QStringLiteral("LiveRoomFriendTableViewCell"));

    void fillWithRoom(const Room &room, int row);
    void fillWithUser(const LiveUser &user, int row);

    ui::ImageView *colorImageView() const { return strip_; }
    UIAsyncImageView *faceAsyImgView() const { return face_; }
    ui::Label *ownerName() const { return owner_; }
    ui::ImageView *userGender() const { return gender_; }
    UIAsyncImageView *levelImageView() const { return level_; }
    ui::Label *roomName() const { return roomName_; }
    ui::Label *peopleCountLabel() const { return count_; }
    ui::ImageView *lockImage() const { return lock_; }

private:
    // The owner text and its badges; `levelUrl` may be empty.
    void fillOwner(const QString &name, int gender, const QString &levelUrl);
    void fillRoomLine(const QString &name, int userCount, bool needPwd, int row);

    ui::ImageView *strip_ = nullptr;
    UIAsyncImageView *face_ = nullptr;
    ui::Label *owner_ = nullptr;
    ui::ImageView *gender_ = nullptr;
    UIAsyncImageView *level_ = nullptr;
    ui::Label *roomName_ = nullptr;
    ui::Label *count_ = nullptr;
    ui::ImageView *lock_ = nullptr;
};
