/*
 * Shows a list of pictures as a strip of pages and turns several user actions into one close
 * request. Loading the view fixes the page count and builds the strip, which then calls back for
 * page views and their data. Page views are reused, so the picture and the close button's
 * visibility are set each time a page is filled.
 */
#include "BrisaTableViewController.h"

#include "AppLog.h"
#include "BrisaTableView.h"
#include "BrisaTableViewControllerDelegate.h"
#include "Button.h"
#include "Control.h"
#include "Image.h"
#include "ImageView.h"
#include "Screen.h"
#include "TableView.h"

BrisaTableViewController::BrisaTableViewController(QObject *parent) : ui::ViewController(parent) {}

void BrisaTableViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    // Taken before the strip is built, which needs it. A later setArrImages changes the names but
    // not this count.
    pages_ = int(images_.size());
    setupHorizontalView();
}

void BrisaTableViewController::setupHorizontalView() {
    const QRectF frame(QPointF(0, 0), view()->bounds().size());
    strip_ = new BrisaTableView(frame, pages_, kPageWidth);
    strip_->setDelegate(this);
    strip_->setBackgroundColor(Qt::transparent);
    strip_->tableView()->setBackgroundColor(Qt::transparent);
    strip_->tableView()->setAllowsSelection(true);
    strip_->tableView()->setSeparatorColor(Qt::darkGray);
    strip_->setCellBackgroundColor(Qt::darkGray);
    strip_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    view()->addSubview(strip_);
    // The delegate was set after the strip had created its table, so a reload makes the table ask
    // again with the delegate in place.
    strip_->reloadData();
}

void BrisaTableViewController::setupVerticalView() {
    const double pageHeight = ui::Screen::mainScreen().applicationFrame().height();
    vertical_ = BrisaTableView::withRows(QRectF(0, 0, 320, 1004), int(images_.size()), pageHeight);
    vertical_->setDelegate(this);
    vertical_->tableView()->setSeparatorColor(QColor(0, 0, 0, 26));
    vertical_->setCellBackgroundColor(QColor(0, 0, 0, 26));
    // The bottom inset lets the last row scroll up by a further page height.
    vertical_->tableView()->setContentInset(ui::EdgeInsets{0, 0, pageHeight, 0});
    view()->addSubview(vertical_);
    vertical_->reloadData();
}

// The tint shows only until setDataForView clears the background. That method also searches the
// direct subviews for the image view added here.
ui::View *BrisaTableViewController::viewForRect(BrisaTableView *strip, const QRectF &rect) {
    auto *page = new ui::View(rect);
    page->setBackgroundColor(strip == strip_ ? QColor(255, 0, 0, 77) : QColor(255, 165, 0, 77));
    auto *image = new ui::ImageView(QRectF(QPointF(0, 0), rect.size()));
    image->setAutoresizingMask(0x12);   // flexible width and height
    page->addSubview(image);
    return page;
}

void BrisaTableViewController::setDataForView(BrisaTableView *, ui::View *view, const ui::IndexPath &indexPath) {
    const int i = indexPath.row;
    // A view that received the button as the last page may be reused for an earlier picture, where
    // the button must be hidden.
    if (i != pages_ - 1) {
        if (close_ && close_->superview() == view)
            close_->setHidden(true);
    } else if (close_) {
        close_->setHidden(false);
    } else {
        // On a 320-point page the button starts at x = 280.
        close_ = new ui::Button(QRectF(view->width() - 40, 0, 40, 40));
        close_->setImage(ui::Image::named(QStringLiteral("guide_close")));
        close_->setImage(ui::Image::named(QStringLiteral("guide_close_press")), ui::ControlStateHighlighted);
        close_->addTarget(this, [this](ui::Control *c) { closeButtonClick(c); }, ui::ControlEventTouchUpInside);
        view->addSubview(close_);
        view->setUserInteractionEnabled(true);
    }
    view->setBackgroundColor(Qt::transparent);
    for (ui::View *sub : view->subviews()) {
        if (auto *image = qobject_cast<ui::ImageView *>(sub)) {
            image->setImage(ui::Image::named(images_.value(i)));
            break;
        }
    }
}

// The strip's last-cell tap, the button and the pull past the end all arrive here. Each request is
// counted, even with no delegate, and repeats are passed on, so the delegate may be called more
// than once.
void BrisaTableViewController::closeButtonClick(ui::View *) {
    ++closeRequests_;
    if (delegate_)
        delegate_->brisaTableViewCloseButton();
}

void BrisaTableViewController::scrolledToOffset(BrisaTableView *, const QPointF &offset) {
    appLog(QStringLiteral("brisaTableView scrolledToOffset x is %1").arg(offset.x()));
    // With 4 pages the last one rests at 960 and the limit is 4 * 320 - 300 = 980, so a drag must
    // end more than 20 points beyond it.
    if (offset.x() > pages_ * kPageWidth - 300) {
        appLog(QStringLiteral("end end"));
        closeButtonClick(nullptr);
    }
}
