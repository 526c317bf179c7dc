/*
 * Keeps value_ and the inherited detailLabelText equal through setValue, because the cells read
 * only the latter.
 */
#include "TFLabelItem.h"

TFLabelItem::TFLabelItem(const QString &title, const QString &value) : TFTableViewItem(title) {
    accessoryType = ui::TableViewCell::AccessoryNone;
    style = ui::TableViewCell::StyleValue1;
    setValue(value);
}

void TFLabelItem::setValue(const QString &value) {
    value_ = value;
    detailLabelText = value;
}
