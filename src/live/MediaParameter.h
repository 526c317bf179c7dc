#pragma once
// The video parameters of a mic turn, handed to the live streaming engine.

#include <QString>

namespace fnd {
class Value;
}

class MediaParameter {
public:
    QString widthNum = QStringLiteral("320");
    QString heightNum = QStringLiteral("240");
    QString baudrate = QStringLiteral("240000");
    QString fps = QStringLiteral("20");
    QString quality = QStringLiteral("0");

    // Replaces all five from "w", "h", "baudrate", "fps", "quality"; a missing key leaves null.
    void decodeMediaParameter(const fnd::Value &d);
};
