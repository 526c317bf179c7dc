#include "DevServer.h"

#include "ApiState.h"
#include "BodyFraming.h"
#include "ConnectionStream.h"
#include "ConnectionWatch.h"
#include "FileStreamShares.h"
#include "SignalLink.h"
#include "WorkerPool.h"

#include <httplib.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

namespace sv::dev {
namespace {

namespace fs = std::filesystem;

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Form-style decoding: "%XX" escapes and '+' as a space, as web servers decode both queries
// and urlencoded bodies. A malformed escape stays as it was sent.
QString decodeComponent(std::string_view s) {
    QByteArray out;
    out.reserve(qsizetype(s.size()));
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '+') {
            out.append(' ');
        } else if (c == '%' && i + 2 < s.size() && hexValue(s[i + 1]) >= 0 && hexValue(s[i + 2]) >= 0) {
            out.append(char(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2])));
            i += 2;
        } else {
            out.append(c);
        }
    }
    return QString::fromUtf8(out);
}

DevServer::Pairs parsePairs(std::string_view s) {
    DevServer::Pairs pairs;
    size_t start = 0;
    while (start <= s.size()) {
        size_t end = s.find('&', start);
        if (end == std::string_view::npos)
            end = s.size();
        std::string_view piece = s.substr(start, end - start);
        if (!piece.empty()) {
            size_t eq = piece.find('=');
            if (eq == std::string_view::npos)
                pairs.append({decodeComponent(piece), QString("")});
            else
                pairs.append({decodeComponent(piece.substr(0, eq)),
                              decodeComponent(piece.substr(eq + 1))});
        }
        start = end + 1;
    }
    return pairs;
}

QString firstValue(const DevServer::Pairs &pairs, const QString &key, Qt::CaseSensitivity cs) {
    for (const auto &p : pairs)
        if (p.first.compare(key, cs) == 0)
            return p.second;
    return QString();
}

QByteArray jsonBody(const QJsonObject &o) {
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QByteArray jsonString(const QString &text) {
    QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);   // the string without the array's brackets
}

// {"error":...,"code":...,"errmsg":...}, keys in the order the API's error replies use.
DevServer::Reply errorReply(int status, const QString &error, const QString &message) {
    DevServer::Reply r;
    r.status = status;
    r.body = "{\"error\":" + jsonString(error) + ",\"code\":" + QByteArray::number(status) +
             ",\"errmsg\":" + jsonString(message) + "}";
    return r;
}

QByteArray contentTypeFor(const fs::path &file) {
    static const std::pair<const char *, const char *> kTypes[] = {
        {".json", "application/json"},
        {".txt", "text/plain; charset=utf-8"},
        {".lrc", "text/plain; charset=utf-8"},
        {".lrcx", "text/plain; charset=utf-8"},
        {".html", "text/html; charset=utf-8"},
        {".xml", "application/xml"},
        {".plist", "application/xml"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".gif", "image/gif"},
        {".mp3", "audio/mpeg"},
        {".m4a", "audio/mp4"},
        {".aac", "audio/aac"},
        {".mp4", "video/mp4"},
    };
    std::string ext = file.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    for (const auto &[e, type] : kTypes)
        if (ext == e)
            return type;
    return "application/octet-stream";
}

bool isInside(const fs::path &candidate, const fs::path &root) {
    auto r = root.begin();
    auto c = candidate.begin();
    for (; r != root.end(); ++r, ++c)
        if (c == candidate.end() || *r != *c)
            return false;
    return c != candidate.end();
}

// The fixture file answering `urlPath`: <root>/<path>.json, else <root>/<path>. Paths with ".."
// segments, and files that resolve (through symbolic links) outside the root, are refused.
std::optional<fs::path> resolveFixture(const fs::path &root, std::string_view urlPath) {
    if (root.empty() || urlPath.empty() || urlPath.front() != '/')
        return std::nullopt;
    if (urlPath.find('\0') != std::string_view::npos || urlPath.find('\\') != std::string_view::npos)
        return std::nullopt;
    fs::path relative;
    size_t start = 1;
    while (start <= urlPath.size()) {
        size_t end = urlPath.find('/', start);
        if (end == std::string_view::npos)
            end = urlPath.size();
        std::string_view seg = urlPath.substr(start, end - start);
        if (seg == "..")
            return std::nullopt;
        if (!seg.empty() && seg != ".")
            relative /= std::string(seg);
        start = end + 1;
    }
    if (relative.empty())
        return std::nullopt;
    std::error_code ec;
    fs::path canonicalRoot = fs::canonical(root, ec);
    if (ec)
        return std::nullopt;
    fs::path withJson = root / relative;
    withJson += ".json";
    for (const fs::path &candidate : {withJson, root / relative}) {
        fs::path resolved = fs::canonical(candidate, ec);
        if (ec || !isInside(resolved, canonicalRoot))
            continue;
        if (fs::is_regular_file(resolved, ec))
            return resolved;
    }
    return std::nullopt;
}

bool readFile(const fs::path &file, QByteArray *out) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return false;
    *out = QByteArray(bytes.data(), qsizetype(bytes.size()));
    return true;
}

// Whether `host` (a Host header, or an Origin's host and port) names this server on loopback:
// a loopback name, and the server's port when it names one (it must, when `portRequired`). A
// page whose own name was made to point at the loopback address (DNS rebinding) sends its own
// name and is refused.
bool isOwnLoopbackHost(std::string_view host, int port, bool portRequired = false) {
    std::string_view name = host;
    std::string_view portText;
    if (!host.empty() && host.front() == '[') {
        const size_t close = host.find(']');
        if (close == std::string_view::npos)
            return false;
        name = host.substr(0, close + 1);
        if (close + 1 < host.size()) {
            if (host[close + 1] != ':')
                return false;
            portText = host.substr(close + 2);
        }
    } else if (const size_t colon = host.rfind(':'); colon != std::string_view::npos) {
        name = host.substr(0, colon);
        portText = host.substr(colon + 1);
    }
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (lower != "127.0.0.1" && lower != "localhost" && lower != "[::1]")
        return false;
    if (portText.empty())
        return !portRequired;
    return portText == std::to_string(port);
}

