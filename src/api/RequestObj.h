#pragma once
// The base of every server-backed model: the model is its own HTTP client and its own request
// state. A screen gives it a fresh context (allocContext), observes the context's "status", and
// starts a call with doAPI(key) or doAPI(key, addition). The session's API object builds the
// request from the URL table and the model's parser row, the reply is parsed on the one shared
// parse queue into this object, and status 3 (finished) or 4 (failed) is set on the main thread.
//
// Every send carries a generation stamp: cancelRequest and allocContext move the stamp on, so a
// reply that arrives or is already queued for parsing after them is dropped instead of filling
// the model or setting a status on the new context.

#include "HttpClient.h"
#include "KURL.h"
#include "Observable.h"
#include "RequestError.h"
#include "Value.h"

#include <QString>
#include <QUrl>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <utility>

class Session;
class SongContext;

class RequestObj : public HttpClient {
    Q_OBJECT
public:
    explicit RequestObj(QObject *parent = nullptr);
    ~RequestObj() override;

    // Every `delete` of a model (its own, its parent's, deleteLater's, a unique_ptr's) comes here
    // before any destructor runs: the reply steps are ended first, so no parse writes into fields a
    // subclass destructor has already torn down, whatever the subclass does.
    static void operator delete(RequestObj *model, std::destroying_delete_t);

    // allocContext with the shared session, then registers `observer` for "status" with this
    // model (or `context`) as the observation context value.
    void initWithObserver(QObject *observer, fnd::Observable::Handler handler);
    void initWithObserverContext(QObject *observer, void *context, fnd::Observable::Handler handler);
    void initWithURL(const QUrl &url);
    void initWithURLAndRequestParam(const QUrl &url, const fnd::Value &requestParam);

    // ---- requests ----
    void allocContext(Session *session);
    QString doAPI(const QString &key);
    QString doAPI(const QString &key, const fnd::Value &addition);
    virtual void sendRequest(const KURL &request);
    virtual void sendRequests(const KURLList &requests);
    // Queues the parse of a reply; `finished` runs on the main thread afterwards (or the chain goes on).
    void parse(const QString &key, const QString &text, std::function<void()> finished);
    void cancelRequest();
    void removeContextObserver(QObject *observer);

    // ---- hooks ----
    virtual void beforeRequest();
    virtual void duringRequest() {}
    // Called once on the main thread when a request completes (3 or 4). Returning false lets the
    // caller set the context status; true means the model set it (or withholds it).
    virtual bool afterRequest(int status);
    virtual bool isSupport() const { return true; }

    // ---- fields ----
    fnd::Value requestParam() const { return requestParam_; }
    void setRequestParam(const fnd::Value &v) { requestParam_ = v; }
    QString apiKey() const;
    RequestError error() const;
    void setError(const RequestError &error);   // any thread (the parse queue sets it)
    fnd::Value requestResult() const { return requestResult_; }
    void setRequestResult(const fnd::Value &v) { requestResult_ = v; }
    QByteArray data() const { return data_; }
    void setData(const QByteArray &d) { data_ = d; }
    QString requestResultString() const;
    std::shared_ptr<SongContext> context() const { return context_; }
    void setContext(std::shared_ptr<SongContext> context) { context_ = std::move(context); }
    fnd::Value custom() const { return custom_; }
    void setCustom(const fnd::Value &v) { custom_ = v; }
    QString tag() const { return tag_; }
    void setTag(const QString &t) { tag_ = t; }
    bool isStarted() const { return isStarted_.load(); }
    void setIsStarted(bool v) { isStarted_.store(v); }
    // True from a request's start until its reply has been parsed and its end announced (main
    // thread only). The parse writes the model's fields on a worker, so a reader that waits for
    // the fields must wait for this to fall first.
    bool isInFlight() const { return inFlight_; }
    QString uuid() const { return uuid_; }
    int threadCount() const { return threadCount_; }
    void setThreadCount(int n) { threadCount_ = n; }
    int timeout() const { return timeout_; }
    void setTimeout(int seconds) { timeout_ = seconds; }
    int retryCount() const { return retryCount_; }
    void setRetryCount(int n) { retryCount_ = n; }
    QString directAPIPath() const { return directAPIPath_; }
    void setDirectAPIPath(const QString &p) { directAPIPath_ = p; }

    // A model shared by pointers. Its last owner deletes it through `delete`, so its reply steps
    // end before any destructor runs; std::make_shared would destroy it in place, a subclass's
    // fields torn down while a parse on the parse queue may still read or write them.
    template <class T, class... Args>
    static std::shared_ptr<T> makeShared(Args &&...args) {
        return std::shared_ptr<T>(new T(std::forward<Args>(args)...));
    }

    // Cancels, then waits for a parse of this model that is running and stops later ones. Runs
    // before destruction for models on the heap (see operator delete); a model that lives inside
    // another object or on the stack calls it first in its destructor. Idempotent.
    void endRequests();

    // The stamp of the current send generation.
    std::uint64_t generation() const;

    // A request nobody keeps (a log report): the model deletes itself (deleteLater) once its
    // request ends in any way: finished, failed, or cancelled by anyone, so none is left behind.
    void setDeletesItselfWhenDone(bool on) { deletesItself_ = on; }

protected:
    // The finish step: 4 when an error is set, else 3; the status unless afterRequest took it.
    void finishRequest();
    // Queues the parse of reply bytes: decoding, like parsing, happens on the parse queue.
    void parseReply(const QString &key, const QByteArray &body, std::function<void()> finished);
    void failRequest(const RequestError &platformError);
    // The request is over, whatever its outcome: it is no longer in flight, and a self-owned
    // model goes. A subclass that sends a list of requests itself calls it once the list's end
    // has been announced.
    void endedSelfOwned();

private:
    void enqueueParse(const QString &key, const QString &text, const QByteArray &body, bool fromBytes,
                      std::function<void()> finished);
    struct Guard;
    std::shared_ptr<Guard> guard_;

    fnd::Value requestParam_ = fnd::Value::dictionary();
    QString apiKey_;
    RequestError error_;
    fnd::Value requestResult_;
    QByteArray data_;
    QString requestResultString_;
    std::shared_ptr<SongContext> context_;
    fnd::Value custom_ = fnd::Value::dictionary();
    QString tag_;
    std::atomic<bool> isStarted_{false};
    QString uuid_;
    int threadCount_ = 0;
    int timeout_ = 0;
    int retryCount_ = 0;
    QString directAPIPath_;
    bool deletesItself_ = false;
    bool inFlight_ = false;
    mutable std::mutex fieldsMutex_;
};
