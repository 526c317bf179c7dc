#pragma once
// The badge operation the app adds to the action sheet: a badge text on one of its buttons, 30 x 30
// at the button's right end, vertically centred 12 points above the middle.

#include <QString>

namespace ui {
class ActionSheet;
class Button;
}
class UIBadgeView;

namespace sheetbadge {

// Nothing happens for an index without a button (the sheet makes its buttons when shown).
UIBadgeView *setButtonBadge(ui::ActionSheet *sheet, const QString &badge, int index);
UIBadgeView *setButtonBadge(ui::Button *button, const QString &badge);

}  // namespace sheetbadge
