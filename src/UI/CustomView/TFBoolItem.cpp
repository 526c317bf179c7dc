/*
 * Holds the switch state; flip stores it first, then calls the handler if one is set.
 */
#include "TFBoolItem.h"

#include <QPointer>

TFBoolItem::TFBoolItem(const QString &title, bool value, Handler handler)
    : TFTableViewItem(title), value(value), switchValueChangeHandler(std::move(handler)) {}

void TFBoolItem::flip(bool on) {
    value = on;
    if (switchValueChangeHandler)
        switchValueChangeHandler(this);
}
