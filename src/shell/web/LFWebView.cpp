/*
 * Loads one HTML page with its pictures, lays it out in a QTextDocument and draws it. Loads by
 * URL, links and goBack go through start, which asks the delegate and checks the scheme; the HTML
 * then reaches pageArrived, which replaces the document and requests the pictures. A requested
 * resource is matched by finishResource, since equal counts mark the end of the load. stopLoading
 * raises generation_, and late callbacks compare the value they captured with it and drop out.
 */
#include "LFWebView.h"

#include "AppLog.h"
#include "Application.h"
#include "Files.h"
#include "HttpClient.h"
#include "LFWebViewDelegate.h"
#include "Paths.h"
#include "Scheduler.h"
#include "KPlayerNotification.h"
#include "Touch.h"
#include "ViewController.h"
#include "Window.h"

#include <QAbstractTextDocumentLayout>
#include <QFileInfo>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QRegularExpression>
#include <QSet>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>

#include <memory>

namespace {
constexpr qint64 kMaxPageBytes = 4 * 1024 * 1024;
// A page's pictures: at most this many are fetched, each read up to kMaxPageBytes.
constexpr int kMaxImages = 64;

// Reads a reply as it arrives, keeping at most `limit` bytes: once the limit is reached the
// transfer stops (the reply is aborted) instead of the whole body piling up in memory.
struct CappedBody {
    QByteArray bytes;
    bool full = false;
};
// The finished handler shares the body, and full tells it that the abort came from the limit, not
// from a network failure. With a limit of 4194304 and 4194000 bytes held, at most 304 more are
// read; a body of exactly the limit counts as full.
std::shared_ptr<CappedBody> readCapped(QNetworkReply *reply, qint64 limit) {
    auto body = std::make_shared<CappedBody>();
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, body, limit] {
        if (body->full)
            return;
        body->bytes.append(reply->read(limit - body->bytes.size()));
        if (body->bytes.size() >= limit) {
            body->full = true;
            reply->abort();
        }
    });
    return body;
}

QString extractTitle(const QByteArray &html) {
    static const QRegularExpression re(QStringLiteral("<title[^>]*>(.*?)</title>"),
                                       QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = re.match(QString::fromUtf8(html));
    if (!m.hasMatch())
        return QString();
    // Running the captured text through a document decodes its entities, so "A &amp; B" becomes "A
    // & B".
    QTextDocument d;
    d.setHtml(m.captured(1));
    return d.toPlainText().trimmed();
}
}  // namespace

LFWebView::LFWebView(const QRectF &frame) : ui::View(frame), doc_(std::make_unique<QTextDocument>()) {
    setBackgroundColor(Qt::white);
    setClipsToBounds(true);
}

LFWebView::~LFWebView() { stopLoading(); }

bool LFWebView::isAllowedFileURL(const QUrl &url) {
    if (!url.isLocalFile())
        return false;
    // canonicalFilePath resolves links and ".." parts and is empty for a file that doesn't exist,
    // which is then refused. The added slash keeps a bundle /app from matching /app2/x.
    const QString bundle = QFileInfo(fnd::paths::bundle()).canonicalFilePath();
    const QString path = QFileInfo(url.toLocalFile()).canonicalFilePath();
    return !bundle.isEmpty() && !path.isEmpty() && path.startsWith(bundle + QLatin1Char('/'));
}

void LFWebView::clearState() {
    resourceCount_ = 0;
    loadCount_ = 0;
    startTime_ = 0;
    endTime_ = 0;
}

void LFWebView::resourceWillBeRequested() {
    // A set endTime_ means the counted load is over, so this request begins a new count with its
    // own start time.
    if (qAbs(endTime_) > 1e-6) {
        clearState();
        startTime_ = fnd::wallTime();
    }
    if (enableNotification_)
        closeNotification();
    ++resourceCount_;
    updateLoadStatus();
}

void LFWebView::resourceDidFinish() {
    ++loadCount_;
    updateLoadStatus();
}

void LFWebView::updateLoadStatus() {
    if (resourceCount_ == loadCount_)
        endTime_ = fnd::wallTime();
    if (delegate_)
        delegate_->updateStatus(this, resourceCount_, loadCount_, startTime_);
}

