#pragma once
// Who hears that a tile's close button was used.

class MyPivotLauncherItem;

class MyPivotLauncherItemDelegate {
public:
    virtual ~MyPivotLauncherItemDelegate() = default;
    virtual void didDeleteItem(MyPivotLauncherItem *item) = 0;
};
