/*
 * Keeps cell makers in one process-wide hash by identifier; a dequeue tries the table's own
 * reusable cells first and calls the maker only when there is none.
 */
#include "TableCellRegistry.h"

#include "TableView.h"

#include <QHash>

namespace Cell {
namespace {
QHash<QString, std::function<ui::TableViewCell *()>> &registry() {
    static QHash<QString, std::function<ui::TableViewCell *()>> r;
    return r;
}
}  // namespace

void customRegisterNib(ui::TableView *, std::function<ui::TableViewCell *()> maker, const QString &identifier) {
    registry().insert(identifier, std::move(maker));
}

ui::TableViewCell *customDequeueReusableCellWithIdentifier(ui::TableView *table, const QString &identifier) {
    if (table)
        if (ui::TableViewCell *c = table->dequeueReusableCellWithIdentifier(identifier))
            return c;
    // An unknown identifier gives an empty function, so the caller gets nullptr.
    auto maker = registry().value(identifier);
    return maker ? maker() : nullptr;
}

}  // namespace Cell
