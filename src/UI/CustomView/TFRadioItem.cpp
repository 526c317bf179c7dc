/*
 * Mirrors the chosen text into detailLabelText, which the base cell shows for styles other than
 * the default. The value is not checked against the options.
 */
#include "TFRadioItem.h"

TFRadioItem::TFRadioItem(const QString &title, const QString &value, const QStringList &options)
    : TFTableViewItem(title), options(options) {
    style = ui::TableViewCell::StyleValue1;
    accessoryType = ui::TableViewCell::AccessoryDisclosureIndicator;
    setValue(value);
}

void TFRadioItem::setValue(const QString &v) {
    value_ = v;
    detailLabelText = v;
}
