/*
 * Checks a whole candidate text: with format "XXXX", "12345" and "12a" are refused, while empty
 * text passes.
 */
#include "TFNumberItem.h"

TFNumberItem::TFNumberItem(const QString &title, const QString &value, const QString &placeholder, const QString &format)
    : TFTextItem(title, value, placeholder), format(format) {}

bool TFNumberItem::acceptsText(const QString &text) const {
    // A format without "X" sets no length limit.
    if (maxDigits() > 0 && text.size() > maxDigits())
        return false;
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}
