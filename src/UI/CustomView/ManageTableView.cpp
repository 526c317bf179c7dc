/*
 * Listens for the keyboard and makes room for it with a bottom inset. When it appears, the inset
 * grows to the keyboard's height and the remembered row is scrolled to the top; when it hides, the
 * inset returns to 0. The row is remembered by the table's own scroll method, so forms should
 * scroll through that one.
 */
#include "ManageTableView.h"

#include "Application.h"
#include "ContentInsetAnimation.h"
#include "NotificationCenter.h"

ManageTableView::ManageTableView(const QRectF &frame, Style style) : UITableViewCustomer(frame, style) {}

ManageTableView::~ManageTableView() { fnd::NotificationCenter::defaultCenter().removeObserver(this); }

void ManageTableView::addKeybordNotification() {
    auto &center = fnd::NotificationCenter::defaultCenter();
    // Removing first makes repeated calls harmless: each notification has one handler, not
    // several.
    center.removeObserver(this);
    center.addObserver(this, ui::kKeyboardWillShowNotification, [this](const fnd::Notification &n) {
        keyboardWillShow(ui::keyboardFrame(n.userInfo).height());
    });
    center.addObserver(this, ui::kKeyboardWillHideNotification, [this](const fnd::Notification &) { keyboardWillHide(); });
}

void ManageTableView::removeKeybordNotification() { fnd::NotificationCenter::defaultCenter().removeObserver(this); }

void ManageTableView::scrollToRowAtIndexPath(const ui::IndexPath &path, ScrollPosition position, bool animated) {
    currentIndex = path;
    ui::TableView::scrollToRowAtIndexPath(path, position, animated);
}

void ManageTableView::changeContenSize(double bottom) {
    // Only the bottom edge carries a value; the other three are set to 0.
    ContentInsetAnimation::animate(this, ui::EdgeInsets{0, 0, bottom, 0}, 0.2);
}

void ManageTableView::keyboardWillShow(double keyboardHeight) {
    changeContenSize(keyboardHeight);
    ui::IndexPath row = currentIndex;
    // With no remembered row the first row of the first section is used, without storing it.
    if (!row.isValid())
        row = ui::IndexPath::make(0, 0);
    // The section is checked before its rows are counted. A remembered row 5 in a section that now
    // has 3 rows is skipped.
    if (numberOfSections() > row.section && numberOfRowsInSection(row.section) > row.row)
        ui::TableView::scrollToRowAtIndexPath(row, ScrollPositionTop, true);
}

void ManageTableView::keyboardWillHide() { changeContenSize(0); }
