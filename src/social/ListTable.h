#pragma once
// The plain table the people screens list their rows in: full width and height of `frame`, the
// lilac-grey background, no separators, `owner` its data source and delegate.

#include <QRectF>

namespace ui {
class TableView;
class TableViewDataSource;
class TableViewDelegate;
class View;
}

namespace social {

ui::TableView *addListTable(ui::View *parent, const QRectF &frame, ui::TableViewDataSource *source,
                            ui::TableViewDelegate *delegate);

// For a screen that is both.
template <class Owner>
ui::TableView *addListTable(ui::View *parent, const QRectF &frame, Owner *owner) {
    return addListTable(parent, frame, static_cast<ui::TableViewDataSource *>(owner), static_cast<ui::TableViewDelegate *>(owner));
}

}  // namespace social
