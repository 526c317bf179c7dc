#pragma once
// Cells by reuse identifier (the "Cell" group): a process-wide registry of cell makers that
// stands in for registering an interface file; a dequeue gives a reusable cell of the table or a
// new one from the registered maker.

#include <QString>

#include <functional>

namespace ui {
class TableView;
class TableViewCell;
}

namespace Cell {

void customRegisterNib(ui::TableView *table, std::function<ui::TableViewCell *()> maker, const QString &identifier);
ui::TableViewCell *customDequeueReusableCellWithIdentifier(ui::TableView *table, const QString &identifier);

}  // namespace Cell
