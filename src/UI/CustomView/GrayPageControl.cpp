/*
 * Rebuilds a row of small image views when the page count is set, and repaints them after a change
 * of page, of the hiding rule or at the end of a touch. Each of these methods lets the base
 * control act first and then reads the values back from it, so the dots show what it accepted.
 */
#include "GrayPageControl.h"

#include "Image.h"
#include "ImageView.h"

GrayPageControl::GrayPageControl(const QRectF &frame) : ui::PageControl(frame) {
    activeImage = ui::Image::named("BalckPoint.png");
    inactiveImage = ui::Image::named("GrayPoint.png");
}

void GrayPageControl::setNumberOfPages(int n) {
    ui::PageControl::setNumberOfPages(n);
    n = numberOfPages();
    for (ui::ImageView *d : dots_)
        d->removeFromSuperviewAndDelete();
    dots_.clear();
    const double size = 6, pitch = 16;
    // Centres the row: at width 100 with 3 pages this is 50 - 24 + 5 = 31, so the dots start at
    // 31, 47 and 63 and leave 31 free on the right.
    const double left = width() / 2 - n * pitch / 2 + (pitch - size) / 2;
    for (int i = 0; i < n; ++i) {
        auto *dot = new ui::ImageView(QRectF(left + i * pitch, (height() - size) / 2, size, size));
        addSubview(dot);
        dots_.append(dot);
    }
    updateDots();
}

void GrayPageControl::setCurrentPage(int page) {
    ui::PageControl::setCurrentPage(page);
    updateDots();
}

void GrayPageControl::setHidesForSinglePage(bool hides) {
    ui::PageControl::setHidesForSinglePage(hides);
    updateDots();
}

void GrayPageControl::endTracking(const ui::Touch &touch) {
    ui::PageControl::endTracking(touch);
    updateDots();
}

void GrayPageControl::updateDots() {
    const bool hidden = numberOfPages() == 1 && hidesForSinglePage();
    for (int i = 0; i < dots_.size(); ++i) {
        dots_[i]->setImage(i == currentPage() ? activeImage : inactiveImage);
        dots_[i]->setHidden(hidden);
    }
}
