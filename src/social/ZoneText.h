#pragma once
// The texts of the zones and the album behind their localized keys, and the toast they show.
// A key without an entry answers the key itself.

#include <QString>

class ZoneText {
public:
    ZoneText() = delete;
    static QString localized(const QString &key);
    // A toast of the text (nothing for an empty text).
    static void toast(const QString &text);
};
