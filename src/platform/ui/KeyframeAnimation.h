#pragma once
// A keyframe animation of a layer's presentation: the position along a path or through points,
// or the rotation about z through angles. The model values of the view do not change; when the
// animation is removed the view shows its model again.

#include <QEasingCurve>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QString>

#include <functional>

namespace ui {

class KeyframeAnimation {
public:
    enum Property { Position, Rotation, Scale, Opacity };
    Property property = Position;
    QPainterPath path;          // Position: followed from start to end when set
    QList<QPointF> points;      // Position: else through these points
    QList<double> values;       // Rotation (radians), Scale or Opacity
    // Optional, one per value (or point), fractions of the duration in rising order: before the
    // first the first value holds, after the last the last; evenly spread when empty.
    QList<double> keyTimes;
    QEasingCurve::Type timing = QEasingCurve::Linear;
    double duration = 0.25;
    double beginDelay = 0;
    float repeatCount = 0;      // 0: once; a huge number: for ever
    bool autoreverses = false;
    bool removedOnCompletion = true;   // false: the end state holds until the animation is removed
    std::function<void(bool finished)> completion;

    static KeyframeAnimation positionAlong(const QPainterPath &path, double duration) {
        KeyframeAnimation a;
        a.property = Position;
        a.path = path;
        a.duration = duration;
        return a;
    }
    static KeyframeAnimation rotation(QList<double> radians, double duration) {
        KeyframeAnimation a;
        a.property = Rotation;
        a.values = std::move(radians);
        a.duration = duration;
        return a;
    }
};

}  // namespace ui
