#pragma once
// The string group "equal": equality ignoring letter case (the black-list reply tests its
// "result" against "OK" this way).

#include <QString>

namespace stringequal {

inline bool compareInsensitive(const QString &a, const QString &b) {
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

}  // namespace stringequal
