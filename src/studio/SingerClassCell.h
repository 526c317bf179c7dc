#pragma once
// SingerClassCell: a row of a category list: coloured stripe, picture and title over a
// stretchable background; a touched row shows a pale lilac.

#include "TableViewCell.h"

class RadioItem;
class UIAsyncImageView;
namespace ui {
class ImageView;
class Label;
}

class SingerClassCell : public ui::TableViewCell {
    Q_OBJECT
public:
    explicit SingerClassCell(const QString &reuseIdentifier);
    ui::ImageView *colorImageView() const { return colorImageView_; }
    UIAsyncImageView *singerPicImageView() const { return singerPicImageView_; }
    ui::ImageView *backImageView() const { return backImageView_; }
    ui::Label *singerClassLabel() const { return singerClassLabel_; }
    void cellForRadioItem(const RadioItem &item);

private:
    ui::ImageView *colorImageView_ = nullptr;
    UIAsyncImageView *singerPicImageView_ = nullptr;
    ui::ImageView *backImageView_ = nullptr;
    ui::Label *singerClassLabel_ = nullptr;
};
