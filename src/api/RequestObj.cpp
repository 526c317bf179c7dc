/*
 * Carries a model's server call from key to final status. doAPI has the API object build the
 * request, sendRequest starts the transfer, enqueueParse fills the model on the parse queue, and
 * finishRequest or failRequest announces the end. Each callback keeps the generation it was
 * started with and does nothing once cancelRequest has moved it on. A Guard shared with the queued
 * work keeps a parse from touching a model whose destruction has begun.
 */
#include "RequestObj.h"

#include "TransportPolicy.h"

#include "ApiLog.h"
#include "BaseAPI.h"
#include "ContextError.h"
#include "Dispatch.h"
#include "LogRedactor.h"
#include "ParseQueue.h"
#include "Session.h"
#include "SongContext.h"

#include <QPointer>
#include <QSet>
#include <QStringDecoder>

namespace {
// For these keys doAPI returns the base address alone; other static requests return the encoded
// address with its parameters.
const QSet<QString> &bareStaticKeys() {
    static const QSet<QString> keys = {"content.url.play", "content.live.downurl", "content.live.upurl",
                                       "content.url.udpsendImage"};
    return keys;
}

QString modelName(const RequestObj *m) {
    return QString::asprintf("<%s: %p>", m->metaObject()->className(), static_cast<const void *>(m));
}
}  // namespace

// Shared between the model and the work queued for it: a parse runs under the mutex only while the
// model lives and its generation is the one the send was stamped with.
struct RequestObj::Guard {
    // Held for the whole parse, during which fieldsMutex_ is taken as well. The order is this
    // mutex first, then fieldsMutex_; taking them the other way round could deadlock.
    std::mutex mutex;
    bool alive = true;
    // Atomic because cancelRequest moves it on without the mutex, even while a parse is running.
    std::atomic<std::uint64_t> generation{1};
};

RequestObj::RequestObj(QObject *parent)
    : HttpClient(parent), guard_(std::make_shared<Guard>()), uuid_(Session::genUUID()) {}

// Covers models that are not destroyed through operator delete. For the others it is a harmless
// repeat.
RequestObj::~RequestObj() { endRequests(); }

void RequestObj::operator delete(RequestObj *model, std::destroying_delete_t) {
    model->endRequests();
    // Must be computed before the destructor runs, since dynamic_cast needs a living object. The
    // address can differ from model when this base does not sit at the start of the object.
    void *storage = dynamic_cast<void *>(model);   // the whole object, wherever this base sits in it
    model->~RequestObj();   // virtual: the most derived destructor first
    ::operator delete(storage);
}

void RequestObj::endRequests() {
    // Cancelling first makes parses still waiting in the queue stale, so the lock below waits at
    // most for the one already running.
    cancelRequest();
    std::lock_guard lock(guard_->mutex);   // waits for a parse of this model that is running
    guard_->alive = false;
}

void RequestObj::initWithObserver(QObject *observer, fnd::Observable::Handler handler) {
    initWithObserverContext(observer, this, std::move(handler));
}

void RequestObj::initWithObserverContext(QObject *observer, void *context, fnd::Observable::Handler handler) {
    // Must come first: it replaces the context, and an observer added earlier would be left on the
    // old one.
    allocContext(Session::sharedSession());
    context_->addObserver(observer, QStringLiteral("status"), std::move(handler), context);
}

void RequestObj::initWithURL(const QUrl &url) { directAPIPath_ = url.toString(QUrl::FullyEncoded); }

void RequestObj::initWithURLAndRequestParam(const QUrl &url, const fnd::Value &requestParam) {
    initWithURL(url);
    requestParam_ = requestParam;
}

std::uint64_t RequestObj::generation() const { return guard_->generation.load(); }

// The fields behind fieldsMutex_ are shared between threads: the parse queue writes the error and
// the result string while other threads may read them.
QString RequestObj::apiKey() const {
    std::lock_guard lock(fieldsMutex_);
    return apiKey_;
}

RequestError RequestObj::error() const {
    std::lock_guard lock(fieldsMutex_);
    return error_;
}

void RequestObj::setError(const RequestError &error) {
    std::lock_guard lock(fieldsMutex_);
    error_ = error;
}

QString RequestObj::requestResultString() const {
    std::lock_guard lock(fieldsMutex_);
    return requestResultString_;
}

