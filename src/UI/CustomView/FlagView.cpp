#include "FlagView.h"

#include "ImageView.h"
#include "WidgetImage.h"

FlagView::FlagView() {
    const ui::Image flag = widgetimage::named("player_record_flag");
    setFrame(QRectF(QPointF(0, 0), flag.size()));
    auto *iv = new ui::ImageView(bounds());
    iv->setImage(flag);
    iv->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    addSubview(iv);
}
