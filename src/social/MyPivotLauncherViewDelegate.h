#pragma once
// What the arranging grid tells its owner: a tile was chosen, editing began or ended.

class MyPivotLauncherItem;
class MyPivotLauncherView;

class MyPivotLauncherViewDelegate {
public:
    virtual ~MyPivotLauncherViewDelegate() = default;
    virtual void launcherViewItemSelected(MyPivotLauncherItem *) {}
    virtual void launcherViewDidBeginEditing(MyPivotLauncherView *) {}
    virtual void launcherViewDidEndEditing(MyPivotLauncherView *) {}
};
