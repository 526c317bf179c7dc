/*
 * Runs HTTP requests through a queue and reports each outcome to a success or failure callback.
 * apiPath turns a call into an Operation and queues it, startPending moves waiting ones into the
 * running list up to the limit, start sends them, and finish sorts out the result, calls back and
 * starts the next. A client's lists have no lock, so a client is used on its own thread; only the
 * set of live clients is shared, under g_clientsMutex. Time-outs run on the app's scheduler, and
 * shutdown stops the calling thread's clients for good.
 */
#include "HttpClient.h"

#include "ApiLog.h"
#include "Crypto.h"
#include "FileRangeDevice.h"
#include "Scheduler.h"

#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QStringList>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <deque>
#include <mutex>
#include <set>
#include <vector>

const QString HttpClient::kErrorDomain = QStringLiteral("NSURLErrorDomain");

namespace {

QString text(const fnd::Value &v) { return v.isString() ? v.toString() : v.description(); }

// Flattens nested form values as URL-encoded forms do: a[b]=..., a[]=...
void flatten(const QString &name, const fnd::Value &v, std::vector<std::pair<QString, fnd::Value>> &out) {
    // {a: {b: 1}, c: [2, 3]} becomes a[b]=1, c[]=2 and c[]=3. An empty dictionary or array
    // produces no field at all.
    if (v.isDictionary()) {
        for (const auto &e : v.entries())
            flatten(name + '[' + e.first + ']', e.second, out);
    } else if (v.isArray()) {
        for (const auto &item : v.items())
            flatten(name + QStringLiteral("[]"), item, out);
    } else {
        out.emplace_back(name, v);
    }
}

std::vector<std::pair<QString, fnd::Value>> flatFields(const fnd::Value &params) {
    std::vector<std::pair<QString, fnd::Value>> out;
    for (const auto &e : params.entries())
        flatten(e.first, e.second, out);
    return out;
}

// A name or file name inside a Content-Disposition header: quotes escaped and line breaks dropped,
// so a file name can never end the header or start a part of its own.
QString headerToken(const QString &text) {
    QString out = text;
    out.remove('\r');
    out.remove('\n');
    out.replace('"', QStringLiteral("%22"));
    return out;
}

// Gives Qt's errors the codes of the network run in ContextError, -1021 to -998, whose flags
// decide what the user sees: -1009 and -1001 have a visible text, -1004 is silent. -1200 lies
// outside that run, so ContextError answers it with its general text.
int mapError(QNetworkReply::NetworkError e) {
    switch (e) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::ProxyConnectionRefusedError:
        return -1004;
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::ProxyConnectionClosedError:
        return -1005;
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::ProxyNotFoundError:
        return -1003;
    case QNetworkReply::TimeoutError:
    case QNetworkReply::ProxyTimeoutError:
        return -1001;
    case QNetworkReply::OperationCanceledError:
        return -999;
    case QNetworkReply::SslHandshakeFailedError:
        return -1200;
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
        return -1009;
    case QNetworkReply::TooManyRedirectsError:
        return -1007;
    case QNetworkReply::InsecureRedirectError:
        return -1010;
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::AuthenticationRequiredError:
        return -1013;
    case QNetworkReply::ProtocolUnknownError:
        return -1002;
    case QNetworkReply::ProtocolInvalidOperationError:
        return -1000;
    case QNetworkReply::ProtocolFailure:
        return -1017;
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::UnknownProxyError:
        return -998;
    default:
        // Content and server errors: a reply status outside 200-299.
        return -1011;
    }
}

// Every live client, so that quit can stop them all; and the per-thread managers.
std::mutex g_clientsMutex;
// Plain pointers: the constructor adds a client and the destructor takes it out before anything
// else is torn down.
std::set<HttpClient *> g_clients;
// Goes from false to true once and is not set back, so apiPath ignores calls from then on.
std::atomic<bool> g_shutDown{false};
thread_local QNetworkAccessManager *t_manager = nullptr;

}  // namespace

// One request from apiPath to its callback. The client's lists own it; signal handlers and the
// time-out hold weak pointers, so a dropped operation is not kept alive by them.
struct HttpClient::Operation {
    QNetworkRequest request;
    enum Kind { Get, Form, Multipart } kind = Get;
    QByteArray formBody;
    fnd::Value postParameters;
    fnd::Value files;
    Success success;
    Failure failure;
    int timeoutMs = 15000;

