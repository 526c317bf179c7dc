#pragma once
// kUISearchBar: the platform search bar stripped to a bare text field (red text, no border, no
// background), with room for a left button and an optional search button on the right; the text
// field fills what is left. Its delegate is the search bar's: the search button and Return both
// send searchBarSearchButtonClicked, the other calls come from the platform bar.

#include "SearchBar.h"

namespace ui {
class Button;
class ImageView;
}

class kUISearchBar : public ui::SearchBar {
    Q_OBJECT
public:
    explicit kUISearchBar(const QRectF &frame = QRectF());

    void setBackImage(const ui::Image &image);
    void setSearchButtonWithImage(const ui::Image &image, const ui::Image &selectedImage);
    void setLeftButton(ui::View *button);
    void searchButtonClicked();
    double leftWidth() const { return leftWidth_; }
    double rightWidth() const { return rightWidth_; }
    ui::Button *searchButton() const { return searchButton_; }
    ui::Image backgroundImage;

    void layoutSubviews() override;

private:
    ui::ImageView *backgroundImageView_ = nullptr;
    ui::Button *searchButton_ = nullptr;
    double rightWidth_ = 0, leftWidth_ = 0;
};
