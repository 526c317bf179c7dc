#pragma once
// One room tile of the room grid: its cover (the tap target, keeping the room it shows), name,
// audience count and a lock for rooms with a password.

#include "View.h"

#include <cstdint>
#include <memory>

class Room;
class UIAsyncImageView;
namespace ui {
class ImageView;
class Label;
}

class LiveRoomGrideView : public ui::View {
    Q_OBJECT
public:
    explicit LiveRoomGrideView(const QRectF &frame);
    ~LiveRoomGrideView() override;

    // Shows `room`; null hides the tile (a row's unused places).
    void fill(const std::shared_ptr<Room> &room);
    const std::shared_ptr<Room> &room() const { return room_; }

    UIAsyncImageView *roomCoverAsyImg() const { return cover_; }
    ui::Label *roomName() const { return name_; }
    ui::Label *roomPeopleCount() const { return count_; }
    ui::ImageView *lockimgView() const { return lock_; }

private:
    void showCover(const QString &url);

    UIAsyncImageView *cover_ = nullptr;
    ui::Label *name_ = nullptr;
    ui::Label *count_ = nullptr;
    ui::ImageView *lock_ = nullptr;
    std::shared_ptr<Room> room_;
    std::uint64_t coverLoad_ = 0;   // the cover download running, 0 when none
};
