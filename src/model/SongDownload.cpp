/*
 * Fetches one file over HTTP into a partial file and moves it onto the target once its size checks
 * out, resuming from whatever an earlier attempt left. start() measures the partial file and sends
 * the request, onMetaData() decides between appending and starting over, and onReadyRead() writes
 * the chunks. onFinished() turns the outcome into a code, and end() checks the size, renames and
 * reports. The handlers share the state in Impl, where flags set just before an abort tell
 * onFinished() why the reply ended.
 */
#include "SongDownload.h"

#include <atomic>

#include "DownloadSigning.h"
#include "HttpClient.h"

#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

struct SongDownload::Impl {
    QString url;
    QString target;
    // 0 means the size is unknown; the announced total is used instead.
    qint64 expected = 0;
    int timeoutMs = 15000;
    Progress progress;
    Finished finished;
    // A QPointer turns null when the reply is destroyed elsewhere, which is why the handlers test
    // it first.
    QPointer<QNetworkReply> reply;
    QFile file;
    QTimer timer;
    qint64 offset = 0;        // bytes already in the partial file when the reply started
    qint64 total = 0;         // size the server announced for the whole file
    bool timedOut = false;
    bool tooLong = false;
    bool badRange = false;
    bool running = false;
    QString partial;          // where the file grows; "<target>.download" unless set

    QString partialFile() const { return partial.isEmpty() ? partialPath(target) : partial; }
};

SongDownload::SongDownload(const QString &url, const QString &target, qint64 expectedSize, int timeoutSeconds,
                           QObject *parent)
    : QObject(parent), d(std::make_unique<Impl>()) {
    d->url = url;
    d->target = target;
    d->expected = expectedSize > 0 ? expectedSize : 0;
    d->timeoutMs = HttpClient::effectiveTimeout(timeoutSeconds) * 1000;
    d->timer.setSingleShot(true);
    // Aborting makes the reply emit finished(), so a time-out is also reported through
    // onFinished(), with the flag already set.
    connect(&d->timer, &QTimer::timeout, this, [this] {
        d->timedOut = true;
        if (d->reply)
            d->reply->abort();
    });
}

// Goes through cancel() so that no callback runs from a half-destroyed object; the partial file
// stays on disk.
SongDownload::~SongDownload() { cancel(); }

bool SongDownload::isRunning() const { return d->running; }

// partialFile() is evaluated afresh by start(), onMetaData() and end(), so changing the path
// during a transfer would make end() check a different file from the one written.
void SongDownload::setPartialFile(const QString &path) { d->partial = path; }

void SongDownload::start(Progress progress, Finished finished) {
    cancel();
    d->progress = std::move(progress);
    d->finished = std::move(finished);
    d->timedOut = d->tooLong = d->badRange = false;
    d->total = 0;
    const QString partial = d->partialFile();
    // With 1000 bytes expected, a partial file of 400 asks for "bytes=400-", one of 1000 skips the
    // request, and one of 1200 is deleted and fetched from 0.
    d->offset = QFileInfo(partial).isFile() ? QFileInfo(partial).size() : 0;
    if (d->expected > 0 && d->offset > d->expected) {
        QFile::remove(partial);
        d->offset = 0;
    }
    d->running = true;
    if (d->expected > 0 && d->offset == d->expected) {
        // Everything arrived last time; only the final step is left.
        d->total = d->expected;
        // Queued rather than called directly, so the callback runs after start() has returned, as
        // it does for a network transfer.
        QTimer::singleShot(0, this, [this] { end(0); });
        return;
    }
    QNetworkRequest request{QUrl(d->url)};
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    if (d->offset > 0)
        request.setRawHeader("Range", "bytes=" + QByteArray::number(d->offset) + '-');
    DownloadSigning::sign(request);
    d->reply = HttpClient::networkManager()->get(request);
    connect(d->reply, &QNetworkReply::metaDataChanged, this, &SongDownload::onMetaData);
    connect(d->reply, &QNetworkReply::readyRead, this, &SongDownload::onReadyRead);
    connect(d->reply, &QNetworkReply::finished, this, &SongDownload::onFinished);
    d->timer.start(d->timeoutMs);
}

void SongDownload::onMetaData() {
    QNetworkReply *reply = d->reply;
    // An open file means the headers were already handled; running again could truncate bytes just
    // written.
    if (!reply || d->file.isOpen())
        return;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QString partial = d->partialFile();
    const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    // A reply that names its range continues the partial file (some servers send it with 200).
    if (status == 206 || (status >= 200 && status < 300 && reply->hasRawHeader("Content-Range"))) {
        // "bytes START-END/TOTAL": the reply must continue where the partial file ends.
        static const QRegularExpression re(QStringLiteral("bytes\\s+(\\d+)-(\\d+)/(\\d+|\\*)"));
        const auto m = re.match(QString::fromLatin1(reply->rawHeader("Content-Range")));
        // With an offset of 400, "bytes 400-999/1000" is accepted and gives a total of 1000, while
        // a range starting at 0 is refused because appending it would corrupt the file. The total
        // comes from here because Content-Length covers only the part being sent.
        if (!m.hasMatch() || m.captured(1).toLongLong() != d->offset) {
            d->badRange = true;
            reply->abort();
            return;
        }
        d->total = m.captured(3) == QLatin1String("*") ? 0 : m.captured(3).toLongLong();
        d->file.setFileName(partial);
        if (!d->file.open(QIODevice::WriteOnly | QIODevice::Append)) {
            reply->abort();
            return;
        }
    } else if (status >= 200 && status < 300) {
        // The whole file again: start over.
        d->offset = 0;
        d->total = length > 0 ? length : 0;
        d->file.setFileName(partial);
        if (!d->file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            reply->abort();
            return;
        }
    }
}

