#pragma once
// TitleBoard: a title for the navigation bar that opens a drop-down list of choices under the
// bar. The drop-down (a bubble with a table of at most 7 visible rows) and a full-window
// transparent button behind it live in the key window while the board exists; a tap outside the
// list closes it without telling anybody, a row tells the delegate (weak).

#include "Control.h"
#include "TableViewDataSource.h"
#include "TableViewDelegate.h"
#include "TitleBoardItem.h"

#include <QList>
#include <QPointer>

namespace ui {
class Button;
class ImageView;
class Label;
class TableView;
}

class TitleBoardDelegate {
public:
    virtual ~TitleBoardDelegate() = default;
    virtual void didSelectAtIndex(const ui::IndexPath &) {}
    virtual void didSelectAtIndexPath(const ui::IndexPath &) {}
};

class TitleBoard : public ui::Control, public ui::TableViewDataSource, public ui::TableViewDelegate {
    Q_OBJECT
public:
    static constexpr int kTitleTag = 1001;
    static constexpr int kArrowTag = 1002;
    static constexpr int kMaxRows = 7;

    explicit TitleBoard(const QRectF &frame = QRectF());
    ~TitleBoard() override;

    QObject *delegate() const { return delegate_; }
    void setDelegate(QObject *d) { delegate_ = d; }
    void updateView(const QList<TitleBoardItem> &items, int selectIndex);
    void btnTitleView();
    void createView();
    void setDDListHidden(bool hidden);
    void buttonClick();
    void showNavigationTextViewCustom() {}

    int tableViewCellHeight = 34;
    QString selectedText() const { return selectedText_; }
    int selectedIndex() const { return selectedIndex_; }
    const QList<TitleBoardItem> &resultList() const { return resultList_; }
    ui::Label *titleLabel() const;
    ui::View *borderView() const { return border_; }
    ui::Control *fullWindowButton() const { return fullButton_; }
    ui::TableView *listTable() const { return table_.data(); }
    bool isOpen() const { return toggle_; }

    // The list.
    int numberOfRowsInSection(ui::TableView *, int) override;
    ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
    double heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &) override { return tableViewCellHeight; }
    void didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;

private:
    void layBubble();
    QPointer<QObject> delegate_;
    QList<TitleBoardItem> resultList_;
    int selectedIndex_ = 0;
    QString searchText_, selectedText_;
    QPointer<ui::View> border_;
    QPointer<ui::Control> fullButton_;
    // Live in the window's drop-down, which may go before the board.
    QPointer<ui::TableView> table_;
    QPointer<ui::ImageView> bubble_;
    bool toggle_ = false;
};
