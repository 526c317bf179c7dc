/*
 * Keeps the titles and one selected index. The setters repaint but do not send value changed; that
 * comes from endTracking, when a touch picks a segment.
 */
#pragma once
// ui::SegmentedControl: a row of titled segments, one selected; a tap selects and sends value
// changed (also on the selected one when momentary).

#include "Control.h"

namespace ui {

class SegmentedControl : public Control {
    Q_OBJECT
public:
    static constexpr int kNoSegment = -1;
    explicit SegmentedControl(const QStringList &items = {});
    int numberOfSegments() const { return int(titles_.size()); }
    void insertSegmentWithTitle(const QString &title, int index);
    // The selection goes with the titles, so the index does not point at a segment that no longer
    // exists.
    void removeAllSegments() { titles_.clear(); selected_ = kNoSegment; update(); }
    // An index outside the list gives an empty string.
    QString titleForSegmentAtIndex(int i) const { return titles_.value(i); }
    void setTitle(const QString &title, int index) { if (index >= 0 && index < titles_.size()) titles_[index] = title; update(); }
    int selectedSegmentIndex() const { return selected_; }
    // Stored without a range check: drawing just compares it with each position, so kNoSegment
    // highlights nothing.
    void setSelectedSegmentIndex(int i) { selected_ = i; update(); }
    bool isMomentary() const { return momentary_; }
    void setMomentary(bool m) { momentary_ = m; }
    QColor tintColor() const { return tint_; }
    void setTintColor(const QColor &c) { tint_ = c; update(); }
    void drawRect(QPainter *painter, const QRectF &rect) override;

protected:
    void endTracking(const Touch &touch) override;

private:
    QStringList titles_;
    int selected_ = kNoSegment;
    bool momentary_ = false;
    QColor tint_ = QColor(0, 122, 255);
};

}  // namespace ui
