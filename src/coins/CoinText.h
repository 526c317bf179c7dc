#pragma once
// The texts of the coin screens' localized keys; a key without an entry answers the key itself.

#include <QString>

class CoinText {
public:
    CoinText() = delete;
    static QString localized(const QString &key);
};
