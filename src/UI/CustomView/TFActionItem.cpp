/*
 * Moves the handler into the inherited selectionHandler, so selection needs no override.
 */
#include "TFActionItem.h"

TFActionItem::TFActionItem(const QString &title, std::function<void(TFTableViewItem *)> handler) : TFTableViewItem(title) {
    selectionHandler = std::move(handler);
}
