#pragma once
// ui::Toolbar: a 44-point bar holding item views (usually buttons) laid out evenly from the left.

#include "View.h"

namespace ui {

class Toolbar : public View {
    Q_OBJECT
public:
    explicit Toolbar(const QRectF &frame = QRectF());
    QList<View *> items() const { return items_; }
    void setItems(const QList<View *> &items, bool animated = false);
    Image backgroundImage() const { return background_; }
    void setBackgroundImage(const Image &i) { background_ = i; update(); }
    void layoutSubviews() override;
    void drawRect(QPainter *painter, const QRectF &rect) override;

private:
    QList<View *> items_;
    Image background_;
};

}  // namespace ui
