#pragma once
// The user's private conversations, newest first: row 0 is a fixed "new conversation" row, row
// r >= 1 shows element r - 1 of sourceData (the latest message of one conversation with its
// unread count). The list sends nothing itself: its host fills sourceData, answers taps through
// Pri_delegate and deletions, load-more and the pull-to-refresh header through kdelegate.
// A load-more is asked at most once until the host answers with reloadData or cancelLoad.

#include "PrivateMessage.h"
#include "TableViewDataSource.h"
#include "UITableViewCustomer.h"

#include <QPointer>

#include <vector>

class PYXRefreshTableHeaderView;
class kPrivateMessageListDelegate;

class kPrivateMessageListTableView : public UITableViewCustomer, public ui::TableViewDataSource {
    Q_OBJECT
public:
    static constexpr double kNewRowHeight = 47;
    static constexpr double kRowHeight = 69;

    explicit kPrivateMessageListTableView(const QRectF &frame = QRectF());
    ~kPrivateMessageListTableView() override;

    std::vector<PrivateMessage> &sourceData() { return sourceData_; }
    const std::vector<PrivateMessage> &sourceData() const { return sourceData_; }
    // Held weakly; an object that is no kPrivateMessageListDelegate is never called.
    void setPri_delegate(QObject *delegate) { priDelegate_ = delegate; }
    kPrivateMessageListDelegate *Pri_delegate() const;
    PYXRefreshTableHeaderView *pyxView() const;
    // The same header again does nothing; another replaces (and deletes) the old one and sits
    // above the content, as tall as the list.
    void setPyxView(PYXRefreshTableHeaderView *header);
    bool isBusy() const { return isAskingNextPage(); }

    void reloadData() override;
    void cancelLoad();

    // The other party of a conversation: the receiver of the user's own message, else its sender.
    static QString partyOf(const PrivateMessage &message);
    static QString partyNameOf(const PrivateMessage &message);

    using ui::TableView::cellForRowAtIndexPath;
    using ui::TableView::numberOfRowsInSection;
    int numberOfSectionsInTableView(ui::TableView *) override { return 1; }
    int numberOfRowsInSection(ui::TableView *, int) override { return int(sourceData_.size()) + 1; }
    ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *, const ui::IndexPath &path) override;
    bool canEditRowAtIndexPath(ui::TableView *, const ui::IndexPath &path) override { return path.row >= 1; }
    void commitEditingStyle(ui::TableView *, ui::TableViewCellEditingStyle style, const ui::IndexPath &path) override;
    double heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &path) override;
    double heightForHeaderInSection(ui::TableView *, int) override { return 0; }
    double heightForFooterInSection(ui::TableView *, int) override { return 0; }
    void didSelectRowAtIndexPath(ui::TableView *, const ui::IndexPath &path) override;
    void scrollViewDidScroll(ui::ScrollView *scrollView) override;
    void scrollViewDidEndDragging(ui::ScrollView *scrollView, bool decelerate) override;

private:
    void askNextPageBelow();
    std::vector<PrivateMessage> sourceData_;
    QPointer<QObject> priDelegate_;
    QPointer<PYXRefreshTableHeaderView> pyxView_;
};
