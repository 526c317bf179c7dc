/*
 * Accepts one client on a loopback socket and takes it through the handshake and the steps on a
 * thread of its own. readSome() hands the client's bytes to the observer and then appends them to
 * _received, and the waits in run() search that record until it is long enough or holds the
 * awaited text. Callers share the record through received(), under _lock, while the progress flags
 * are atomics. The polls last 20 ms, so that the loops around them notice _stop. The static
 * functions use no server object: they build the bytes for a step's reply, or decode a record.
 */
#include "ScriptServer.h"

#include "RTMPMessageFactory.h"
#include "RtmpTestSession.h"

#include <algorithm>
#include <chrono>
#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

ScriptServer::ScriptServer(std::vector<Step> steps, Observer observer)
    : _steps(std::move(steps)), _observer(std::move(observer)) {
    _listen = ::socket(AF_INET, SOCK_STREAM, 0);
    // A flooding server's side holds little of what the client sends: the client's bytes pile up
    // on the client's side, where they are looked at, rather than in the socket buffers.
    if (std::any_of(_steps.begin(), _steps.end(), [](const Step &step) { return step.flood; })) {
        // Set before listen(), because an accepted socket takes its receive buffer size from the
        // listening one.
        int small = 4096;
        ::setsockopt(_listen, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    }
    // The port stays 0, so the system picks a free one; getsockname() below tells which.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(_listen, reinterpret_cast<sockaddr *>(&a), sizeof a);
    ::listen(_listen, 1);
    socklen_t len = sizeof a;
    ::getsockname(_listen, reinterpret_cast<sockaddr *>(&a), &len);
    _port = ntohs(a.sin_port);
    // Started last: run() uses the socket and the steps at once, and a client can already connect
    // when the constructor returns.
    _thread = std::thread([this] { run(); });
}

// The join comes before the close, since run() may still be polling _listen.
ScriptServer::~ScriptServer() {
    _stop = true;
    _thread.join();
    ::close(_listen);
}

std::vector<uint8_t> ScriptServer::received() const {
    std::lock_guard lock(_lock);
    return _received;
}

// False means that the connection has ended or failed; a poll that times out returns true, so
// callers loop on. The observer runs without the lock and before the bytes enter the record.
bool ScriptServer::readSome(int fd) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 20) != 1)
        return true;
    uint8_t buffer[4096];
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0)
        return false;
    if (_observer)
        _observer(buffer, size_t(n));
    std::lock_guard lock(_lock);
    _received.insert(_received.end(), buffer, buffer + n);
    return true;
}

// Reads a trickle: a few bytes every 20 ms, so that the client's bytes pile up on its side.
bool ScriptServer::flood(int fd, const std::vector<uint8_t> &bytes) {
    size_t offset = 0;
    auto lastRead = std::chrono::steady_clock::now();
    while (!_stop) {
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, 20) == 1) {
            ssize_t n = ::send(fd, bytes.data() + offset, bytes.size() - offset, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                return false;
            // A partial send resumes where it stopped, keeping the repeated messages whole on the
            // wire: at offset 900 of 1000 bytes, 100 more taken wrap it to 0.
            if (n > 0)
                offset = (offset + size_t(n)) % bytes.size();

        }
        // At most 16 bytes per 20 ms, about 800 a second. They are dropped, reaching neither the
        // record nor the observer.
        if (std::chrono::steady_clock::now() - lastRead >= std::chrono::milliseconds(20)) {
            lastRead = std::chrono::steady_clock::now();
            uint8_t some[16];
            if (::recv(fd, some, sizeof some, MSG_DONTWAIT) == 0)
                return false;
        }
    }
    // Never true, so run() skips its final reading loop and closes the socket.
    return false;
}

namespace {
int occurrences(const std::vector<uint8_t> &bytes, const std::string &text) {
    int n = 0;
    // Moves on by one byte after a match, so overlapping matches count too: "aa" is found twice in
    // "aaa".
    for (auto it = bytes.begin(); (it = std::search(it, bytes.end(), text.begin(), text.end())) != bytes.end(); ++it)
        ++n;
    return n;
}
constexpr size_t kHandshake = 1 + 1536 + 1536; // C0 C1 C2
}  // namespace

