#pragma once
// A page of room users carried by a message ("users").

#include <memory>
#include <vector>

class SocketDecodeContext;
class SocketUser;
namespace fnd {
class Value;
}

class SocketUserList {
public:
    int total = 0, page = 0, count = 0, limit = 0;
    std::vector<std::shared_ptr<SocketUser>> userList;

    // Reads the four counters and appends one user per element of "users".
    void decodeSocketUserList(const fnd::Value &d, const SocketDecodeContext &context);
    bool hasMoreData() const { return true; }
};
