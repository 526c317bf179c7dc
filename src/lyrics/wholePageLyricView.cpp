/*
 * Shows a lyric as plain text taken from a local file or from a download. loadLyric builds the
 * text view, then either fills it from the file at once or starts a LyricDownload whose callbacks
 * fill it later. request_ holds the download in charge, and callbacks from any other one are
 * ignored. The delegate hears of success, failure and taps, and the failure path checks afterwards
 * that the view still exists.
 */
#include "wholePageLyricView.h"

#include "AppLog.h"
#include "Files.h"
#include "Font.h"
#include "Label.h"
#include "LyricDownload.h"
#include "LyricFileName.h"
#include "RequestError.h"
#include "Session.h"
#include "TapGestureRecognizer.h"
#include "disableCopyTextView.h"
#include "wholePageLyricViewDelegate.h"

#include <QFile>
#include <QStringDecoder>
#include <QUrl>

namespace {

const QString kNoLyric = QStringLiteral("\n\n\n\n\n暂无歌词");
const QString kTryAgain = QStringLiteral("\n\n\n\n\n歌词下载失败，请稍后重试");
constexpr qint64 kMaxTextBytes = 8ll * 1024 * 1024;

}  // namespace

wholePageLyricView::wholePageLyricView(const QRectF &frame) : ui::View(frame) {
    setHidden(true);
    auto *tap = new ui::TapGestureRecognizer(this, [this](ui::GestureRecognizer *g) { handleUserTapAction(g); });
    // As the tap's delegate this view answers true to shouldRecognizeSimultaneously, so the tap
    // can be recognised alongside the text view's scrolling.
    tap->setDelegate(this);
    addGestureRecognizer(tap);
}

wholePageLyricView::~wholePageLyricView() {
    if (request_) {
        request_->detach();
        request_ = nullptr;
    }
}

wholePageLyricViewDelegate *wholePageLyricView::delegate() const {
    return delegate_;
}

void wholePageLyricView::setDelegate(wholePageLyricViewDelegate *delegate) {
    delegate_ = delegate;
}

void wholePageLyricView::setRequest(LyricDownload *request) {
    if (request_ == request)
        return;
    if (request_) {
        request_->cancel();
        // The download callbacks call this while their own request is still on the call stack, so
        // the object is deleted later and not here.
        request_->deleteLater();
    }
    request_ = request;
}

QString wholePageLyricView::getInfoFromFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxTextBytes)
        return QString();
    const QByteArray bytes = file.readAll();
    // With the stateless flag a sequence cut off at the end of the file counts as an error instead
    // of being held back for more input.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return QString();
    // An empty file yields an empty, non-null string, which keeps it distinct from the null that
    // stands for a failure.
    if (text.isNull())
        text = QStringLiteral("");
    return text;
}

bool wholePageLyricView::hasWholePageLyric() const {
    return lyricTextView_ && !lyricTextView_->text().isEmpty();
}

void wholePageLyricView::createTextView() {
    const QRectF f = frame();
    // The mode is read here, so a changed viewMode takes effect at the next loadLyric.
    const QRectF textFrame(f.x(), viewMode_ == 1 ? kModeOneOffset : 0, f.width(), f.height());
    if (!lyricTextView_)
        lyricTextView_ = new disableCopyTextView(textFrame);
    else
        lyricTextView_->setFrame(textFrame);
    lyricTextView_->setTextAlignment(ui::TextAlignment::Center);
    lyricTextView_->setTextColor(Qt::white);
    lyricTextView_->setFont(ui::Font::boldSystemFontOfSize(15));
    lyricTextView_->setBackgroundColor(Qt::transparent);
    ui::Layer *l = lyricTextView_->layer();
    l->setShadowColor(Qt::black);
    l->setShadowOffset(QPointF(0, 1));
    l->setShadowOpacity(1);
    l->setShadowRadius(1);
    QColor dim(Qt::black);
    dim.setAlphaF(0.6f);
    setBackgroundColor(dim);
}

void wholePageLyricView::setText(const QString &text) {
    if (lyricTextView_)
        lyricTextView_->setText(text);
}

void wholePageLyricView::showInView() {
    if (!lyricTextView_)
        return;
    if (lyricTextView_->superview() == this)
        bringSubviewToFront(lyricTextView_);
    else
        addSubview(lyricTextView_);
}

void wholePageLyricView::loadLyric(const QString &url) {
    createTextView();
    const QUrl u(url);
    if (u.isLocalFile() && fnd::files::exists(u.toLocalFile())) {
        setText(getInfoFromFile(u.toLocalFile()));
        downLoadLyricSuccess();
        showInView();
        return;
    }
    // Clears the previous song's text, which would otherwise stay visible until the download ends.
    setText(QString());
    const QString path = Session::sharedSession()->getPath(kFolder, lyric::lyricFileName(url));
    setRequest(nullptr);
    auto *request = new LyricDownload(u, path, this);
    // Stored before start, because the callbacks accept a result only while request_ still equals
    // their own request.
    setRequest(request);
    if (fnd::files::exists(path)) {
        appLog(QStringLiteral("LyricScrollView: loadLyric will using cached file"));
        setText(getInfoFromFile(path));
    }
    QPointer<wholePageLyricView> self(this);
    request->start(
        [self, request](const QString &downloaded) {
            if (!self || self->request_ != request)
                return;
            self->setRequest(nullptr);
            self->setText(getInfoFromFile(downloaded));
            self->downLoadLyricSuccess();
        },
        [self, request, url, path](const RequestError &error, int httpStatus) {
            if (!self || self->request_ != request)
                return;
            self->setRequest(nullptr);
            appLog(QStringLiteral("LyricScrollView: %1 requestFailed %2").arg(url, error.description()));
            self->downLoadLyricError();
            // The delegate was just called and may have deleted the view, so the pointer is tested
            // again before the text is set.
            if (!self)
                return;
            // Status 0 leaves the text as it is. A cached copy wins over either message: on a 404
            // with an earlier file on disk, the text set here is replaced just below by that
            // file's content.
            if (httpStatus != 0)
                self->setText(httpStatus == 404 ? kNoLyric : kTryAgain);
            if (fnd::files::exists(path)) {
                appLog(QStringLiteral("LyricScrollView: request failed, will using cached file"));
                self->setText(getInfoFromFile(path));
            }
        });
    showInView();
}

void wholePageLyricView::handleUserTapAction(ui::GestureRecognizer *) {
    appLog(QStringLiteral("handleUserTapAction handleUserTapAction"));
    if (auto *d = delegate())
        d->handleUserTapAction(this);
}

void wholePageLyricView::downLoadLyricSuccess() {
    if (auto *d = delegate())
        d->downLoadWholePageLyricSuccess(this);
}

void wholePageLyricView::downLoadLyricError() {
    if (auto *d = delegate())
        d->downLoadWholePageLyricError(this);
}
