/*
 * Keeps a page count and a current index, and derives the control's size and dot positions from
 * them. The setters for count, diameter and space go through reapplyBounds, which feeds the
 * present bounds back into setBounds so that the size is computed anew. The index is -1 while
 * there are no pages and otherwise stays within 0 to pages_ - 1. Drawing reads this state, and a
 * tap changes it through setCurrentPage.
 */
#include "RQPageControl.h"

#include "Image.h"

#include <QPainter>

#include <algorithm>

RQPageControl::RQPageControl() : ui::Control(QRectF()) {
    setBackgroundColor(Qt::transparent);
    reapplyBounds();
}

RQPageControl::RQPageControl(int type) : RQPageControl() { setType(type); }

QSizeF RQPageControl::sizeForNumberOfPages(int n) const {
    // Three pages with the default measures give 6 * 3 + 2 * 12 + 44 = 86 wide and 44 high, which
    // leaves 22 points beside each end of the row.
    return QSizeF(d() * n + (n - 1) * s() + 44, std::max(d() + 4, 44.0));
}

void RQPageControl::reapplyBounds() { setBounds(bounds()); }

void RQPageControl::setFrame(const QRectF &frame) {
    ui::View::setFrame(QRectF(frame.topLeft(), sizeForNumberOfPages(pages_)));
}

void RQPageControl::setBounds(const QRectF &b) {
    const QPointF origin = frame().topLeft();
    ui::View::setBounds(QRectF(b.topLeft(), sizeForNumberOfPages(pages_)));
    // Bounds change about the centre; keep the frame's origin where it was.
    ui::View::setOrigin(origin);
}

void RQPageControl::setNumberOfPages(int n) {
    pages_ = std::max(n, 0);
    // Coming from -1, the first positive count selects page 0; shrinking from 5 pages to 3 pulls
    // index 4 back to 2.
    current_ = pages_ > 0 ? std::clamp(current_, 0, pages_ - 1) : -1;
    reapplyBounds();
    update();
    setHidden(hidesForSinglePage_ && pages_ <= 1);
}

void RQPageControl::setCurrentPage(int page) {
    if (page == current_)
        return;
    current_ = pages_ > 0 ? std::clamp(page, 0, pages_ - 1) : -1;
    update();
}

void RQPageControl::setHidesForSinglePage(bool h) {
    hidesForSinglePage_ = h;
    if (h && pages_ <= 1)
        setHidden(true);
}

void RQPageControl::setIndicatorDiameter(double v) {
    diameter_ = v;
    reapplyBounds();
    update();
}

void RQPageControl::setIndicatorSpace(double v) {
    space_ = v;
    reapplyBounds();
    update();
}

QList<QRectF> RQPageControl::dotRects() const {
    QList<QRectF> out;
    if (pages_ <= 0)
        return out;
    const QPointF c = bounds().center();
    const double rowWidth = d() * pages_ + s() * (pages_ - 1);
    // Three default dots make a row of 42, so in bounds 86 wide starting at 0 they begin at x 22,
    // 40 and 58.
    double x = c.x() - rowWidth / 2;
    for (int i = 0; i < pages_; ++i, x += d() + s())
        out << QRectF(x, c.y() - d() / 2, d(), d());
    return out;
}

void RQPageControl::drawRect(QPainter *painter, const QRectF &) {
    const QList<QRectF> dots = dotRects();
    if (dots.isEmpty())
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    const ui::Image on = ui::Image::named("BalckPoint.png");
    const ui::Image off = ui::Image::named("GrayPoint.png");
    for (int i = 0; i < dots.size(); ++i)
        (i == current_ ? on : off).draw(painter, dots[i]);
    painter->restore();
}

void RQPageControl::touchesEnded(const ui::Touch &touch) {
    ui::Control::touchesEnded(touch);
    const QPointF p = touch.locationInView(this);
    int page = current_;
    // A touch exactly on the middle counts as right. The action goes out even when the page stays
    // put at either end.
    if (p.x() < bounds().center().x())
        page = std::max(current_ - 1, 0);
    else
        page = std::min(current_ + 1, pages_ - 1);
    setCurrentPage(page);
    sendActionsForControlEvents(ui::ControlEventValueChanged);
}
