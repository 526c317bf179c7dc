#pragma once
// What the older home page hears from its table (KHomeTableView): whether a board load is
// running, that the user pulled to refresh, and the screen that opens what a row leads to.

class KBaseViewController;
class KHomeTableView;

class HomeTableDelegate {
public:
    virtual ~HomeTableDelegate() = default;
    virtual bool shouldPyxHeadLoading(KHomeTableView *table) = 0;
    virtual void triggerPyxHead(KHomeTableView *table) = 0;
    virtual KBaseViewController *homeScreen() = 0;
};
