/*
 * Draws a wheel of twelve spokes whose brightness pattern moves on one spoke per timer tick.
 * Starting and stopping control the timer and the view's visibility, while the style sets size and
 * colour.
 */
#include "ActivityIndicatorView.h"

#include <QPainter>
#include <QTimer>

#include <cmath>

namespace ui {

ActivityIndicatorView::ActivityIndicatorView(Style style) : View(QRectF()), style_(style) {
    setActivityIndicatorViewStyle(style);
    setUserInteractionEnabled(false);
    setHidden(true);
}

void ActivityIndicatorView::setActivityIndicatorViewStyle(Style s) {
    style_ = s;
    const double size = s == WhiteLarge ? 37 : 20;
    const QPointF c = center();
    // Resizes around the current centre: a wheel centred at (50, 50) that becomes WhiteLarge gets
    // its origin at (31.5, 31.5). The style also replaces a colour set earlier with setColor.
    setFrame(QRectF(c.x() - size / 2, c.y() - size / 2, size, size));
    color_ = s == Gray ? QColor(128, 128, 128) : QColor(Qt::white);
    update();
}

void ActivityIndicatorView::setHidesWhenStopped(bool h) {
    hidesWhenStopped_ = h;
    // While the wheel spins the new value is only stored; stopAnimating applies it.
    if (!animating_)
        setHidden(h);
}

void ActivityIndicatorView::startAnimating() {
    if (animating_)
        return;
    animating_ = true;
    setHidden(false);
    if (!timer_) {
        timer_ = new QTimer(this);
        connect(timer_, &QTimer::timeout, this, [this] {
            step_ = (step_ + 1) % 12;
            update();
        });
    }
    // Twelve ticks of 83 ms make one turn in about a second.
    timer_->start(83);
}

void ActivityIndicatorView::stopAnimating() {
    animating_ = false;
    if (timer_)
        timer_->stop();
    if (hidesWhenStopped_)
        setHidden(true);
}

void ActivityIndicatorView::drawRect(QPainter *p, const QRectF &rect) {
    const QPointF c = rect.center();
    const double r = rect.width() / 2;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 12; ++i) {
        QColor col = color_;
        // Opacity rises from 0.25 to 1 around the wheel: at step 0, spoke 0 is faintest and spoke
        // 11 brightest. Adding 12 keeps the remainder from going negative when step_ exceeds i.
        col.setAlphaF(float(0.25 + 0.75 * ((i - step_ + 12) % 12) / 11.0));
        // Subtracting a quarter turn puts spoke 0 at the top.
        const double a = i * M_PI / 6 - M_PI / 2;
        p->setPen(QPen(col, r * 0.2, Qt::SolidLine, Qt::RoundCap));
        p->drawLine(QPointF(c.x() + std::cos(a) * r * 0.45, c.y() + std::sin(a) * r * 0.45),
                    QPointF(c.x() + std::cos(a) * r * 0.9, c.y() + std::sin(a) * r * 0.9));
    }
    p->restore();
}

}  // namespace ui
