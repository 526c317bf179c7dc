#pragma once
// The accompaniment a user queued for the mic.

#include <QString>

class SocketBanzou {
public:
    QString bzid;
    QString name;
    QString singer;
    float bztime = 0.f;
};
