#include "PlazaScreens.h"

#include "PlazaViewController.h"
#include "ScreenFactory.h"

void PlazaScreens::registerAll() { ScreenFactory::registerScreen<PlazaViewController>(); }
