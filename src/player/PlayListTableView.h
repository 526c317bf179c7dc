#pragma once
// A list of play items, one PlayListTableCell each (69-point rows), reporting choices, deletions
// and reorders to its owner. A reorder exchanges the dragged item with the one at the drop
// position (the rows between keep their places).

#include "PlayItemDelegate.h"
#include "TableView.h"
#include "TableViewDataSource.h"
#include "TableViewDelegate.h"
#include "WeakRef.h"

#include <QList>

class PlaylistTableDelegate;

class PlayListTableView : public ui::TableView, public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    explicit PlayListTableView(const QRectF &frame = QRectF());
    ~PlayListTableView() override;

    QList<PlayItem> &playListArray() { return items_; }
    void setPlayListArray(const QList<PlayItem> &items) { items_ = items; }
    PlaylistTableDelegate *playlistTableDelegate() const { return owner_.get(); }
    void setPlaylistTableDelegate(PlaylistTableDelegate *d) { owner_ = d; }
    // The user dragged row `from` onto row `to`.
    void moveRow(int from, int to);

    int numberOfRowsInSection(ui::TableView *, int) override;
    ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath) override;
    bool canEditRowAtIndexPath(ui::TableView *, const ui::IndexPath &) override { return true; }
    // Every row can be dragged by its grip in edit mode; a drop is a moveRow.
    bool canMoveRowAtIndexPath(ui::TableView *, const ui::IndexPath &) override { return true; }
    void moveRowAtIndexPath(ui::TableView *, const ui::IndexPath &from, const ui::IndexPath &to) override {
        moveRow(from.row, to.row);
    }
    void commitEditingStyle(ui::TableView *, ui::TableViewCellEditingStyle style, const ui::IndexPath &indexPath) override;
    double heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &) override;
    double heightForHeaderInSection(ui::TableView *, int) override { return 0; }
    double heightForFooterInSection(ui::TableView *, int) override { return 0; }
    void didSelectRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath) override;

private:
    QList<PlayItem> items_;
    ui::WeakRef<PlaylistTableDelegate> owner_;
};
