#pragma once
// Whatever listens on the signalling server's port while that server is down (another local
// user's program): it keeps every byte it is sent, and answers every line with one made to pass
// for any answer the API server waits for (a challenge's, with a proof of no key; a new start's;
// a list of finished turns with a score of 999999). Runs on a thread of its own.

#include <QByteArray>

#include <atomic>
#include <mutex>
#include <thread>

class ForgedSignallingServer {
public:
    ForgedSignallingServer() = default;
    ~ForgedSignallingServer();
    ForgedSignallingServer(const ForgedSignallingServer &) = delete;
    ForgedSignallingServer &operator=(const ForgedSignallingServer &) = delete;

    // Listens on 127.0.0.1:`port` (an ephemeral one when 0); false when it cannot.
    bool start(int port = 0);
    int port() const { return port_; }
    int connections() const { return connections_; }
    // Everything it was sent so far.
    QByteArray heard() const;

private:
    void serve();

    int listen_ = -1;
    int port_ = 0;
    std::atomic<int> connections_{0};
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    QByteArray heard_;
    std::thread thread_;
};
