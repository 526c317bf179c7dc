#pragma once
// TFActionItem: a form row that only does something when selected (open a list, confirm a
// button); it may centre its title and colour it like a button.

#include "TFTableViewItem.h"

#include <QColor>

class TFActionItem : public TFTableViewItem {
    Q_OBJECT
public:
    explicit TFActionItem(const QString &title, std::function<void(TFTableViewItem *)> handler = nullptr);
    static TFActionItem *itemWithTitle(const QString &title, std::function<void(TFTableViewItem *)> handler = nullptr) {
        return new TFActionItem(title, std::move(handler));
    }
    bool centred = false;
    QColor textColor;   // invalid: the cell's own
};
