#pragma once
// The drawing properties a view's layer carries (corner radius, border, shadow, masks to bounds)
// and the layer animations screens add: transitions and keyframe animations. Every view has
// one; reach it through View::layer().

#include "Transition.h"

#include <QColor>
#include <QPointF>
#include <QString>

class QPainterPath;
class QRectF;

namespace ui {

class View;
class KeyframeAnimation;

class Layer {
public:
    explicit Layer(View *view) : view_(view) {}
    View *view() const { return view_; }

    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double r);
    // Which corners the radius rounds (all unless told): grouped table rows round only the
    // outer corners of their section.
    enum Corner : unsigned { CornerTopLeft = 1, CornerTopRight = 2, CornerBottomLeft = 4, CornerBottomRight = 8, AllCorners = 15 };
    unsigned maskedCorners() const { return maskedCorners_; }
    void setMaskedCorners(unsigned corners);
    // The outline of `rect` with the given radius on the masked corners (a plain rectangle
    // when the radius is 0).
    QPainterPath roundedPath(const QRectF &rect, double radius) const;
    double borderWidth() const { return borderWidth_; }
    void setBorderWidth(double w);
    QColor borderColor() const { return borderColor_; }
    void setBorderColor(const QColor &c);
    bool masksToBounds() const;
    void setMasksToBounds(bool m);
    QColor shadowColor() const { return shadowColor_; }
    void setShadowColor(const QColor &c);
    double shadowOpacity() const { return shadowOpacity_; }
    void setShadowOpacity(double o);
    QPointF shadowOffset() const { return shadowOffset_; }
    void setShadowOffset(const QPointF &o);
    double shadowRadius() const { return shadowRadius_; }
    void setShadowRadius(double r);

    // Transitions: the view's current look is kept and cross-animated to its next look (after
    // this turn of the event loop, or when flushed). The last transition added wins.
    void addAnimation(const Transition &transition, const QString &key = {});
    // Keyframe animations of the presentation only (the model keeps its values).
    void addAnimation(const KeyframeAnimation &animation, const QString &key = {});
    void removeAllAnimations();
    void removeAnimationForKey(const QString &key);
    // The transition most recently added (tests read what a push chose).
    const Transition &lastTransition() const { return lastTransition_; }
    int transitionCount() const { return transitionCount_; }

private:
    View *view_;
    unsigned maskedCorners_ = AllCorners;
    double cornerRadius_ = 0, borderWidth_ = 0, shadowOpacity_ = 0, shadowRadius_ = 3;
    QColor borderColor_ = Qt::black, shadowColor_ = Qt::black;
    QPointF shadowOffset_{0, -3};
    Transition lastTransition_;
    int transitionCount_ = 0;
};

}  // namespace ui
