/*
 * Puts an address field and a page view on one screen and passes page events on to the activity
 * indicator. Both the address given at construction and one typed later go through urlFromString
 * to loadRequest. The page view reports back through the delegate calls at the end, and a failure
 * is answered by loading a small error page into the same view.
 */
#include "WebView.h"

#include "Application.h"
#include "LFWebView.h"
#include "Screen.h"
#include "TextField.h"
#include "View.h"

WebView::WebView(const QString &urlString, QObject *parent) : ui::ViewController(parent), urlString_(urlString) {}

// Both pointers are null if viewDidLoad never ran or the views were deleted first. Otherwise the
// views may outlive this screen for a while, so they must drop their delegate pointer to it.
WebView::~WebView() {
    if (webView_) {
        webView_->stopLoading();
        webView_->setLfDelegate(nullptr);
    }
    if (field_)
        field_->setDelegate(nullptr);
}

LFWebView *WebView::webView() const { return webView_.data(); }

ui::TextField *WebView::urlField() const { return field_.data(); }

// For example "a b" becomes "a%20b", and "é", two bytes in UTF-8, becomes "%C3%A9".
QUrl WebView::urlFromString(const QString &text) {
    // Characters that may stand in an address are kept, an escape already typed ('%') too;
    // everything else (spaces, non-ASCII) is escaped byte by byte in UTF-8.
    static const QByteArray kept = QByteArrayLiteral("%:/?#[]@!$&'()*+,;=~-._");
    QByteArray out;
    for (const char c : text.toUtf8()) {
        // Plain char may be signed: a byte such as 0xC3 would then be negative and give the wrong
        // hex digits.
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || kept.contains(c))
            out += c;
        else
            out += '%' + QByteArray::number(u, 16).toUpper().rightJustified(2, '0');
    }
    return QUrl::fromEncoded(out);
}

void WebView::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    QRectF frame = ui::Screen::mainScreen().applicationFrame();
    frame.translate(0, 5);
    frame.setHeight(frame.height() - 50);
    webView_ = new LFWebView(frame);
    webView_->setBackgroundColor(Qt::white);
    webView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    // Set before loadRequest below, so that the first load's start is reported too.
    webView_->setLfDelegate(this);
    view()->addSubview(webView_);

    field_ = new ui::TextField(QRectF(0, 0, view()->width(), 30));
    field_->setObjectName(QStringLiteral("URLTextField"));
    field_->setBorderStyle(ui::TextField::BorderBezel);
    field_->setTextColor(Qt::black);
    field_->setBackgroundColor(Qt::white);
    field_->setPlaceholder(QStringLiteral("<enter a URL>"));
    field_->setText(urlString_);
    field_->setReturnKeyType(ui::TextField::ReturnGo);
    field_->setKeyboardType(ui::TextField::KeyboardURL);
    field_->setClearButtonMode(ui::TextField::ViewModeAlways);
    field_->setDelegate(this);
    view()->addSubview(field_);

    webView_->loadRequest(urlFromString(urlString_));
}

void WebView::viewWillDisappear(bool animated) {
    ui::ViewController::viewWillDisappear(animated);
    if (webView_) {
        webView_->stopLoading();
        webView_->setLfDelegate(nullptr);
    }
    // With the delegate gone no finish or failure call arrives any more, so the indicator is
    // switched off by hand.
    ui::Application::sharedApplication()->setNetworkActivityIndicatorVisible(false);
}

bool WebView::textFieldShouldReturn(ui::TextField *field) {
    if (webView_)
        webView_->loadRequest(urlFromString(field->text()));
    return true;
}

void WebView::webViewDidStartLoad(LFWebView *) { ui::Application::sharedApplication()->setNetworkActivityIndicatorVisible(true); }

void WebView::webViewDidFinishLoad(LFWebView *) { ui::Application::sharedApplication()->setNetworkActivityIndicatorVisible(false); }

void WebView::didFailLoadWithError(LFWebView *view, const QString &error) {
    ui::Application::sharedApplication()->setNetworkActivityIndicatorVisible(false);
    // The error text is escaped, so a '<' or '&' in it shows as text instead of being read as
    // markup.
    view->loadHTMLString(QStringLiteral("<html><center><font size=+5 color='red'>An error occurred:<br>%1</font></center></html>")
                             .arg(error.toHtmlEscaped()));
}
