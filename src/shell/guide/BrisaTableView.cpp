#include "BrisaTableView.h"

#include "AppLog.h"
#include "BrisaTableViewDelegate.h"
#include "ScrollView.h"
#include "Touch.h"

BrisaTableView::BrisaTableView(const QRectF &frame, int numberOfColumns, double width)
    : BrisaTableView(frame, Horizontal, numberOfColumns, width) {}

BrisaTableView *BrisaTableView::withRows(const QRectF &frame, int numberOfRows, double height) {
    return new BrisaTableView(frame, Vertical, numberOfRows, height);
}

BrisaTableView::BrisaTableView(const QRectF &frame, Orientation o, int count, double size)
    : ui::View(frame), orientation_(o), cells_(count), size_(size) {
    scroll_ = new ui::ScrollView(QRectF(0, 0, frame.width(), frame.height()));
    scroll_->setTag(kTableTag);
    scroll_->setPagingEnabled(true);
    scroll_->setBounces(true);
    scroll_->setShowsHorizontalScrollIndicator(false);
    scroll_->setShowsVerticalScrollIndicator(false);
    if (o == Horizontal)
        scroll_->setAlwaysBounceHorizontal(true);
    else
        scroll_->setAlwaysBounceVertical(true);
    scroll_->setDelegate(this);
    addSubview(scroll_);
}

int BrisaTableView::cellCount() {
    const int n = delegate_ ? delegate_->numberOfCells(this, 0) : -1;
    return n >= 0 ? n : cells_;
}

double BrisaTableView::cellSize(int index) {
    const double s = delegate_ ? delegate_->heightOrWidthForCell(this, ui::IndexPath::make(index, 0)) : -1;
    return s > 0 ? s : size_;
}

void BrisaTableView::reloadData() {
    for (ui::View *v : scroll_->subviews()) {
        if (v->tag() == kContainerTag)
            v->removeFromSuperviewAndDelete();
    }
    contents_.clear();
    const int n = cellCount();
    double pos = 0;
    for (int i = 0; i < n; ++i) {
        const double s = cellSize(i);
        const QRectF cell = orientation_ == Horizontal ? QRectF(pos, 0, s, height()) : QRectF(0, pos, width(), s);
        auto *container = new ui::View(cell);
        container->setTag(kContainerTag);
        container->setBackgroundColor(cellBackground_);
        container->setClipsToBounds(true);
        ui::View *content = delegate_ ? delegate_->viewForRect(this, QRectF(QPointF(0, 0), cell.size())) : nullptr;
        if (!content)
            content = new ui::View(QRectF(QPointF(0, 0), cell.size()));
        content->setFrame(QRectF(QPointF(0, 0), cell.size()));
        content->setTag(kContentTag);
        container->addSubview(content);
        scroll_->addSubview(container);
        contents_.append(content);
        if (delegate_)
            delegate_->setDataForView(this, content, ui::IndexPath::make(i, 0));
        pos += s;
    }
    scroll_->setContentSize(orientation_ == Horizontal ? QSizeF(pos, height()) : QSizeF(width(), pos));
}

ui::View *BrisaTableView::viewAtIndex(int index) const {
    return index >= 0 && index < contents_.size() ? contents_.at(index) : nullptr;
}

QPointF BrisaTableView::contentOffset() const { return scroll_->contentOffset(); }

void BrisaTableView::setContentOffset(const QPointF &offset, bool animated) {
    scroll_->setContentOffset(offset, animated);
}

void BrisaTableView::scrollViewDidEndDragging(ui::ScrollView *, bool) {
    if (delegate_)
        delegate_->scrolledToOffset(this, contentOffset());
}

void BrisaTableView::touchesEnded(const ui::Touch &touch) {
    // A tap on a cell: only the last one reacts.
    const QPointF p = touch.locationInView(scroll_);
    const double along = orientation_ == Horizontal ? p.x() : p.y();
    double pos = 0;
    const int n = cellCount();
    for (int i = 0; i < n; ++i) {
        pos += cellSize(i);
        if (along < pos) {
            appLog(QStringLiteral("indexPath is %1").arg(i));
            if (i == n - 1 && delegate_ && delegate_->respondsToCloseButtonClick())
                delegate_->closeButtonClick(nullptr);
            return;
        }
    }
}