// The refusal of a request a browser made for a page of another site, or that names another
// host; nothing for the app's own requests (which send no Origin) and the same origin's.
std::optional<DevServer::Reply> refusedByOrigin(const httplib::Request &req, int port) {
    if (!isOwnLoopbackHost(req.get_header_value("Host"), port))
        return errorReply(421, "misdirected request", "this server answers only its own loopback address");
    if (req.has_header("Origin")) {
        const std::string origin = req.get_header_value("Origin");
        const std::string scheme = "http://";
        // An origin without a port is a page on loopback port 80: another server's page.
        if (origin.rfind(scheme, 0) != 0 ||
            !isOwnLoopbackHost(std::string_view(origin).substr(scheme.size()), port, true))
            return errorReply(403, "forbidden", "requests from another origin are refused");
    }
    const std::string site = req.get_header_value("Sec-Fetch-Site");
    if (!site.empty() && site != "same-origin" && site != "none")
        return errorReply(403, "forbidden", "requests from another site are refused");
    return std::nullopt;
}

// The "sig" a body names within its first bytes `start` (gathered before the body is read):
// a pair of an urlencoded body, or a text part of a multipart one. Empty when `start` names
// none, or cuts it short.
std::string sigInBodyStart(const httplib::Request &req, std::string_view start) {
    const std::string type = req.get_header_value("Content-Type");
    if (type.rfind("application/x-www-form-urlencoded", 0) == 0) {
        const size_t lastAmp = start.rfind('&');
        if (lastAmp == std::string_view::npos)
            return std::string();
        return firstValue(parsePairs(start.substr(0, lastAmp)), QStringLiteral("sig"), Qt::CaseSensitive).toStdString();
    }
    const size_t named = type.find("boundary=");
    if (type.rfind("multipart/form-data", 0) != 0 || named == std::string::npos)
        return std::string();
    const size_t from = named + 9, end = type.find(';', from);
    std::string boundary = type.substr(from, end == std::string::npos ? end : end - from);
    if (boundary.size() >= 2 && boundary.front() == '"' && boundary.back() == '"')
        boundary = boundary.substr(1, boundary.size() - 2);
    if (boundary.empty())
        return std::string();
    const std::string dash = "--" + boundary;
    size_t at = start.find(dash);
    while (at != std::string_view::npos) {
        const size_t headersAt = at + dash.size() + 2;
        const size_t headersEnd = start.find("\r\n\r\n", headersAt);
        if (headersAt > start.size() || headersEnd == std::string_view::npos)
            return std::string();
        const size_t next = start.find("\r\n" + dash, headersEnd + 4);
        if (next == std::string_view::npos)
            return std::string();
        const std::string_view headers = start.substr(headersAt, headersEnd - headersAt);
        if (headers.find("name=\"sig\"") != std::string_view::npos && headers.find("filename") == std::string_view::npos)
            return std::string(start.substr(headersEnd + 4, next - headersEnd - 4));
        at = next + 2;
    }
    return std::string();
}

std::vector<std::string> headerValues(const httplib::Request &req, const char *name) {
    std::vector<std::string> values;
    const auto [from, to] = req.headers.equal_range(name);
    for (auto it = from; it != to; ++it)
        values.push_back(it->second);
    return values;
}

BodyFraming framingOf(const httplib::Request &req) {
    return BodyFraming::of(headerValues(req, "Transfer-Encoding"), headerValues(req, "Content-Length"),
                           headerValues(req, "Content-Encoding"));
}

struct Route {
    QString method;   // upper case, or "*"
    QString path;     // without the trailing '*' of a prefix route
    bool prefix = false;
    DevServer::Handler handler;
};

// Collects one multipart body: text fields into the form, file parts into files on disk.
class MultipartSink {
public:
    MultipartSink(DevServer::Request &record, QString uploadDir, std::atomic<int> &counter,
                  std::int64_t limit)
        : record_(record), uploadDir_(std::move(uploadDir)), counter_(counter), limit_(limit) {}
    ~MultipartSink() { finishPart(); }

    bool header(const httplib::MultipartFormData &part) {
        finishPart();
        inPart_ = true;
        // A part is a file when it names a file or declares its type; plain form fields
        // carry neither.
        isFile_ = !part.filename.empty() || !part.content_type.empty();
        field_ = QString::fromStdString(part.name);
        text_.clear();
        if (!isFile_)
            return true;
        file_ = DevServer::FilePart{};
        file_.field = field_;
        file_.fileName = QString::fromStdString(part.filename);
        file_.contentType = QString::fromStdString(part.content_type);
        if (uploadDir_.isEmpty()) {
            failed_ = true;
            return false;
        }
        file_.savedPath = QStringLiteral("%1/upload-%2").arg(uploadDir_).arg(++counter_, 6, 10, QChar('0'));
        out_.open(QFile::encodeName(file_.savedPath).toStdString(), std::ios::binary | std::ios::trunc);
        if (!out_) {
            failed_ = true;
            return false;
        }
        open_ = true;
        return true;
    }

    bool content(const char *data, size_t length) {
        total_ += std::int64_t(length);
        if (total_ > limit_) {
            tooLarge_ = true;
            return false;
        }
        if (!open_ && !isFile_) {
            text_.append(data, length);
            return true;
        }
        if (!open_)
            return true;
        out_.write(data, std::streamsize(length));
        file_.size += std::int64_t(length);
        if (!out_) {
            failed_ = true;
            return false;
        }
        return true;
    }

    void finishPart() {
        if (open_) {
            out_.close();
            open_ = false;
            record_.files.append(file_);
        } else if (inPart_ && !isFile_) {
            record_.form.append({field_, QString::fromStdString(text_)});
        }
        inPart_ = false;
        isFile_ = false;
    }

    bool tooLarge() const { return tooLarge_; }
    bool failed() const { return failed_; }

private:
    DevServer::Request &record_;
    QString uploadDir_;
    std::atomic<int> &counter_;
    std::int64_t limit_;
    std::int64_t total_ = 0;
    bool inPart_ = false;
    bool isFile_ = false;
    bool open_ = false;
    bool tooLarge_ = false;
    bool failed_ = false;
    QString field_;
    std::string text_;
    DevServer::FilePart file_;
    std::ofstream out_;
};

// A fixture's addresses name the fixture port; on any other port they must lead back here, or a
// client follows a search result or a banner to a server that is not there.
QByteArray addressedFrom(const QByteArray &bytes, int port) {
    if (port <= 0 || port == DevServer::kFixturePort)
        return bytes;
    QByteArray out = bytes;
    return out.replace("//127.0.0.1:" + QByteArray::number(DevServer::kFixturePort) + '/',
                       "//127.0.0.1:" + QByteArray::number(port) + '/');
}

