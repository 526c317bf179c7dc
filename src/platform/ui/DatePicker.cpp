#include "DatePicker.h"

#include "Label.h"

#include <QPainter>

namespace ui {

DatePicker::DatePicker(const QRectF &frame)
    : Control(QRectF(frame.topLeft(), QSizeF(frame.width() > 0 ? frame.width() : 320, 216))) {
    setBackgroundColor(Qt::white);
}

int DatePicker::columns() const { return mode_ == ModeTime ? 2 : mode_ == ModeDate ? 3 : 5; }

void DatePicker::setDate(const QDateTime &d, bool) {
    QDateTime v = d;
    if (min_.isValid() && v < min_) v = min_;
    if (max_.isValid() && v > max_) v = max_;
    date_ = v;
    update();
}

void DatePicker::stepColumn(int column, int steps) {
    QDateTime d = date_;
    const bool time = mode_ == ModeTime;
    const int field = time ? column + 3 : column;   // 0 year, 1 month, 2 day, 3 hour, 4 minute
    switch (field) {
    case 0: d = d.addYears(steps); break;
    case 1: d = d.addMonths(steps); break;
    case 2: d = d.addDays(steps); break;
    case 3: d = d.addSecs(3600LL * steps); break;
    case 4: d = d.addSecs(60LL * steps); break;
    default: return;
    }
    const QDateTime before = date_;
    setDate(d);
    if (date_ != before)
        sendActionsForControlEvents(ControlEventValueChanged);
}

bool DatePicker::beginTracking(const Touch &touch) {
    const QPointF p = touch.locationInView(this);
    column_ = std::clamp(int(p.x() / (width() / columns())), 0, columns() - 1);
    anchorY_ = p.y();
    return true;
}

bool DatePicker::continueTracking(const Touch &touch) {
    const double y = touch.locationInView(this).y();
    const int steps = int((anchorY_ - y) / 20);
    if (steps != 0) {
        stepColumn(column_, steps);
        anchorY_ -= steps * 20;
    }
    return true;
}

void DatePicker::drawRect(QPainter *p, const QRectF &rect) {
    const int n = columns();
    const double w = rect.width() / n;
    const double rowH = 36;
    const double mid = rect.center().y();
    p->fillRect(QRectF(rect.left(), mid - rowH / 2, rect.width(), rowH), QColor(235, 240, 250));
    for (int c = 0; c < n; ++c) {
        const int field = mode_ == ModeTime ? c + 3 : c;
        for (int k = -2; k <= 2; ++k) {
            QDateTime d = date_;
            switch (field) {
            case 0: d = d.addYears(k); break;
            case 1: d = d.addMonths(k); break;
            case 2: d = d.addDays(k); break;
            case 3: d = d.addSecs(3600LL * k); break;
            default: d = d.addSecs(60LL * k); break;
            }
            const QString text = field == 0 ? QString::fromUtf8("%1年").arg(d.date().year())
                               : field == 1 ? QString::fromUtf8("%1月").arg(d.date().month())
                               : field == 2 ? QString::fromUtf8("%1日").arg(d.date().day())
                               : field == 3 ? QString("%1").arg(d.time().hour(), 2, 10, QChar('0'))
                                            : QString("%1").arg(d.time().minute(), 2, 10, QChar('0'));
            const QRectF cell(rect.left() + c * w, mid - rowH / 2 + k * rowH, w, rowH);
            Label::drawText(p, cell, text, Font::systemFontOfSize(k == 0 ? 20 : 17),
                            k == 0 ? QColor(Qt::black) : QColor(160, 160, 160), TextAlignment::Center, 1,
                            LineBreakMode::Clip);
        }
    }
}

}  // namespace ui