    // Turns null by itself when the reply is deleted, for example together with its manager.
    QPointer<QNetworkReply> reply;
    fnd::TaskId timeoutTask = 0;
    // In the scheduler's seconds, while timeoutMs is in milliseconds.
    double lastActivity = 0;
    // This flag and tooLarge are set just before an abort, to tell finish why the reply was
    // cancelled.
    bool timedOut = false;
    bool tooLarge = false;
    // Set once the outcome is settled, so a later signal or time-out does not report it again.
    bool done = false;
};

struct HttpClient::Impl {
    std::deque<std::shared_ptr<Operation>> pending;
    std::vector<std::shared_ptr<Operation>> running;
};

HttpClient::HttpClient(QObject *parent) : QObject(parent), d(std::make_unique<Impl>()) {
    std::lock_guard<std::mutex> lock(g_clientsMutex);
    g_clients.insert(this);
}

HttpClient::~HttpClient() {
    {
        std::lock_guard<std::mutex> lock(g_clientsMutex);
        g_clients.erase(this);
    }
    abandon();
}

void HttpClient::abandon() {
    // Nothing is delivered after this: callbacks are dropped, replies aborted.
    for (auto &op : d->running) {
        op->done = true;
        op->success = nullptr;
        op->failure = nullptr;
        fnd::Scheduler::instance().cancel(op->timeoutTask);
        if (op->reply) {
            // Has to come before abort, which emits finished at once and would otherwise call back
            // into finish.
            op->reply->disconnect(this);
            op->reply->abort();
            op->reply->deleteLater();
        }
    }
    d->running.clear();
    d->pending.clear();
}

void HttpClient::shutdown() {
    if (g_shutDown.exchange(true))
        return;
    // Collected under the lock and stopped after it is released. Clients living on other threads
    // are left out, because their lists and replies belong to those threads.
    std::vector<HttpClient *> mine;
    {
        std::lock_guard<std::mutex> lock(g_clientsMutex);
        for (HttpClient *c : g_clients) {
            if (c->thread() == QThread::currentThread())
                mine.push_back(c);
        }
    }
    for (HttpClient *c : mine)
        c->abandon();
    // The manager goes with its connections (and the threads Qt runs them on) while the
    // application object still exists; its replies are its children.
    delete t_manager;
    t_manager = nullptr;
}

bool HttpClient::isShutDown() { return g_shutDown.load(); }

QNetworkAccessManager *HttpClient::networkManager() {
    // One manager per thread: connections to the same host are reused across models.
    if (!t_manager) {
        t_manager = new QNetworkAccessManager();
        // Redirects are followed, but not from https to http.
        t_manager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
        // The manager has no parent, so the end of its thread is what frees it.
        QObject::connect(QThread::currentThread(), &QThread::finished, t_manager, &QObject::deleteLater);
    }
    return t_manager;
}

// Serves both the query of the address and the body of a form request, so both are escaped alike.
QString HttpClient::queryString(const fnd::Value &parameters) {
    QStringList pairs;
    for (const auto &f : flatFields(parameters))
        pairs << fnd::escapeURLArgument(f.first) + '=' + fnd::escapeURLArgument(text(f.second));
    return pairs.join('&');
}

void HttpClient::apiPath(const QString &path, const fnd::Value &getParameters, const fnd::Value &postParameters,
                         const fnd::Value &files, Success success, Failure failure, int timeout) {
    if (g_shutDown.load())
        return;   // the app is quitting: nothing starts, nothing is delivered
    auto op = std::make_shared<Operation>();
    QString url = baseURL_.toString(QUrl::FullyEncoded);
    // A slash is put in only when neither side has one: a base ending in "/api" and the path
    // "song" give "/api/song".
    if (!path.isEmpty())
        url = url.endsWith('/') || path.startsWith('/') ? url + path : url + '/' + path;
    const QString query = queryString(getParameters);
    // A path may bring a query of its own; the parameters are then joined to it with '&'.
    if (!query.isEmpty())
        url += (url.contains('?') ? '&' : '?') + query;
    op->request = QNetworkRequest(QUrl(url, QUrl::StrictMode));
    op->request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    op->timeoutMs = effectiveTimeout(timeout) * 1000;
    op->success = std::move(success);
    op->failure = std::move(failure);
    // Files decide the kind: with at least one the post parameters travel as parts of a multipart
    // body, without files they form a URL-encoded body, and with neither the request is a GET.
    if (files.count() > 0) {
        op->kind = Operation::Multipart;
        op->postParameters = postParameters;
        op->files = files;
    } else if (postParameters.count() > 0) {
        op->kind = Operation::Form;
        op->formBody = queryString(postParameters).toUtf8();
        op->request.setHeader(QNetworkRequest::ContentTypeHeader,
                              QByteArrayLiteral("application/x-www-form-urlencoded; charset=utf-8"));
    }
    // With a free slot the request starts within this call, otherwise it waits behind the earlier
    // ones.
    d->pending.push_back(op);
    startPending();
}

