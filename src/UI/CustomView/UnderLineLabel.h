#pragma once
// UnderLineLabel: a label that can draw a one-point underline under its text and act as a link:
// a clear tap control behind the text turns the background to highlightedColor while pressed and
// runs the action on lift inside.

#include "Control.h"
#include "Label.h"

#include <QPointer>

class UnderLineLabel : public ui::Label {
    Q_OBJECT
public:
    explicit UnderLineLabel(const QRectF &frame = QRectF());

    bool shouldUnderline() const { return underline_; }
    void setShouldUnderline(bool on);
    QColor highlightedColor() const { return highlightedColor_; }
    void setHighlightedColor(const QColor &c) { highlightedColor_ = c; }
    void setup();
    // Runs on touch up inside the tap control (nothing before setup made it).
    void addTarget(QObject *owner, ui::Control::Action action);
    // Measures the text for a width of 200 with tail truncation, sizes the label to it and centres
    // it on the point.
    void setText(const QString &text, const QPointF &center);
    using ui::Label::setText;
    void appendHighlightedColor();
    void removeHighlightedColor();
    ui::Control *tapControl() const { return control_; }

    void drawRect(QPainter *painter, const QRectF &rect) override;

private:
    bool underline_ = false;
    QColor highlightedColor_;
    QPointer<ui::Control> control_;
};
