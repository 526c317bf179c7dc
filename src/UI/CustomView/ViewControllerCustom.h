#pragma once
// Screen operations of the shared widgets: the one-per-screen progress box (tagged with the
// screen's identity plus 1) and the drop-down title board in the navigation title (tagged with
// the screen's identity plus 2).

#include <QString>

namespace ui {
class ViewController;
class View;
}
class QObject;
class TitleBoard;
class RadioRequestObj;

namespace vccustom {

int progressBoxTag(const ui::ViewController *screen);
int titleBoardTag(const ui::ViewController *screen);

// showSimpleHUDWithPerform(10, no text).
void showSimpleHUD(ui::ViewController *screen);
// Shows the screen's box unless it is shown already; when seconds > 0 removeSimpleHUD follows
// after that many seconds (each call schedules its own removal).
void showSimpleHUDWithPerform(ui::ViewController *screen, int seconds, const QString &text = QString());
void removeSimpleHUD(ui::ViewController *screen);
ui::View *simpleHUD(ui::ViewController *screen);

// Puts the title board in the screen's navigation title and shows the list's item titles with
// its selected item as title. Nothing happens without a list or without items.
TitleBoard *setTitleBoard(ui::ViewController *screen, const RadioRequestObj *list, QObject *delegate);

}  // namespace vccustom
