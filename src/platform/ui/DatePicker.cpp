/*
 * Shows one QDateTime as columns of five rows and turns drags, taps and wheel turns into steps of
 * a single field. Each input finds its column with columnAt() and goes through stepColumn(), which
 * takes a candidate from shifted(), clamps it in setDate() and sends value changed only if the
 * date moved. drawRect() uses the same shifted() and inRange() as the tap code, so a tap selects
 * the row that was painted. The state of a touch is reset in beginTracking().
 */
#include "DatePicker.h"

#include "Label.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace ui {

// The height is fixed at 216, whatever the frame asks for: five rows of 36 take 180 and leave 18
// above and below. A width of zero or less becomes 320.
DatePicker::DatePicker(const QRectF &frame)
    : Control(QRectF(frame.topLeft(), QSizeF(frame.width() > 0 ? frame.width() : 320, 216))) {
    setBackgroundColor(Qt::white);
}

int DatePicker::columns() const { return mode_ == ModeTime ? 2 : mode_ == ModeDate ? 3 : 5; }

void DatePicker::setDate(const QDateTime &d, bool) {
    // An invalid limit means no limit. The maximum is applied last, so it wins if the two limits
    // cross. No event is sent from here; only stepColumn() reports changes.
    QDateTime v = d;
    if (min_.isValid() && v < min_) v = min_;
    if (max_.isValid() && v > max_) v = max_;
    date_ = v;
    update();
}

namespace {
constexpr double kRowHeight = 36;
constexpr double kStepPoints = 20;   // drag distance of one step
constexpr double kTapSlop = 8;       // a touch that moves less is a tap
constexpr int kNotch = 120;          // wheel angle delta of one notch
}  // namespace

// Steps carry into the larger fields: one hour after 23:30 is 00:30 on the next day. addMonths()
// shortens the day where needed, so one month after 31 January is the last day of February.
QDateTime DatePicker::shifted(int column, int k) const {
    const int field = mode_ == ModeTime ? column + 3 : column;   // 0 year, 1 month, 2 day, 3 hour, 4 minute
    switch (field) {
    case 0: return date_.addYears(k);
    case 1: return date_.addMonths(k);
    case 2: return date_.addDays(k);
    case 3: return date_.addSecs(3600LL * k);
    case 4: return date_.addSecs(60LL * k);
    default: return date_;
    }
}

bool DatePicker::inRange(const QDateTime &d) const {
    return (!min_.isValid() || d >= min_) && (!max_.isValid() || d <= max_);
}

// With a width of 320 and three columns, x = 250 gives 2. x = 320 would give 3, so the clamp keeps
// the right edge and points outside in a real column.
int DatePicker::columnAt(double x) const { return std::clamp(int(x / (width() / columns())), 0, columns() - 1); }

void DatePicker::stepColumn(int column, int steps) {
    if (column < 0 || column >= columns())
        return;
    const QDateTime before = date_;
    setDate(shifted(column, steps));
    // At a limit the clamp gives back the same date, and no event is sent.
    if (date_ != before)
        sendActionsForControlEvents(ControlEventValueChanged);
}

void DatePicker::wheelTurned(const QPointF &location, int angleDelta) {
    wheelRest_ += angleDelta;
    // Division truncates towards zero and the remainder keeps its sign, so small turns add up
    // either way: three turns of 50 make one notch and leave 30.
    const int notches = wheelRest_ / kNotch;
    wheelRest_ -= notches * kNotch;
    if (notches != 0)
        stepColumn(columnAt(location.x()), -notches);
}

bool DatePicker::beginTracking(const Touch &touch) {
    const QPointF p = touch.locationInView(this);
    column_ = columnAt(p.x());
    // anchorY_ advances with each step taken, while pressY_ stays put to tell a tap from a drag.
    anchorY_ = pressY_ = p.y();
    moved_ = false;
    return true;
}

bool DatePicker::continueTracking(const Touch &touch) {
    const double y = touch.locationInView(this).y();
    // moved_ stays set, so a finger that returns to its starting point does not count as a tap.
    if (std::abs(y - pressY_) > kTapSlop)
        moved_ = true;
    // Dragging up gives later values. From an anchor of 100 to y = 55 is 45 points, so 2 steps;
    // the anchor moves to 60 and the remaining 5 points count towards the next step.
    const int steps = int((anchorY_ - y) / kStepPoints);
    if (steps != 0) {
        stepColumn(column_, steps);
        anchorY_ -= steps * kStepPoints;
    }
    return true;
}

void DatePicker::endTracking(const Touch &touch) {
    if (moved_)
        return;
    // A tap on a row turns its column to that row; an empty row (beyond the range) does nothing.
    const double y = touch.locationInView(this).y();
    // In a height of 216, y = 150 lies 42 below the middle, and 42 / 36 rounds to row 1. Without
    // the range test below, a tap on an empty row would be clamped and still change the date.
    const int k = int(std::lround((y - height() / 2) / kRowHeight));
    if (k != 0 && std::abs(k) <= 2 && inRange(shifted(column_, k)))
        stepColumn(column_, k);
}

void DatePicker::drawRect(QPainter *p, const QRectF &rect) {
    const int n = columns();
    const double w = rect.width() / n;
    const double mid = rect.center().y();
    p->fillRect(QRectF(rect.left(), mid - kRowHeight / 2, rect.width(), kRowHeight), QColor(235, 240, 250));
    for (int c = 0; c < n; ++c) {
        // Must match the field mapping in shifted(), or the text would show a different field from
        // the one that moves.
        const int field = mode_ == ModeTime ? c + 3 : c;
        for (int k = -2; k <= 2; ++k) {
            // Each row is counted from the selected date, not from its neighbour, so the second
            // month after 31 January shows March with its full day count.
            const QDateTime d = shifted(c, k);
            if (!inRange(d))
                continue;   // a date the picker cannot take is not offered
            const QString text = field == 0 ? QString::fromUtf8("%1年").arg(d.date().year())
                               : field == 1 ? QString::fromUtf8("%1月").arg(d.date().month())
                               : field == 2 ? QString::fromUtf8("%1日").arg(d.date().day())
                               : field == 3 ? QString("%1").arg(d.time().hour(), 2, 10, QChar('0'))
                                            : QString("%1").arg(d.time().minute(), 2, 10, QChar('0'));
            const QRectF cell(rect.left() + c * w, mid - kRowHeight / 2 + k * kRowHeight, w, kRowHeight);
            Label::drawText(p, cell, text, Font::systemFontOfSize(k == 0 ? 20 : 17),
                            k == 0 ? QColor(Qt::black) : QColor(160, 160, 160), TextAlignment::Center, 1,
                            LineBreakMode::Clip);
        }
    }
}

}  // namespace ui
