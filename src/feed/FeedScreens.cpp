/*
 * Registers four feed screens with the shell's factory, three through its template and
 * WeiboTableViewController through its own registerMaker().
 */
#include "FeedScreens.h"

#include "ScreenFactory.h"
#include "HomeViewControllerV4.h"
#include "NewsViewController.h"
#include "WeiboTableViewController.h"
#include "PostMessageViewController.h"

void FeedScreens::registerAll() {
    ScreenFactory::registerScreen<HomeViewControllerV4>();
    ScreenFactory::registerScreen<NewsViewController>();
    WeiboTableViewController::registerMaker();
    ScreenFactory::registerScreen<PostMessageViewController>();
}
