#pragma once
// Where a toast lies: the screen tests look for a toast by its text, shared or not.

#include <QString>

namespace ui {
class View;
}

namespace sv::test {

// The toast box on the first window that says `text`, or null.
ui::View *toastBox(const QString &text);

}  // namespace sv::test
