#pragma once
// The user page and the room a message carries.

#include <memory>

class Room;
class SocketUserList;

class SocketResult {
public:
    SocketResult();
    ~SocketResult();

    std::shared_ptr<SocketUserList> userList;
    // The room decoded from the message; made on first use (most messages carry none).
    std::shared_ptr<Room> room();
    bool hasRoom() const { return bool(room_); }
    bool isErrored() const { return false; }

private:
    std::shared_ptr<Room> room_;
};