void ScriptServer::run() {
    pollfd p{_listen, POLLIN, 0};
    while (!_stop && ::poll(&p, 1, 20) == 0) {
    }
    if (_stop)
        return;
    int c = ::accept(_listen, nullptr, nullptr);
    _accepted = true;
    bool open = true;
    auto have = [&](size_t n) {
        while (open && !_stop && received().size() < n)
            open = readSome(c);
        return open && !_stop;
    };
    // C0 and C1 are 1 + 1536 bytes. The answer cannot wait for C2, which a client sends only after
    // it has S1.
    if (have(1537)) {
        std::vector<uint8_t> reply(1 + 2 * 1536, 0);
        reply[0] = 3;
        std::vector<uint8_t> got = received();
        std::copy(got.begin() + 1, got.begin() + 1537, reply.begin() + 1 + 1536); // S2 echoes C1
        (void)!::write(c, reply.data(), reply.size());
    }
    bool reading = true;
    if (have(kHandshake)) {
        {
            // Leaves the record starting at the first chunk after the handshake; bytes read beyond
            // C2 in the same read stay.
            std::lock_guard lock(_lock);
            _received.erase(_received.begin(), _received.begin() + kHandshake);
        }
        for (const Step &step : _steps) {
            // Counts over the whole record, not from the previous step: to wait for a second
            // "createStream", a step needs occurrence 2.
            while (open && !_stop && !step.waitFor.empty() && occurrences(received(), step.waitFor) < step.occurrence)
                open = readSome(c);
            if (!open || _stop)
                break;
            if (!step.reply.empty())
                (void)!::write(c, step.reply.data(), step.reply.size());
            if (step.close) {
                ::shutdown(c, SHUT_RDWR);
                open = false;
                break;
            }
            if (step.reset) {
                // Lingering off: the close discards what is unsent or unread and sends a reset.
                linger off{1, 0};
                ::setsockopt(c, SOL_SOCKET, SO_LINGER, &off, sizeof off);
                ::close(c);
                // Keeps the close at the end from closing this descriptor number again.
                c = -1;
                open = false;
                break;
            }
            if (step.flood) {
                open = flood(c, step.reply);
                break;
            }
            if (step.stopReading) {
                reading = false;
                break;
            }
            // Lasts until the client goes or the server is stopped, so steps after a repeating one
            // are not played.
            for (auto last = std::chrono::steady_clock::now(); step.repeatMs > 0 && open && !_stop;) {
                open = readSome(c);
                if (std::chrono::steady_clock::now() - last >= std::chrono::milliseconds(step.repeatMs)) {
                    last = std::chrono::steady_clock::now();
                    (void)!::write(c, step.reply.data(), step.reply.size());
                }
            }
        }
    }
    // Set while the connection may still be open: the loop below goes on recording, or holds the
    // socket unread after stopReading.
    _finished = true;
    while (open && !_stop) {
        if (reading)
            open = readSome(c);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (c >= 0)
        ::close(c);
}

std::vector<uint8_t> ScriptServer::Wire(Variant message) {
    TestEnd end;
    end.protocol->SendMessage(message);
    return end.TakeOutput();
}

// The bytes must begin right after the handshake, because later chunk headers can depend on
// earlier ones.
std::vector<Variant> ScriptServer::Decode(const std::vector<uint8_t> &bytes) {
    TestEnd end;
    end.Receive(bytes);
    return end.handler.messages;
}

Variant ScriptServer::Status(const std::string &code, const std::string &level, const std::string &description) {
    Variant s;
    s["level"] = level;
    s["code"] = code;
    s["description"] = description;
    return s;
}

std::vector<uint8_t> ScriptServer::ConnectResult(double id, const Variant &status, const char *function) {
    Variant params;
    params.IsArray(true);
    Variant properties;
    properties["fmsVer"] = "FMS/3,0,1,123";
    params.PushToArray(properties);
    // An undefined status is left out, giving a result that carries the properties alone.
    if (!status.IsUndefined())
        params.PushToArray(status);
    return Wire(RTMPMessageFactory::GetInvoke(3, 0, 0, false, id, function, params));
}

std::vector<uint8_t> ScriptServer::ConnectSuccess() {
    return ConnectResult(1, Status("NetConnection.Connect.Success"));
}

std::vector<uint8_t> ScriptServer::CreateStreamResult(double id, const Variant &value, const char *function) {
    Variant params;
    params.IsArray(true);
    params.PushToArray(Variant());
    params.PushToArray(value);
    return Wire(RTMPMessageFactory::GetInvoke(3, 0, 0, false, id, function, params));
}

std::vector<uint8_t> ScriptServer::OnStatus(uint32_t streamId, const Variant &information, bool withInformation) {
    Variant params;
    params.IsArray(true);
    params.PushToArray(Variant());
    if (withInformation)
        params.PushToArray(information);
    return Wire(RTMPMessageFactory::GetInvoke(5, streamId, 0, false, 0, "onStatus", params));
}

// A user control message (type 4) of 6 bytes: event 1 in two bytes, then the stream id, high byte
// first. Stream 1 gives 0 1 0 0 0 1.
std::vector<uint8_t> ScriptServer::StreamEof(uint32_t streamId) {
    return Fmt0(2, 0, 6, 4, 0) + std::vector<uint8_t>{0, 1} + std::vector<uint8_t>{
        uint8_t(streamId >> 24), uint8_t(streamId >> 16), uint8_t(streamId >> 8), uint8_t(streamId)};
}

// A body over 128 bytes would need further chunk headers inside it, which are not written here.
std::vector<uint8_t> ScriptServer::Media(bool audio, uint32_t streamId, const std::vector<uint8_t> &body,
                                         uint32_t timestamp) {
    // One chunk: bodies here stay within the default chunk size.
    return Fmt0(audio ? 4 : 6, timestamp, uint32_t(body.size()), audio ? 8 : 9, streamId) + body;
}

std::vector<uint8_t> ScriptServer::Ping(uint32_t timestamp) {
    return Fmt0(2, 0, 6, 4, 0) + std::vector<uint8_t>{0, 6} + std::vector<uint8_t>{
        uint8_t(timestamp >> 24), uint8_t(timestamp >> 16), uint8_t(timestamp >> 8), uint8_t(timestamp)};
}

// Sent with id 0, so it answers no call of the client's.
std::vector<uint8_t> ScriptServer::Notification(const std::string &name) {
    Variant params;
    params.IsArray(true);
    params.PushToArray(Variant());
    return Wire(RTMPMessageFactory::GetInvoke(3, 0, 0, false, 0, name, params));
}
