#pragma once
// IAPOrderTableViewCell: one coin product on the recharge screen: the coins (grouped by
// thousands), the description and the price in yuan on a tinted tag.

#include "TableViewCell.h"

class IAPProduct;
namespace ui {
class ImageView;
class Label;
}

class IAPOrderTableViewCell : public ui::TableViewCell {
    Q_OBJECT
public:
    static constexpr double kRowHeight = 52;

    IAPOrderTableViewCell();

    void drawCell(const IAPProduct &product);

    ui::Label *coinCount() const { return coinCount_; }
    ui::Label *coinInfo() const { return coinInfo_; }
    ui::Label *rmbCount() const { return rmbCount_; }
    ui::ImageView *signIconImgView() const { return signIconImgView_; }
    ui::ImageView *rmbBackgroundImgView() const { return rmbBackgroundImgView_; }

private:
    ui::Label *coinCount_ = nullptr;
    ui::Label *coinInfo_ = nullptr;
    ui::Label *rmbCount_ = nullptr;
    ui::ImageView *signIconImgView_ = nullptr;
    ui::ImageView *rmbBackgroundImgView_ = nullptr;
};
