#pragma once
// GrayPageControl: the platform's page dots painted with two pictures, "BalckPoint.png" for the
// current page and "GrayPoint.png" for the others; each dot is an image view (6 points, 16 apart:
// where the platform draws its own dots, so taps beside the current dot move one page as usual).

#include "PageControl.h"

#include <QList>

namespace ui {
class ImageView;
}

class GrayPageControl : public ui::PageControl {
    Q_OBJECT
public:
    explicit GrayPageControl(const QRectF &frame = QRectF());

    void setNumberOfPages(int n);
    void setCurrentPage(int page);
    void setHidesForSinglePage(bool hides);
    void updateDots();
    ui::Image activeImage, inactiveImage;
    const QList<ui::ImageView *> &dots() const { return dots_; }

    // The pictures are the dots.
    void drawRect(QPainter *, const QRectF &) override {}

protected:
    void endTracking(const ui::Touch &touch) override;

private:
    QList<ui::ImageView *> dots_;
};
