/*
 * Starts with an empty user page and creates the room on demand, so hasRoom() turns true after
 * room().
 */
#include "SocketResult.h"

#include "ModelSupport.h"
#include "Room.h"
#include "SocketUserList.h"

SocketResult::SocketResult() : userList(std::make_shared<SocketUserList>()) {}
SocketResult::~SocketResult() = default;

std::shared_ptr<Room> SocketResult::room() {
    if (!room_)
        room_ = ModelSupport::makeModel<Room>();
    return room_;
}