// The HTTP library's server, with its connections kept by the server's own watch and workers:
// an accepted connection goes to the watch, and a request that arrived whole is answered by
// serve() on a worker.
class Listener : public httplib::Server {
public:
    explicit Listener(std::function<void(int fd)> accepted) : accepted_(std::move(accepted)) {}
    // The library listens with a backlog of 5: a burst of connections would wait out the
    // kernel's retry of every one over it (a second and more each). Called once bound.
    void deepenBacklog() { ::listen(svr_sock_, SOMAXCONN); }
    // Answers the one request at the front of `stream`; false when the connection is done.
    bool serve(httplib::Stream &stream, bool &closeAfter) { return process_request(stream, false, closeAfter, nullptr); }

private:
    bool process_and_close_socket(socket_t sock) override {
        accepted_(sock);
        return true;
    }
    const std::function<void(int fd)> accepted_;
};

// Closes a connection so that a reply just written reaches the client: what it sent and nobody
// read is drained first (closing over unread bytes resets the connection, and the reply with it).
void closeConnection(int fd) {
    ::shutdown(fd, SHUT_WR);
    char sink[16 * 1024];
    for (int i = 0; i < 16 && ::recv(fd, sink, sizeof sink, MSG_DONTWAIT) > 0; ++i) {
    }
    ::close(fd);
}

// The connection of the request this worker answers (the library calls the handlers on the
// thread that serves the connection).
thread_local ConnectionStream *tlStream = nullptr;

// The bodies being read on the workers (those the watch does not gather whole): how many, how
// many of them named no current token, and the bytes they may hold.
struct BodyBudget {
    std::mutex mutex;
    int inFlight = 0;
    int unsignedInFlight = 0;
    std::int64_t bytes = 0;
};

// One body's share of the budget, given back when its request ends. A body of known length has
// its length reserved as it is admitted; one of unknown length takes what it sends as it comes.
// A body that named no current token counts only against its own bound.
struct BodyCharge {
    BodyCharge(BodyBudget &b, bool signedBody, std::int64_t bound) : budget(b), known(signedBody), limit(bound) {}
    ~BodyCharge() {
        std::lock_guard lock(budget.mutex);
        --budget.inFlight;
        if (known)
            budget.bytes -= bytes;
        else
            --budget.unsignedInFlight;
    }
    BodyCharge(const BodyCharge &) = delete;
    BodyCharge &operator=(const BodyCharge &) = delete;

    // Adds `n` more bytes of a body of unknown length; false when there is no room for them.
    bool take(std::int64_t n) {
        if (!known) {
            bytes += n;
            return bytes <= limit;
        }
        std::lock_guard lock(budget.mutex);
        if (budget.bytes + n > limit)
            return false;
        budget.bytes += n;
        bytes += n;
        return true;
    }

    BodyBudget &budget;
    const bool known;
    const std::int64_t limit;   // the budget's bytes, or an unsigned body's own bound
    std::int64_t bytes = 0;
    bool unknownLength = false;
};

// The charge of the body the request this worker answers is reading (see Impl::admit); owned by
// its connection until the request ends.
thread_local BodyCharge *tlCharge = nullptr;
// Whether the request this worker answers was admitted already, before its client was told to go on.
thread_local bool tlAdmitted = false;
// While this worker's handler answers a request: takes the asker's place among the files being
// sent (see DevServer::fileReply).
thread_local const std::function<std::shared_ptr<void>()> *tlFilePlace = nullptr;

DevServer::Reply filesBusyReply() {
    DevServer::Reply busy = errorReply(503, "busy", "too many files are being sent; try again shortly");
    busy.headers.append({QStringLiteral("Retry-After"), QStringLiteral("1")});
    return busy;
}

}  // namespace

