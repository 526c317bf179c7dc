#pragma once
// TFTextItem: an editable one-line form row, a title on the left and the text field filling the
// rest, with a placeholder. The field writes every change into `value` at once, so a form reads
// what was typed even while the field still has the keyboard.

#include "TFTableViewItem.h"

class TFTextItem : public TFTableViewItem {
    Q_OBJECT
public:
    TFTextItem(const QString &title, const QString &value, const QString &placeholder = QString());
    static TFTextItem *itemWithTitle(const QString &title, const QString &value, const QString &placeholder = QString()) {
        return new TFTextItem(title, value, placeholder);
    }
    QString value;
    QString placeholder;
    // The edit the field allows: the resulting text, or false to refuse it.
    virtual bool acceptsText(const QString &text) const;
};
