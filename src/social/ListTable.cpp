/*
 * Builds a styled table and returns it already inside `parent`; look, resizing, data source and
 * delegate are all set before it joins the view tree.
 */
#include "ListTable.h"

#include "TableView.h"

namespace social {

ui::TableView *addListTable(ui::View *parent, const QRectF &frame, ui::TableViewDataSource *source,
                            ui::TableViewDelegate *delegate) {
    auto *table = new ui::TableView(frame);
    table->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    table->setBackgroundColor(QColor(240, 238, 244));
    table->setSeparatorStyle(ui::TableView::SeparatorStyleNone);
    table->setDataSource(source);
    table->setDelegate(delegate);
    parent->addSubview(table);
    return table;
}

}  // namespace social