QByteArray DevServer::FilePart::readBytes() const {
    QFile f(savedPath);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

QString DevServer::Request::queryValue(const QString &key) const {
    return firstValue(query, key, Qt::CaseSensitive);
}

QString DevServer::Request::formValue(const QString &key) const {
    return firstValue(form, key, Qt::CaseSensitive);
}

QString DevServer::Request::header(const QString &name) const {
    return firstValue(headers, name, Qt::CaseInsensitive);
}

const DevServer::FilePart *DevServer::Request::file(const QString &field) const {
    for (const FilePart &f : files)
        if (f.field == field)
            return &f;
    return nullptr;
}

struct DevServer::Impl {
    // Lifetime of one run (guarded by lifeMutex).
    std::mutex lifeMutex;
    std::unique_ptr<Listener> server;
    std::thread thread;
    std::atomic<int> port{0};
    std::atomic<bool> listenEnded{false};
    // Set before the server thread starts and dropped after it ended.
    std::unique_ptr<ConnectionWatch> watch;
    std::unique_ptr<WorkerPool> workers;
    std::atomic<bool> halting{false};   // reads and writes of connections give up
    std::atomic<std::int64_t> deadlineMs{kDefaultRequestDeadlineMs};
    ConnectionWatch::Clock clock = [] { return std::chrono::steady_clock::now(); };

    BodyBudget bodies;
    // Who holds the file replies being sent.
    FileStreamShares fileShares{{kMaxFileStreams, kFileStreamsPerClient, kStrangerFileStreams, kFileStreamsPerStranger,
                                 kNewAccountFileStreams, kFileStreamsPerNewAccount}};

    // Wakes delayed replies when the server stops.
    std::mutex stopMutex;
    std::condition_variable stopCv;
    bool stopping = false;

    mutable std::mutex configMutex;
    QString fixturesDir;
    std::vector<Route> routes;
    LogSink logSink;
    std::shared_ptr<ApiState> state;   // kept alive by a request that is answering from it
    const std::shared_ptr<SignalLink> signalLink = std::make_shared<SignalLink>();
    std::atomic<std::int64_t> maxBodySize{kDefaultMaxBodySize};
    std::atomic<bool> recording{true};

    mutable std::mutex requestsMutex;
    mutable std::condition_variable requestsCv;
    QList<Request> requests;

    QTemporaryDir uploads{QDir::tempPath() + "/sonvela-devserver-XXXXXX"};
    std::atomic<int> uploadCounter{0};

    void serve(ConnectionWatch::Arrival arrival);
    httplib::Server::HandlerResponse admit(const httplib::Request &req, httplib::Response &res);
    int toldToGoOn(const httplib::Request &req, httplib::Response &res);
    bool askerKnown(const httplib::Request &req) const;
    std::shared_ptr<void> takeFileStream(const httplib::Request &req, const Request &record);
    void handle(const httplib::Request &req, httplib::Response &res, const httplib::ContentReader *reader);
    bool readBody(const httplib::Request &req, const httplib::ContentReader &reader, Request &record,
                  Reply *failure);
    Reply dispatch(const Request &record);
    std::optional<Handler> findRoute(const QString &method, const QString &path) const;
    void waitBeforeReply(int delayMs, Reply &reply);
    void log(const QString &line);
};

void DevServer::Impl::log(const QString &line) {
    LogSink sink;
    {
        std::lock_guard lock(configMutex);
        sink = logSink;
    }
    if (sink)
        sink(line);
}

void DevServer::Impl::serve(ConnectionWatch::Arrival arrival) {
    ConnectionStream stream(arrival.fd, std::move(arrival.pending),
                            arrival.started + std::chrono::milliseconds(deadlineMs.load()), clock, halting);
    tlStream = &stream;
    tlCharge = nullptr;
    tlAdmitted = false;
    bool closeAfter = false;
    const bool ok = server->serve(stream, closeAfter);
    tlStream = nullptr;
    tlCharge = nullptr;
    tlAdmitted = false;
    if (ok && !closeAfter && !stream.failed() && !stream.closesAfterReply() && !halting)
        watch->add(arrival.fd, stream.takeLeftover());
    else
        closeConnection(arrival.fd);
}

// Before a body is read, who asks: a page of another site is refused before anything is spent on
// its body. A body whose end cannot be told before it is read (see BodyFraming) is refused, so
// every body read is of a known length or chunked, and counted. Then one over the size bound is
// refused, and one the watch did not gather whole (larger, or of unknown length) is read only while
// the bodies in flight leave room for it, so what the server holds of bodies at once is bounded;
// otherwise it is refused with 503, and the client tries again later. While the state requires
// sign-in, only a body that names a current token before it is read (in its query, or in the start
// the watch gathered) is let into that budget; any other is read only as one of a few small ones,
// so strangers cannot take the room the accounts' uploads need.
httplib::Server::HandlerResponse DevServer::Impl::admit(const httplib::Request &req, httplib::Response &res) {
    using R = httplib::Server::HandlerResponse;
    if (tlAdmitted)
        return R::Unhandled;
    tlCharge = nullptr;
    // The library reads a body by its own, narrower view of these headers: it is told what they
    // mean. A request that names neither a length nor a transfer coding has no body, as HTTP
    // says, and a chunked one is chunked however its header spells it (a list, repeated
    // headers); the library would read either until the client closes.
    const BodyFraming framing = framingOf(req);
    httplib::Headers &headers = const_cast<httplib::Request &>(req).headers;
    if (framing.kind == BodyFraming::Kind::Chunked) {
        headers.erase("Transfer-Encoding");
        headers.emplace("Transfer-Encoding", "chunked");
    }
    if (framing.kind == BodyFraming::Kind::None) {
        if (req.method != "GET" && req.method != "HEAD" && req.method != "OPTIONS")
            headers.emplace("Content-Length", "0");
        return R::Unhandled;
    }
    const std::int64_t limit = maxBodySize.load();
    const std::int64_t declared = framing.kind == BodyFraming::Kind::Length ? framing.length : -1;
    auto refuse = [&](const Reply &reply) {
        res.status = reply.status;
        res.set_content(reply.body.constData(), size_t(reply.body.size()), reply.contentType.toStdString());
        res.set_header("Connection", "close");
        if (tlStream)
            tlStream->closeAfterReply();
        return R::Handled;
    };
    if (std::optional<Reply> refused = refusedByOrigin(req, port.load()))
        return refuse(*refused);
    if (framing.kind == BodyFraming::Kind::Refused) {
        const char *error = framing.status == 415   ? "unsupported media type"
                            : framing.status == 501 ? "not implemented"
                                                    : "bad request";
        return refuse(errorReply(framing.status, error, QString::fromStdString(framing.reason)));
    }
    if (declared > limit)
        return refuse(errorReply(413, "payload too large", "the body exceeds the server's limit"));
    // A small body the watch gathered whole costs the worker no wait. One that is not all here
    // (its client asked to be told to go on first, or says it is small and sends nothing) is
    // read by the worker from the socket, and counts as a large body does.
    if (declared >= 0 && declared <= std::int64_t(ConnectionWatch::Limits{}.gatheredBody) && tlStream &&
        tlStream->unread().size() >= size_t(declared))
        return R::Unhandled;
    if (req.method == "GET" || req.method == "OPTIONS" || req.method == "HEAD")
        return refuse(errorReply(413, "payload too large", "this method takes no body"));
    const bool known = askerKnown(req);
    if (!known && declared > kMaxUnsignedBodySize)
        return refuse(errorReply(413, "payload too large", "a body this large is read only for a signed-in account"));
    const std::int64_t share = known && declared >= 0 ? declared : 0;
    const std::int64_t budget = std::max(kBodiesInFlightBudget, limit);
    {
        std::lock_guard lock(bodies.mutex);
        const bool full = known ? bodies.inFlight - bodies.unsignedInFlight >= kMaxBodiesInFlight || bodies.bytes + share > budget
                                : bodies.unsignedInFlight >= kMaxUnsignedBodies;
        if (full) {
            res.set_header("Retry-After", "1");
            return refuse(errorReply(503, "busy", "too many large bodies are being received; try again shortly"));
        }
        ++bodies.inFlight;
        if (known)
            bodies.bytes += share;
        else
            ++bodies.unsignedInFlight;
    }
    auto charge = std::make_shared<BodyCharge>(bodies, known, known ? budget : kMaxUnsignedBodySize);
    charge->bytes = share;
    charge->unknownLength = declared < 0;
    tlCharge = charge.get();
    if (tlStream)
        tlStream->hold(std::move(charge));
    return R::Unhandled;
}

// A client that waits to be told to go on ("Expect: 100-continue") is told so only once its body
// is admitted; a body that is refused gets its refusal instead, and is never asked for.
int DevServer::Impl::toldToGoOn(const httplib::Request &req, httplib::Response &res) {
    if (admit(req, res) == httplib::Server::HandlerResponse::Handled)
        return res.status;
    tlAdmitted = true;
    return 100;
}

// Whether the request names a current token before its body is read: always, for a server that
// requires no sign-in (it has no strangers to tell apart).
bool DevServer::Impl::askerKnown(const httplib::Request &req) const {
    std::shared_ptr<ApiState> stateNow;
    {
        std::lock_guard lock(configMutex);
        stateNow = state;
    }
    if (!stateNow || !stateNow->signIn().required())
        return true;
    std::string sig = req.get_param_value("sig");
    if (sig.empty() && tlStream)
        sig = sigInBodyStart(req, tlStream->unread());
    if (sig.empty())
        return false;
    Request probe;
    probe.form.append({QStringLiteral("sig"), QString::fromStdString(sig)});
    return stateNow->signedInAccount(probe) != 0;
}

bool DevServer::Impl::readBody(const httplib::Request &req, const httplib::ContentReader &reader,
                               Request &record, Reply *failure) {
    const std::int64_t limit = maxBodySize.load();
    // A body that trickles in past the request's deadline is given up (its connection stops
    // reading): its client must not keep a worker.
    auto isLate = [] { return tlStream && tlStream->late(); };
    auto lateReply = [] { return errorReply(408, "request timeout", "the request did not arrive in time"); };
    if (req.has_header("Content-Length")) {
        const uint64_t declared = req.get_header_value<uint64_t>("Content-Length");
        if (declared > uint64_t(limit)) {
            *failure = errorReply(413, "payload too large", "the body exceeds the server's limit");
            return false;
        }
    }
    // A body of unknown length takes its share of the budget as it arrives.
    BodyCharge *const charge = tlCharge && tlCharge->unknownLength ? tlCharge : nullptr;
    bool overBudget = false;
    auto charged = [&](size_t length) {
        overBudget = overBudget || (charge && !charge->take(std::int64_t(length)));
        return !overBudget;
    };
    auto overBudgetReply = [&] {
        if (!charge->known)
            return errorReply(413, "payload too large", "a body this large is read only for a signed-in account");
        Reply busy = errorReply(503, "busy", "too many large bodies are being received; try again shortly");
        busy.headers.append({QStringLiteral("Retry-After"), QStringLiteral("1")});
        return busy;
    };
    if (req.is_multipart_form_data()) {
        MultipartSink sink(record, uploads.isValid() ? uploads.path() : QString(), uploadCounter, limit);
        bool ok = reader([&](const httplib::MultipartFormData &part) { return sink.header(part); },
                         [&](const char *data, size_t length) { return charged(length) && sink.content(data, length); });
        sink.finishPart();
        if (overBudget) {
            *failure = overBudgetReply();
            return false;
        }
        if (isLate()) {
            *failure = lateReply();
            return false;
        }
        if (sink.tooLarge()) {
            *failure = errorReply(413, "payload too large", "the body exceeds the server's limit");
            return false;
        }
        if (sink.failed()) {
            *failure = errorReply(500, "upload failed", "a file part could not be saved");
            return false;
        }
        if (!ok) {
            *failure = errorReply(400, "bad request", "the multipart body could not be read");
            return false;
        }
        return true;
    }
    // Read straight into the record, sized once by the declared length: a body is held once.
    QByteArray &body = record.body;
    if (req.has_header("Content-Length"))
        body.reserve(qsizetype(std::min<std::int64_t>(limit, std::int64_t(req.get_header_value<uint64_t>("Content-Length")))));
    bool tooLarge = false;
    bool ok = reader([&](const char *data, size_t length) {
        if (std::int64_t(body.size()) + std::int64_t(length) > limit) {
            tooLarge = true;
            return false;
        }
        if (!charged(length))
            return false;
        body.append(data, qsizetype(length));
        return true;
    });
    if (overBudget) {
        *failure = overBudgetReply();
        return false;
    }
    if (tooLarge) {
        *failure = errorReply(413, "payload too large", "the body exceeds the server's limit");
        return false;
    }
    if (isLate()) {
        *failure = lateReply();
        return false;
    }
    if (!ok) {
        *failure = errorReply(400, "bad request", "the body could not be read");
        return false;
    }
    std::string type = req.get_header_value("Content-Type");
    if (type.rfind("application/x-www-form-urlencoded", 0) == 0)
        record.form = parsePairs(std::string_view(body.constData(), size_t(body.size())));
    return true;
}

std::optional<DevServer::Handler> DevServer::Impl::findRoute(const QString &method, const QString &path) const {
    std::lock_guard lock(configMutex);
    auto methodMatches = [&](const Route &r) { return r.method == "*" || r.method == method; };
    // Exact routes first, a route for this method before a route for every method.
    for (bool anyMethod : {false, true})
        for (const Route &r : routes)
            if (!r.prefix && (r.method == "*") == anyMethod && methodMatches(r) && r.path == path)
                return r.handler;
    const Route *best = nullptr;
    for (const Route &r : routes) {
        if (!r.prefix || !methodMatches(r) || !path.startsWith(r.path))
            continue;
        if (!best || r.path.size() > best->path.size() ||
            (r.path.size() == best->path.size() && best->method == "*" && r.method != "*"))
            best = &r;
    }
    if (best)
        return best->handler;
    return std::nullopt;
}

DevServer::Reply DevServer::Impl::dispatch(const Request &record) {
    if (auto handler = findRoute(record.method, record.path))
        return (*handler)(record);
    if (record.path == "/health") {
        Reply r;
        r.body = jsonBody(QJsonObject{{"result", "ok"}});
        return r;
    }
    QString dir;
    std::shared_ptr<ApiState> stateNow;
    {
        std::lock_guard lock(configMutex);
        dir = fixturesDir;
        stateNow = state;
    }
    // The state's rows were seeded from the fixtures and carry their addresses too.
    if (stateNow)
        if (auto reply = stateNow->answer(record)) {
            if (reply->contentType.startsWith("application/json"))
                reply->body = addressedFrom(reply->body, port.load());
            return *reply;
        }
    if (!dir.isEmpty()) {
        if (auto file = resolveFixture(fs::path(QFile::encodeName(dir).toStdString()),
                                       record.path.toStdString())) {
            const QByteArray type = contentTypeFor(*file);
            // Pictures and media go out from the file; texts are read to carry this server's
            // address, unless they are too large to hold.
            std::error_code ec;
            const bool text = type.startsWith("application/") || type.startsWith("text/");
            if (!text || fs::file_size(*file, ec) > std::uintmax_t(kMaxRewrittenFixture) || ec) {
                if (auto opened = fileReplyAt(QFile::decodeName(file->c_str()), type))
                    return *opened;
                return errorReply(500, "read failed", "the fixture could not be read");
            }
            QByteArray bytes;
            if (!readFile(*file, &bytes))
                return errorReply(500, "read failed", "the fixture could not be read");
            return fileReply(addressedFrom(bytes, port.load()), type);
        }
    }
    return errorReply(404, "not found", "nothing answers " + record.path);
}

// A place among the file replies being sent, given back when the last holder lets it go; null
// when the asker's share, or every place, is taken. Who asks is the account of the current token
// the request names ("sig", or the app's download header), a member's or one made lately (which
// share a part); without one, while the state requires sign-in, a stranger known only by address
// (on loopback everybody's, so strangers share a small part in all). A server that requires no
// sign-in has no strangers to tell apart.
std::shared_ptr<void> DevServer::Impl::takeFileStream(const httplib::Request &req, const Request &record) {
    std::shared_ptr<ApiState> stateNow;
    {
        std::lock_guard lock(configMutex);
        stateNow = state;
    }
    qint64 account = stateNow ? stateNow->signedInAccount(record) : 0;
    if (const QString token = record.header(QLatin1String(kDownloadTokenHeader)); !account && stateNow && !token.isEmpty()) {
        Request probe;
        probe.form.append({QStringLiteral("sig"), token});
        account = stateNow->signedInAccount(probe);
    }
    if (account)
        return fileShares.take(
            stateNow->isNewAccount(account) ? FileStreamShares::Asker::NewAccount : FileStreamShares::Asker::Account,
            std::to_string(account));
    if (stateNow && stateNow->signIn().required())
        return fileShares.take(FileStreamShares::Asker::Stranger, req.remote_addr);
    return fileShares.take(FileStreamShares::Asker::Anybody, std::string());
}

void DevServer::Impl::waitBeforeReply(int delayMs, Reply &reply) {
    std::unique_lock lock(stopMutex);
    if (stopCv.wait_for(lock, std::chrono::milliseconds(delayMs), [this] { return stopping; }))
        reply = errorReply(503, "unavailable", "the server is stopping");
}

void DevServer::Impl::handle(const httplib::Request &req, httplib::Response &res,
                             const httplib::ContentReader *reader) {
    Request record;
    record.method = QString::fromStdString(req.method).toUpper();
    record.path = QString::fromStdString(req.path);
    record.target = QByteArray::fromStdString(req.target);
    if (size_t q = req.target.find('?'); q != std::string::npos)
        record.query = parsePairs(std::string_view(req.target).substr(q + 1));
    for (const auto &[name, value] : req.headers)
        record.headers.append({QString::fromStdString(name), QString::fromStdString(value)});

    Reply reply;
    bool bodyOk = true;
    std::optional<Reply> refused = refusedByOrigin(req, port.load());
    if (refused) {
        reply = *refused;
        bodyOk = false;
    } else if (req.method == "OPTIONS") {
        // No handler runs for a browser's preflight, and it is granted nothing.
        reply.status = 204;
        reply.contentType.clear();
        reply.headers.append({QStringLiteral("Allow"), QStringLiteral("GET, POST, PUT, PATCH, DELETE, OPTIONS")});
        bodyOk = false;
    } else if (reader) {
        bodyOk = readBody(req, *reader, record, &reply);
    } else if (!req.body.empty()) {
        record.body = QByteArray::fromStdString(req.body);
        if (req.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0)
            record.form = parsePairs(req.body);
    }

    const bool keep = recording;
    if (keep) {
        {
            std::lock_guard lock(requestsMutex);
            requests.append(record);
        }
        requestsCv.notify_all();
    }

    // A file is sent while it holds a worker: past the bound of those being sent the client is
    // asked to come back, so slow readers leave workers to everything else. The handler's file
    // reply takes the place as it is made, so one refused does nothing else (a work's listen is
    // not counted); a reply given a file some other way takes it here.
    if (bodyOk) {
        const std::function<std::shared_ptr<void>()> placeTaker = [this, &req, &record] { return takeFileStream(req, record); };
        tlFilePlace = &placeTaker;
        reply = dispatch(record);
        tlFilePlace = nullptr;
    }
    if (reply.delayMs > 0)
        waitBeforeReply(reply.delayMs, reply);
    std::shared_ptr<void> fileStream = std::move(reply.filePlace);
    if (reply.file && !fileStream && !(fileStream = takeFileStream(req, record)))
        reply = filesBusyReply();

    res.status = reply.status;
    for (const auto &[name, value] : reply.headers)
        res.set_header(name.toStdString(), value.toStdString());
    std::int64_t length = reply.file ? reply.file->size() : std::int64_t(reply.body.size());
    // The HTTP library cuts the body to a single requested range by itself; the status says so.
    auto &ranges = const_cast<httplib::Request &>(req).ranges;
    if (reply.ignoreRange || reply.status != 200 || ranges.size() != 1) {
        ranges.clear();
    } else {
        auto &[first, last] = ranges.front();
        // Past the end nothing is satisfiable (nor is an empty suffix); a range running past it
        // ends with it.
        if ((first >= 0 && first >= length) || (first < 0 && last == 0)) {
            ranges.clear();
            res.status = 416;
            res.set_header("Content-Range", "bytes */" + std::to_string(length));
            reply.body.clear();
            reply.file.reset();
            length = 0;
        } else {
            if (first >= 0 && last >= length)
                last = length - 1;
            res.status = 206;
        }
    }
    // (An empty body has no pieces: the library would ask the provider for more without end.)
    if (length > 0 && (reply.file || reply.bytesPerSecond > 0 || reply.dropAfterBytes >= 0 || reply.holdAtByte >= 0)) {
        // The body goes out in pieces the provider is asked for: from the file read into one
        // buffer of this reply, or from the bytes.
        struct Source {
            std::shared_ptr<QFile> file;
            QByteArray bytes;
            std::vector<char> piece;
            std::int64_t sent = 0;
            bool held = false;
            std::shared_ptr<void> stream;
        };
        auto source = std::make_shared<Source>();
        source->file = reply.file;
        source->bytes = reply.body;
        source->stream = std::move(fileStream);
        const int rate = reply.bytesPerSecond;
        const std::int64_t dropAfter = reply.dropAfterBytes, holdAt = reply.holdAtByte;
        const int holdMs = reply.holdMs;
        res.set_content_provider(size_t(length), reply.contentType.toStdString(),
                                 [this, source, rate, dropAfter, holdAt, holdMs](size_t offset, size_t wanted,
                                                                                 httplib::DataSink &sink) {
                                     Source &src = *source;
                                     std::size_t chunk = std::min<std::size_t>(wanted, src.file ? size_t(kFileStreamPiece) : 4096);
                                     if (dropAfter >= 0) {
                                         if (src.sent >= dropAfter) return false;   // the connection breaks
                                         chunk = std::min<std::size_t>(chunk, std::size_t(dropAfter - src.sent));
                                     }
                                     std::int64_t waitMicros = rate > 0 ? std::int64_t(chunk) * 1'000'000 / rate : 0;
                                     if (holdAt >= 0 && !src.held) {
                                         if (std::int64_t(offset) < holdAt)
                                             chunk = std::min<std::size_t>(chunk, std::size_t(holdAt - std::int64_t(offset)));
                                         else {
                                             src.held = true;
                                             waitMicros += std::int64_t(holdMs) * 1000;
                                         }
                                     }
                                     if (waitMicros > 0) {
                                         std::unique_lock lock(stopMutex);
                                         if (stopCv.wait_for(lock, std::chrono::microseconds(waitMicros), [this] { return stopping; }))
                                             return false;
                                     }
                                     const char *data = nullptr;
                                     if (src.file) {
                                         src.piece.resize(size_t(kFileStreamPiece));
                                         const ssize_t n = ::pread(src.file->handle(), src.piece.data(), chunk, off_t(offset));
                                         if (n <= 0) return false;   // the file shrank or cannot be read: the reply breaks
                                         chunk = size_t(n);
                                         data = src.piece.data();
                                     } else {
                                         data = src.bytes.constData() + offset;
                                     }
                                     if (!sink.write(data, chunk)) return false;
                                     src.sent += std::int64_t(chunk);
                                     return true;
                                 });
    } else {
        res.set_content(reply.body.constData(), size_t(reply.body.size()), reply.contentType.toStdString());
    }
    if (!bodyOk) {
        res.set_header("Connection", "close");
        if (tlStream)
            tlStream->closeAfterReply();
    }
    if (!keep)
        for (const FilePart &part : record.files)
            QFile::remove(part.savedPath);

    log(QStringLiteral("%1 %2 -> %3 (%4 bytes)").arg(record.method, record.path).arg(reply.status).arg(length));
}

DevServer::DevServer(const QString &fixturesDir) : d(std::make_unique<Impl>()) {
    d->fixturesDir = fixturesDir;
}

DevServer::~DevServer() {
    // The link may outlive this server (the state holds it too); its watch asks this server.
    d->signalLink->stopKeepingInStep();
    stop();
}

bool DevServer::start(int port, const QString &host) {
    std::lock_guard life(d->lifeMutex);
    if (d->server)
        return false;
    Impl *impl = d.get();
    // An accepted connection waits in the watch for its request (impl->watch is set below,
    // before the accept loop runs).
    auto server = std::make_unique<Listener>([impl](int fd) { impl->watch->add(fd); });
    // Without it every small loopback reply waits on the peer's delayed acknowledgement.
    server->set_tcp_nodelay(true);
    auto plain = [impl](const httplib::Request &req, httplib::Response &res) { impl->handle(req, res, nullptr); };
    auto withBody = [impl](const httplib::Request &req, httplib::Response &res,
                           const httplib::ContentReader &reader) { impl->handle(req, res, &reader); };
    server->Get(".*", plain);
    server->Options(".*", plain);
    server->Post(".*", withBody);
    server->Put(".*", withBody);
    server->Patch(".*", withBody);
    server->Delete(".*", withBody);
    server->set_payload_max_length(size_t(d->maxBodySize.load()));
    server->set_pre_routing_handler(
        [impl](const httplib::Request &req, httplib::Response &res) { return impl->admit(req, res); });
    server->set_expect_100_continue_handler(
        [impl](const httplib::Request &req, httplib::Response &res) { return impl->toldToGoOn(req, res); });
    // The accept loop only hands each connection to the watch: one thread is enough.
    server->new_task_queue = [] { return new WorkerPool(1, 1); };
    // The library's default also sets SO_REUSEPORT, which would let a second server share a
    // busy port silently; only SO_REUSEADDR (a quick restart on the same port) is wanted.
    server->set_socket_options([](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });

    const std::string h = host.toStdString();
    int bound = port;
    if (port == 0)
        bound = server->bind_to_any_port(h);
    else if (!server->bind_to_port(h, port))
        bound = -1;
    if (bound <= 0)
        return false;
    server->deepenBacklog();

    {
        std::lock_guard lock(d->stopMutex);
        d->stopping = false;
    }
    d->halting = false;
    d->listenEnded = false;
    d->port = bound;
    d->server = std::move(server);
    // Workers grow while every one is busy, so a few slow clients leave the rest answered.
    d->workers = std::make_unique<WorkerPool>(kWorkerThreads, kMaxWorkerThreads);
    ConnectionWatch::Limits limits;
    limits.deadline = std::chrono::milliseconds(d->deadlineMs.load());
    limits.silent = std::min(limits.silent, limits.deadline);
    d->watch = std::make_unique<ConnectionWatch>(
        limits, d->clock,
        [impl](ConnectionWatch::Arrival arrival) {
            impl->workers->enqueue([impl, arrival]() mutable { impl->serve(std::move(arrival)); });
        },
        [impl](const std::string &line) { impl->log(QString::fromStdString(line)); });
    httplib::Server *raw = d->server.get();
    d->thread = std::thread([raw, impl] {
        raw->listen_after_bind();
        impl->listenEnded = true;
    });
    // stop() only takes effect once the accept loop runs, so wait for it before returning.
    while (!raw->is_running() && !d->listenEnded)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!raw->is_running()) {
        d->thread.join();
        d->watch.reset();
        d->workers.reset();
        d->server.reset();
        d->port = 0;
        return false;
    }
    return true;
}

