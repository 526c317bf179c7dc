#pragma once
// The table-form builder's item: one row of a form with a title, an accessory, a cell style and
// a detail text. Item kinds derive from it and the manager picks the cell class registered for
// the kind. A row may carry its own height and what its selection does.

#include "TableViewCell.h"

#include <QObject>
#include <QString>

#include <functional>

class TFTableViewItem : public QObject {
    Q_OBJECT
public:
    explicit TFTableViewItem(const QString &title = QString()) : title(title) {}
    QString title;
    ui::TableViewCell::AccessoryType accessoryType = ui::TableViewCell::AccessoryNone;
    ui::TableViewCell::CellStyle style = ui::TableViewCell::StyleDefault;
    QString detailLabelText;
    // Row height in points; below zero the table's own.
    double cellHeight = -1;
    // Runs when the row is selected (the form decides what a tap opens).
    std::function<void(TFTableViewItem *)> selectionHandler;
};
