#pragma once
// The base cell of the typed-item list. A row's cell comes from a fixed registry keyed by the
// item type and the number of items in the row ("Room" with 1 or 2 items, "Weibo" with 1 or 2,
// "User", "SquareV3", "WeiboRich" and "Empty" with 1); a type or row size nobody registered gets
// a plain base cell 50 points high. Cells never call their screen: they send their owner (the
// listener the list gives them) one event per tap.

#include "FlexCellData.h"
#include "Image.h"
#include "KUIEventDelegate.h"
#include "TableViewCell.h"
#include "WeakRef.h"

#include <functional>

class UIAsyncImageView;

namespace ui {
class Label;
class TableView;
class View;
}

class FlexCell : public ui::TableViewCell {
    Q_OBJECT
public:
    static constexpr double kDefaultHeight = 50;

    explicit FlexCell(const QString &reuseIdentifier = QString());
    ~FlexCell() override;

    // ---- class operations ----
    // "<type>-<count>" of the row (its first item's type).
    static QString cellIDForData(const FlexRow &row);
    // A new cell for the row from the registry (a plain base cell when none fits), holding the
    // row and the identifier.
    static FlexCell *cellForData(const FlexRow &row, const QString &reuseIdentifier);
    // The row height the registered cell answers; 50 for a plain base cell.
    static double heightForData(const FlexRow &row);

    // ---- instance ----
    KUIEventDelegate *delegate() const { return delegate_.get(); }
    void setDelegate(KUIEventDelegate *d) { delegate_ = d; }
    const FlexRow &data() const { return data_; }
    // Subclasses fill their views first and then store the row through this base.
    virtual void setData(const FlexRow &row);
    int row() const { return row_; }
    void setRow(int row) { row_ = row; }
    QString cellID() const { return reuseIdentifier(); }
    // The list selected this row; the base does nothing.
    virtual void selectedBy(ui::TableView *table, int index);

    // The nickname rule the compact cells share: the label takes the width of `text` in its font,
    // rounded up and capped, and the views that follow the name move by the change of width.
    static void fitName(ui::Label *label, const QString &text, double cap, std::initializer_list<ui::View *> followers);

    // The picture at `url`, showing `fallback` while it loads and when it cannot be had (a level
    // badge passes none: nothing shows then).
    static void loadPicture(UIAsyncImageView *view, const QString &url, const ui::Image &fallback);
    static void loadBadge(UIAsyncImageView *badge, const QString &url) { loadPicture(badge, url, ui::Image()); }

protected:
    void send(FlexEvent event);

private:
    ui::WeakRef<KUIEventDelegate> delegate_;
    FlexRow data_;
    int row_ = 0;
};