void DevServer::stop() {
    std::lock_guard life(d->lifeMutex);
    if (!d->server)
        return;
    {
        std::lock_guard lock(d->stopMutex);
        d->stopping = true;
    }
    d->stopCv.notify_all();
    d->halting = true;
    d->server->stop();
    d->thread.join();
    // The watch first (it hands requests to the workers), then the workers (which give their
    // connections back to the watch, closed once it stopped).
    d->watch->stop();
    d->workers->shutdown();
    d->watch.reset();
    d->workers.reset();
    d->server.reset();
    d->port = 0;
}

bool DevServer::isRunning() const {
    return d->port != 0;
}

int DevServer::port() const {
    return d->port;
}

QString DevServer::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(d->port.load());
}

QString DevServer::fixturesDir() const {
    std::lock_guard lock(d->configMutex);
    return d->fixturesDir;
}

void DevServer::setFixturesDir(const QString &dir) {
    std::lock_guard lock(d->configMutex);
    d->fixturesDir = dir;
}

QString DevServer::uploadDir() const {
    return d->uploads.isValid() ? d->uploads.path() : QString();
}

bool DevServer::setDataDir(const QString &dir, QString *error) {
    std::shared_ptr<ApiState> opened = ApiState::open(dir, fixturesDir(), error, d->signalLink);
    if (!opened)
        return false;
    std::lock_guard lock(d->configMutex);
    d->state = std::move(opened);
    return true;
}