void HttpClient::setMaxConcurrentOperationCount(int count) {
    // A limit of 0 would keep startPending from starting anything. Lowering the limit does not
    // stop requests already running.
    maxConcurrent_ = count < 1 ? 1 : count;
    startPending();
}

int HttpClient::operationCount() const { return int(d->pending.size() + d->running.size()); }

int HttpClient::operationCountOnThisThread() {
    std::lock_guard<std::mutex> lock(g_clientsMutex);
    int n = 0;
    for (HttpClient *c : g_clients) {
        // The lists of a client on another thread may be changing right now, so they are not read
        // here.
        if (c->thread() == QThread::currentThread())
            n += c->operationCount();
    }
    return n;
}

void HttpClient::startPending() {
    while (!d->pending.empty() && int(d->running.size()) < maxConcurrent_) {
        auto op = d->pending.front();
        d->pending.pop_front();
        // Entered as running before start, since the loop counts the running ones and finish
        // removes the operation from this list.
        d->running.push_back(op);
        start(op);
    }
}

void HttpClient::start(const std::shared_ptr<Operation> &op) {
    QNetworkAccessManager *nam = networkManager();
    QNetworkReply *reply = nullptr;
    if (op->kind == Operation::Multipart) {
        // Has no parent until there is a reply to own it; the file devices below are its children.
        auto *multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        for (const auto &f : flatFields(op->postParameters)) {
            QHttpPart part;
            part.setHeader(QNetworkRequest::ContentDispositionHeader,
                           QStringLiteral("form-data; name=\"%1\"").arg(headerToken(f.first)));
            // Data goes out byte for byte, null as an empty part, and other values as UTF-8 text.
            part.setBody(f.second.isData() ? f.second.toData()
                         : f.second.isNull() ? QByteArray()
                                             : text(f.second).toUtf8());
            multi->append(part);
        }
        for (const fnd::Value &file : op->files.items()) {
            const QString name = file.QVMStringForKey("key");
            const fnd::Value data = file.value("data");
            QHttpPart part;
            // A string under "data" is the path of a file to stream; otherwise "data" holds the
            // bytes themselves.
            if (data.isString()) {
                const QString filePath = data.toString();
                // A file that is missing or cannot be opened costs only its own part: the request
                // is still sent with the rest.
                if (!QFileInfo(filePath).isFile()) {
                    apiLog(QStringLiteral("File URL not reachable."));
                    continue;
                }
                QIODevice *device = nullptr;
                // Both keys are needed to send a block of the file; with one of them alone the
                // whole file goes out.
                if (file.contains("location") && file.contains("length"))
                    device = new FileRangeDevice(filePath, file.integerForKey("location"), file.integerForKey("length"), multi);
                else
                    device = new QFile(filePath, multi);
                if (!device->open(QIODevice::ReadOnly)) {
                    apiLog(QStringLiteral("File URL not reachable."));
                    delete device;
                    continue;
                }
                part.setHeader(QNetworkRequest::ContentDispositionHeader,
                               QStringLiteral("form-data; name=\"%1\"; filename=\"%2\"")
                                   .arg(headerToken(name), headerToken(QFileInfo(filePath).fileName())));
                part.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/octet-stream"));
                part.setBodyDevice(device);
            } else {
                QString mime = file.QVMStringForKey("mime");
                if (mime.isEmpty())
                    mime = QStringLiteral("application/octet-stream");
                part.setHeader(QNetworkRequest::ContentDispositionHeader,
                               QStringLiteral("form-data; name=\"%1\"; filename=\"%2\"")
                                   .arg(headerToken(name), headerToken(file.QVMStringForKey("filename"))));
                part.setHeader(QNetworkRequest::ContentTypeHeader, mime.toUtf8());
                part.setBody(data.toData());
            }
            multi->append(part);
        }
        reply = nam->post(op->request, multi);
        // Qt reads the body while sending, so the parts and their open files must live as long as
        // the reply. As its child they are freed with it.
        multi->setParent(reply);
    } else if (op->kind == Operation::Form) {
        reply = nam->post(op->request, op->formBody);
    } else {
        reply = nam->get(op->request);
    }
    op->reply = reply;

    // The time-out counts from the last sign of life, as the platform's request time-out does. It
    // runs on the app's scheduler, so tests step it with the test clock.
    std::weak_ptr<Operation> weak = op;
    op->lastActivity = fnd::Scheduler::instance().now();
    armTimeout(op, op->timeoutMs / 1000.0);
    auto alive = [weak] {
        if (auto o = weak.lock())
            o->lastActivity = fnd::Scheduler::instance().now();
    };
    connect(reply, &QNetworkReply::uploadProgress, this, alive);
    connect(reply, &QNetworkReply::downloadProgress, this, [weak](qint64 received, qint64 total) {
        auto o = weak.lock();
        if (!o || !o->reply)
            return;
        o->lastActivity = fnd::Scheduler::instance().now();
        // total is -1 while the server has not named a length, so the bytes received are checked
        // as well. abort emits finished, and finish reports -1103.
        if (received > kMaxReplyBytes || total > kMaxReplyBytes) {
            o->tooLarge = true;
            o->reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, weak] {
        if (auto o = weak.lock())
            finish(o);
    });
}

// One scheduled check covers the whole wait instead of being moved with each progress signal. With
// a limit of 15 s and the last traffic at second 10, the check at second 15 finds 5 s idle and
// arms another for the remaining 10.
void HttpClient::armTimeout(const std::shared_ptr<Operation> &op, double seconds) {
    std::weak_ptr<Operation> weak = op;
    QPointer<HttpClient> self(this);
    op->timeoutTask = fnd::afterDelay(op->reply, seconds, [weak, self] {
        auto o = weak.lock();
        if (!o || !o->reply || o->done || !self)
            return;
        const double limit = o->timeoutMs / 1000.0;
        const double idle = fnd::Scheduler::instance().now() - o->lastActivity;
        // The extra millisecond absorbs rounding, which could otherwise arm another check for a
        // sliver of time.
        if (idle + 1e-3 < limit) {
            self->armTimeout(o, limit - idle);   // there was traffic meanwhile
            return;
        }
        // Must be set before abort, which runs finish before it returns.
        o->timedOut = true;
        o->reply->abort();
    });
}

// Settles an operation exactly once: frees its slot, stops its time-out, works out a code (0 for
// success) and calls one of the two callbacks.
void HttpClient::finish(const std::shared_ptr<Operation> &op) {
    if (op->done)
        return;
    op->done = true;
    QNetworkReply *reply = op->reply;
    // The caller's shared pointer keeps the operation alive after this. The slot is free before
    // the callback runs, so a request made from there can use it.
    d->running.erase(std::remove(d->running.begin(), d->running.end(), op), d->running.end());
    fnd::Scheduler::instance().cancel(op->timeoutTask);

    QByteArray body;
    int code = 0;
    // The two flags are tested before the reply's error, because both end in an abort, which Qt
    // reports as a cancellation and mapError would turn into -999.
    if (op->timedOut) {
        code = -1001;
    } else if (op->tooLarge) {
        code = -1103;
    } else if (reply->error() != QNetworkReply::NoError) {
        code = mapError(reply->error());
    } else {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // A reply without a Qt error can still have a status outside 200 to 299, and one without a
        // status reads as 0; both count as a bad server response.
        if (status < 200 || status > 299)
            code = -1011;
        else
            body = reply->readAll();
    }
    // Deferred, since this runs inside the reply's own signal and its error text is still read
    // below.
    reply->deleteLater();
    Success success = std::move(op->success);
    Failure failure = std::move(op->failure);
    // The callback may delete this client, so the queue is touched afterwards only if it still
    // exists.
    QPointer<HttpClient> self(this);
    if (code == 0) {
        if (success)
            success(body);
    } else if (failure) {
        failure(RequestError(kErrorDomain, code, reply->errorString()));
    }
    if (self)
        self->startPending();
}

// Unlike abandon, this tells each caller: running and waiting requests alike fail with -999, a
// code ContextError keeps silent.
void HttpClient::cancel() {
    std::vector<std::shared_ptr<Operation>> ops(d->running.begin(), d->running.end());
    ops.insert(ops.end(), d->pending.begin(), d->pending.end());
    // Both lists are empty before a failure callback runs, so one that sends a new request finds a
    // clear queue.
    d->running.clear();
    d->pending.clear();
    for (auto &op : ops) {
        op->done = true;
        fnd::Scheduler::instance().cancel(op->timeoutTask);
        if (op->reply) {
            // Keeps the abort below from reaching finish, which would call back at once.
            op->reply->disconnect(this);
            op->reply->abort();
            op->reply->deleteLater();
        }
        // The cancel code arrives like any other failure: later, on this thread.
        Failure failure = std::move(op->failure);
        op->success = nullptr;
        // The client is the timer's context object: if it is deleted first, the callback is
        // dropped.
        if (failure)
            QTimer::singleShot(0, this, [failure] { failure(RequestError(kErrorDomain, -999, QStringLiteral("cancelled"))); });
    }
}
