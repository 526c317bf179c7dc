#pragma once
// The list of room users shared by the mic queue, the audience, and a family's members and
// applications; `userTableType` picks the row kind: 0 ordinary-room queue, 1 audience, 2
// show-room queue, 3 family members, 4 family applications. It is its own data source; row taps,
// paging and the application button go to waitDelegate (weak), which ends a page it was asked for
// with nextPageArrived or nextPageFailed.

#include "IndexPathCompat.h"
#include "PYXHatRefreshTableHeaderView.h"
#include "TableViewDataSource.h"
#include "TableViewPyx.h"

#include <QHash>
#include <QPointer>

#include <memory>
#include <vector>

class KBaseViewController;
class LiveUser;
class Room;
class WaitMicTableView;

class WaitMicTableViewDelegate {
public:
    virtual ~WaitMicTableViewDelegate() = default;
    virtual void didSelectIndex(const ui::IndexPath &) {}
    // The screen that owns the list: rows open the user card over it.
    virtual KBaseViewController *viewController() = 0;
    virtual bool needMore(WaitMicTableView *table) = 0;
    virtual void doMore(WaitMicTableView *table) = 0;
    // The approve button of an application row.
    virtual void approveApply(const ui::IndexPath &) {}
};

class WaitMicTableView : public TableViewPyx, public ui::TableViewDataSource {
    Q_OBJECT
public:
    static constexpr double kMaxNameWidth = 160;
    static constexpr double kMaxFamilyNameWidth = 148;
    static constexpr double kMoreDistance = 40;

    explicit WaitMicTableView(const QRectF &frame = QRectF());
    ~WaitMicTableView() override;

    std::vector<std::shared_ptr<LiveUser>> waitMicArray;
    // Family applications: 0 pending, 1 accepted, 2 refused, by row.
    QHash<int, int> applyStatusDic;
    int userTableType = 0;
    // The room the rows belong to (the user card needs it); may be null.
    std::shared_ptr<Room> room;

    void setWaitDelegate(QObject *d) { waitDelegate_ = d; }
    WaitMicTableViewDelegate *waitDelegate() const { return dynamic_cast<WaitMicTableViewDelegate *>(waitDelegate_.data()); }

    using ui::TableView::cellForRowAtIndexPath;
    using ui::TableView::numberOfRowsInSection;
    int numberOfRowsInSection(ui::TableView *, int) override { return int(waitMicArray.size()); }
    ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *, const ui::IndexPath &path) override;
    double heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &) override;
    double heightForHeaderInSection(ui::TableView *, int) override { return 0; }
    double heightForFooterInSection(ui::TableView *, int) override { return 0; }
    void didSelectRowAtIndexPath(ui::TableView *, const ui::IndexPath &path) override;
    void scrollViewDidScroll(ui::ScrollView *scrollView) override;
    void scrollViewDidEndDragging(ui::ScrollView *scrollView, bool decelerate) override;

protected:
    // The next page is the waitDelegate's.
    bool ownerHasNextPage() override;
    void askOwnerForNextPage() override;

private:
    void askNextPageBelow();
    QPointer<QObject> waitDelegate_;
};