std::shared_ptr<ApiState> DevServer::state() const {
    std::lock_guard lock(d->configMutex);
    return d->state;
}

std::shared_ptr<SignalLink> DevServer::signalLink() const { return d->signalLink; }

bool DevServer::setLibraryDir(const QString &dir, QString *error) {
    std::shared_ptr<ApiState> state;
    {
        std::lock_guard lock(d->configMutex);
        state = d->state;
    }
    QString ignored;
    QString *err = error ? error : &ignored;
    if (!state) {
        *err = QStringLiteral("the server keeps no state: set a data folder first");
        return false;
    }
    const int songs = state->importLibrary(dir, [](const QString &line) {
        std::fprintf(stderr, "devserver: %s\n", qPrintable(line));
    });
    if (songs < 0) {
        *err = QStringLiteral("the library at %1 cannot be read").arg(dir);
        return false;
    }
    return true;
}

QString DevServer::dataDir() const {
    std::lock_guard lock(d->configMutex);
    return d->state ? d->state->dataDir() : QString();
}

void DevServer::setRequestDeadline(std::chrono::milliseconds deadline) {
    d->deadlineMs = std::max<std::int64_t>(1, deadline.count());
}

void DevServer::setClock(std::function<std::chrono::steady_clock::time_point()> clock) {
    if (clock)
        d->clock = std::move(clock);
}