void RequestObj::allocContext(Session *session) {
    // Runs while context_ is still the old context, so its observers are removed before it is
    // replaced below.
    cancelRequest();
    requestResult_ = fnd::Value();
    {
        std::lock_guard lock(fieldsMutex_);
        requestResultString_ = QString();
    }
    context_ = session ? session->context() : std::make_shared<SongContext>();
}

QString RequestObj::doAPI(const QString &key) { return doAPI(key, fnd::Value()); }

// Returns the address for a static key and an empty string for a call that goes to the network,
// whose outcome arrives through the context's status.
QString RequestObj::doAPI(const QString &key, const fnd::Value &addition) {
    {
        std::lock_guard lock(fieldsMutex_);
        apiKey_ = key;
        error_ = RequestError();
    }
    if (!context_)
        context_ = Session::sharedSession()->context();
    BaseAPI *api = Session::sharedSession()->songAPI();
    // A null addition counts as none, which makes both doAPI overloads equal when no addition is
    // given.
    const KURLList list = api->parse(key, this, addition, !addition.isNull());
    // Exactly one request takes the single path. An empty list goes to sendRequests like a longer
    // one, and the base version ends it as failed.
    if (list.size() == 1) {
        const KURL &r = *list.front();
        if (r.type == KURL::Static) {
            // Nothing is sent, so the address is handed back directly. cancelRequest also removes
            // the context's observers, so those registered before the call are not told of status
            // 3.
            cancelRequest();
            context_->setStatus(3);
            return bareStaticKeys().contains(key) ? r.baseURL : r.urlEncode();
        }
        beforeRequest();
        // Set before sending, so that an end announced during the send is not overwritten by a
        // late true.
        inFlight_ = true;
        sendRequest(r);
    } else {
        inFlight_ = true;
        sendRequests(list);
    }
    context_->setStatus(1);
    return QString();
}

void RequestObj::sendRequest(const KURL &request) {
    if (TransportPolicy::carriesPassword(apiKey()) && !TransportPolicy::isPrivateChannel(QUrl(request.baseURL))) {
        // Password material never crosses the network in the clear.
        apiLog(QStringLiteral("%1 refused: %2 carries a password and %3 is not https")
                   .arg(modelName(this), apiKey(), QUrl(request.baseURL).host()));
        // finishRequest picks status 4 because this error is set. It is queued rather than called
        // here so that doAPI can set status 1 first.
        setError(RequestError(QStringLiteral("PZRAPI"), 17, TransportPolicy::refusalText()));
        QPointer<RequestObj> self(this);
        const std::uint64_t stamp = generation();
        fnd::mainAsync([self, stamp] {
            if (self && self->generation() == stamp)
                self->finishRequest();
        });
        return;
    }
    // Tested first so that the request's description is not built when tracing is off.
    if (apiTraceOn())
        apiLogIfMask4(QStringLiteral("%1 sendRequest %2").arg(modelName(this), request.description()));
    setBaseURL(QUrl(request.baseURL));
    const std::uint64_t stamp = generation();
    QPointer<RequestObj> self(this);
    apiPath(QString(), request.fullGetParameter(), request.postParameter, request.filePartsValue(),
            [self, stamp](const QByteArray &body) {
                if (!self || self->generation() != stamp)
                    return;
                // A plain pointer is enough here: enqueueParse calls the finish step on the main
                // thread only after checking that the model still exists.
                RequestObj *model = self;
                self->parseReply(self->apiKey(), body, [model] { model->finishRequest(); });
            },
            [self, stamp](const RequestError &platformError) {
                if (!self || self->generation() != stamp)
                    return;
                self->failRequest(platformError);
            },
            timeout_);
}

void RequestObj::sendRequests(const KURLList &requests) {
    // The block sender belongs to the upload model; a plain model has nothing to send.
    apiLog(QStringLiteral("%1 sendRequests: %2 requests, no sender").arg(modelName(this)).arg(requests.size()));
    setError(ContextError::errorFromNumber(17));
    QPointer<RequestObj> self(this);
    const std::uint64_t stamp = generation();
    fnd::mainAsync([self, stamp] {
        if (self && self->generation() == stamp)
            self->finishRequest();
    });
}

// Text given here is parsed as it stands and leaves requestResultString alone; parseReply also
// decodes the bytes and stores the text.
void RequestObj::parse(const QString &key, const QString &text, std::function<void()> finished) {
    enqueueParse(key, text, QByteArray(), false, std::move(finished));
}

void RequestObj::parseReply(const QString &key, const QByteArray &body, std::function<void()> finished) {
    enqueueParse(key, QString(), body, true, std::move(finished));
}

