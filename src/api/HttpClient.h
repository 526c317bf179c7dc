#pragma once
// The HTTP client every model is (on QNetworkAccessManager): one call behind every single request
// (GET, form POST or multipart with file parts streamed from byte ranges), a per-request time-out,
// a limit on parallel operations, and cancel. Replies and failures are delivered on the thread
// that owns the client (the main thread).
//
// Failures carry the platform's URL-loading codes: -1001 time-out, -999 cancelled, -1004 cannot
// connect, -1003 host not found, -1005 connection lost, -1009 no network, -1011 a reply status
// outside 200-299, -1103 a reply larger than the limit, ...

#include "RequestError.h"
#include "Value.h"

#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>

class QNetworkAccessManager;

class HttpClient : public QObject {
    Q_OBJECT
public:
    using Success = std::function<void(const QByteArray &body)>;
    using Failure = std::function<void(const RequestError &platformError)>;

    static constexpr int kDefaultTimeout = 15;                       // seconds, when 0 is given
    static constexpr qint64 kMaxReplyBytes = 8ll * 1024 * 1024;      // larger replies fail with -1103
    static const QString kErrorDomain;                               // "NSURLErrorDomain"

    explicit HttpClient(QObject *parent = nullptr);
    ~HttpClient() override;

    QUrl baseURL() const { return baseURL_; }
    void setBaseURL(const QUrl &url) { baseURL_ = url; }

    // `files`: an array of part dictionaries {"key", "mime"?, "filename", "data" (a path as text,
    // or bytes), "location"?, "length"?}. `timeout` in whole seconds; 0 gives 15.
    void apiPath(const QString &path, const fnd::Value &getParameters, const fnd::Value &postParameters,
                 const fnd::Value &files, Success success, Failure failure, int timeout);

    void setMaxConcurrentOperationCount(int count);
    int maxConcurrentOperationCount() const { return maxConcurrent_; }
    // Cancels every queued and running operation; each ends through its failure with -999.
    void cancel();
    int operationCount() const;   // queued and running
    // Queued and running operations of every client of the calling thread: a test that steps the
    // clock waits for this to be 0, so no request outlasts its time-out only because the clock ran.
    static int operationCountOnThisThread();

    static int effectiveTimeout(int timeout) { return timeout <= 0 ? kDefaultTimeout : timeout; }
    // The query text of a parameter dictionary: names and values escaped, in name order.
    static QString queryString(const fnd::Value &parameters);
    static QNetworkAccessManager *networkManager();
    // At quit (main thread, before the application object goes): every client of this thread
    // drops its operations without calling back, and the thread's network manager is deleted.
    // Requests made afterwards are dropped. Safe to call more than once.
    static void shutdown();
    static bool isShutDown();

private:
    struct Operation;
    void abandon();
    void startPending();
    void start(const std::shared_ptr<Operation> &op);
    void finish(const std::shared_ptr<Operation> &op);
    void armTimeout(const std::shared_ptr<Operation> &op, double seconds);

    QUrl baseURL_;
    int maxConcurrent_ = 4;
    struct Impl;
    std::unique_ptr<Impl> d;
};