void DevServer::setMaxBodySize(std::int64_t bytes) {
    d->maxBodySize = std::max<std::int64_t>(0, bytes);
}

void DevServer::setRoute(const QString &method, const QString &path, Handler handler) {
    Route route;
    route.method = method.toUpper();
    route.prefix = path.endsWith('*');
    route.path = route.prefix ? path.chopped(1) : path;
    route.handler = std::move(handler);
    std::lock_guard lock(d->configMutex);
    for (Route &r : d->routes) {
        if (r.method == route.method && r.path == route.path && r.prefix == route.prefix) {
            r = std::move(route);
            return;
        }
    }
    d->routes.push_back(std::move(route));
}

void DevServer::setJson(const QString &path, const QByteArray &jsonText) {
    setRoute("*", path, [jsonText](const Request &) {
        Reply r;
        r.body = jsonText;
        return r;
    });
}

DevServer::Reply DevServer::fileReply(const QByteArray &bytes, const QByteArray &contentType) {
    Reply r;
    r.body = bytes;
    r.contentType = contentType;
    r.headers.append({QStringLiteral("Accept-Ranges"), QStringLiteral("bytes")});
    return r;
}

DevServer::Reply DevServer::fileReply(std::shared_ptr<QFile> file, const QByteArray &contentType) {
    std::shared_ptr<void> place;
    if (tlFilePlace && !(place = (*tlFilePlace)()))
        return filesBusyReply();
    Reply r = fileReply(QByteArray(), contentType);
    r.file = std::move(file);
    r.filePlace = std::move(place);
    return r;
}

