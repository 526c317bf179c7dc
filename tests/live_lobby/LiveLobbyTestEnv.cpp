/*
 * Registers the live screens as part of the lobby tests' set-up.
 */
#include "LiveLobbyTestEnv.h"

#include "LiveScreens.h"

namespace lobbytest {

void ScreenTest::prepare() { LiveScreens::registerAll(); }

}  // namespace lobbytest
