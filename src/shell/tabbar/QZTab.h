#pragma once
// QZTab: one button of the tab-button bar. Its picture is the icon and, when selected, the icon's
// "-selected" twin; it never shows a highlight. A selected tab draws a raised dark background
// with a right border over its upper half and a darker lower half edged by two thin lines.

#include "Button.h"
#include "Image.h"

class QZTab : public ui::Button {
    Q_OBJECT
public:
    // `iconImageName` may be empty: the tab then shows no picture.
    explicit QZTab(const QString &iconImageName = QString());

    // The name of the selected picture: "name-selected.ext" ("name-selected" without extension).
    static QString selectedImageName(const QString &iconImageName);

    ui::Image background() const { return background_; }
    void setBackground(const ui::Image &image) { background_ = image; update(); }
    ui::Image rightBorder() const { return rightBorder_; }
    void setRightBorder(const ui::Image &image) { rightBorder_ = image; update(); }

    void setHighlighted(bool highlighted) override;
    void boundsSizeChanged(const QSizeF &oldSize) override;
    void layoutSubviews() override;
    void drawRect(QPainter *painter, const QRectF &rect) override;

private:
    ui::Image background_;
    ui::Image rightBorder_;
};
