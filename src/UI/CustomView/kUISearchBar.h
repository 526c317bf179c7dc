#pragma once
// kUISearchBar: a search bar stripped to a bare text field, with room for a left button and an
// optional search button on the right; the text field fills what is left. The search button
// tells the delegate (weak).

#include "View.h"

#include <QPointer>

namespace ui {
class Button;
class ImageView;
class TextField;
}
class kUISearchBar;

class kUISearchBarDelegate {
public:
    virtual ~kUISearchBarDelegate() = default;
    virtual void searchBarSearchButtonClicked(kUISearchBar *) {}
};

class kUISearchBar : public ui::View {
    Q_OBJECT
public:
    explicit kUISearchBar(const QRectF &frame = QRectF());

    ui::TextField *textField() const { return textField_; }
    QObject *delegate() const { return delegate_; }
    void setDelegate(QObject *d) { delegate_ = d; }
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
    ui::TextField *textField_ = nullptr;
    ui::Button *searchButton_ = nullptr;
    double rightWidth_ = 0, leftWidth_ = 0;
    QPointer<QObject> delegate_;
};
