#pragma once
// LFWebView: a light page view. It fetches an http, https or file page (file pages only from
// the app bundle), renders its HTML as rich text, loads its pictures, and follows a tapped link
// after asking its delegate. It counts the resources of a load (the page and its pictures) and
// reports requested and finished counts; when they meet the load is complete. There is no script
// engine: a page talks to the app through links of the bridge scheme, which the hosting screen
// takes before anything is loaded.

#include "View.h"

#include <QList>
#include <QNetworkReply>
#include <QPointer>
#include <QUrl>

#include <memory>

class LFWebViewDelegate;
class QNetworkReply;
class QTextDocument;

class LFWebView : public ui::View {
    Q_OBJECT
public:
    explicit LFWebView(const QRectF &frame = QRectF());
    ~LFWebView() override;

    LFWebViewDelegate *lfDelegate() const { return delegate_; }
    void setLfDelegate(LFWebViewDelegate *d) { delegate_ = d; }

    void loadRequest(const QUrl &url, int timeoutSeconds = 10);
    // Shows a page made by the app (an error page); links in it resolve against `baseURL`.
    void loadHTMLString(const QString &html, const QUrl &baseURL = QUrl());
    bool canGoBack() const { return history_.size() > 1; }
    void goBack();
    void stopLoading();
    bool isLoading() const { return loading_; }
    QUrl currentURL() const { return history_.isEmpty() ? QUrl() : history_.last(); }
    // "document.title" of the shown page.
    QString documentTitle() const { return title_; }
    QString plainText() const;
    // A tap at a point in the view's coordinates: follows the link there, if any.
    bool activateLinkAt(const QPointF &point);
    // The link under a point, or an empty URL.
    QUrl linkAt(const QPointF &point) const;

    int resourceCount() const { return resourceCount_; }
    int loadCount() const { return loadCount_; }
    double startTime() const { return startTime_; }
    double endTime() const { return endTime_; }

    // The page-view side of the resource counts (public so the counting can be tested alone).
    void resourceWillBeRequested();
    void resourceDidFinish();

    // Whether the view still has to switch off the player's observation (once, at the first
    // resource requested while a second window shows something other than the tab shell).
    bool enableNotification() const { return enableNotification_; }
    void closeNotification();
    // Logs "<Class>-第N层" for a view and, one level deeper each, for every view below it.
    static void view(const ui::View *v, int floor);

    // file: URLs are served only from inside this folder (the bundle by default).
    static bool isAllowedFileURL(const QUrl &url);

    void drawRect(QPainter *painter, const QRectF &rect) override;
    void touchesEnded(const ui::Touch &touch) override;

private:
    void start(const QUrl &url, bool fromLink);
    void clearState();
    void updateLoadStatus();
    void pageArrived(const QUrl &url, const QByteArray &html, bool addToHistory);
    void fetchImages(const QUrl &base);
    void finishResource();
    LFWebViewDelegate *delegate_ = nullptr;
    std::unique_ptr<QTextDocument> doc_;
    QList<QUrl> history_;
    QList<QPointer<QNetworkReply>> replies_;
    QString title_;
    int resourceCount_ = 0;
    int loadCount_ = 0;
    double startTime_ = 0;
    double endTime_ = 0;
    int timeout_ = 10;
    bool loading_ = false;
    bool enableNotification_ = true;
    int generation_ = 0;
};
