#pragma once
// What a screen listing rooms answers when a room row or a room's cover is tapped. The tables
// pass no first argument and the tapped room as the sender.

#include <memory>

class QObject;
class Room;

class RoomCellDelegate {
public:
    virtual ~RoomCellDelegate() = default;
    virtual void roomCellClicked(QObject *cell, const std::shared_ptr<Room> &room) = 0;
    virtual void roomCellFaceClicked(QObject *cell, const std::shared_ptr<Room> &room) = 0;
};
