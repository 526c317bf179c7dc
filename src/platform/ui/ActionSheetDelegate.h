#pragma once
// What an action sheet tells its delegate. Every call is optional.

namespace ui {

class ActionSheet;

class ActionSheetDelegate {
public:
    virtual ~ActionSheetDelegate() = default;
    virtual void clickedButtonAtIndex(ActionSheet *, int /*buttonIndex*/) {}
    virtual void willPresentActionSheet(ActionSheet *) {}
    virtual void willDismissWithButtonIndex(ActionSheet *, int) {}
    virtual void didDismissWithButtonIndex(ActionSheet *, int) {}
    virtual void actionSheetCancel(ActionSheet *) {}
};

}  // namespace ui
