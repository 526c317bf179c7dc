#pragma once
// A small HTTP server on loopback that stands in for the app's API server in runs and tests.
//
// A request for path P is answered, in this order, by a route a test set with setRoute() (exact
// paths before "prefix*" routes, the longest prefix first), by the built-in "/health", by the
// server's state when it has a data folder (setDataDir: posts, comments, likes, favourites,
// follows, accounts, uploads and listen counts kept in SQLite, see ApiState), by the fixture
// file <fixtures>/<P>.json, by the exact fixture file <fixtures>/<P>, and otherwise by a 404
// {"error":"not found","code":404,"errmsg":...}. Every request is recorded (method, path,
// query and form pairs in order, multipart text fields and file parts, headers) before it is
// answered, so a test can look at what its client sent. Bodies are limited in size (64 MB by
// default); file parts go to a temporary upload folder, not to memory.
//
// It answers only requests that name it by its loopback address and port (Host), refuses what a
// browser sends for a page of another origin (Origin, Sec-Fetch-Site) and answers OPTIONS with
// no handler.
//
// What a client may cost is bounded (see ConnectionWatch): connections wait for their requests
// on one thread, not on a worker, and a request reaches a worker only once its line and headers
// (and a small body, or the start of a larger one) arrived; a connection that sends nothing is closed after a few
// seconds; a request must arrive whole (line, headers and body) within the request deadline
// from its first byte, or it is answered 408 and its connection closed; a head over 32 KB or
// 100 headers is answered 431. A larger body is read by a worker while at most
// kMaxBodiesInFlight such bodies, of kBodiesInFlightBudget bytes together, are in flight;
// another is refused with 503 and Retry-After. Who asks is checked before any of that is spent:
// a page of another site is refused first, and while the state requires sign-in a larger body
// counts against the budget only when a current token ("sig") comes in its query or its first
// gathered bytes; any other is read only as one of kMaxUnsignedBodies, of at most
// kMaxUnsignedBodySize each. A body is read only when its end is known before it is read (see
// BodyFraming): none, a declared length, or chunked (in any spelling), which counts what it has
// sent; anything else is refused unread.
//
// A reply made from a file (fileReply with an open file, fileReplyAt) is read from disk in pieces
// of kFileStreamPiece bytes as the client takes them, byte ranges too; every file the server
// sends (works, pictures, library songs, fixture media) goes so, never read whole. At most
// kMaxFileStreams are sent at once, shared so that no one client holds them all: an account (by
// the current token its request names, in "sig" or the app's download header) at most
// kFileStreamsPerClient, accounts made within a day at most kNewAccountFileStreams together and
// kFileStreamsPerNewAccount each, and while the state requires sign-in, the strangers who name
// none at most kStrangerFileStreams together and kFileStreamsPerStranger an address. Past its
// share a request is answered 503 with Retry-After (see fileReply), so slow readers leave
// workers and places to the rest. A client that asks to be told to go on
// before it sends its body ("Expect: 100-continue") is told so only when the body will be read;
// a refused one gets the refusal at once.
//
// The server runs on its own thread pool, which grows while every worker is busy; every member
// may be called from any thread.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QFile;

namespace sv::dev {

class ApiState;
class SignalLink;

class DevServer {
public:
    using Pairs = QList<QPair<QString, QString>>;

    // One multipart part with a file name (or a content type): its bytes are saved under
    // uploadDir() and `savedPath` names the copy; the client's file name is only recorded.
    struct FilePart {
        QString field;
        QString fileName;
        QString contentType;
        std::int64_t size = 0;
        QString savedPath;

        QByteArray readBytes() const;   // the saved bytes (empty when the copy is gone)
    };

