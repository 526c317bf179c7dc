// A loopback port whose listener never accepts: the kernel completes a client's TCP connect, and
// then nothing ever answers. A connection to it stays waiting until the client gives up.
#pragma once

#include <cstdint>

class SilentListener {
public:
    SilentListener();
    ~SilentListener();
    SilentListener(const SilentListener &) = delete;
    SilentListener &operator=(const SilentListener &) = delete;
    uint16_t port() const { return _port; }

private:
    int _fd = -1;
    uint16_t _port = 0;
};
