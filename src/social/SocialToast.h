#pragma once
// The short message the people screens show: nothing for an empty text (a silent error code).

#include "iVelum.h"

#include <QString>

namespace social {

inline void toast(const QString &text) {
    if (text.isEmpty())
        return;
    if (iVelum *t = iVelum::makeText(text))
        t->show();
}

}  // namespace social
