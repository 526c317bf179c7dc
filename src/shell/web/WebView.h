#pragma once
// WebView: a bare browser screen. A URL field on top (Go loads what was typed) and a page view
// below it; the activity indicator shows while a page loads, and a failed load shows the error in
// the page. Leaving the screen stops loading.

#include "LFWebViewDelegate.h"
#include "TextFieldDelegate.h"
#include "ViewController.h"

#include <QPointer>
#include <QString>

class LFWebView;
namespace ui {
class TextField;
}

class WebView : public ui::ViewController, public LFWebViewDelegate, public ui::TextFieldDelegate {
    Q_OBJECT
public:
    explicit WebView(const QString &urlString, QObject *parent = nullptr);
    ~WebView() override;

    LFWebView *webView() const;
    ui::TextField *urlField() const;
    // The address a typed or given text stands for: percent-escaped as UTF-8, a '%' kept as it is.
    static QUrl urlFromString(const QString &text);

    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

    bool textFieldShouldReturn(ui::TextField *field) override;
    void webViewDidStartLoad(LFWebView *view) override;
    void webViewDidFinishLoad(LFWebView *view) override;
    void didFailLoadWithError(LFWebView *view, const QString &error) override;

private:
    QString urlString_;
    QPointer<LFWebView> webView_;
    QPointer<ui::TextField> field_;
};
