#pragma once
// TFLabelItem: a read-only form row, a title on the left and a grey value on the right.

#include "TFTableViewItem.h"

class TFLabelItem : public TFTableViewItem {
    Q_OBJECT
public:
    TFLabelItem(const QString &title, const QString &value);
    static TFLabelItem *itemWithTitle(const QString &title, const QString &value) { return new TFLabelItem(title, value); }
    QString value() const { return value_; }
    void setValue(const QString &value);

private:
    QString value_;
};
