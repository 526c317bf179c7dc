#pragma once
// Points, sizes and rectangles are Qt's floating-point types, in points (one point is `scale`
// pixels on screen). EdgeInsets and the small helpers screens use to build them live here.

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTransform>

#include <cmath>

namespace ui {

struct EdgeInsets {
    double top = 0, left = 0, bottom = 0, right = 0;
    bool operator==(const EdgeInsets &o) const {
        return top == o.top && left == o.left && bottom == o.bottom && right == o.right;
    }
    bool operator!=(const EdgeInsets &o) const { return !(*this == o); }
};

inline QRectF insetRect(const QRectF &r, const EdgeInsets &in) {
    return QRectF(r.x() + in.left, r.y() + in.top, r.width() - in.left - in.right, r.height() - in.top - in.bottom);
}

inline QPointF rectCenter(const QRectF &r) { return r.center(); }

// Affine transforms: rotation in radians, as the screens compute them.
inline QTransform rotation(double radians) { QTransform t; t.rotateRadians(radians); return t; }
inline QTransform scaling(double sx, double sy) { return QTransform::fromScale(sx, sy); }
inline QTransform translation(double dx, double dy) { return QTransform::fromTranslate(dx, dy); }

// Keeps the 2D affine part only (screens never use perspective).
inline bool isIdentity(const QTransform &t) { return t.isIdentity(); }

}  // namespace ui
