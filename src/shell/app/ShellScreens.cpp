#include "ShellScreens.h"

#include "AccountScreens.h"
#include "FeedScreens.h"
#include "GongyueViewController.h"
#include "ScreenFactory.h"
#include "SocialScreens.h"
#include "VideoModelChoiceViewController.h"
#include "WebViewController.h"

void ShellScreens::registerAll() {
    FeedScreens::registerAll();
    SocialScreens::registerAll();
    AccountScreens::registerAll();
    ScreenFactory::registerScreen(QStringLiteral("WebViewController"),
                                  [](const fnd::Value &setup) -> KBaseViewController * { return WebViewController::fromSetup(setup); });
    ScreenFactory::registerScreen(QStringLiteral("VideoModelChoiceViewController"),
                                  [](const fnd::Value &) -> KBaseViewController * { return new VideoModelChoiceViewController; });
    ScreenFactory::registerScreen(QStringLiteral("GongyueViewController"),
                                  [](const fnd::Value &) -> KBaseViewController * { return new GongyueViewController; });
}
