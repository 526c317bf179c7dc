#pragma once
// The system navigation bar of a NavigationController: draws "nav_bg" (black translucent style:
// a dark fill), the top screen's title or title view, its left item (or a back button on pushed
// screens) and its right item.

#include "View.h"

#include <QPointer>

namespace ui {

class Button;
class Label;
class NavigationItem;

class NavigationBar : public View {
    Q_OBJECT
public:
    enum BarStyle { Default = 0, Black = 1, BlackTranslucent = 2 };
    explicit NavigationBar(const QRectF &frame = QRectF());

    BarStyle barStyle() const { return style_; }
    void setBarStyle(BarStyle s) { style_ = s; update(); }
    Image backgroundImage() const { return background_; }
    void setBackgroundImage(const Image &i) { background_ = i; update(); }
    void showItem(NavigationItem *item, bool showBack);
    NavigationItem *topItem() const;
    Label *titleLabel() const { return title_; }
    Button *backButton() const { return back_; }

    void layoutSubviews() override;
    void drawRect(QPainter *painter, const QRectF &rect) override;

signals:
    void backTapped();

private:
    void refresh();
    BarStyle style_ = Default;
    Image background_;
    QPointer<NavigationItem> item_;
    Label *title_ = nullptr;
    Button *back_ = nullptr;
    QPointer<View> left_, right_, titleView_;
    bool showBack_ = false;
};

}  // namespace ui
