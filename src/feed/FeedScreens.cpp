#include "FeedScreens.h"

#include "ScreenFactory.h"
#include "HomeViewControllerV4.h"
#include "NewsViewController.h"
#include "PlazaViewController.h"
#include "WeiboTableViewController.h"
#include "PostMessageViewController.h"

void FeedScreens::registerAll() {
    ScreenFactory::registerScreen(QStringLiteral("HomeViewControllerV4"), [](const fnd::Value &) -> KBaseViewController * { return new HomeViewControllerV4; });
    ScreenFactory::registerScreen(QStringLiteral("NewsViewController"), [](const fnd::Value &) -> KBaseViewController * { return new NewsViewController; });
    ScreenFactory::registerScreen(QStringLiteral("PlazaViewController"), [](const fnd::Value &) -> KBaseViewController * { return new PlazaViewController; });
    ScreenFactory::registerScreen(QStringLiteral("WeiboTableViewController"), [](const fnd::Value &) -> KBaseViewController * { return new WeiboTableViewController; });
    ScreenFactory::registerScreen(QStringLiteral("PostMessageViewController"), [](const fnd::Value &) -> KBaseViewController * { return new PostMessageViewController; });
}
