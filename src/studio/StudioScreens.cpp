#include "StudioScreens.h"

#include "ScreenFactory.h"
#include "DareVizozuViewController.h"
#include "AccompanyProfileController.h"
#include "SongTableViewController.h"

void StudioScreens::registerAll() {
    ScreenFactory::registerScreen(QStringLiteral("DareVizozuViewController"), [](const fnd::Value &) -> KBaseViewController * { return new DareVizozuViewController; });
    ScreenFactory::registerScreen(QStringLiteral("AccompanyProfileController"), [](const fnd::Value &) -> KBaseViewController * { return new AccompanyProfileController; });
    ScreenFactory::registerScreen(QStringLiteral("SongTableViewController"), [](const fnd::Value &) -> KBaseViewController * { return new SongTableViewController; });
}
