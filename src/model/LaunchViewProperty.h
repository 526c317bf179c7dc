#pragma once
// Launch image properties ("content.common.flashscreen"); the home screen takes its launch images
// from a board instead, so only the error test of the reply is kept.

#include "RequestObj.h"

#include <QStringList>

class LaunchViewProperty : public RequestObj {
    Q_OBJECT
public:
    explicit LaunchViewProperty(QObject *parent = nullptr);
    QStringList imageUrls;
    double beginShowTime = 0, endShowTime = 0, sustainShowTime = 0;
    void refresh();
    fnd::Value toDict() const { return fnd::Value::dictionary(); }
    void fromDict(const fnd::Value &) {}

private:
    static void installRow();
};
