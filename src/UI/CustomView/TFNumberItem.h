#pragma once
// TFNumberItem: a text row that takes digits only, at most as many as its format has "X"
// ("XXXXXXXXXX": ten). Letters pasted in are refused whole, so the row never holds a mix.

#include "TFTextItem.h"

class TFNumberItem : public TFTextItem {
    Q_OBJECT
public:
    TFNumberItem(const QString &title, const QString &value, const QString &placeholder, const QString &format);
    static TFNumberItem *itemWithTitle(const QString &title, const QString &value, const QString &placeholder,
                                       const QString &format) {
        return new TFNumberItem(title, value, placeholder, format);
    }
    QString format;
    int maxDigits() const { return int(format.count(u'X')); }
    bool acceptsText(const QString &text) const override;
};
