#pragma once
// The accompaniment a user queued for the mic, or the one the singer is singing.

#include <QString>

namespace fnd {
class Value;
}

class SocketBanzou {
public:
    QString bzid;
    QString name;
    QString singer;
    float bztime = 0.f;   // seconds, fraction kept

    // Fills this record from a banzou object ("bzid", "name", "singer", "bztime").
    void decoderSocketBanzou(const fnd::Value &d);
};