    struct Request {
        QString method;       // "GET", "POST", ...
        QString path;         // percent-decoded, without the query
        QByteArray target;    // the request target exactly as sent (path and query)
        Pairs query;          // decoded ('+' is a space), in the order sent
        Pairs form;           // urlencoded body fields, then multipart text fields, in order
        QList<FilePart> files;
        Pairs headers;        // as received (names in their own case)
        QByteArray body;      // the raw body, except for multipart bodies (see form and files)

        QString queryValue(const QString &key) const;    // first value; null when absent
        QString formValue(const QString &key) const;     // first value; null when absent
        QString header(const QString &name) const;       // case-insensitive; null when absent
        const FilePart *file(const QString &field) const; // first part of that field, or null
    };

    struct Reply {
        int status = 200;
        QByteArray contentType = "application/json";
        QByteArray body;
        int delayMs = 0;      // held back this long; stop() cuts the wait short
        Pairs headers;        // added to the reply
        // A 200 reply answers a Range request with 206 and that part of the body (416 when the
        // range starts past the end), unless ignoreRange (the whole body with 200, as servers
        // without range support do).
        bool ignoreRange = false;
        int bytesPerSecond = 0;          // > 0: the body trickles out at about this rate
        std::int64_t dropAfterBytes = -1;   // >= 0: the connection breaks after this many body bytes
        std::int64_t holdAtByte = -1;   // >= 0: before the body's byte at this offset the server goes quiet
        int holdMs = 0;                 // for this long (once per reply)
        // When set, the body is this open file (not `body`), read in pieces as it is sent.
        std::shared_ptr<QFile> file;
        // The place among the files being sent that this reply holds (see fileReply).
        std::shared_ptr<void> filePlace;
    };

    // A 200 reply with the bytes of a file that advertises byte ranges ("Accept-Ranges: bytes").
    static Reply fileReply(const QByteArray &bytes, const QByteArray &contentType);
    // The same for a file open for reading: sent from disk, never held whole. Made while the
    // server answers a request, it first takes the asker's place among the files being sent;
    // past the asker's share it is instead the 503 reply with Retry-After (no file), so the
    // handler that makes it learns so before it does what sending the file stands for.
    static Reply fileReply(std::shared_ptr<QFile> file, const QByteArray &contentType);
    // The file at `path`, opened and sent from disk (the place taken first, as fileReply does);
    // nothing when it cannot be opened.
    static std::optional<Reply> fileReplyAt(const QString &path, const QByteArray &contentType);
    // The header in which the app's own downloads (pictures, covers, songs) name its current
    // token, so that they count among its account's files; never in the address, which logs keep.
    static constexpr const char *kDownloadTokenHeader = "X-Sonvela-Sig";

    using Handler = std::function<Reply(const Request &)>;
    using LogSink = std::function<void(const QString &line)>;

    static constexpr std::int64_t kDefaultMaxBodySize = 64ll * 1024 * 1024;
    static constexpr std::int64_t kDefaultRequestDeadlineMs = 30'000;
    static constexpr int kMaxBodiesInFlight = 8;
    static constexpr std::int64_t kBodiesInFlightBudget = 128ll * 1024 * 1024;
    static constexpr int kMaxUnsignedBodies = 2;
    static constexpr std::int64_t kMaxUnsignedBodySize = 1024 * 1024;
    static constexpr int kMaxFileStreams = 32;
    static constexpr int kFileStreamsPerClient = 8;
    static constexpr int kStrangerFileStreams = 8;
    static constexpr int kFileStreamsPerStranger = 4;
    static constexpr int kNewAccountFileStreams = 8;
    static constexpr int kFileStreamsPerNewAccount = 4;
    // A text fixture up to this size is read to carry this server's address; a larger one is sent
    // from its file as it is.
    static constexpr std::int64_t kMaxRewrittenFixture = 1024 * 1024;
    static constexpr std::int64_t kFileStreamPiece = 64 * 1024;
    static constexpr size_t kWorkerThreads = 8;
    static constexpr size_t kMaxWorkerThreads = 64;
    // The port the fixtures' own addresses name ("http://127.0.0.1:8642/..."); a server on
    // another port answers them with its own.
    static constexpr int kFixturePort = 8642;

