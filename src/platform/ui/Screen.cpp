/*
 * Makes the one shared screen on first use and hands out that same object afterwards.
 */
#include "Screen.h"

namespace ui {
Screen &Screen::mainScreen() {
    static Screen s;
    return s;
}
}  // namespace ui
