/*
 * Runs a page inside the app and turns certain links in it into native actions. viewDidLoad starts
 * the load, so the address has to be set before the view loads. From then on the page view asks
 * shouldStartLoadWithRequest about a link: a bridge link is decoded there and handed to onReply or
 * onResponse, other links are loaded or passed to the system. The bar buttons are built on each
 * appearance and lead to handleBack and handleClose.
 */
#include "WebViewController.h"

#include "AppLog.h"
#include "Application.h"
#include "BaseAPI.h"
#include "Button.h"
#include "Image.h"
#include "LFWebView.h"
#include "NavigationBarFake.h"
#include "PlayPost.h"
#include "WeiBo.h"
#include "Window.h"

#include <QUrlQuery>
#include "ScreenCommon.h"

WebViewController::WebViewController(QObject *parent) : KBaseViewController(parent) {}

// The page view holds a plain pointer to this screen, which must not be left behind if the view
// lives longer.
WebViewController::~WebViewController() {
    if (webView_)
        webView_->setLfDelegate(nullptr);
}

LFWebView *WebViewController::webView() const { return webView_.data(); }

// The screen is made without a parent, so whoever receives it takes over its lifetime.
WebViewController *WebViewController::fromSetup(const fnd::Value &setup) {
    auto *screen = new WebViewController;
    screen->setUrl(QUrl(setup.QVMStringForKey(QStringLiteral("url"))));
    screen->setIsHideNavigationBar(setup.value(QStringLiteral("isHideNavigationBar")).toBool());
    return screen;
}

void WebViewController::viewDidLoad() {
    KBaseViewController::viewDidLoad();
    // The screen's view already begins below its bar: the page fills it.
    webView_ = new LFWebView(view()->bounds());
    webView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    webView_->setLfDelegate(this);
    view()->addSubview(webView_);
    webView_->loadRequest(url_, 10);
}

// The bar and its buttons are made anew each time, so the close button follows the address held at
// that moment: a file address gets back alone, any other gets both.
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
    // deleteLater frees the bar once control is back in the event loop, not in the middle of this
    // call.
    bar->deleteLater();
}

void WebViewController::viewWillDisappear(bool animated) {
    KBaseViewController::viewWillDisappear(animated);
    ui::Application::sharedApplication()->setNetworkActivityIndicatorVisible(false);
}

// canGoBack needs at least two pages in the history, so on the first page back leaves the screen.
void WebViewController::handleBack() {
    if (webView_ && webView_->canGoBack())
        webView_->goBack();
    else
        common::popView(this);
}

void WebViewController::handleClose() { common::popView(this); }

// A message from a bridge link carries its data as JSON text, while a direct caller may pass a
// dictionary. Text is parsed first, and anything that is not a dictionary after that is dropped.
// For example {"data_type":5,"bzid":"12"} opens the accompaniment 12. Unknown types do nothing.
void WebViewController::onReply(const fnd::Value &reply, const fnd::Value &data) {
    appLog(QStringLiteral("onReply %1, %2").arg(reply.description(), data.description()));
    fnd::Value dict = data;
    if (data.isString())
        dict = fnd::Value::fromJson(data.toString().toUtf8());
    if (!dict.isDictionary())
        return;
    switch (dict.integerForKey(QStringLiteral("data_type"))) {
    case 2:
        pushUserZoneView(fnd::Value{{"name", QString("user")}, {"uid", dict.QVMStringForKey(QStringLiteral("uid"))}});
        return;
    case 4:
    case 16: {
        // The value is one timeline element: the post is filled as the timeline fills its posts.
        auto post = RequestObj::makeShared<WeiBo>();
        post->fillFromPost(BaseAPI::removeNull(dict.dictionaryForKey(QStringLiteral("value"))));
        PlayPost::play(this, post);
        return;
    }
    case 5:
        pushBanZouDetailWithBzid(dict.QVMStringForKey(QStringLiteral("bzid")));
        return;
    default:
        return;
    }
}

// Returning false tells the page view not to load the link. The bridge scheme is tested first, so
// such a link reaches neither the loader nor the system, even when its host is neither "reply" nor
// "response".
bool WebViewController::shouldStartLoadWithRequest(LFWebView *, const QUrl &url) {
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String(kBridgeScheme)) {
        const QUrlQuery query(url);
        // FullyDecoded undoes the percent escapes, which the JSON parser could not read:
        // "%7B%22data_type%22%3A5%7D" becomes {"data_type":5}.
        const fnd::Value data(query.queryItemValue(QStringLiteral("data"), QUrl::FullyDecoded));
        if (url.host() == QLatin1String("reply"))
            onReply(fnd::Value(query.queryItemValue(QStringLiteral("reply"), QUrl::FullyDecoded)), data);
        else if (url.host() == QLatin1String("response"))
            onResponse(data);
        return false;
    }
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("file"))
        return true;
    // A link handed to the system must not be loaded here as well, hence false. One the system
    // can't open goes back to the page view as an ordinary load.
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

// The title is taken only now, since it belongs to the page that has just been loaded.
void WebViewController::webViewDidFinishLoad(LFWebView *view) {
    setTitle(view->documentTitle());
    ui::Application::sharedApplication()->setNetworkActivityIndicatorVisible(false);
}

void WebViewController::didFailLoadWithError(LFWebView *, const QString &) {
    ui::Application::sharedApplication()->setNetworkActivityIndicatorVisible(false);
}
