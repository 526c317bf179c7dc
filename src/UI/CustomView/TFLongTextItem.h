#pragma once
// TFLongTextItem: a multi-line form row (a notice): the title above a text view with a
// placeholder shown while it is empty; edits land in `value` at once.

#include "TFTableViewItem.h"

class TFLongTextItem : public TFTableViewItem {
    Q_OBJECT
public:
    TFLongTextItem(const QString &title, const QString &value, const QString &placeholder = QString());
    static TFLongTextItem *itemWithTitle(const QString &title, const QString &value, const QString &placeholder = QString()) {
        return new TFLongTextItem(title, value, placeholder);
    }
    QString value;
    QString placeholder;
};
