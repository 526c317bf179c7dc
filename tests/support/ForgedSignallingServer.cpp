/*
 * Accepts loopback connections on a background thread and sends back one canned JSON line for each
 * newline-terminated line it receives, whatever that line says. start() sets up the listening
 * socket and then launches serve(), which alone handles the client sockets and their partial
 * input. Received bytes reach the caller through heard_ under mutex_, while the connection count
 * and the stop flag are atomics.
 */
#include "ForgedSignallingServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <vector>

namespace {
QByteArray forgedAnswer() {
    const QJsonObject turn{{"turn", "forged.1"}, {"rid", "1005"},  {"uid", "13"},       {"name", "冒名"},   {"gender", "1"},
                           {"level", "1"},       {"bzid", "1"},    {"songname", "假歌"}, {"score", "999999"}, {"sung", "1"},
                           {"giftcount", "0"},   {"giftvalue", "0"}};
    const QJsonObject answer{{"cmd", "challenge"},
                             {"type", "challenge"},
                             {"flag", "ack"},
                             {"error", 0},
                             {"tag", "0"},
                             {"nonce", QString(32, u'b')},
                             {"proof", QString(64, u'a')},
                             {"instance", "forged"},
                             {"result", QJsonObject{{"instance", "forged"}, {"turns", QJsonArray{turn}}}}};
    return QJsonDocument(answer).toJson(QJsonDocument::Compact) + '\n';
}
}  // namespace

ForgedSignallingServer::~ForgedSignallingServer() {
    stop_ = true;
    // The thread still polls and accepts on listen_, so it has to be gone before the descriptor is
    // closed.
    if (thread_.joinable())
        thread_.join();
    if (listen_ >= 0)
        ::close(listen_);
}

bool ForgedSignallingServer::start(int port) {
    listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const int one = 1;
    if (listen_ >= 0)
        ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(quint16(port));
    ::inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    socklen_t length = sizeof a;
    if (listen_ < 0 || ::bind(listen_, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(listen_, 16) != 0 ||
        ::getsockname(listen_, reinterpret_cast<sockaddr *>(&a), &length) != 0)
        return false;
    // With port 0 the kernel picks the port at bind, so the number is read back from the socket
    // instead of copied from the argument.
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { serve(); });
    return true;
}

QByteArray ForgedSignallingServer::heard() const {
    std::lock_guard lock(mutex_);
    return heard_;
}

void ForgedSignallingServer::serve() {
    std::map<int, QByteArray> clients;
    while (!stop_) {
        // Rebuilt each round with the listener in slot 0 and the clients after it. A client
        // accepted in this round is first read in the next one.
        std::vector<pollfd> fds{{listen_, POLLIN, 0}};
        for (const auto &[fd, in] : clients)
            fds.push_back({fd, POLLIN, 0});
        // A timeout leads back to the test of stop_, so an idle server notices it within about 50
        // ms.
        if (::poll(fds.data(), fds.size(), 50) <= 0)
            continue;
        // The listener is non-blocking, so accept4() fails once the queue is empty and that ends
        // the inner loop.
        if (fds[0].revents & POLLIN)
            for (int s; (s = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
                clients.emplace(s, QByteArray());
                ++connections_;
            }
        for (size_t i = 1; i < fds.size(); ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char buf[4096];
            const ssize_t n = ::recv(fds[i].fd, buf, sizeof buf, MSG_DONTWAIT);
            QByteArray &in = clients[fds[i].fd];
            if (n <= 0) {
                ::close(fds[i].fd);
                // This leaves `in` dangling, so the loop must move on at once.
                clients.erase(fds[i].fd);
                continue;
            }
            in.append(buf, n);
            {
                std::lock_guard lock(mutex_);
                heard_.append(buf, n);
            }
            // One read may bring half a line or several: "a\nb\nc" draws two answers, and "c"
            // waits for the rest of its line.
            for (qsizetype end = in.indexOf('\n'); end >= 0; end = in.indexOf('\n')) {
                in.remove(0, end + 1);
                const QByteArray answer = forgedAnswer();
                ::send(fds[i].fd, answer.constData(), size_t(answer.size()), MSG_NOSIGNAL);
            }
        }
    }
    for (const auto &[fd, in] : clients)
        ::close(fd);
}
