#include "StudioScreens.h"

#include "ScreenFactory.h"
#include "DareVizozuViewController.h"
#include "AccompanyProfileController.h"
#include "SongTableViewController.h"

void StudioScreens::registerAll() {
    ScreenFactory::registerScreen<DareVizozuViewController>();
    ScreenFactory::registerScreen<AccompanyProfileController>();
    ScreenFactory::registerScreen<SongTableViewController>();
}
