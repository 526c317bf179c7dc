#include "LivePanels.h"

#include "ScreenFactory.h"
#include "AudienceViewController.h"
#include "WaitMicViewController.h"

void LivePanels::registerAll() {
    WaitMicViewController::registerMaker();
    AudienceViewController::registerMaker();
}
