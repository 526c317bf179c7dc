#pragma once
// DianGeTableView: the song-request board. Row 0 is a header of banners (a carousel 72 pt high)
// over a grid of category pictures, two to a row; the rows after it are the recommended
// accompaniments. A tapped banner or category opens its content through the item dispatcher,
// or, for a category of sub-categories (data type 10), the sub-category list.

#include "KSongTableView.h"
#include "RadioItem.h"
#include "UIAsyncImageView.h"
#include "ZMCycleScrollView.h"

#include <QPointer>

#include <vector>


class DianGeTableView : public KSongTableView, public ZMCycleScrollViewDatasource, public ZMCycleScrollViewDelegate {
    Q_OBJECT
public:
    explicit DianGeTableView(const QRectF &frame = QRectF());
    ~DianGeTableView() override;

    std::vector<RadioItem> adsArray;
    std::vector<RadioItem> classArray;
    SongList songsArray;

    void reloadData() override;
    void updateProgress();
    // The header row's height: at least 138; the grid's rows of 63 pt plus 78 with banners, 6 without.
    double headerHeight() const;
    static int gridRows(int categories);

    void onImageClickHeader(UIAsyncImageView *picture);
    // The banner carousel's data source and delegate.
    int numberOfPages() override { return int(adsArray.size()); }
    ui::View *pageAtIndex(int index) override;
    void didClickPage(ZMCycleScrollView *carousel, int index) override;
    QList<UIAsyncImageView *> categoryViews() const;
    ZMCycleScrollView *bannerView() const { return banners_; }

    int numberOfRowsInSection(ui::TableView *, int section) override;
    ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath) override;
    double heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath) override;

private:
    ui::TableViewCell *headerCell();
    void openItem(const RadioItem &item);

    QPointer<ZMCycleScrollView> banners_;
    QList<QPointer<UIAsyncImageView>> pictures_;
};
