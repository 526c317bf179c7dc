#pragma once
// The table-form builder's item: one row of a form with a title, an accessory, a cell style and
// a detail text. Item kinds derive from it and the manager picks the cell class registered for
// the kind.

#include "TableViewCell.h"

#include <QObject>
#include <QString>

class TFTableViewItem : public QObject {
    Q_OBJECT
public:
    explicit TFTableViewItem(const QString &title = QString()) : title(title) {}
    QString title;
    ui::TableViewCell::AccessoryType accessoryType = ui::TableViewCell::AccessoryNone;
    ui::TableViewCell::CellStyle style = ui::TableViewCell::StyleDefault;
    QString detailLabelText;
};