    // `fixturesDir` may be empty (no fixtures: only routes and /health answer).
    explicit DevServer(const QString &fixturesDir = QString());
    ~DevServer();   // stops the server and removes the upload folder
    DevServer(const DevServer &) = delete;
    DevServer &operator=(const DevServer &) = delete;

    // Binds to `host`:`port` (0: an ephemeral port) and serves on a thread of its own. Returns
    // false when the address cannot be bound or the server already runs. Connections are
    // accepted as soon as start() returns.
    bool start(int port = 0, const QString &host = QStringLiteral("127.0.0.1"));
    // Stops accepting, cuts short delayed replies and waits for the server thread. Idempotent.
    void stop();
    bool isRunning() const;
    int port() const;          // 0 when not running
    QString baseUrl() const;   // "http://127.0.0.1:PORT"

    QString fixturesDir() const;
    void setFixturesDir(const QString &dir);
    QString uploadDir() const;

    // Keeps the API's state in `dir` (made when missing; its database is seeded from the
    // fixtures on first use, so set the fixtures first). A new folder is a fresh state; the same
    // folder again, in this or another process, continues it. False, with `error` set, when
    // the folder or its database cannot be opened; the server then stays stateless.
    bool setDataDir(const QString &dir, QString *error = nullptr);
    QString dataDir() const;   // empty while stateless
    // The state kept in the data folder (null while stateless): its sign-in settings, and what a
    // test may read of it directly.
    std::shared_ptr<ApiState> state() const;
    // The line to the room signalling server (off until configured; see installLiveSignalRoutes):
    // the state tells it of rooms made, changed and dissolved, and asks it who is in them.
    std::shared_ptr<SignalLink> signalLink() const;

    // Replaces the state's song library (by default the songs the build made) by the songs under
    // `dir`; each file it skips is told on standard error. False, with `error` set, while
    // stateless or when the folder cannot be read.
    bool setLibraryDir(const QString &dir, QString *error = nullptr);

    // How long a client may take to send a whole request, from its first byte
    // (kDefaultRequestDeadlineMs by default); set before start().
    void setRequestDeadline(std::chrono::milliseconds deadline);

    // The clock the request deadline and the silent limit are measured on (the steady clock by
    // default); a test steps its own. Set before start().
    void setClock(std::function<std::chrono::steady_clock::time_point()> clock);

    // Bodies above this size are refused with 413 (default kDefaultMaxBodySize).
    void setMaxBodySize(std::int64_t bytes);

    // `method` is "GET", "POST", ... or "*" for every method; a `path` ending with '*' matches
    // every path starting with what comes before it. Setting a route again replaces it.
    void setRoute(const QString &method, const QString &path, Handler handler);
    void setJson(const QString &path, const QByteArray &jsonText);   // 200, application/json
    void setRaw(const QString &path, int status, const QByteArray &bytes,
                const QByteArray &contentType = "application/octet-stream");
    void removeRoute(const QString &method, const QString &path);
    // Serves `bytes` at `path` as a file with byte ranges, throttled when bytesPerSecond > 0.
    void setFile(const QString &path, const QByteArray &bytes, const QByteArray &contentType,
                 int bytesPerSecond = 0);

    // On by default. A long-running server (the executable) turns it off: requests are then
    // not kept, and saved file parts are removed once answered.
    void setRecording(bool on);

    QList<Request> requests() const;
    void clearRequests();
    // Waits until at least `count` requests are recorded or `seconds` pass; runs the Qt event
    // loop meanwhile when called on the application's thread (so Qt clients can send).
    bool waitForRequests(int count, double seconds = 5.0) const;

    // One line per answered request ("GET /health -> 200 (15 bytes)").
    void setLogSink(LogSink sink);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace sv::dev