void LFWebView::closeNotification() {
    // A page shown over a second window (a full-screen player) would otherwise have its media
    // taken over by the shared player's observer.
    const QList<ui::Window *> windows = ui::Application::sharedApplication()->windows();
    // With fewer than two windows the flag stays set and the next resource checks again; switching
    // the observer off clears the flag, which ends the checks.
    if (windows.size() < 2)
        return;
    ui::ViewController *root = windows.last() ? windows.last()->rootViewController() : nullptr;
    if (root && QLatin1String(root->metaObject()->className()) == QLatin1String("KUITabBarController"))
        return;
    enableNotification_ = false;
    KPlayerNotification::enablePlayerObserver(false);
}

void LFWebView::view(const ui::View *v, int floor) {
    if (!v)
        return;
    appLog(QStringLiteral("<%1>-第%2层").arg(QLatin1String(v->metaObject()->className())).arg(floor));
    for (const ui::View *sub : v->subviews())
        view(sub, floor + 1);
}

// Hands the page over without start, so the delegate isn't asked or told of a start, and history_
// stays as it is. One request is counted because pageArrived finishes one.
void LFWebView::loadHTMLString(const QString &html, const QUrl &baseURL) {
    stopLoading();
    resourceWillBeRequested();
    pageArrived(baseURL, html.toUtf8(), false);
}

void LFWebView::loadRequest(const QUrl &url, int timeoutSeconds) {
    timeout_ = timeoutSeconds;
    clearState();
    startTime_ = fnd::wallTime();
    start(url, false);
}

void LFWebView::stopLoading() {
    ++generation_;
    for (const QPointer<QNetworkReply> &r : replies_) {
        if (r) {
            // abort() emits finished, so the handler is disconnected first; otherwise it would
            // remove entries from replies_ during this loop.
            r->disconnect(this);
            r->abort();
            r->deleteLater();
        }
    }
    replies_.clear();
    loading_ = false;
}

void LFWebView::start(const QUrl &url, bool fromLink) {
    const bool addToHistory = true;
    // The refusals come before stopLoading, so a refused URL leaves the page and its running
    // transfers as they are.
    if (delegate_ && !delegate_->shouldStartLoadWithRequest(this, url))
        return;
    const QString scheme = url.scheme().toLower();
    // Matters only for a followed link; loadRequest and goBack pass fromLink false and may open a
    // bundle file after a network page.
    const bool fromNetwork = !history_.isEmpty() && !history_.last().isLocalFile();
    if (scheme == QLatin1String("file")) {
        // Local files: only the bundle's own, and never reached from a network page.
        if (!isAllowedFileURL(url) || (fromNetwork && fromLink)) {
            if (delegate_)
                delegate_->didFailLoadWithError(this, QStringLiteral("file not allowed"));
            return;
        }
    } else if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        if (delegate_)
            delegate_->didFailLoadWithError(this, QStringLiteral("unsupported URL"));
        return;
    }
    stopLoading();
    loading_ = true;
    const int gen = generation_;
    if (delegate_)
        delegate_->webViewDidStartLoad(this);
    resourceWillBeRequested();
    if (url.isLocalFile()) {
        const QByteArray html = fnd::files::readAll(url.toLocalFile());
        QPointer<LFWebView> self(this);
        // The zero delay makes a local page arrive after start has returned, as a network page
        // does; it is dropped if the view is deleted or another load begins in between.
        fnd::afterDelay(this, 0, [self, url, html, addToHistory, gen] {
            if (self && self->generation_ == gen)
                self->pageArrived(url, html, addToHistory);
        });
        return;
    }
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setTransferTimeout(timeout_ * 1000);
    QNetworkReply *reply = HttpClient::networkManager()->get(request);
    replies_.append(reply);
    const auto page = readCapped(reply, kMaxPageBytes);   // a longer page is cut there
    connect(reply, &QNetworkReply::finished, this, [this, reply, url, addToHistory, gen, page] {
        reply->deleteLater();
        replies_.removeAll(reply);
        if (gen != generation_)
            return;
        // A page cut at the limit also ends in an error, from the abort, but is shown as far as it
        // was read. A real failure still counts its resource as finished, so that the counts meet.
        if (reply->error() != QNetworkReply::NoError && !page->full) {
            loading_ = false;
            finishResource();
            if (delegate_)
                delegate_->didFailLoadWithError(this, reply->errorString());
            return;
        }
        if (!page->full)
            page->bytes.append(reply->read(kMaxPageBytes - page->bytes.size()));
        const QByteArray body = page->bytes;
        // After a redirect the reply's URL differs from the one asked for, and relative picture
        // names have to resolve against it.
        const QUrl finalURL = reply->url().isValid() ? reply->url() : url;
        pageArrived(finalURL, body, addToHistory);
    });
}

