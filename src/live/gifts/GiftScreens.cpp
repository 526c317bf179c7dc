/*
 * Passes registration on to SendGiftViewController, the one screen registered here.
 */
#include "GiftScreens.h"

#include "SendGiftViewController.h"

void GiftScreens::registerAll() { SendGiftViewController::registerMaker(); }
