#pragma once
// ui::DatePicker: picks a date (year, month, day) or a time (hour, minute) in columns; dragging a
// column up or down moves that field one step per 20 points, clamped to the minimum and maximum
// dates, and sends value changed.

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
    void drawRect(QPainter *painter, const QRectF &rect) override;

protected:
    bool beginTracking(const Touch &touch) override;
    bool continueTracking(const Touch &touch) override;

private:
    int columns() const;
    Mode mode_ = ModeDate;
    QDateTime date_ = QDateTime::currentDateTime();
    QDateTime min_, max_;
    int column_ = 0;
    double anchorY_ = 0;
};

}  // namespace ui
