#pragma once
// NavigationBarFake: the drawn 40-point bar a KNViewController puts above each screen: the
// stretched "nav_bg" picture (2 points taller than the bar), a left and a right button, and a
// title label or a title view. Buttons without a width become 40 x 40. The bar owns every button
// it was given, shown or replaced (a screen may show a replaced one again), until it goes with its
// screen; a button moved onto another bar is that bar's.

#include "OwnedViews.h"
#include "View.h"

#include <QPointer>

namespace ui {
class Button;
class ImageView;
class Label;
}

class NavigationBarFake : public ui::View {
    Q_OBJECT
public:
    static constexpr double kHeight = 40;
    explicit NavigationBarFake(const QRectF &frame);

    ui::View *leftBarButtonItem() const { return left_; }
    // Anything that is not a button is ignored.
    void setLeftBarButtonItem(ui::View *item);
    ui::View *rightBarButtonItem() const { return right_; }
    void setRightBarButtonItem(ui::View *item);
    ui::View *titleView() const { return titleView_; }
    void setTitleView(ui::View *view);
    void setTitle(const QString &title);
    QString title() const;
    ui::Label *titleLabel() const { return titleLabel_; }
    ui::Image backgroundImage() const;
    void setBackgroundImage(const ui::Image &image);
    ui::ImageView *backgroundImageView() const { return background_; }

private:
    ui::ImageView *background_ = nullptr;
    ui::Label *titleLabel_ = nullptr;
    QPointer<ui::View> left_;
    QPointer<ui::View> right_;
    ui::View *titleView_ = nullptr;
    ui::OwnedViews buttons_;
};
