#pragma once
// ManageTableView: a base list table for forms with text fields: while the keyboard is up it
// keeps the remembered row (the last one scrolled to) at the top, above the keyboard. The hosting
// screen starts and stops the keyboard observation as it appears and leaves.

#include "UITableViewCustomer.h"

class ManageTableView : public UITableViewCustomer {
    Q_OBJECT
public:
    explicit ManageTableView(const QRectF &frame = QRectF(), Style style = Plain);
    ~ManageTableView() override;

    void addKeybordNotification();
    void removeKeybordNotification();
    // Remembers the row, then scrolls as the table does.
    void scrollToRowAtIndexPath(const ui::IndexPath &path, ScrollPosition position, bool animated);
    void keyboardWillShow(double keyboardHeight);
    void keyboardWillHide();
    void changeContenSize(double bottom);

    ui::IndexPath currentIndex;
};
