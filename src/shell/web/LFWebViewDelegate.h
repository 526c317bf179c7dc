#pragma once

class LFWebView;

class LFWebViewDelegate {
public:
    virtual ~LFWebViewDelegate() = default;
    // Progress of the current load: resources requested and finished since it started.
    virtual void updateStatus(LFWebView *, int /*requested*/, int /*loaded*/, double /*startTime*/) {}
    // The page view's own delegate calls.
    virtual bool shouldStartLoadWithRequest(LFWebView *, const QUrl &) { return true; }
    virtual void webViewDidStartLoad(LFWebView *) {}
    virtual void webViewDidFinishLoad(LFWebView *) {}
    virtual void didFailLoadWithError(LFWebView *, const QString &) {}
};
