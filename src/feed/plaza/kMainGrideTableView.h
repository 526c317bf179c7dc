#pragma once
// kMainGrideTableView: the main-page grid, a fixed board of six rows in three blocks (top works,
// top singers, latest uploads). Each block starts with a picture header whose tap asks the
// listener to show the whole block. The rows fill only when every list holds more than four
// items; until then they show placeholders.

#include "KGrideTableView.h"

#include "AnimationInfo.h"
#include "Value.h"

class BigImageView;

class kMainGrideTableView : public KGrideTableView {
    Q_OBJECT
public:
    explicit kMainGrideTableView(const QRectF &frame = QRectF());

    GridItems topWeiboes, topUsers, topRooms, lastestUploadWeiboes;

    int numberOfRowsInSection(ui::TableView *table, int section) override;
    double heightForRowAtIndexPath(ui::TableView *table, const ui::IndexPath &indexPath) override;
    ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *table, const ui::IndexPath &indexPath) override;
    void cellViewNormalThree(BigImageCell *cell, const ui::IndexPath &indexPath) override;
    virtual void showDefaultCell(BigImageCell *cell, const ui::IndexPath &indexPath);

    void onTopWeiboClick(ui::Control *view);
    void onTopUserClick(ui::Control *view);
    void onTopLastUploadWeiboClick(ui::Control *view);
    void onTopLastUploadRoomClick(ui::Control *view);
    void onMainAsyImageClick(ui::Control *view);
    virtual void onAddPlayListIconClicked(ui::Control *view);
    // The fly-out dictionary of a tapped tile: "type" 3, its origin in the window ("x0", "y0"),
    // its place in its row taken into the window ("x1", "y1"), "width", "height".
    AnimationInfo animationInfoForView(ui::View *view) const;

protected:
    // Tile contents shared with the detail grid. `lazy`: the picture waits while the list moves.
    void fillPost(BigImageView *tile, const GridItem &post, bool lazy);
    void fillUser(BigImageView *tile, const GridItem &user, bool lazy);
    void fillRoom(BigImageView *tile, const GridItem &room);
    // Block 0 top works, 1 top singers, 2 latest uploads: its picture, tapped to show it all.
    void showBlockHeader(BigImageView *tile, int block);
    void showAll(ui::Control *view, void (KGridTableViewDelegate::*operation)(const AnimationInfo &));
    static void resetTile(BigImageView *tile);
};
