#pragma once
// A menu row: text, the name of an operation to call, and a description.

#include <QString>

class CellData {
public:
    CellData(const QString &text, const QString &selector) : text(text), selector(selector) {}
    QString text;
    QString selector;
    QString descript;
};
