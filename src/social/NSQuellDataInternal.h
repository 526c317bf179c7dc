#pragma once
// One row of the bubble table, rebuilt at every reload: the bubble, the time text shown above it
// (empty when it continues a group), the row height and the measured text size.

#include "NSQuellData.h"

#include <QSizeF>

struct NSQuellDataInternal {
    NSQuellDataPtr data;
    QString header;
    double height = 0;
    QSizeF labelSize;
    bool isSingleLine = false;
};
