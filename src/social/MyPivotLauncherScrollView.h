#pragma once
// MyPivotLauncherScrollView: the grid's pager. The grid must see every touch the pager sees, so a
// tile can be dragged across pages; this toolkit's scroll view already hands each touch on to its
// superview, so the pager adds nothing to it but its name.

#include "ScrollView.h"

class MyPivotLauncherScrollView : public ui::ScrollView {
    Q_OBJECT
public:
    using ui::ScrollView::ScrollView;
};