namespace {
// One limit of 512 MiB (536870912 bytes) for all downloads; it is atomic, so it can be read and
// changed from different threads.
std::atomic<qint64> g_unannouncedLimit{qint64(512) << 20};
}

qint64 SongDownload::unannouncedLimit() { return g_unannouncedLimit.load(); }
void SongDownload::setUnannouncedLimit(qint64 bytes) { g_unannouncedLimit = bytes; }

void SongDownload::onReadyRead() {
    QNetworkReply *reply = d->reply;
    if (!reply)
        return;
    if (!d->file.isOpen()) {
        onMetaData();
        if (!d->file.isOpen())
            return;   // an error status: the body is not the file
    }
    const QByteArray chunk = reply->readAll();
    d->file.write(chunk);
    // Each chunk restarts the timer, so it limits the silence between chunks and not the length of
    // the whole download.
    d->timer.start(d->timeoutMs);
    // The file size includes resumed bytes: 400 on disk plus a chunk of 100 reports 500, so
    // progress does not restart at zero.
    const qint64 have = d->file.size();
    const qint64 limit = d->expected > 0 ? d->expected : d->total;
    if ((limit > 0 && have > limit) || (limit <= 0 && have > unannouncedLimit())) {
        // More than announced: this is not the file we expect.
        d->tooLong = true;
        reply->abort();
        return;
    }
    if (d->progress)
        d->progress(have, limit);
}

void SongDownload::onFinished() {
    QNetworkReply *reply = d->reply;
    if (!reply)
        return;
    // Takes the bytes still buffered in the reply. This must come before the timer is stopped,
    // because onReadyRead() starts it again.
    if (d->file.isOpen())
        onReadyRead();
    d->timer.stop();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    int code = 0;
    // The flags are tested before reply->error(), since our own abort() shows up there as
    // OperationCanceledError and would be reported as -999.
    if (d->timedOut)
        code = -1001;
    else if (d->tooLong)
        code = -1103;
    else if (d->badRange)
        code = -1011;
    else if (reply->error() == QNetworkReply::ConnectionRefusedError)
        code = -1004;
    else if (reply->error() == QNetworkReply::OperationCanceledError)
        code = -999;
    else if (status == 416) {
        // The server has nothing past our partial file: it may be complete already.
        code = 0;
        d->total = d->offset;
    } else if (reply->error() != QNetworkReply::NoError)
        code = status >= 300 ? -1011 : -1005;
    else if (status < 200 || status >= 300)
        code = -1011;
    // The file is closed before end() measures and renames it, and the reply is let go first
    // because the callback may call start() again. deleteLater() is needed as we are still inside
    // the reply's own signal.
    d->file.close();
    reply->disconnect(this);
    reply->deleteLater();
    d->reply = nullptr;
    end(code);
}

void SongDownload::end(int code) {
    const QString partial = d->partialFile();
    if (code == -1103 || code == -1011) {
        // What we hold does not belong to a resumable transfer of this file.
        if (code == -1103)
            QFile::remove(partial);
    }
    if (code == 0) {
        const qint64 have = QFileInfo(partial).isFile() ? QFileInfo(partial).size() : 0;
        const qint64 want = d->expected > 0 ? d->expected : d->total;
        // With 1000 wanted, 900 bytes give -1005 and stay for a resume, 1100 give -1103 and are
        // deleted, and 1000 go on to the rename. When neither size is known, want is 0 and the
        // length is not checked.
        if (want > 0 && have < want) {
            code = -1005;   // truncated: keep what arrived for the next resume
        } else if (want > 0 && have > want) {
            QFile::remove(partial);
            code = -1103;
        } else {
            // QFile::rename() does not overwrite, so an existing target has to go first.
            QFile::remove(d->target);
            if (!QFile::rename(partial, d->target))
                code = -1011;
        }
    }
    d->running = false;
    // Moved out and cleared before the call, so a callback that starts a new download does not
    // have its new handlers wiped afterwards.
    Finished finished = std::move(d->finished);
    d->finished = nullptr;
    d->progress = nullptr;
    if (finished)
        finished(code, d->total);
}

void SongDownload::cancel() {
    d->timer.stop();
    if (d->reply) {
        // Disconnected before the abort, otherwise abort() would reach onFinished() and report the
        // cancelled transfer.
        d->reply->disconnect(this);
        d->reply->abort();
        d->reply->deleteLater();
        d->reply = nullptr;
    }
    if (d->file.isOpen())
        d->file.close();
    d->running = false;
    d->finished = nullptr;
    d->progress = nullptr;
}