void RequestObj::enqueueParse(const QString &key, const QString &givenText, const QByteArray &body, bool fromBytes,
                              std::function<void()> finished) {
    // The queued work holds its own reference to the guard, so the mutex and flags outlive the
    // model.
    std::shared_ptr<Guard> guard = guard_;
    const std::uint64_t stamp = generation();
    QPointer<RequestObj> self(this);
    // Off the main thread this pointer is used only under the guard's mutex and after the alive
    // test. The QPointer is tested on the main thread only.
    RequestObj *model = this;
    // The model's class is read here, where the model is whole: on the parse queue a model whose
    // destructor has begun reports a base class (and the read races with that destructor).
    const QMetaObject *cls = metaObject();
    ParseQueue::async([guard, stamp, self, model, cls, key, givenText, body, fromBytes, finished = std::move(finished)] {
        NextCall next;
        {
            std::lock_guard lock(guard->mutex);
            if (!guard->alive || guard->generation.load() != stamp)
                return;
            QString text = givenText;
            if (fromBytes) {
                // Bytes that are not UTF-8 are no reply at all: the request fails (code 17).
                QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
                text = decoder(body);
                // Null text stands for undecodable bytes and "" for an empty body, so the parser
                // can tell the two apart.
                if (decoder.hasError())
                    text = QString();
                else if (text.isNull())
                    text = QLatin1String("");
                {
                    std::lock_guard fields(model->fieldsMutex_);
                    model->requestResultString_ = text;
                }
                if (apiTraceOn())
                    apiLogIfMask4(QStringLiteral("%1: requestFinished %2")
                                      .arg(modelName(model), LogRedactor::redactReply(key, text.left(4096))));
            }
            next = Session::sharedSession()->songAPI()->parseObjClass(key, model, cls, text);
        }
        fnd::mainAsync([guard, stamp, self, next, finished] {
            // Tested again because the request may have been cancelled between the parse and this
            // step.
            if (!self || guard->generation.load() != stamp)
                return;
            // A chained reply starts the next call instead of finishing, with the addition [next
            // key, reply]. finished is not called and no final status is set here; the request
            // stays in flight until the chain's last call ends.
            if (!next.isNull()) {
                apiLogIfMask4(QStringLiteral("parse:strInput:finishedBlock: APIMore"));
                fnd::Value addition = fnd::Value::array();
                addition.append(next.key);
                addition.append(next.dictForm ? next.dict : fnd::Value(next.text));
                self->doAPI(next.key, addition);
                return;
            }
            if (finished)
                finished();
        });
    });
}

void RequestObj::finishRequest() {
    const int s = error() ? 4 : 3;
    if (!afterRequest(s) && context_)
        context_->setStatus(s);
    // Comes last, after the status has been announced, because a self-owned model schedules its
    // deletion here.
    endedSelfOwned();
}

void RequestObj::endedSelfOwned() {
    inFlight_ = false;
    if (deletesItself_)
        deleteLater();
}

void RequestObj::failRequest(const RequestError &platformError) {
    if (platformError.code() == -999) {
        endedSelfOwned();   // cancelled by the network layer: no status, but the request is over
        return;
    }
    // The model keeps the mapped error; the platform's own one appears only in the trace.
    const RequestError e = ContextError::errorFromNumber(platformError.code());
    setError(e);
    if (apiTraceOn())
        apiLogIfMask4(QStringLiteral("%1 requestFailed %2 %3").arg(modelName(this), platformError.description(), e.description()));
    if (!afterRequest(4) && context_)
        context_->setStatus(4);
    endedSelfOwned();
}

void RequestObj::cancelRequest() {
    // Moved on first, so whatever cancel() triggers or the queues still hold finds an old stamp:
    // work stamped 5 is dropped once the generation is 6. A parse already running is not
    // interrupted, but its main-thread step is dropped.
    guard_->generation.fetch_add(1);
    cancel();
    if (context_)
        context_->removeAllObservers();
    isStarted_.store(false);
    // With no request in flight there is no end to handle, so cancelling an idle self-owned model
    // does not delete it.
    if (inFlight_)
        endedSelfOwned();
}

void RequestObj::removeContextObserver(QObject *observer) {
    if (context_)
        context_->removeObserver(observer);
}

void RequestObj::beforeRequest() { isStarted_.store(true); }

// The base version ignores the status, clears the started flag that beforeRequest set, and leaves
// setting the context's status to the caller.
bool RequestObj::afterRequest(int) {
    isStarted_.store(false);
    return false;
}
