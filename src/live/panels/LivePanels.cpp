#include "LivePanels.h"

#include "ScreenFactory.h"
#include "WaitMicViewController.h"

void LivePanels::registerAll() {
    WaitMicViewController::registerMaker();
}
