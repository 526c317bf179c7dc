#pragma once
// KUserDetailCellData: one row of a zone menu: its title, an optional secondary text and the
// action the row stands for.

#include <QString>

#include <functional>

class KUserDetailCellData {
public:
    using Action = std::function<void()>;
    KUserDetailCellData(const QString &text, Action selector) : text(text), selector(std::move(selector)) {}

    QString text;
    QString descript;   // empty until set
    Action selector;
};
