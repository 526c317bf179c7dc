#pragma once
// One recharge discount line.

#include <QString>

class Cheap {
public:
    QString title;
    QString content;
};
