/*
 * Runs the connection across three threads. initSocketStreams publishes a Conn and starts a
 * watcher thread, which connects and then has the socket queue read, split and decode each burst.
 * Sends take the same queue, so tags, the command list and the line buffer need no lock. Results
 * return to the main thread through closures that hold Shared and look up the object there, so a
 * late one finds null instead of a deleted object. Closing first lets queued writes run, then
 * wakes the watcher, then waits for the queue to drain.
 */
#include "SocketOperation.h"

#include "ApiLog.h"
#include "BaseAPI.h"
#include "Dispatch.h"
#include "NotificationCenter.h"
#include "SVSocketMessage.h"
#include "SocketLineReader.h"
#include "Scheduler.h"
#include "Value.h"

#include <QPointer>
#include <QRegularExpression>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <thread>
#include <vector>

namespace {
// No event is zero, because parseReceivedMessage returns 0 for a connection that goes on.
enum Event { kOpen = 1, kError = 8, kEnd = 16 };

// Read and incremented only on the socket queue; never reset, so tags are unique per process.
int g_nextTag = 0;

void trace(const QString &line) {
    if (apiTraceOn())
        apiLogIfMask4(line);
}

void post(const QString &name) { fnd::NotificationCenter::defaultCenter().post(name); }

// The list travels as a bare pointer in the sender's place and is kept alive by the caller's
// closure, so a listener must read the messages during the post.
void postMessages(const std::shared_ptr<SVSocketMessageList> &list) {
    fnd::Value info = fnd::Value::dictionary();
    info.set("msgs", int(list->size()));
    fnd::NotificationCenter::defaultCenter().post(QStringLiteral("notif_socket"), list.get(), info);
}
}  // namespace

// The part that outlives the object: the watcher and every queued closure hold it by shared
// pointer. The destructor nulls `op` and then drains the queue, so a queue task that loaded a
// non-null `op` can use it until it ends.
struct SocketOperation::Shared {
    std::atomic<SocketOperation *> op{nullptr};
    // True from the first send until a sweep empties the list or the connection closes. It keeps a
    // run of sends from posting one timer start each.
    std::atomic<bool> sweepWanted{false};

    struct Entry {
        QString msg;
        double timeStamp;
        QString tag;
    };
    // Appended in send order, so the front entry is the oldest and the sweep can stop at the first
    // one still in time.
    std::vector<Entry> outputCmds;   // socket queue only

    mutable std::mutex mutex;        // guards the two below
    SocketDecodeContext context;
    std::shared_ptr<Conn> current;

    std::shared_ptr<Conn> currentConn() const {
        std::lock_guard lock(mutex);
        return current;
    }
};

// One connection attempt, shared by the object, its watcher and the queue's work. The published
// descriptor is closed in the destructor, when the last holder lets go, so its number cannot be
// reused under a thread still polling or writing.
struct SocketOperation::Conn {
    std::atomic<int> fd{-1};
    std::atomic<bool> stopping{false};
    // Set as the connection closes: a queued write goes out if the socket takes it at once, none
    // waits for the connection or for space.
    std::atomic<bool> closing{false};
    // Lets a writer waiting for a descriptor give up when the connect has failed and none will
    // come.
    std::atomic<bool> failed{false};
    // Set on the watcher's side before the main thread hears of the event, so a busy main thread
    // does not turn a good connection into a time-out.
    std::atomic<bool> eventSeen{false};
    int wake[2] = {-1, -1};
    SocketLineReader reader{SocketOperation::kMaxLine};   // socket queue only

