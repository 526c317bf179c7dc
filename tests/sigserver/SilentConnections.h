#pragma once
// Connections to a server on loopback that connect and say nothing; closed when it goes.

#include <QJsonObject>

#include <optional>
#include <vector>

struct SilentConnections {
    std::vector<int> fds;
    SilentConnections() = default;
    ~SilentConnections();
    SilentConnections(const SilentConnections &) = delete;
    SilentConnections &operator=(const SilentConnections &) = delete;

    // Opens `count` more to 127.0.0.1:`port`; false when one could not connect.
    bool open(int port, int count);
    // How many of them the server closed (what it closed has reached us by the time it answered
    // a later connection), past the line that said why.
    int closedByServer() const;
    // The last line the server sent on `fd` before it closed it (empty when it said nothing);
    // nothing while the connection stands.
    static std::optional<QJsonObject> lastWords(int fd);
};
