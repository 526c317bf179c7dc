#pragma once
// kMainGrideDetailTableView: one whole list (posts, users or rooms) three to a row behind a
// header tile that shows the picture of the block it came from and leads back. Type 0 shows
// topWeiboes, 2 topUsers, 3 lastestUploadWeiboes, 4 topRooms. Only complete rows of three show
// (the header counts as the first place); with too few items the rows are placeholders.

#include "Image.h"
#include "kMainGrideTableView.h"

class kMainGrideDetailTableView : public kMainGrideTableView {
    Q_OBJECT
public:
    explicit kMainGrideDetailTableView(const QRectF &frame = QRectF());

    ui::Image image;   // the header tile's picture

    int numberOfRowsInSection(ui::TableView *table, int section) override;
    double heightForRowAtIndexPath(ui::TableView *table, const ui::IndexPath &indexPath) override;
    bool validateDatas() const;
    void cellViewNormalThree(BigImageCell *cell, const ui::IndexPath &indexPath) override;
    void showDefaultCell(BigImageCell *cell, const ui::IndexPath &indexPath) override;
    void delayDisplayCell(BigImageCell *cell, const ui::IndexPath &indexPath) override;

    void onBackButtonClick(ui::Control *view);
    void onAddBtnClicked(ui::Control *view);
    void onAddPlayListIconClicked(ui::Control *view) override;

    // The list of the current type (empty for other types).
    const GridItems &currentList() const;

private:
    void showBackHeader(BigImageView *tile);
    void fillItem(BigImageView *tile, const GridItem &item);
    static QString pictureOf(const GridItem &item);
};
