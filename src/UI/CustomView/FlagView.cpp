/*
 * Sizes the view to its picture and fills it with an image view that stretches along with it.
 */
#include "FlagView.h"

#include "Image.h"
#include "ImageView.h"

FlagView::FlagView() {
    const ui::Image flag = ui::Image::named("player_record_flag");
    setFrame(QRectF(QPointF(0, 0), flag.size()));
    auto *iv = new ui::ImageView(bounds());
    iv->setImage(flag);
    iv->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    addSubview(iv);
}
