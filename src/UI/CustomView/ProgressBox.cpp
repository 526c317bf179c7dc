/*
 * Covers a view's area with a spinner, a label and a painted dark box. The spinner and label are
 * subviews, while the box and the optional dimming are painted in drawRect from the current text
 * and dim flag.
 */
#include "ProgressBox.h"

#include "ActivityIndicatorView.h"
#include "Label.h"

#include <QPainter>
#include <QRadialGradient>

// Only the size is taken from the given view, and null gives an empty one; the caller adds the box
// to a parent.
ProgressBox::ProgressBox(ui::View *over) : ui::View(over ? over->bounds() : QRectF()) {
    setBackgroundColor(Qt::transparent);
    setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    spinner_ = new ui::ActivityIndicatorView(ui::ActivityIndicatorView::WhiteLarge);
    spinner_->setCenter(QPointF(width() / 2, height() / 2 - 8));
    spinner_->startAnimating();
    addSubview(spinner_);
    label_ = new ui::Label(QRectF(width() / 2 - 70, height() / 2 + 18, 140, 20));
    label_->setTextColor(Qt::white);
    label_->setFont(ui::Font::boldSystemFontOfSize(14));
    label_->setTextAlignment(ui::TextAlignment::Center);
    label_->setBackgroundColor(Qt::transparent);
    addSubview(label_);
}

void ProgressBox::setLabelText(const QString &text) { label_->setText(text); }
QString ProgressBox::labelText() const { return label_->text(); }
void ProgressBox::setDimBackground(bool dim) {
    dim_ = dim;
    // The dimming exists only in drawRect, so a change needs a repaint.
    update();
}

void ProgressBox::show(bool animated) {
    setAlpha(animated ? 0 : 1);
    if (animated) {
        // Held weakly because the box may be deleted before the animation block runs.
        QPointer<ProgressBox> self(this);
        ui::View::animate(0.3, [self]() {
            if (self)
                self->setAlpha(1);
        });
    }
}

void ProgressBox::drawRect(QPainter *painter, const QRectF &) {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (dim_) {
        // For 300 by 600 the radius is 400, so the darkness grows from the clear centre towards
        // the corners.
        QRadialGradient g(bounds().center(), std::max(width(), height()) / 1.5);
        g.setColorAt(0, QColor(0, 0, 0, 0));
        g.setColorAt(1, QColor(0, 0, 0, 140));
        painter->fillRect(bounds(), g);
    }
    // 160 leaves 10 points on each side of the 140-point label.
    const double boxW = label_->text().isEmpty() ? 100 : 160;
    const QRectF box(width() / 2 - boxW / 2, height() / 2 - 50, boxW, 100);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(0, 0, 0, 200));
    painter->drawRoundedRect(box, 10, 10);
    painter->restore();
}
