#pragma once
// What an alert tells its delegate. Every call is optional.

namespace ui {

class AlertView;

class AlertViewDelegate {
public:
    virtual ~AlertViewDelegate() = default;
    virtual void clickedButtonAtIndex(AlertView *, int /*buttonIndex*/) {}
    virtual void willPresentAlertView(AlertView *) {}
    virtual void didPresentAlertView(AlertView *) {}
    virtual void willDismissWithButtonIndex(AlertView *, int) {}
    virtual void didDismissWithButtonIndex(AlertView *, int) {}
    virtual void alertViewCancel(AlertView *) {}
};

}  // namespace ui
