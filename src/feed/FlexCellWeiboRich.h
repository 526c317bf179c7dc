#pragma once
// The rich post row of the typed-item list (the "WeiboRich" cell): one post exactly as the
// timeline's post row shows it, with the whole text always shown. The row holds a timeline post
// row and fills it with the same fill and height rule, so both lists show a post alike; taps
// come back as list events: the cover and the play control send a "weibo" click with the row's
// item, a face that carries a post a "uid" click with its author's uid, and a selected row a
// "weibo" selection.

#include "FlexCell.h"
#include "WeiboCellDelegate.h"

class WeiBo;
class WeiboCell4;

class FlexCellWeiboRich : public FlexCell, public WeiboCellDelegate {
    Q_OBJECT
public:
    explicit FlexCellWeiboRich(const QString &reuseIdentifier = QString());
    ~FlexCellWeiboRich() override;

    // The post row's height for the post with its whole text; 50 for an item without a post.
    static double heightForData(const FlexRow &row);
    static double heightForWeibo(const WeiBo &post);
    // A row whose first item carries no post changes nothing.
    void setData(const FlexRow &row) override;
    void setWeibo(WeiBo *post);
    void selectedBy(ui::TableView *table, int index) override;

    WeiboCell4 *postRow() const { return row_; }
    // The text extra of the post shown (whole points, never below 0).
    int detalHeight() const { return detalHeight_; }

    void weiboCellAlbumClicked(WeiboBaseCell *, ui::View *) override;
    void weiboCellAddPlayListClicked(WeiboBaseCell *, ui::View *) override;
    void weiboCellFaceClicked(WeiboBaseCell *, ui::View *sender) override;

private:
    WeiboCell4 *row_ = nullptr;
    int detalHeight_ = 0;
};
