#pragma once
// ui::Toolbar: a 44-point bar of items laid out from the left with 12-point margins and 10
// points between items; flexible spaces (BarButtonItem::flexibleSpace) share what is left and
// fixed spaces keep their width, so items can be centred or pushed to the right as on the
// phone. Items are usually BarButtonItems; any view keeps its own size. Items taken off the bar
// are not deleted (their screen may show them again); the bar deletes the ones it held that
// nobody shows when it goes.

#include "View.h"

namespace ui {

class Toolbar : public View {
    Q_OBJECT
public:
    enum BarStyle { BarStyleDefault = 0, BarStyleBlack = 1, BarStyleBlackTranslucent = 2 };
    static constexpr double kHeight = 44;

    explicit Toolbar(const QRectF &frame = QRectF());
    ~Toolbar() override;
    QList<View *> items() const;
    void setItems(const QList<View *> &items, bool animated = false);
    Image backgroundImage() const { return background_; }
    void setBackgroundImage(const Image &i) { background_ = i; update(); }
    BarStyle barStyle() const { return style_; }
    void setBarStyle(BarStyle s);
    bool isTranslucent() const { return translucent_ || style_ == BarStyleBlackTranslucent; }
    void setTranslucent(bool t) { translucent_ = t; update(); }
    // The colour of the items' titles and glyphs; invalid: by the bar style.
    QColor tintColor() const { return tint_; }
    void setTintColor(const QColor &c);
    void layoutSubviews() override;
    void drawRect(QPainter *painter, const QRectF &rect) override;

private:
    void retint();
    QList<QPointer<View>> items_;
    QList<QPointer<View>> held_;
    Image background_;
    BarStyle style_ = BarStyleDefault;
    bool translucent_ = false;
    QColor tint_;
};

}  // namespace ui
