/*
 * Runs each picture request as an entry in a map keyed by token, from cache lookup through
 * download and decoding to one final answer. start lists the request and asks the cache, fetch
 * sends the HTTP request, the reply's handlers collect and judge the answer, and finish removes
 * the entry and calls a block. Every asynchronous step carries only the token and looks the entry
 * up again; a missing entry means the request was cancelled or already answered, and the step does
 * nothing. The map is touched on the main thread, and only decoding runs on the queue.
 */
#include "ImageManager.h"

#include "Dispatch.h"
#include "DownloadSigning.h"
#include "ImageCache.h"
#include "Scheduler.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <map>

struct ImageManager::Impl {
    struct Request {
        QString url;
        QPointer<QObject> delegate;
        // Tells a request made without a delegate from one whose delegate was destroyed, since the
        // weak pointer is null in both cases.
        bool hasDelegate = false;
        Success success;
        Failure failure;
        bool useCache = true;
        // Null during the disk lookup and while waiting to ask a busy server again.
        QPointer<QNetworkReply> reply;
        QByteArray body;
        int busyAnswers = 0;   // 503s with a time to come back, so far
    };
    QNetworkAccessManager *network = nullptr;
    std::map<Token, Request> requests;
    Token next = 1;
    qint64 maxBytes = 20ll * 1024 * 1024;
    int timeoutMs = 30000;
    // Downloaded pictures are decoded here, off the main thread: a list coasting past new rows
    // would otherwise decode each arriving cover inside a frame.
    fnd::SerialQueue decoder{QStringLiteral("image decode")};
};

namespace {

// A server too busy to send a file now (503) says when to come back (Retry-After, in seconds):
// a picture is asked again then, a few times, within a bound of its own, before it fails.
constexpr int kBusyRetries = 4;
constexpr double kLongestBusyWait = 10;

// Lets a reply go: deleting it stops its transfer. It is not aborted: an abort fails the reply
// at once, and the failure its connection may already have queued (a refused connection, say)
// would then fail it a second time, which Qt warns about; a deleted reply hears nothing more.
void dropReply(QNetworkReply *reply, QObject *receiver) {
    reply->disconnect(receiver);
    // Deletion is deferred because this is also called from inside the reply's own signal
    // handlers.
    reply->deleteLater();
}

}  // namespace

ImageManager *ImageManager::sharedManager() {
    static QPointer<ImageManager> manager;
    if (!manager)
        manager = new ImageManager;   // lives until the process ends
    return manager;
}

ImageManager::ImageManager() : d(new Impl) { d->network = new QNetworkAccessManager(this); }

ImageManager::~ImageManager() {
    // Replies still running are cut off first, so none calls a handler that uses the state being
    // torn down. Neither block runs for these requests.
    for (auto &[token, r] : d->requests)
        if (r.reply)
            dropReply(r.reply, this);
}

void ImageManager::setMaxBytes(qint64 bytes) { d->maxBytes = bytes; }
qint64 ImageManager::maxBytes() const { return d->maxBytes; }
void ImageManager::setTimeout(double seconds) { d->timeoutMs = int(seconds * 1000); }
// Counts every listed request, including those reading the disk, waiting to retry or decoding.
int ImageManager::runningCount() const { return int(d->requests.size()); }

ImageManager::Token ImageManager::downloadWithURL(const QString &url, QObject *delegate, Success success,
                                                  Failure failure) {
    return start(url, delegate, std::move(success), std::move(failure), true);
}

ImageManager::Token ImageManager::downloadOnly(const QString &url, QObject *delegate, Success success,
                                               Failure failure) {
    return start(url, delegate, std::move(success), std::move(failure), false);
}

ImageManager::Token ImageManager::start(const QString &url, QObject *delegate, Success success, Failure failure,
                                        bool useCache) {
    if (useCache) {
        const ui::Image hit = ImageCache::sharedImageCache().imageFromMemoryCacheForKey(url);
        if (!hit.isNull()) {
            if (success)
                success(hit);
            return 0;
        }
    }
    const Token token = d->next++;
    Impl::Request r;
    r.url = url;
    r.delegate = delegate;
    r.hasDelegate = delegate != nullptr;
    r.success = std::move(success);
    r.failure = std::move(failure);
    r.useCache = useCache;
    // Listed before the cache is asked or the fetch begins: both can end in finish, which needs to
    // find the entry. With downloadOnly a bad URL therefore runs the failure block before the
    // token is returned.
    d->requests.emplace(token, std::move(r));
    if (!useCache) {
        fetch(token);
        return token;
    }
    QPointer<ImageManager> self(this);
    ImageCache::sharedImageCache().queryDiskCacheForKey(
        url, this,
        [self, token](const ui::Image &img) {
            if (self)
                self->finish(token, img, {});
        },
        [self, token]() {
            if (self)
                self->fetch(token);
        });
    return token;
}

