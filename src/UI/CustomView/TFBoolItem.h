#pragma once
// TFBoolItem: a form row with a title and an on/off switch; the handler hears every flip after
// `value` took it (it may set the value back and reload the row to refuse the flip).

#include "TFTableViewItem.h"

class TFBoolItem : public TFTableViewItem {
    Q_OBJECT
public:
    using Handler = std::function<void(TFBoolItem *)>;
    TFBoolItem(const QString &title, bool value, Handler handler = nullptr);
    static TFBoolItem *itemWithTitle(const QString &title, bool value, Handler handler = nullptr) {
        return new TFBoolItem(title, value, std::move(handler));
    }
    bool value = false;
    Handler switchValueChangeHandler;
    // What the switch does when flipped: takes the value and tells the handler.
    void flip(bool on);
};