void LFWebView::finishResource() { resourceDidFinish(); }

void LFWebView::pageArrived(const QUrl &url, const QByteArray &html, bool addToHistory) {
    if (addToHistory)
        history_.append(url);
    title_ = extractTitle(html);
    doc_ = std::make_unique<QTextDocument>();
    doc_->setDefaultFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 13));
    // The 16 is the 8-point margin on both sides, which drawRect and linkAt use too; 304 serves a
    // view without a width.
    doc_->setTextWidth(width() > 0 ? width() - 16 : 304);
    doc_->setHtml(QString::fromUtf8(html));
    loading_ = false;
    // The page's pictures are requested before the page counts as finished, so one load covers both.
    fetchImages(url);
    // For a loadRequest page with two network pictures the counts here become 3 requested and 1
    // loaded, so endTime_ stays 0 until both have arrived. Finished before fetchImages, the page
    // would end the load at 1 of 1 and the first picture would begin a new count.
    finishResource();
    update();
    if (delegate_)
        delegate_->webViewDidFinishLoad(this);
}

void LFWebView::fetchImages(const QUrl &base) {
    QSet<QString> names;
    for (QTextBlock b = doc_->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (f.isImageFormat())
                names.insert(f.toImageFormat().name());
        }
    }
    const int gen = generation_;
    int fetched = 0;
    for (const QString &name : names) {
        if (fetched >= kMaxImages)
            break;   // the rest stay as placeholders
        // Counted before the scheme check, so skipped names use up the limit as well.
        ++fetched;
        const QUrl target = base.resolved(QUrl(name));
        const QString scheme = target.scheme().toLower();
        if (target.isLocalFile() ? !isAllowedFileURL(target) : (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
            continue;
        resourceWillBeRequested();
        if (target.isLocalFile()) {
            // Stored under the name as the HTML gives it, not the resolved URL, because the
            // document looks it up by that name.
            doc_->addResource(QTextDocument::ImageResource, QUrl(name), QImage(target.toLocalFile()));
            finishResource();
            continue;
        }
        QNetworkRequest request(target);
        request.setTransferTimeout(timeout_ * 1000);
        QNetworkReply *reply = HttpClient::networkManager()->get(request);
        replies_.append(reply);
        const auto picture = readCapped(reply, kMaxPageBytes);   // a bigger picture is dropped
        connect(reply, &QNetworkReply::finished, this, [this, reply, name, gen, picture] {
            reply->deleteLater();
            replies_.removeAll(reply);
            if (gen != generation_)
                return;
            QImage image;
            if (reply->error() == QNetworkReply::NoError && !picture->full) {
                picture->bytes.append(reply->read(kMaxPageBytes - picture->bytes.size()));
                image.loadFromData(picture->bytes);
            }
            if (!image.isNull()) {
                doc_->addResource(QTextDocument::ImageResource, QUrl(name), image);
                // The page was laid out without this picture, so the whole text is marked for a
                // new layout with its real size.
                doc_->markContentsDirty(0, doc_->characterCount());
                update();
            }
            // Reached for a failed or oversized picture too, or the counts would never meet.
            finishResource();
        });
    }
}

void LFWebView::goBack() {
    if (!canGoBack())
        return;
    // With history [A, B], B goes, then A is read and goes too, since pageArrived adds it again on
    // arrival. This needs two entries, which canGoBack has to ensure.
    history_.removeLast();
    const QUrl previous = history_.last();
    history_.removeLast();
    start(previous, false);
}

QString LFWebView::plainText() const { return doc_->toPlainText(); }

QUrl LFWebView::linkAt(const QPointF &point) const {
    // Takes off the margin that drawRect adds, to get document coordinates.
    const QString href = doc_->documentLayout()->anchorAt(point - QPointF(8, 8));
    if (href.isEmpty())
        return QUrl();
    return currentURL().resolved(QUrl(href));
}

// True means that a link was hit, even if start then refuses its URL.
bool LFWebView::activateLinkAt(const QPointF &point) {
    const QUrl url = linkAt(point);
    if (url.isEmpty())
        return false;
    start(url, true);
    return true;
}

void LFWebView::touchesEnded(const ui::Touch &touch) { activateLinkAt(touch.locationInView(this)); }

void LFWebView::drawRect(QPainter *painter, const QRectF &rect) {
    ui::View::drawRect(painter, rect);
    painter->save();
    painter->translate(8, 8);
    doc_->drawContents(painter, QRectF(0, 0, width() - 16, height() - 16));
    painter->restore();
}
