#pragma once
// ui::DatePicker: picks a date (year, month, day) or a time (hour, minute) in columns; dragging a
// column up or down moves that field one step per 20 points, a tap on a row of a column moves it
// to that row, and a wheel turn over a column moves it a step a notch; each is clamped to the
// minimum and maximum dates (rows beyond them show empty) and sends value changed.

#include "Control.h"

#include <QDateTime>

namespace ui {

class DatePicker : public Control {
    Q_OBJECT
public:
    enum Mode { ModeTime, ModeDate, ModeDateAndTime };
    explicit DatePicker(const QRectF &frame = QRectF());
    Mode datePickerMode() const { return mode_; }
    void setDatePickerMode(Mode m) { mode_ = m; update(); }
    QDateTime date() const { return date_; }
    void setDate(const QDateTime &d, bool animated = false);
    QDateTime minimumDate() const { return min_; }
    void setMinimumDate(const QDateTime &d) { min_ = d; setDate(date_); }
    QDateTime maximumDate() const { return max_; }
    void setMaximumDate(const QDateTime &d) { max_ = d; setDate(date_); }
    // Moves one column (0 first) by `steps` (tests and keyboard use).
    void stepColumn(int column, int steps);
    // A mouse wheel turn at `location` (picker coordinates) by `angleDelta` eighths of a degree
    // (120 a notch, positive away from the user: towards earlier values, as a list scrolls up).
    void wheelTurned(const QPointF &location, int angleDelta);
    void drawRect(QPainter *painter, const QRectF &rect) override;

protected:
    bool beginTracking(const Touch &touch) override;
    bool continueTracking(const Touch &touch) override;
    void endTracking(const Touch &touch) override;

private:
    int columns() const;
    int columnAt(double x) const;
    // The date shown `k` rows below the selection in `column`.
    QDateTime shifted(int column, int k) const;
    bool inRange(const QDateTime &d) const;
    Mode mode_ = ModeDate;
    QDateTime date_ = QDateTime::currentDateTime();
    QDateTime min_, max_;
    int column_ = 0;
    double anchorY_ = 0, pressY_ = 0;
    bool moved_ = false;   // the touch dragged: no tap on a row
    int wheelRest_ = 0;    // wheel turn short of a notch, kept for the next
};

}  // namespace ui
