#pragma once
// QZTabBar: a row of QZTab buttons over a dark background, with an arrow above the selected tab.
// Tabs are spread evenly with 2-point gaps; a touch-down on a tab tells the delegate (weak).

#include "Image.h"
#include "View.h"
#include "QZTabBarDelegate.h"
#include "WeakRef.h"

#include <QList>
#include <QPointer>

class QZTab;
class QZTabBarDelegate;
namespace ui {
class Control;
class ImageView;
}

class QZTabBar : public ui::View {
    Q_OBJECT
public:
    explicit QZTabBar(const QRectF &frame = QRectF());

    QList<QZTab *> tabs() const;
    void setTabs(const QList<QZTab *> &tabs);
    QZTab *selectedTab() const { return selectedTab_; }
    void setSelectedTab(QZTab *tab) { setSelectedTab(tab, true); }
    void setSelectedTab(QZTab *tab, bool animated);
    void positionArrowAnimated(bool animated);
    void tabSelected(QZTab *tab);

    ui::Image backgroundImage() const { return backgroundImage_; }
    void setBackgroundImage(const ui::Image &image) { backgroundImage_ = image; update(); }
    ui::ImageView *arrow() const { return arrow_; }
    QZTabBarDelegate *delegate() const { return delegate_.get(); }
    void setDelegate(QZTabBarDelegate *d) { delegate_ = d; }

    void layoutSubviews() override;
    void drawRect(QPainter *painter, const QRectF &rect) override;

protected:
    void boundsSizeChanged(const QSizeF &oldSize) override;

private:
    QList<QPointer<QZTab>> tabs_;
    QPointer<QZTab> selectedTab_;
    ui::Image backgroundImage_;
    ui::ImageView *arrow_ = nullptr;
    ui::WeakRef<QZTabBarDelegate> delegate_;
};
