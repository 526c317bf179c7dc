/*
 * Draws a label's underline and gives it a pressed look through a clear control laid over its
 * bounds. Turning the underline on calls setup, which makes that control; touch events on it
 * switch the background colour, and addTarget hangs the action on it, so setup has to come first.
 */
#include "UnderLineLabel.h"

#include "SystemLog.h"

#include <QPainter>

UnderLineLabel::UnderLineLabel(const QRectF &frame) : ui::Label(frame) {}

void UnderLineLabel::setShouldUnderline(bool on) {
    underline_ = on;
    // Turning the underline off only stops the drawing; the tap control and its actions stay.
    if (on)
        setup();
    update();
}

void UnderLineLabel::setup() {
    setUserInteractionEnabled(true);
    // A repeated setup replaces the control, and actions added to the old one go with it; they
    // must be added again.
    if (control_)
        control_->removeFromSuperviewAndDelete();
    auto *c = new ui::Control(bounds());
    // The control follows the label's size, which setText changes later.
    c->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    c->setBackgroundColor(Qt::transparent);
    c->addTarget(this, [this](ui::Control *) { appendHighlightedColor(); }, ui::ControlEventTouchDown);
    c->addTarget(this, [this](ui::Control *) { removeHighlightedColor(); },
                 ui::ControlEventTouchUpInside | ui::ControlEventTouchUpOutside | ui::ControlEventTouchDragOutside |
                     ui::ControlEventTouchCancel);
    insertSubview(c, 0);
    control_ = c;
}

void UnderLineLabel::addTarget(QObject *owner, ui::Control::Action action) {
    if (control_)
        control_->addTarget(owner, std::move(action), ui::ControlEventTouchUpInside);
}

void UnderLineLabel::setText(const QString &text, const QPointF &center) {
    ui::Label::setText(text);
    const QSizeF size = font().sizeOfText(text, QSizeF(200, 1e6), 1, ui::LineBreakMode::TruncateTail);
    fnd::systemLog(QString("%1   %2").arg(size.width(), 0, 'f', 6).arg(size.height(), 0, 'f', 6));
    setNumberOfLines(0);
    setFrame(QRectF(0, 0, size.width(), size.height()));
    setCenter(center);
}

void UnderLineLabel::appendHighlightedColor() { setBackgroundColor(highlightedColor_); }

void UnderLineLabel::removeHighlightedColor() { setBackgroundColor(Qt::transparent); }

void UnderLineLabel::drawRect(QPainter *painter, const QRectF &rect) {
    fnd::systemLog(QStringLiteral("drawRect:"));
    ui::Label::drawRect(painter, rect);
    if (!underline_)
        return;
    const QSizeF t = font().sizeOfText(text(), QSizeF(width(), 1e6), 1, ui::LineBreakMode::TruncateTail);
    // The line sits at the lower edge of vertically centred text: height 40 with text 16 high
    // gives y = 20 + 8 = 28.
    const double y = height() / 2 + t.height() / 2;
    painter->save();
    painter->setPen(QPen(textColor(), 1));
    painter->drawLine(QPointF(0, y), QPointF(t.width(), y));
    painter->restore();
}
