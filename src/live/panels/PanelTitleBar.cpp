/*
 * Builds the whole bar in its constructor, back to front so that the band lies beneath the buttons
 * and the title; the owner attaches the button actions through the accessors.
 */
#include "PanelTitleBar.h"

#include "Button.h"
#include "Font.h"
#include "Image.h"
#include "ImageView.h"
#include "Label.h"

PanelTitleBar::PanelTitleBar(double width, const QString &title, const QString &rightTitle)
    : ui::View(QRectF(0, 0, width, kHeight)) {
    auto *ground = new ui::ImageView(bounds());
    ground->setImage(ui::Image::named(QStringLiteral("nav_bg")));
    addSubview(ground);
    left_ = new ui::Button(QRectF(5, 7, 50, 30));
    left_->setImage(ui::Image::named(QStringLiteral("nav_back")));
    addSubview(left_);
    title_ = new ui::Label(QRectF(60, 0, width - 120, kHeight));
    title_->setFont(ui::Font::boldSystemFontOfSize(18));
    title_->setTextColor(QColor(70, 60, 80));
    title_->setBackgroundColor(Qt::transparent);
    title_->setTextAlignment(ui::TextAlignment::Center);
    title_->setText(title);
    addSubview(title_);
    // With an empty right title no button is made and rightButton() stays null, so callers must
    // know which form they built.
    if (!rightTitle.isEmpty()) {
        right_ = new ui::Button(QRectF(width - 62, 7, 56, 30));
        right_->setTitle(rightTitle);
        right_->setTitleColor(QColor(186, 49, 172));
        addSubview(right_);
    }
}
