#pragma once
// KTableViewButton: a button that carries the row it belongs to, so one action method can serve
// every row of a table (the action reads the row from its sender).

#include "Button.h"
#include "IndexPathCompat.h"

#include <QPointer>

class KTableViewButton : public ui::Button {
    Q_OBJECT
public:
    explicit KTableViewButton(const QRectF &frame = QRectF());
    ~KTableViewButton() override;

    int row = 0;
    ui::IndexPath indexPath;
    // The cell's table (weak).
    ui::View *tableView() const { return tableView_; }
    void setTableView(ui::View *t) { tableView_ = t; }
    QColor m_bColor;

private:
    QPointer<ui::View> tableView_;
};