// Runs for the first attempt and again after each busy answer, so the request may have been
// cancelled or lost its delegate in between.
void ImageManager::fetch(Token token) {
    auto it = d->requests.find(token);
    if (it == d->requests.end())
        return;
    Impl::Request &r = it->second;
    if (r.hasDelegate && !r.delegate) {
        d->requests.erase(it);
        return;
    }
    const QUrl url(r.url);
    if (r.url.isEmpty() || !url.isValid() || (url.scheme() != "http" && url.scheme() != "https")) {
        finish(token, {}, ImageError{ImageError::BadURL, 0, "unsupported image URL: " + r.url});
        return;
    }
    QNetworkRequest request(url);
    // Qt counts this as time without any bytes moving, so a slow download that keeps progressing
    // may last longer.
    request.setTransferTimeout(d->timeoutMs);
    // Redirects are followed unless they lead from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    DownloadSigning::sign(request);
    QNetworkReply *reply = d->network->get(request);
    r.reply = reply;
    const qint64 limit = d->maxBytes;
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, token, reply, limit]() {
        const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        // Refuses by the announced length before the body arrives. Without a Content-Length the
        // value is 0 and passes, and the check on received bytes has to catch it.
        if (announced > limit)
            finish(token, {}, ImageError{ImageError::TooLarge, 0, "image larger than the limit"});
    });
    connect(reply, &QNetworkReply::readyRead, this, [this, token, reply, limit]() {
        auto found = d->requests.find(token);
        if (found == d->requests.end())
            return;
        found->second.body += reply->readAll();
        if (found->second.body.size() > limit)
            finish(token, {}, ImageError{ImageError::TooLarge, 0, "image larger than the limit"});
    });
    connect(reply, &QNetworkReply::finished, this, [this, token, reply]() {
        auto found = d->requests.find(token);
        if (found == d->requests.end())
            return;
        Impl::Request &req = found->second;
        req.body += reply->readAll();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Qt reports an expired transfer time-out as a cancelled operation, so both codes mean a
        // time-out here. Our own cancel disconnects the reply and never arrives at this point.
        if (reply->error() == QNetworkReply::OperationCanceledError || reply->error() == QNetworkReply::TimeoutError) {
            finish(token, {}, ImageError{ImageError::TimedOut, status, reply->errorString()});
            return;
        }
        // The first four 503 answers are retried; a fifth falls through and fails as an HTTP
        // status.
        if (status == 503 && req.busyAnswers < kBusyRetries) {
            bool number = false;
            const double asked = reply->rawHeader("Retry-After").trimmed().toDouble(&number);
            // Retry-After "3" waits 3 s, "120" is cut to 10 s, and a date or a missing header
            // waits 1 s.
            const double wait = number ? std::clamp(asked, 0.0, kLongestBusyWait) : 1.0;
            ++req.busyAnswers;
            // The busy answer's body must go, or its bytes would stand in front of the picture's.
            // The entry stays listed during the wait, so cancel still works.
            req.body.clear();
            req.reply = nullptr;
            dropReply(reply, this);
            QPointer<ImageManager> self(this);
            fnd::afterDelay(this, wait, [self, token] {
                if (self)
                    self->fetch(token);
            });
            return;
        }
        // Checked before the network error because Qt also sets an error for statuses such as 404,
        // which would hide the status code. Status 0 means no HTTP answer came, and is left to the
        // next check.
        if (status != 0 && (status < 200 || status > 299)) {
            finish(token, {}, ImageError{ImageError::HttpStatus, status, QString("HTTP status %1").arg(status)});
            return;
        }
        if (reply->error() != QNetworkReply::NoError) {
            finish(token, {}, ImageError{ImageError::Network, status, reply->errorString()});
            return;
        }
        const double scale = req.url.contains("@2x.") ? 2.0 : 1.0;
        const QByteArray body = req.body;
        // The request stays listed while it decodes: a cancel meanwhile removes it, and the
        // decoded picture then finds no request and is dropped.
        QPointer<ImageManager> self(this);
        d->decoder.async([self, token, body, scale, status] {
            const ui::Image img = ui::Image::fromData(body, scale);
            // Back to the main thread, where the request map and the callers' blocks belong.
            fnd::mainAsync([self, token, body, img, status] {
                if (!self)
                    return;
                auto decoded = self->d->requests.find(token);
                if (decoded == self->d->requests.end())
                    return;
                if (img.isNull()) {
                    self->finish(token, {}, ImageError{ImageError::NotAnImage, status, "the answer is not a picture"});
                    return;
                }
                // Must come before finish, which erases the entry this iterator points to. The
                // cache gets the received bytes, under the URL as requested even after a redirect.
                if (decoded->second.useCache)
                    ImageCache::sharedImageCache().storeImage(img, body, decoded->second.url, true);
                self->finish(token, img, {});
            });
        });
    });
}

void ImageManager::finish(Token token, const ui::Image &image, const ImageError &error) {
    auto it = d->requests.find(token);
    if (it == d->requests.end())
        return;
    // Moved out and erased before a block runs, so the block can start or cancel requests freely
    // and this one cannot be answered twice.
    Impl::Request r = std::move(it->second);
    d->requests.erase(it);
    if (r.reply)
        dropReply(r.reply, this);
    if (r.hasDelegate && !r.delegate)
        return;
    // The picture alone decides the outcome: a null one means failure, and otherwise the error is
    // ignored.
    if (image.isNull()) {
        if (r.failure)
            r.failure(error);
    } else if (r.success) {
        r.success(image);
    }
}

// Calls neither block; an unknown, finished or 0 token does nothing.
void ImageManager::cancel(Token token) {
    auto it = d->requests.find(token);
    if (it == d->requests.end())
        return;
    if (it->second.reply)
        dropReply(it->second.reply, this);
    d->requests.erase(it);
}

void ImageManager::cancelAll(QObject *delegate) {
    // Tokens are gathered first because cancel erases from the map being walked. Requests of
    // destroyed delegates are swept out too, and a null delegate matches those made without one.
    std::vector<Token> tokens;
    for (const auto &[token, r] : d->requests)
        if (r.delegate == delegate || (r.hasDelegate && !r.delegate))
            tokens.push_back(token);
    for (Token t : tokens)
        cancel(t);
}
