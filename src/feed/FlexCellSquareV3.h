#pragma once
// The banner row of the typed-item list: the banner items of the home page's banner holder in a
// carousel 320 x 44. The row is 46 points high when the holder has a banner block (type 1) with
// items, else 0 (hidden). A tapped page sends a "radioitem" event with that page's item.

#include "FlexCell.h"
#include "RadioItem.h"
#include "ZMCycleScrollView.h"

#include <vector>

class FlexCellSquareV3 : public FlexCell, public ZMCycleScrollViewDatasource, public ZMCycleScrollViewDelegate {
    Q_OBJECT
public:
    explicit FlexCellSquareV3(const QString &reuseIdentifier = QString());
    ~FlexCellSquareV3() override;

    static double heightForData(const FlexRow &row);
    // Takes the pages of the holder's blocks (the last block's items remain); the row itself is
    // not kept: taps work from the pages.
    void setData(const FlexRow &row) override;

    const std::vector<RadioItem> &adsDataArray() const { return ads_; }
    ui::View *picView() const { return picView_; }
    ZMCycleScrollView *adsCycleScrollview() const { return carousel_; }

    int numberOfPages() override { return int(ads_.size()); }
    ui::View *pageAtIndex(int index) override;
    void didClickPage(ZMCycleScrollView *carousel, int index) override;

private:
    std::vector<RadioItem> ads_;
    ui::View *picView_ = nullptr;
    ZMCycleScrollView *carousel_ = nullptr;
};
