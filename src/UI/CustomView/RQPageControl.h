#pragma once
// RQPageControl: the page dots under the banner carousels. It sizes itself from the page count
// (whatever frame it is given keeps only its origin), draws "BalckPoint.png" for the current page
// and "GrayPoint.png" for the others, and a tap left or right of its middle steps one page and
// sends value-changed actions.

#include "Control.h"

class RQPageControl : public ui::Control {
    Q_OBJECT
public:
    RQPageControl();
    explicit RQPageControl(int type);

    int numberOfPages() const { return pages_; }
    void setNumberOfPages(int n);
    int currentPage() const { return current_; }
    void setCurrentPage(int page);
    bool hidesForSinglePage() const { return hidesForSinglePage_; }
    void setHidesForSinglePage(bool h);
    bool defersCurrentPageDisplay() const { return defers_; }
    void setDefersCurrentPageDisplay(bool d) { defers_ = d; }
    int type() const { return type_; }
    void setType(int t) { type_ = t; update(); }
    QColor onColor() const { return onColor_; }
    void setOnColor(const QColor &c) { onColor_ = c; update(); }
    QColor offColor() const { return offColor_; }
    void setOffColor(const QColor &c) { offColor_ = c; update(); }
    double indicatorDiameter() const { return diameter_; }
    void setIndicatorDiameter(double d);
    double indicatorSpace() const { return space_; }
    void setIndicatorSpace(double s);
    // Keep the origin; the size follows from the page count.
    void setFrame(const QRectF &frame);
    void setBounds(const QRectF &bounds);
    QSizeF sizeForNumberOfPages(int n) const;
    void updateCurrentPageDisplay() { update(); }
    // The dot rectangles drawRect uses (bounds coordinates).
    QList<QRectF> dotRects() const;

    void drawRect(QPainter *painter, const QRectF &rect) override;
    void touchesEnded(const ui::Touch &touch) override;

private:
    double d() const { return diameter_ > 0 ? diameter_ : 6; }
    double s() const { return space_ > 0 ? space_ : 12; }
    void reapplyBounds();
    int pages_ = 0;
    int current_ = -1;
    bool hidesForSinglePage_ = false, defers_ = false;
    int type_ = 0;
    QColor onColor_, offColor_;
    double diameter_ = 0, space_ = 0;
};
