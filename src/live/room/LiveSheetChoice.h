#pragma once
// An action sheet's delegate that hands the chosen index to a function: the room's own sheets
// answer here, so the screen's menu handling stays its own.

#include "ActionSheetDelegate.h"

#include <functional>

class LiveSheetChoice : public ui::ActionSheetDelegate {
public:
    explicit LiveSheetChoice(std::function<void(ui::ActionSheet *, int)> chosen) : chosen_(std::move(chosen)) {}
    void clickedButtonAtIndex(ui::ActionSheet *sheet, int buttonIndex) override {
        if (chosen_)
            chosen_(sheet, buttonIndex);
    }

private:
    std::function<void(ui::ActionSheet *, int)> chosen_;
};
