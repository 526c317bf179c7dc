#pragma once
// The conversations segment of the message centre as a plain list until the private-message
// screens exist: one row per conversation (the other party's name and the last message), newest
// first. A tap asks the owner to delete the conversation (onDeleteRows with its index).

#include "PrivateMessage.h"
#include "TableViewDataSource.h"
#include "PYXHatRefreshTableHeaderView.h"
#include "TableViewPyx.h"

#include <vector>

class NewsConversationList : public TableViewPyx, public ui::TableViewDataSource {
    Q_OBJECT
public:
    explicit NewsConversationList(const QRectF &frame = QRectF());

    std::vector<PrivateMessage> &sourceData() { return rows_; }
    const std::vector<PrivateMessage> &sourceData() const { return rows_; }
    void cancelLoad() { setTableFooterView(nullptr); }
    // The party of a conversation other than the user: the receiver of the user's own message.
    static QString partyOf(const PrivateMessage &message);
    static QString partyNameOf(const PrivateMessage &message);

    using ui::TableView::cellForRowAtIndexPath;
    using ui::TableView::numberOfRowsInSection;
    int numberOfSectionsInTableView(ui::TableView *) override { return 1; }
    int numberOfRowsInSection(ui::TableView *, int) override { return int(rows_.size()); }
    ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *, const ui::IndexPath &path) override;
    double heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &) override { return 64; }
    void didSelectRowAtIndexPath(ui::TableView *, const ui::IndexPath &path) override;

private:
    std::vector<PrivateMessage> rows_;
};
