#pragma once
// TFRadioItem: a choice row, the title with the chosen text on the right and a disclosure
// indicator; the form opens the options list (TFOptionsViewController) when it is selected.

#include "TFTableViewItem.h"

#include <QStringList>

class TFRadioItem : public TFTableViewItem {
    Q_OBJECT
public:
    TFRadioItem(const QString &title, const QString &value, const QStringList &options = {});
    static TFRadioItem *itemWithTitle(const QString &title, const QString &value, const QStringList &options = {}) {
        return new TFRadioItem(title, value, options);
    }
    QString value() const { return value_; }
    void setValue(const QString &v);
    QStringList options;

private:
    QString value_;
};