    Conn() {
        // Non-blocking, so stop() cannot hang on the write. If the pipe cannot be made both ends
        // stay -1, which poll ignores.
        if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0)
            wake[0] = wake[1] = -1;
    }
    ~Conn() {
        const int s = fd.exchange(-1);
        if (s >= 0)
            ::close(s);
        for (int w : wake)
            if (w >= 0)
                ::close(w);
    }
    void stop() {
        // The flag goes up before `fd` is read, while the watcher stores `fd` before it reads the
        // flag. Whichever side comes second sees the other's value, so a socket published during a
        // close is still shut down.
        stopping = true;
        if (wake[1] >= 0) {
            const char c = 1;
            // The byte is never read back, so every later poll on the pipe returns at once as
            // well.
            [[maybe_unused]] ssize_t n = ::write(wake[1], &c, 1);
        }
        const int s = fd.load();
        // Shutdown wakes a poll on the socket but leaves the descriptor valid for the threads
        // still holding it.
        if (s >= 0)
            ::shutdown(s, SHUT_RDWR);
    }
};

SocketOperation::SocketOperation(QObject *parent) : QObject(parent), shared_(std::make_shared<Shared>()) {
    shared_->op = this;
}

SocketOperation::~SocketOperation() {
    closeSocketStreams();
    shared_->op = nullptr;
    // Work already running on the queue finishes before the object goes; later work finds none.
    socketQueue().sync([] {});
}

fnd::SerialQueue &SocketOperation::socketQueue() {
    // Never deleted, so a detached watcher can still reach the queue while the process exits.
    static fnd::SerialQueue *queue = new fnd::SerialQueue(QStringLiteral("socket"));
    return *queue;
}

// A snapshot: a send queued afterwards, from whichever connection, takes this number.
int SocketOperation::peekNextTag() {
    int tag = 0;
    socketQueue().sync([&] { tag = g_nextTag; });
    return tag;
}

QStringList SocketOperation::outstandingTags() const {
    QStringList tags;
    auto shared = shared_;
    socketQueue().sync([&] {
        for (const auto &e : shared->outputCmds)
            tags << e.tag;
    });
    return tags;
}

QString SocketOperation::redactedCommand(const QString &line) {
    // A key counts only at the start or after "&", and the value ends before "&" or the line feed:
    // "cmd=a&password=xy&tag=3" becomes "cmd=a&password=<hidden>&tag=3", while "oldpassword=xy"
    // stays as it is.
    static const QRegularExpression secret(QStringLiteral("(^|&)(livesig|password)=[^&\\n]*"));
    QString out = line;
    out.replace(secret, QStringLiteral("\\1\\2=<hidden>"));
    return out;
}

void SocketOperation::setDecodeContext(const SocketDecodeContext &context) {
    std::lock_guard lock(shared_->mutex);
    shared_->context = context;
}

SocketDecodeContext SocketOperation::decodeContext() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->context;
}

bool SocketOperation::hasStreams() const { return bool(conn_); }

void SocketOperation::initSocket(const QString &host, int port) {
    fnd::Value address = fnd::Value::dictionary();
    address.set("url", host);
    address.set("port", port);
    initSocketStreams(address);
}

void SocketOperation::initSocketStreams(const fnd::Value &address) {
    if (conn_)
        return;   // the open connection is kept
    trace(QStringLiteral("init socket"));
    // Taken before the watcher starts, so the first line received is already decoded with it.
    setDecodeContext(SocketDecodeContext::current());
    auto conn = std::make_shared<Conn>();
    conn_ = conn;
    {
        // Published before this call returns, so a command sent straight after it waits for the
        // connect instead of being reported as having no connection.
        std::lock_guard lock(shared_->mutex);
        shared_->current = conn;
    }
    const QString host = address.QVMStringForKey(QStringLiteral("url"));
    const fnd::Value &portValue = address.value(QStringLiteral("port"));
    // The port may come as a number or as text. Text that is no number gives 0, which the watcher
    // turns into an error event.
    const int port = portValue.isString() ? portValue.toString().toInt() : int(portValue.toInt64());
    trace(QStringLiteral("init open"));
    // Detached because a name lookup cannot be interrupted and a join would make closing wait for
    // it. The thread owns its own references to both structures.
    std::thread(&SocketOperation::watch, shared_, conn, host, port).detach();
    startConnectionTimeoutTimer();
}

