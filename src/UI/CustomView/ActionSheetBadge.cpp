/*
 * Places a badge on an action sheet's button, looking the button up by index when given the sheet;
 * a null sheet or button yields null.
 */
#include "ActionSheetBadge.h"

#include "ActionSheet.h"
#include "Button.h"
#include "UIViewBadgeView.h"

namespace sheetbadge {

UIBadgeView *setButtonBadge(ui::Button *button, const QString &badge) {
    if (!button)
        return nullptr;
    const QRectF f = button->frame();
    // For a 44-point-high button the top is 22 - 12 = 10.
    return badgeView::showBadgeView(button, badge, QRectF(f.right() - 40, button->height() / 2 - 12, 30, 30));
}

UIBadgeView *setButtonBadge(ui::ActionSheet *sheet, const QString &badge, int index) {
    return sheet ? setButtonBadge(sheet->buttonAtIndex(index), badge) : nullptr;
}

}  // namespace sheetbadge
