#pragma once
// What the allow-mic lists tell their screen: a row's button ({"type": "add" or "del", or empty
// for another sender, "row": the row}) and the list's scrolling.

#include "Value.h"

namespace ui {
class ScrollView;
}

class AllowMicCellDelegate {
public:
    virtual ~AllowMicCellDelegate() = default;
    virtual void allowMicCellButtonClicked(const fnd::Value &event) = 0;
    virtual void allowMicListDidScroll(ui::ScrollView *) {}
};