std::optional<DevServer::Reply> DevServer::fileReplyAt(const QString &path, const QByteArray &contentType) {
    if (path.isEmpty())
        return std::nullopt;
    std::shared_ptr<void> place;
    if (tlFilePlace && !(place = (*tlFilePlace)()))
        return filesBusyReply();
    auto file = std::make_shared<QFile>(path);
    if (!file->open(QIODevice::ReadOnly))
        return std::nullopt;
    Reply r = fileReply(QByteArray(), contentType);
    r.file = std::move(file);
    r.filePlace = std::move(place);
    return r;
}

void DevServer::setFile(const QString &path, const QByteArray &bytes, const QByteArray &contentType, int bytesPerSecond) {
    setRoute("GET", path, [bytes, contentType, bytesPerSecond](const Request &) {
        Reply r = fileReply(bytes, contentType);
        r.bytesPerSecond = bytesPerSecond;
        return r;
    });
}

void DevServer::setRaw(const QString &path, int status, const QByteArray &bytes, const QByteArray &contentType) {
    setRoute("*", path, [status, bytes, contentType](const Request &) {
        Reply r;
        r.status = status;
        r.contentType = contentType;
        r.body = bytes;
        return r;
    });
}

void DevServer::removeRoute(const QString &method, const QString &path) {
    const QString m = method.toUpper();
    const bool prefix = path.endsWith('*');
    const QString p = prefix ? path.chopped(1) : path;
    std::lock_guard lock(d->configMutex);
    std::erase_if(d->routes, [&](const Route &r) { return r.method == m && r.path == p && r.prefix == prefix; });
}

void DevServer::setRecording(bool on) {
    d->recording = on;
}

QList<DevServer::Request> DevServer::requests() const {
    std::lock_guard lock(d->requestsMutex);
    // A list of its own, never one sharing storage with the server's: the server thread appends to
    // its list while the caller walks this one, and whether a shared list is copied or changed in
    // place is decided from a reference count read without ordering between the two threads.
    return QList<Request>(d->requests.cbegin(), d->requests.cend());
}

void DevServer::clearRequests() {
    std::lock_guard lock(d->requestsMutex);
    d->requests.clear();
}

bool DevServer::waitForRequests(int count, double seconds) const {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(std::max(0.0, seconds)));
    QCoreApplication *app = QCoreApplication::instance();
    const bool pumpEvents = app && QThread::currentThread() == app->thread();
    auto enough = [&] { return d->requests.size() >= count; };
    std::unique_lock lock(d->requestsMutex);
    while (!enough()) {
        if (Clock::now() >= deadline)
            return false;
        if (pumpEvents) {
            lock.unlock();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            lock.lock();
            d->requestsCv.wait_for(lock, std::chrono::milliseconds(2), enough);
        } else {
            d->requestsCv.wait_until(lock, deadline, enough);
        }
    }
    return true;
}

void DevServer::setLogSink(LogSink sink) {
    std::lock_guard lock(d->configMutex);
    d->logSink = std::move(sink);
}

}  // namespace sv::dev
