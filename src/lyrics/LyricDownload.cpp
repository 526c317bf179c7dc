/*
 * Streams an HTTP reply into a QSaveFile and swaps it over the target only when finish finds no
 * error. start opens the file and connects the reply; readyRead appends chunks, and finished leads
 * to finish, which drains the rest, picks one error code and calls back. Limit and write failures
 * are only flagged on the way and turned into codes at the end. cancel clears running and the
 * callbacks first, so nothing reports after it.
 */
#include "LyricDownload.h"

#include "DownloadSigning.h"
#include "HttpClient.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSaveFile>
#include <QTimer>

namespace {

// Qt reports statuses such as 404 as reply errors of their own, which fall to the default and so
// get the same code as the status check in finish.
int platformCode(QNetworkReply::NetworkError e) {
    switch (e) {
    case QNetworkReply::ConnectionRefusedError:
        return -1004;
    case QNetworkReply::RemoteHostClosedError:
        return -1005;
    case QNetworkReply::HostNotFoundError:
        return -1003;
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:   // the transfer time-out aborts this way
        return -1001;
    case QNetworkReply::SslHandshakeFailedError:
        return -1200;
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return -1009;
    case QNetworkReply::TooManyRedirectsError:
        return -1007;
    case QNetworkReply::ProtocolUnknownError:
        return -1002;
    case QNetworkReply::UnknownNetworkError:
        return -998;
    default:
        return -1011;
    }
}

}  // namespace

struct LyricDownload::Impl {
    QPointer<QNetworkReply> reply;
    std::unique_ptr<QSaveFile> file;
    Success success;
    Failure failure;
    bool started = false;
    bool running = false;
    bool tooLarge = false;
    bool writeFailed = false;
};

LyricDownload::LyricDownload(const QUrl &url, const QString &targetPath, QObject *parent)
    : QObject(parent), url_(url), target_(targetPath), d(std::make_unique<Impl>()) {}

LyricDownload::~LyricDownload() { cancel(); }

bool LyricDownload::isRunning() const { return d->running; }

void LyricDownload::start(Success success, Failure failure) {
    if (d->started)
        return;
    d->started = true;
    d->running = true;
    d->success = std::move(success);
    d->failure = std::move(failure);
    const QString scheme = url_.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        // Only web addresses are fetched: an address from a reply never reads local files.
        QTimer::singleShot(0, this, [this] {
            // Deferred to the event loop so that failure never runs inside start; a cancel in
            // between has cleared running and is honoured here.
            if (!d->running)
                return;
            d->running = false;
            Failure failure = std::move(d->failure);
            d->success = nullptr;
            if (failure)
                failure(RequestError(HttpClient::kErrorDomain, -1002, QStringLiteral("unsupported URL")), 0);
        });
        return;
    }
    d->file = std::make_unique<QSaveFile>(target_);
    // A file that cannot be opened does not stop the request; finish reports -3000 unless a
    // network or status error comes first.
    if (!d->file->open(QIODevice::WriteOnly))
        d->writeFailed = true;
    QNetworkRequest request(url_);
    request.setTransferTimeout(kTimeoutSeconds * 1000);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    DownloadSigning::sign(request);
    QNetworkReply *reply = HttpClient::networkManager()->get(request);
    d->reply = reply;
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        if (reply != d->reply)
            return;
        const QByteArray chunk = reply->readAll();
        if (d->file->size() + chunk.size() > kMaxBytes) {
            // The flag is set before abort, which can emit finished at once and run finish within
            // this call. Exactly 8388608 bytes still pass.
            d->tooLarge = true;
            reply->abort();
            return;
        }
        if (!d->writeFailed && d->file->write(chunk) != chunk.size())
            d->writeFailed = true;
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        if (reply == d->reply)
            finish();
    });
}

void LyricDownload::finish() {
    QNetworkReply *reply = d->reply;
    d->reply = nullptr;
    d->running = false;
    reply->deleteLater();
    if (!d->tooLarge && reply->bytesAvailable() > 0) {
        const QByteArray rest = reply->readAll();
        if (d->file->size() + rest.size() > kMaxBytes)
            d->tooLarge = true;
        else if (!d->writeFailed && d->file->write(rest) != rest.size())
            d->writeFailed = true;
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    int code = 0;
    // The size limit is tested first because the abort it causes also leaves a cancel error, which
    // would read as a time-out (-1001).
    if (d->tooLarge)
        code = -1103;
    else if (reply->error() != QNetworkReply::NoError)
        code = platformCode(reply->error());
    else if (status != 0 && (status < 200 || status > 299))
        code = -1011;
    else if (d->writeFailed)
        code = -3000;   // the file could not be written
    // Moved to locals so that a detach from within a callback does not destroy the function being
    // run.
    Success success = std::move(d->success);
    Failure failure = std::move(d->failure);
    if (code == 0 && d->file->commit()) {
        d->file.reset();
        if (success)
            success(target_);
        return;
    }
    // Still 0 here only when commit failed.
    if (code == 0)
        code = -3000;
    d->file->cancelWriting();
    d->file.reset();
    const QString text = code == -1103 ? QStringLiteral("the lyric file is too large") : reply->errorString();
    if (failure)
        failure(RequestError(HttpClient::kErrorDomain, code, text), status);
}

void LyricDownload::detach() {
    d->success = nullptr;
    d->failure = nullptr;
    setParent(nullptr);
    if (!d->running) {
        deleteLater();
        return;
    }
    // finish is still running when these are called, hence deleteLater rather than delete.
    d->success = [this](const QString &) { deleteLater(); };
    d->failure = [this](const RequestError &, int) { deleteLater(); };
}

void LyricDownload::cancel() {
    if (!d->running)
        return;
    d->running = false;
    d->success = nullptr;
    d->failure = nullptr;
    if (QNetworkReply *reply = d->reply) {
        // Clearing reply and disconnecting come before abort, whose finished signal must not reach
        // finish once the download is cancelled.
        d->reply = nullptr;
        disconnect(reply, nullptr, this, nullptr);
        reply->abort();
        reply->deleteLater();
    }
    if (d->file) {
        d->file->cancelWriting();
        d->file.reset();
    }
}
