/*
 * Stores the starting text and placeholder; no limit is applied here.
 */
#include "TFLongTextItem.h"

TFLongTextItem::TFLongTextItem(const QString &title, const QString &value, const QString &placeholder)
    : TFTableViewItem(title), value(value), placeholder(placeholder) {}
