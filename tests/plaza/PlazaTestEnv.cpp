/*
 * The prepare hook works through static calls, not fixture members.
 */
#include "PlazaTestEnv.h"

#include "PlayList.h"
#include "PlazaScreens.h"

namespace pt {

void ScreenTest::prepare() {
    PlazaScreens::registerAll();
    PlayList::resetForTests();
}

}  // namespace pt
