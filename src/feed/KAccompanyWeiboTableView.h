#pragma once
// The post table with compact rows of a fixed 160 pt: the timelines of own posts, favourites,
// chorus lists and server-given lists, the user zone's and the accompaniment page's works. Taps
// act as in the post table; the album picture does not play here, a face opens its user's zone;
// a ranked list (pageType 1) shows ranking marks.

#include "KWeiboTableViewV2.h"

class KAccompanyWeiboTableView : public KWeiboTableViewV2 {
    Q_OBJECT
public:
    explicit KAccompanyWeiboTableView(const QRectF &frame = QRectF(), Style style = Plain);

    int pageType() const { return pageType_; }
    void setPageType(int type) { pageType_ = type; }

    double heightForWeibo(const WeiBo &) const override;
    ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *table, const ui::IndexPath &path) override;
    double heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &) override;
    void weiboCellAlbumClicked(WeiboBaseCell *, ui::View *) override {}

private:
    int pageType_ = 0;
};
