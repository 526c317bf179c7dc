#pragma once
// The bar of a TabBarController: one slot per item (picture over title, badge top right), the
// selected slot highlighted. Tapping a slot asks the controller to select it.

#include "View.h"

#include <functional>

namespace ui {

class TabBarItem;

class TabBar : public View {
    Q_OBJECT
public:
    explicit TabBar(const QRectF &frame = QRectF());
    void setItems(const QList<TabBarItem *> &items);
    QList<TabBarItem *> items() const;
    int selectedIndex() const { return selected_; }
    void setSelectedIndex(int i) { selected_ = i; update(); }
    Image backgroundImage() const { return background_; }
    void setBackgroundImage(const Image &i) { background_ = i; update(); }
    std::function<void(int)> onSelect;

    void drawRect(QPainter *painter, const QRectF &rect) override;
    void touchesBegan(const Touch &touch) override {}
    void touchesEnded(const Touch &touch) override;

private:
    QList<QPointer<TabBarItem>> items_;
    int selected_ = 0;
    Image background_;
};

}  // namespace ui
