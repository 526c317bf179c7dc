#pragma once
// The cell of TFImageItem: the title and a 75 x 75 picture at (194, 5); a tap on the picture runs
// the item's handler.

#include "TFTableViewCell.h"

class MyUIImageView;

class TFTableViewImageCell : public TFTableViewCell {
    Q_OBJECT
public:
    TFTableViewImageCell(CellStyle style, const QString &reuseIdentifier);
    MyUIImageView *cellImageView() const { return imageView_; }
    void cellDidLoad() override;
    void cellWillAppear() override;
    void layoutSubviews() override;
    void imageViewTaped();

private:
    MyUIImageView *imageView_ = nullptr;
};
