/*
 * Lays out a settings row once, in the constructor, from the given width and height.
 */
#include "KCustomSettingsViewCell.h"

#include "ImageView.h"
#include "Label.h"

KCustomSettingsViewCell::KCustomSettingsViewCell(double width, double height)
    : ui::TableViewCell(ui::TableViewCell::StyleDefault, identifier()) {
    setFrame(QRectF(0, 0, width, height));
    // The icon is centred vertically: a height of 44 puts it at y 7. The text starts at 60 and
    // ends 20 before the right edge.
    nestedImage_ = new ui::ImageView(QRectF(15, (height - 30) / 2, 30, 30));
    contentView()->addSubview(nestedImage_);
    nestedLabel_ = new ui::Label(QRectF(60, 0, width - 80, height));
    nestedLabel_->setTextColor(QColor(54, 54, 54));
    contentView()->addSubview(nestedLabel_);
    auto *selected = new ui::View(QRectF(0, 0, width, height));
    selected->setBackgroundColor(QColor(216, 199, 233));
    setSelectedBackgroundView(selected);
}