// The watcher: resolves and connects off the main thread, then waits for input and hands each
// burst to the socket queue. It never blocks a close: a close wakes it through its pipe.
void SocketOperation::watch(std::shared_ptr<Shared> shared, std::shared_ptr<Conn> conn, QString host, int port) {
    // Records the event on the connection first, then reports it on the main thread, where
    // report() drops it if another connection has taken over.
    auto tell = [&](int event) {
        conn->eventSeen = true;
        if (event != kOpen)
            conn->failed = true;
        fnd::mainAsync([shared, conn, event] {
            if (SocketOperation *op = shared->op.load())
                op->report(conn, event);
        });
    };
    // A bad address takes the same asynchronous path as a refused connect, so the caller is never
    // called back from inside initSocketStreams. Port 70000, for example, ends here.
    if (port <= 0 || port > 65535 || host.isEmpty()) {
        tell(kError);
        return;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    const int rc = ::getaddrinfo(host.toUtf8().constData(), QByteArray::number(port).constData(), &hints, &found);
    // The connection may have been closed during the lookup; the thread then leaves without a
    // report, freeing whatever was found.
    if (conn->stopping) {
        if (found)
            ::freeaddrinfo(found);
        return;
    }
    if (rc != 0 || !found) {
        trace(QStringLiteral("Can not connect to the host! %1").arg(QString::fromUtf8(::gai_strerror(rc))));
        tell(kError);
        return;
    }
    int s = -1;
    // Tries the addresses in the resolver's order until one connects, so an unreachable first
    // address does not end the attempt.
    for (addrinfo *ai = found; ai && s < 0 && !conn->stopping; ai = ai->ai_next) {
        s = ::socket(ai->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (s < 0)
            continue;
        bool ok = ::connect(s, ai->ai_addr, ai->ai_addrlen) == 0;
        if (!ok && errno == EINPROGRESS) {
            // The wait has no limit of its own: the five-second timer on the main thread leads to
            // a close, and the close writes to the pipe.
            pollfd p[2] = {{s, POLLOUT, 0}, {conn->wake[0], POLLIN, 0}};
            while (::poll(p, 2, -1) < 0 && errno == EINTR) {
            }
            int err = 0;
            socklen_t len = sizeof err;
            // Writable means only that the attempt is over; SO_ERROR tells whether it succeeded. A
            // wake through the pipe counts as failure, and `stopping` then ends the loop.
            ok = !(p[1].revents & POLLIN) && (p[0].revents & POLLOUT) &&
                 ::getsockopt(s, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
        }
        if (!ok) {
            ::close(s);
            s = -1;
        }
    }
    ::freeaddrinfo(found);
    if (s < 0) {
        if (!conn->stopping)
            tell(kError);
        return;
    }
    // Commands and their answers are short lines that must go at once: without this a line
    // written while an earlier one is still unacknowledged waits for the peer's delayed ack.
    const int one = 1;
    ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    conn->fd = s;
    if (conn->stopping) {
        ::shutdown(s, SHUT_RDWR);
        return;
    }
    tell(kOpen);
    for (;;) {
        pollfd p[2] = {{s, POLLIN, 0}, {conn->wake[0], POLLIN, 0}};
        if (::poll(p, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            tell(kError);
            return;
        }
        if (conn->stopping || (p[1].revents & POLLIN))
            return;
        int status = 0;
        // Waits for the pass to finish. Polling again earlier would find the same unread bytes and
        // queue the same work repeatedly.
        socketQueue().sync([&] { status = parseReceivedMessage(shared, *conn); });
        if (conn->stopping)
            return;
        if (status != 0) {
            tell(status);
            return;
        }
    }
}

// Drains what the socket holds, splits it into lines and decodes them. 0 while the connection
// stays usable, else the event that ends it.
int SocketOperation::parseReceivedMessage(const std::shared_ptr<Shared> &shared, Conn &conn) {
    if (conn.stopping)
        return 0;   // closed: nothing more is read or decoded
    trace(QStringLiteral("==============NSStreamEventHasBytesAvailable"));
    conn.eventSeen = true;
    auto batch = std::make_shared<SVSocketMessageList>();
    SocketOperation *op = shared->op.load();
    int status = 0;
    static thread_local std::vector<char> buffer(65536);
    const int s = conn.fd.load();
    // One pass reads a bounded amount: a server that never stops sending cannot hold the socket
    // queue (the writes wait behind the pass) nor grow one batch without end. What is left is
    // read on the next pass, as the socket still polls readable.
    qsizetype passBytes = 0;
    while (status == 0 && s >= 0 && passBytes < kMaxReadPass) {
        // Asks for no more than the pass has left: after a first read of 60000 bytes the next one
        // asks for 65536 - 60000 = 5536.
        const size_t want = size_t(std::min<qsizetype>(qsizetype(buffer.size()), kMaxReadPass - passBytes));
        const ssize_t n = ::recv(s, buffer.data(), want, MSG_DONTWAIT);
        if (n == 0) {
            trace(QStringLiteral("NSStreamEventEndEncountered!"));
            status = kEnd;
            break;
        }
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                status = kError;
            break;
        }
        passBytes += n;
        // Lines that give no message are left out of the batch, so the posted count covers decoded
        // messages only. With the object gone the bytes are still consumed.
        const bool fits = conn.reader.feed(QByteArrayView(buffer.data(), n), [&](QByteArrayView line) {
            if (auto message = op ? decodeLine(*op, line) : nullptr)
                batch->push_back(std::move(message));
        });
        if (!fits) {
            trace(QStringLiteral("a line over %1 bytes: dropped").arg(kMaxLine));
            status = kError;
        }
    }
    if (!batch->empty()) {
        // Queued before the status is returned, so messages that arrived together with the
        // server's close are handed over ahead of the end event.
        fnd::mainAsync([shared, batch] {
            if (shared->op.load())
                postMessages(batch);
        });
    }
    return status;
}

namespace {
// Looks at every depth and stops at the first null, which spares the usual null-free message a
// copy.
bool holdsNull(const fnd::Value &v) {
    if (v.isNull())
        return true;
    if (v.isDictionary()) {
        for (const auto &e : v.entries())
            if (holdsNull(e.second))
                return true;
    } else if (v.isArray()) {
        for (const auto &e : v.items())
            if (holdsNull(e))
                return true;
    }
    return false;
}
}  // namespace

std::shared_ptr<SVSocketMessage> SocketOperation::decodeLine(SocketOperation &op, QByteArrayView line) {
    // Wraps the line without copying it, so the array is good only while the reader's callback
    // runs.
    const fnd::Value parsed = fnd::Value::fromJson(QByteArray::fromRawData(line.data(), line.size()));
    if (!parsed.isDictionary())
        return nullptr;   // not an object: dropped
    // The typed reads take numbers and their text alike, so only nulls need the cleaning copy.
    return op.messageReceived(holdsNull(parsed) ? BaseAPI::removeNull(parsed) : parsed);
}

std::shared_ptr<SVSocketMessage> SocketOperation::messageReceived(const fnd::Value &dict) {
    trace(QStringLiteral("----------messageReceived is %1").arg(QString::fromUtf8(dict.toJson())));
    return nullptr;
}

// A tag no longer in the list, such as one already expired by the sweep, changes nothing.
void SocketOperation::acknowledge(const QString &tag) {
    auto &cmds = shared_->outputCmds;
    for (auto it = cmds.begin(); it != cmds.end(); ++it) {
        if (it->tag == tag) {
            cmds.erase(it);
            return;
        }
    }
}

void SocketOperation::sendMessages(const QString &text) {
    auto shared = shared_;
    socketQueue().async([shared, text] {
        if (SocketOperation *op = shared->op.load())
            op->sendACMessages(text);
    });
}

void SocketOperation::sendACMessages(const QString &text) {
    auto shared = shared_;
    const std::shared_ptr<Conn> conn = shared->currentConn();
    if (!conn) {
        trace(QStringLiteral("kSVSocketTimeoutOccurred"));
        fnd::mainAsync([shared] {
            if (shared->op.load())
                post(QStringLiteral("socketTimeoutOccurred"));
        });
        return;
    }
    if (!shared->sweepWanted.exchange(true)) {
        fnd::mainAsync([shared] {
            if (SocketOperation *op = shared->op.load())
                op->startSweep();
        });
    }
    const int tag = g_nextTag++;
    // Recorded before the write, so the five seconds include the wait for the connect and a
    // command whose write is given up still expires. With tag 7, "cmd=x" goes out as "cmd=x&tag=7"
    // and a line feed.
    shared->outputCmds.push_back({text, fnd::wallTime(), QString::number(tag)});
    const QByteArray bytes = (text + QStringLiteral("&tag=%1\n").arg(tag)).toUtf8();
    if (apiTraceOn())
        apiLogIfMask4(QStringLiteral("send message is %1").arg(redactedCommand(QString::fromUtf8(bytes))));
    // Write until everything is sent, the connection fails, or a close lets the writer go.
    qsizetype offset = 0;
    while (offset < bytes.size()) {
        if (conn->stopping)
            return;
        const int s = conn->fd.load();
        // Still connecting. This holds up the whole queue in 20 ms steps, which cannot deadlock
        // because the watcher connects without needing the queue.
        if (s < 0) {
            if (conn->failed || conn->closing)
                return;
            ::usleep(20000);
            continue;
        }
        // May take only part of the line, hence the offset. MSG_NOSIGNAL turns a write to a closed
        // peer into an error instead of a signal that would end the process.
        const ssize_t n = ::send(s, bytes.constData() + offset, size_t(bytes.size() - offset), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) {
            offset += n;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            if (conn->closing && errno != EINTR)
                return;
            pollfd p{s, POLLOUT, 0};
            ::poll(&p, 1, 20);
        } else {
            return;   // the watcher reports the broken connection
        }
    }
}

void SocketOperation::startSweep() {
    if (!sweep_)
        sweep_ = std::make_unique<fnd::Timer>();
    if (sweep_->isValid())
        return;
    auto shared = shared_;
    // The timer fires on the main thread and only hands over, because the command list belongs to
    // the queue. At this interval an unanswered command is normally noticed 5.0 to 5.5 s after its
    // sending.
    sweep_->start(this, 0.5, true, [shared] {
        socketQueue().async([shared] {
            if (SocketOperation *op = shared->op.load())
                op->sweepOnQueue();
        });
    });
}

void SocketOperation::sweepOnQueue() {
    auto shared = shared_;
    auto &cmds = shared->outputCmds;
    const double now = fnd::wallTime();
    auto expired = std::make_shared<SVSocketMessageList>();
    while (!cmds.empty()) {
        const Shared::Entry &e = cmds.front();
        if (now - e.timeStamp < 5.0)
            break;
        // Takes the text before the first "&" and strips "cmd=": "cmd=mic&on=1" gives "mic", and
        // the full type "kSVSocketClientSendmic".
        QString name = e.msg.section(QLatin1Char('&'), 0, 0);
        name.remove(QStringLiteral("cmd="));
        auto message = std::make_shared<SVSocketMessage>();
        message->errorCode = 599;
        message->fullType = QStringLiteral("kSVSocketClientSend") + name;
        if (!name.isEmpty() && name != QLatin1String("heartbeat") && name != QLatin1String("media"))
            expired->push_back(message);
        trace(QStringLiteral("-------------------- kSVSocketClientSend%1").arg(name));
        // Ends the life of `e`, so everything needed from the entry has to be read above.
        cmds.erase(cmds.begin());
    }
    if (cmds.empty()) {
        shared->sweepWanted = false;
        fnd::mainAsync([shared] {
            SocketOperation *op = shared->op.load();
            // Checked again on the main thread: a send may have raised the flag since, and its
            // startSweep, finding the timer valid, would rely on it running.
            if (op && !shared->sweepWanted)
                op->closeTimer();
        });
    }
    if (!expired->empty()) {
        fnd::mainAsync([shared, expired] {
            if (shared->op.load())
                postMessages(expired);
        });
    }
}

void SocketOperation::closeTimer() {
    if (sweep_)
        sweep_->invalidate();
}

void SocketOperation::report(const std::shared_ptr<Conn> &conn, int event) {
    if (conn != conn_)
        return;   // a connection closed meanwhile
    trace(QStringLiteral("stream event %1").arg(event));
    switch (event) {
    case kOpen: streamOpenCompleted(); break;
    case kEnd: soceketEndEncountered(); break;
    default: socketErrorOccurred(); break;
    }
}

void SocketOperation::streamOpenCompleted() {
    trace(QStringLiteral("streamOpenCompleted"));
    post(QStringLiteral("notif_socketConnected"));
}

void SocketOperation::soceketEndEncountered() {
    trace(QStringLiteral("soceketEndEncountered"));
    dealLater(QStringLiteral("socketEndEncountered"));
}

void SocketOperation::socketErrorOccurred() {
    trace(QStringLiteral("socketErrorOccurred"));
    dealLater(QStringLiteral("socketErrorOccurred"));
}

void SocketOperation::socketTimeoutOccurred() {
    trace(QStringLiteral("kSVSocketTimeoutOccurred"));
    dealLater(QStringLiteral("socketTimeoutOccurred"));
}

// Remembers which connection the event belonged to, so a close or reconnect within the 0.2 s
// cancels the report.
void SocketOperation::dealLater(const QString &name) {
    std::weak_ptr<Conn> weak = conn_;
    fnd::afterDelay(this, 0.2, [self = QPointer<SocketOperation>(this), weak, name] {
        // The expired test is needed on its own: after a close both the locked pointer and conn_
        // can be null and would compare equal.
        if (!self || weak.expired() || weak.lock() != self->conn_)
            return;
        post(name);
        // A listener may have deleted the object during the post.
        if (self)
            self->closeSocketStreams();
    });
}

// The time covers lookup and connect together. The timer is not cancelled on success; `eventSeen`
// makes it do nothing.
void SocketOperation::startConnectionTimeoutTimer() {
    stopConnectionTimeoutTimer();
    std::weak_ptr<Conn> weak = conn_;
    fnd::afterDelay(this, 5.0, [self = QPointer<SocketOperation>(this), weak] {
        const auto conn = weak.lock();
        if (self && conn && conn == self->conn_ && !conn->eventSeen)
            self->socketTimeoutOccurred();
    }, QStringLiteral("connectionTimeout"));
}

void SocketOperation::stopConnectionTimeoutTimer() { fnd::cancelPrevious(this, QStringLiteral("connectionTimeout")); }

void SocketOperation::closeSocketStreams() {
    closeTimer();
    shared_->sweepWanted = false;
    stopConnectionTimeoutTimer();
    if (!conn_)
        return;
    // Emptying conn_ first makes report() ignore events of this connection that are still on their
    // way.
    std::shared_ptr<Conn> conn = std::move(conn_);
    // What was sent before the close (a leave, a cancelled mic) is written first: the queue's
    // writes still find the connection, and none of them waits any more.
    conn->closing = true;
    // Runs the writes already queued while `current` still names the connection; clearing it
    // earlier would make them report a time-out instead of going out.
    socketQueue().sync([] {});
    {
        std::lock_guard lock(shared_->mutex);
        if (shared_->current == conn)
            shared_->current.reset();
    }
    conn->stop();
    // A writer waiting for space sees `stopping` within 20 ms; what was queued before runs first.
    socketQueue().sync([] {});
}
