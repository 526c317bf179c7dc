#pragma once
// HomeTableCell: one block of the older home page. A banner block shows a carousel of the
// board's advertisements (140 pt high); a recommendation block (posts, users or rooms) shows the
// block's header picture with its title and five tiles of the block's current window of items
// (210 pt high). A tile tap plays the post, opens the user's zone or enters the room; a banner
// page opens the item it describes.

#include "TableViewCell.h"
#include "RadioItem.h"
#include "ZMCycleScrollView.h"

#include <QList>
#include <QPointer>

#include <memory>
#include <vector>

class BigImageView;
class KBaseViewController;
class SquareCategoryItem;
class RadioRequestObj;
class UIAsyncImageView;
namespace ui {
class Control;
class ImageView;
class Label;
class ScrollView;
}  // namespace ui

class HomeTableCell : public ui::TableViewCell, public ZMCycleScrollViewDatasource, public ZMCycleScrollViewDelegate {
    Q_OBJECT
public:
    static QString identifier() { return QStringLiteral("HomeTableCell"); }
    static constexpr int kTiles = 5;
    static constexpr double kBannerHeight = 140, kBlockHeight = 210;

    HomeTableCell();
    ~HomeTableCell() override;

    // Shows `block` (null: an empty placeholder block) with the items [location, location + length)
    // of its list, clipped to what the list has.
    void cellForItem(const SquareCategoryItem *block, int location, int length);
    // Hides the block's header and tiles and shows the banner views (or the other way round).
    void hideAllExceptADs(bool adsOnly);
    void customInit();
    void onImageClick(ui::Control *tile);
    void lazyLoad(UIAsyncImageView *view, const QString &url);

    // ---- carousel ----
    int numberOfPages() override;
    ui::View *pageAtIndex(int index) override;
    void didClickPage(ZMCycleScrollView *carousel, int index) override;

    int row = 0;
    QPointer<KBaseViewController> viewController;

    UIAsyncImageView *classButton() const { return classButton_; }
    ui::Label *titleLabel() const { return titleLabel_; }
    ui::Label *moreLabel() const { return moreLabel_; }
    ui::ImageView *buttomShadowImageView() const { return buttomShadow_; }
    ZMCycleScrollView *adsCycleScrollview() const { return adsCycleScrollview_; }
    const std::vector<RadioItem> &adsDataArray() const { return adsDataArray_; }
    BigImageView *tile(int i) const { return i >= 0 && i < kTiles ? tiles_[i] : nullptr; }
    // The live badge of tile i.
    ui::ImageView *livingShow(int i) const { return i >= 0 && i < kTiles ? living_[i] : nullptr; }

    void layoutSubviews() override;

private:
    void resetTile(int i);
    void fillPosts(const RadioRequestObj &list, int from, int to);
    void fillUsers(const RadioRequestObj &list, int from, int to);
    void fillRooms(const RadioRequestObj &list, int from, int to);
    void armTile(int i, QObject *item, const QString &picture);
    void openBannerItem(const RadioItem &item);

    UIAsyncImageView *classButton_ = nullptr;
    ui::Label *titleLabel_ = nullptr;
    ui::Label *moreLabel_ = nullptr;
    ui::View *whiteView_ = nullptr;
    ui::ImageView *buttomShadow_ = nullptr;
    UIAsyncImageView *adsImageView_ = nullptr;
    ui::ScrollView *adsScrollView_ = nullptr;
    ZMCycleScrollView *adsCycleScrollview_ = nullptr;
    BigImageView *tiles_[kTiles] = {};
    ui::ImageView *living_[kTiles] = {};
    std::vector<RadioItem> adsDataArray_;
    // The list behind the shown block, kept alive so a tile's item outlives a board reload.
    std::shared_ptr<RadioRequestObj> list_;
};
