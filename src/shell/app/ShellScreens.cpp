/*
 * Fills ScreenFactory with the screens of every area and opens one of them on request. registerAll
 * lets each area add its own screens, hooks two player functions into AppDele and adds the
 * remaining screens itself. openRegistered depends on those entries, so registerAll has to run
 * first. It checks the whole request before it touches the tab's stack.
 */
#include "ShellScreens.h"

#include "AccountScreens.h"
#include "AppDele.h"
#include "Application.h"
#include "FeedScreens.h"
#include "GongyueViewController.h"
#include "KUITabBarController.h"
#include "LiveRoomRtmpMedia.h"
#include "LiveScreens.h"
#include "NavigationController.h"
#include "PlayerScreens.h"
#include "PlazaScreens.h"
#include "RecordScreens.h"
#include "ScreenFactory.h"
#include "SocialScreens.h"
#include "StudioScreens.h"
#include "Value.h"
#include "VideoModelChoiceViewController.h"
#include "WebViewController.h"

void ShellScreens::registerAll() {
    FeedScreens::registerAll();
    PlazaScreens::registerAll();
    SocialScreens::registerAll();
    AccountScreens::registerAll();
    StudioScreens::registerAll();
    RecordScreens::registerAll();
    PlayerScreens::registerAll();
    AppDele::playerCommand = &PlayerScreens::remoteCommand;
    AppDele::warmUp = &PlayerScreens::warmUp;
    LiveScreens::registerAll();
    LiveRoomRtmpMedia::install();
    ScreenFactory::registerScreen(QStringLiteral("WebViewController"),
                                  [](const fnd::Value &setup) -> KBaseViewController * { return WebViewController::fromSetup(setup); });
    ScreenFactory::registerScreen<VideoModelChoiceViewController>();
    ScreenFactory::registerScreen<GongyueViewController>();
}

bool ShellScreens::openRegistered(const QString &request) {
    // "NAME" or "NAME {set-up}": the set-up is what an opener hands the screen (a post, photos).
    const int space = int(request.indexOf(QLatin1Char(' ')));
    // For "WebViewController {"url":"x"}" the first space is at 17: the 17 characters before it
    // are the name, the rest is the JSON.
    const QString className = space < 0 ? request : request.left(space);
    fnd::Value setup;
    if (space >= 0) {
        QString error;
        setup = fnd::Value::fromJson(request.mid(space + 1).trimmed().toUtf8(), &error);
        // Valid JSON is not enough: an array such as [1] parses without error but is refused here.
        if (!error.isEmpty() || !setup.isDictionary())
            return false;
    }
    if (!ScreenFactory::isRegistered(className))
        return false;
    auto *delegate = dynamic_cast<AppDele *>(ui::Application::sharedApplication()->delegate());
    KUITabBarController *tabs = delegate ? delegate->tabBarController() : nullptr;
    ui::ViewController *top = tabs ? tabs->topViewController() : nullptr;
    ui::NavigationController *nav = top ? top->navigationController() : nullptr;
    if (!nav)
        return false;
    // Everything that can refuse the request comes before this pop, so a false answer leaves the
    // user's screens as they were.
    nav->popToRootViewControllerAnimated(false);
    nav->pushViewController(ScreenFactory::create(className, setup), false);
    return true;
}
