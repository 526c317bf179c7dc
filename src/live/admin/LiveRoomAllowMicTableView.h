#pragma once
// The list of the allow-mic screens, its own data source: type 1 the white list (LiveUser rows,
// each with a delete button), type 0 search results (Account rows: the add button, or the
// in-list label for a user already on the list). Row buttons and scrolling go to the screen
// (weak), after the pull-to-refresh header has seen the scroll.

#include "TableViewDataSource.h"
#include "TableViewPyx.h"

#include <QPointer>
#include <QSet>

#include <memory>
#include <vector>

class Account;
class AllowMicCellDelegate;
class LiveUser;

class LiveRoomAllowMicTableView : public TableViewPyx, public ui::TableViewDataSource {
    Q_OBJECT
public:
    explicit LiveRoomAllowMicTableView(const QRectF &frame = QRectF());
    ~LiveRoomAllowMicTableView() override;

    int liveRoomAllowMicTableViewType = 0;   // 0 search results, 1 white list
    QSet<QString> alreadyInWhiteListPeople;
    std::vector<std::shared_ptr<LiveUser>> whiteListRows;
    std::vector<std::shared_ptr<Account>> searchRows;
    void setLiveRoomAllowMicTableViewdelegate(QObject *d) { micDelegate_ = d; }

    using ui::TableView::cellForRowAtIndexPath;
    using ui::TableView::numberOfRowsInSection;
    int numberOfRowsInSection(ui::TableView *, int) override;
    ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *, const ui::IndexPath &path) override;
    double heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &) override;
    double heightForHeaderInSection(ui::TableView *, int) override { return 0; }
    double heightForFooterInSection(ui::TableView *, int) override { return 0; }
    void didSelectRowAtIndexPath(ui::TableView *, const ui::IndexPath &path) override;
    void scrollViewDidScroll(ui::ScrollView *scrollView) override;

private:
    AllowMicCellDelegate *micDelegate() const;
    QPointer<QObject> micDelegate_;
};
