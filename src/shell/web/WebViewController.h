#pragma once
// WebViewController: the in-app page screen. It loads `url` (always from the network, 10 s
// limit), shows the page's title once loaded, offers back (one page, else pop) and, for web
// pages, close. Links to http, https and bundle files open inside; a link of another scheme the
// system may open (only mailto among them) leaves the app.
//
// A page talks to the app through links of the bridge scheme: "svbridge://reply?reply=TEXT&data=JSON"
// reaches onReply (open a user's zone, play a post, open an accompaniment), "svbridge://response"
// reaches onResponse. Nothing is loaded for such a link.

#include "KBaseViewController.h"
#include "LFWebViewDelegate.h"

#include <QPointer>

#include <QUrl>

class LFWebView;

class WebViewController : public KBaseViewController, public LFWebViewDelegate {
    Q_OBJECT
public:
    explicit WebViewController(QObject *parent = nullptr);
    ~WebViewController() override;
    // Reads "url" and "isHideNavigationBar" of a factory set-up.
    static WebViewController *fromSetup(const fnd::Value &setup);

    QUrl url() const { return url_; }
    void setUrl(const QUrl &url) { url_ = url; }
    bool isHideNavigationBar() const { return hideBar_; }
    void setIsHideNavigationBar(bool hide) { hideBar_ = hide; }
    LFWebView *webView() const;
    bool hasCloseButton() const { return hasClose_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void handleBack();
    void handleClose();

    static constexpr const char *kBridgeScheme = "svbridge";
    // A page-to-app message: `data` is a dictionary or its JSON text; "data_type" picks the action.
    void onReply(const fnd::Value &reply, const fnd::Value &data);
    fnd::Value onResponse(const fnd::Value &response) { (void)response; return {}; }

    bool shouldStartLoadWithRequest(LFWebView *view, const QUrl &url) override;
    void webViewDidStartLoad(LFWebView *view) override;
    void webViewDidFinishLoad(LFWebView *view) override;
    void didFailLoadWithError(LFWebView *view, const QString &error) override;

private:
    QUrl url_;
    bool hideBar_ = false;
    bool hasClose_ = false;
    QPointer<LFWebView> webView_;   // in the screen's view, which the window may delete first
};
