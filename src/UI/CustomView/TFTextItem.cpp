/*
 * Holds a row's text and placeholder; acceptsText takes every edit unless a subclass overrides it.
 */
#include "TFTextItem.h"

TFTextItem::TFTextItem(const QString &title, const QString &value, const QString &placeholder)
    : TFTableViewItem(title), value(value), placeholder(placeholder) {
    style = ui::TableViewCell::StyleDefault;
}

bool TFTextItem::acceptsText(const QString &) const { return true; }
