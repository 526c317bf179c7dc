/*
 * Dresses the title for the current item on each showing. Alignment and colour are set in both
 * cases, since a reused cell would otherwise keep the centring or colour of its previous item.
 */
#include "TFTableViewActionCell.h"

#include "Label.h"
#include "TFActionItem.h"

TFTableViewActionCell::TFTableViewActionCell(CellStyle style, const QString &reuseIdentifier)
    : TFTableViewCell(style, reuseIdentifier) {}

void TFTableViewActionCell::cellWillAppear() {
    TFTableViewCell::cellWillAppear();
    auto *action = qobject_cast<TFActionItem *>(item());
    textLabel()->setBackgroundColor(Qt::transparent);
    textLabel()->setFont(ui::Font::systemFontOfSize(15));
    textLabel()->setTextAlignment(action && action->centred ? ui::TextAlignment::Center : ui::TextAlignment::Left);
    textLabel()->setTextColor(action && action->textColor.isValid() ? action->textColor : QColor(Qt::black));
}
