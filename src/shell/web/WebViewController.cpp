#include "WebViewController.h"

#include "Application.h"
#include "Button.h"
#include "Image.h"
#include "LFWebView.h"
#include "NavigationBarFake.h"
#include "ScreenCommon.h"

WebViewController::WebViewController(QObject *parent) : KBaseViewController(parent) {}

WebViewController::~WebViewController() {
    if (webView_)
        webView_->setLfDelegate(nullptr);
}

LFWebView *WebViewController::webView() const { return webView_.data(); }

WebViewController *WebViewController::fromSetup(const fnd::Value &setup) {
    auto *screen = new WebViewController;
    screen->setUrl(QUrl(setup.QVMStringForKey(QStringLiteral("url"))));
    screen->setIsHideNavigationBar(setup.value(QStringLiteral("isHideNavigationBar")).toBool());
    return screen;
}

void WebViewController::viewDidLoad() {
    KBaseViewController::viewDidLoad();
    webView_ = new LFWebView(QRectF(0, 64, view()->width(), view()->height() - 64));
    webView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    webView_->setLfDelegate(this);
    view()->addSubview(webView_);
    webView_->loadRequest(url_, 10);
}

void WebViewController::viewWillAppear(bool animated) {
    KBaseViewController::viewWillAppear(animated);
    common::hideNavBar(this, hideBar_);
    common::hideTabBar(this, true);
    auto *bar = new NavigationBarFake(QRectF(0, 0, 320, 44));
    auto *back = new ui::Button(QRectF(0, 0, 44, 44));
    back->setImage(ui::Image::named(QStringLiteral("nav_back")));
    back->addTarget(this, [this](ui::Control *) { handleBack(); }, ui::ControlEventTouchUpInside);
    bar->setLeftBarButtonItem(back);
    hasClose_ = !url_.isLocalFile();
    if (hasClose_) {
        auto *close = new ui::Button(QRectF(0, 0, 44, 44));
        close->setImage(ui::Image::named(QStringLiteral("player_close")));
        close->addTarget(this, [this](ui::Control *) { handleClose(); }, ui::ControlEventTouchUpInside);
        bar->setRightBarButtonItem(close);
    }
    common::setNavBarItem(this, bar);
    bar->deleteLater();
}

void WebViewController::viewWillDisappear(bool animated) {
    KBaseViewController::viewWillDisappear(animated);
    ui::Application::sharedApplication()->setNetworkActivityIndicatorVisible(false);
}

void WebViewController::handleBack() {
    if (webView_ && webView_->canGoBack())
        webView_->goBack();
    else
        common::popView(this);
}

void WebViewController::handleClose() { common::popView(this); }

bool WebViewController::shouldStartLoadWithRequest(LFWebView *, const QUrl &url) {
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("file"))
        return true;
    ui::Application *app = ui::Application::sharedApplication();
    if (app->canOpenURL(url)) {
        app->openURL(url);
        return false;
    }
    return true;
}

void WebViewController::webViewDidStartLoad(LFWebView *) {
    ui::Application::sharedApplication()->setNetworkActivityIndicatorVisible(true);
}

void WebViewController::webViewDidFinishLoad(LFWebView *view) {
    setTitle(view->documentTitle());
    ui::Application::sharedApplication()->setNetworkActivityIndicatorVisible(false);
}

void WebViewController::didFailLoadWithError(LFWebView *, const QString &) {
    ui::Application::sharedApplication()->setNetworkActivityIndicatorVisible(false);
}
