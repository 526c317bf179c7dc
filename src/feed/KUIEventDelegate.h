#pragma once
// The one listener of a typed-item list and its cells: every tap, selection, scroll and cell
// hand-out reaches the list's owner as one event.
//
//   event          type          item                               sent by
//   "loadcell"     "tableview"   -, index = the row's first item    the list, for each cell it hands out
//   "scroll"       "tableview"   -, view = the list                 the list, scrolled not at the bottom
//   "scroll_bottom""tableview"   -, view = the list                 the list, scrolled at or past the bottom
//   "click"        "room"        the tapped room's item (or none)   room cells
//   "click"        "weibo"       the post's item (or none)          post cells
//   "didselected"  "weibo"       the row's item                     rich post row selected
//   "click"        "uid"         an item whose payload is a uid     rich post row, face tapped
//   "didselected"  "liveuser"    the row's item                     live-user row selected
//   "click"        "radioitem"   an item with the banner item       banner page tapped
//   ""             "empty"       the note's item                    empty-list note tapped

#include "FlexCellData.h"

#include <QString>

namespace ui {
class TableView;
}

struct FlexEvent {
    QString event;
    QString type;
    FlexItem data;
    int index = -1;
    ui::TableView *view = nullptr;
};

class KUIEventDelegate {
public:
    virtual ~KUIEventDelegate() = default;
    virtual void onEvent(const FlexEvent &event) = 0;
};
