/*
 * Hands four screen classes to ScreenFactory through one static call; the class holds no state and
 * cannot be instantiated, since its constructor is deleted.
 */
#include "PlazaScreens.h"

#include "KGrideViewController.h"
#include "KMainViewController.h"
#include "PlazaViewController.h"
#include "ScreenFactory.h"
#include "WeiboDetailViewControllerV2.h"

void PlazaScreens::registerAll() {
    ScreenFactory::registerScreen<PlazaViewController>();
    // Reached from no navigation yet: opened by class name.
    ScreenFactory::registerScreen<KGrideViewController>();
    ScreenFactory::registerScreen<KMainViewController>();
    ScreenFactory::registerScreen<WeiboDetailViewControllerV2>();
}
