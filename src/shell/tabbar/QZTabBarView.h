#pragma once
// QZTabBarView: the tab container's view: the shown tab's view fills the space above the tab-button
// bar, on a light grey ground.

#include "View.h"

#include <QPointer>

class QZTabBar;

class QZTabBarView : public ui::View {
    Q_OBJECT
public:
    explicit QZTabBarView(const QRectF &frame = QRectF());

    QZTabBar *tabBar() const { return tabBar_; }
    void setTabBar(QZTabBar *tabBar);
    ui::View *contentView() const { return contentView_; }
    void setContentView(ui::View *contentView);

    void layoutSubviews() override;
    void drawRect(QPainter *painter, const QRectF &rect) override;

private:
    double contentHeight() const;
    QPointer<QZTabBar> tabBar_;
    QPointer<ui::View> contentView_;
};
