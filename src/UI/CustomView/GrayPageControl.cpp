#include "GrayPageControl.h"

#include "ImageView.h"
#include "WidgetImage.h"

#include <algorithm>

GrayPageControl::GrayPageControl(const QRectF &frame) : ui::Control(frame) {
    activeImage = widgetimage::named("BalckPoint.png");
    inactiveImage = widgetimage::named("GrayPoint.png");
}

void GrayPageControl::setNumberOfPages(int n) {
    n = std::max(n, 0);
    for (ui::ImageView *d : dots_)
        d->removeFromSuperviewAndDelete();
    dots_.clear();
    const double size = 6, gap = 10;
    const double row = n * size + std::max(0, n - 1) * gap;
    for (int i = 0; i < n; ++i) {
        auto *dot = new ui::ImageView(QRectF((width() - row) / 2 + i * (size + gap), (height() - size) / 2, size, size));
        addSubview(dot);
        dots_.append(dot);
    }
    current_ = n > 0 ? std::clamp(current_, 0, n - 1) : 0;
    updateDots();
}

void GrayPageControl::setCurrentPage(int page) {
    current_ = dots_.isEmpty() ? 0 : std::clamp(page, 0, int(dots_.size()) - 1);
    updateDots();
}

void GrayPageControl::updateDots() {
    for (int i = 0; i < dots_.size(); ++i)
        dots_[i]->setImage(i == current_ ? activeImage : inactiveImage);
}
