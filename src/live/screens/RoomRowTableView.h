#pragma once
// The base of the lobby's room tables: one plain section of fixed-height rows, its own data
// source, a tap handed to roomCellDelegate, and scrolls passed on to the owning screen (which
// loads further pages from them).

#include "PYXHatRefreshTableHeaderView.h"
#include "TableViewDataSource.h"
#include "TableViewPyx.h"

#include <QPointer>

class RoomCellDelegate;

class RoomRowTableView : public TableViewPyx, public ui::TableViewDataSource {
    Q_OBJECT
public:
    explicit RoomRowTableView(const QRectF &frame = QRectF());

    // Not owned; an owner that goes away is forgotten.
    void setRoomCellDelegate(QObject *d) { roomCellDelegate_ = d; }
    RoomCellDelegate *roomCellDelegate() const;

    using ui::TableView::cellForRowAtIndexPath;
    using ui::TableView::numberOfRowsInSection;
    int numberOfSectionsInTableView(ui::TableView *) override { return 1; }
    double heightForHeaderInSection(ui::TableView *, int) override { return 0; }
    double heightForFooterInSection(ui::TableView *, int) override { return 0; }
    void scrollViewDidScroll(ui::ScrollView *scrollView) override;
    void scrollViewDidEndDragging(ui::ScrollView *scrollView, bool decelerate) override;

private:
    QPointer<QObject> roomCellDelegate_;
};
