#pragma once
// The families list: section 0 the user's family (or the row offering to create one), section 1
// the hot families. It shows a snapshot of the list's answer, so a reload on its way never
// changes what is on screen; a tap goes to familyDelegate with the row's index path.

#include "PYXHatRefreshTableHeaderView.h"
#include "TableViewDataSource.h"
#include "TableViewPyx.h"

#include <QPointer>

#include <memory>

class RoomList;

class FamilyRoomDelegate {
public:
    virtual ~FamilyRoomDelegate() = default;
    virtual void didSelectIndex(const ui::IndexPath &path) = 0;
};

class FamilyTableView : public TableViewPyx, public ui::TableViewDataSource {
    Q_OBJECT
public:
    static constexpr double kCreateRowHeight = 58;
    explicit FamilyTableView(const QRectF &frame = QRectF());
    ~FamilyTableView() override;

    // The snapshot shown; null before the first answer and after a failed one.
    const std::shared_ptr<RoomList> &tableRoomList() const { return tableRoomList_; }
    void setTableRoomList(std::shared_ptr<RoomList> list) { tableRoomList_ = std::move(list); }
    // Not owned; an owner that goes away is forgotten.
    void setFamilyDelegate(QObject *d) { familyDelegate_ = d; }

    // The create row's text: "+  " and the server's message, or the default invitation.
    QString createRowText() const;

    using ui::TableView::cellForRowAtIndexPath;
    using ui::TableView::numberOfRowsInSection;
    int numberOfSectionsInTableView(ui::TableView *) override { return 2; }
    int numberOfRowsInSection(ui::TableView *, int section) override;
    ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *, const ui::IndexPath &path) override;
    double heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &path) override;
    double heightForHeaderInSection(ui::TableView *, int) override { return 30; }
    double heightForFooterInSection(ui::TableView *, int) override { return 0; }
    ui::View *viewForHeaderInSection(ui::TableView *, int section) override;
    void didSelectRowAtIndexPath(ui::TableView *, const ui::IndexPath &path) override;

private:
    std::shared_ptr<RoomList> tableRoomList_;
    QPointer<QObject> familyDelegate_;
};
