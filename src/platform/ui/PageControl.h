/*
 * Keeps a page count and a current page that fit together: both setters clamp, so the current page
 * stays a valid index, or 0 when there are no pages. Setting them from code just redraws; value
 * changed comes from a tap.
 */
#pragma once
// ui::PageControl: a row of dots for pages; a tap left or right of the current dot moves one page
// and sends value changed.

#include "Control.h"

namespace ui {

class PageControl : public Control {
    Q_OBJECT
public:
    explicit PageControl(const QRectF &frame = QRectF());
    int numberOfPages() const { return pages_; }
    // Shrinking the count pulls the current page back to the new last one: with page 4 of 5
    // current, a count of 3 makes it page 2.
    void setNumberOfPages(int n) { pages_ = std::max(0, n); current_ = std::min(current_, std::max(0, pages_ - 1)); update(); }
    int currentPage() const { return current_; }
    // Without the inner max, no pages would give an upper bound of -1, below the lower one, which
    // std::clamp does not allow.
    void setCurrentPage(int p) { current_ = std::clamp(p, 0, std::max(0, pages_ - 1)); update(); }
    bool hidesForSinglePage() const { return hidesSingle_; }
    void setHidesForSinglePage(bool h) { hidesSingle_ = h; update(); }
    QColor pageIndicatorTintColor() const { return dot_; }
    void setPageIndicatorTintColor(const QColor &c) { dot_ = c; update(); }
    QColor currentPageIndicatorTintColor() const { return current_dot_; }
    void setCurrentPageIndicatorTintColor(const QColor &c) { current_dot_ = c; update(); }
    QSizeF sizeForNumberOfPages(int n) const { return QSizeF(n * 16, 36); }
    void drawRect(QPainter *painter, const QRectF &rect) override;

protected:
    void endTracking(const Touch &touch) override;

private:
    int pages_ = 0, current_ = 0;
    bool hidesSingle_ = false;
    QColor dot_ = QColor(255, 255, 255, 90), current_dot_ = Qt::white;
};

}  // namespace ui
