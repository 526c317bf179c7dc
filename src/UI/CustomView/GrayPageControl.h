#pragma once
// GrayPageControl: page dots painted with two pictures, "BalckPoint.png" for the current page and
// "GrayPoint.png" for the others; each dot is an image view.

#include "Control.h"

#include <QList>

namespace ui {
class ImageView;
}

class GrayPageControl : public ui::Control {
    Q_OBJECT
public:
    explicit GrayPageControl(const QRectF &frame = QRectF());

    int numberOfPages() const { return int(dots_.size()); }
    void setNumberOfPages(int n);
    int currentPage() const { return current_; }
    void setCurrentPage(int page);
    void updateDots();
    ui::Image activeImage, inactiveImage;
    const QList<ui::ImageView *> &dots() const { return dots_; }

private:
    QList<ui::ImageView *> dots_;
    int current_ = 0;
};
