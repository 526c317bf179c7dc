#pragma once
// UIMenuBar: the share menu, a panel that slides up from the bottom of the window with a grid
// of icons, three to a row, and a cancel button. A tap on the dimmed area above the panel
// dismisses it too. More than nine icons go on further pages of the paging container. A second
// layout (resetSubViewsLayout) puts six icons on a page, in two rows of three.

#include "ScrollViewDelegate.h"
#include "View.h"

#include <QList>
#include <QPointer>

namespace ui {
class Button;
class ImageView;
class Label;
class ScrollView;
}
class UIMenuBarItem;
class RQPageControl;

class UIMenuBar : public ui::View, public ui::ScrollViewDelegate {
    Q_OBJECT
public:
    UIMenuBar();
    UIMenuBar(const QRectF &frame, const QList<UIMenuBarItem *> &items);
    ~UIMenuBar() override;

    void reloadData();
    void show();
    void dismiss();
    bool isPresented() const;
    QString titleString() const { return titleString_; }
    void setTitleString(const QString &t);
    QList<UIMenuBarItem *> items() const { return items_; }
    ui::View *overlayView() const { return overlay_; }
    ui::ScrollView *containerView() const { return container_; }
    ui::Button *cancelButton() const { return cancel_; }
    ui::Label *titleLabel() const { return titleLabel_; }
    RQPageControl *pageControl() const { return pageControl_; }
    QPointer<QObject> customObject;
    QColor tintColor;
    // Stored for the owner; the bar sends its delegate nothing.
    QObject *delegate() const { return delegate_; }
    void setDelegate(QObject *d) { delegate_ = d; }
    UIMenuBarItem *selectedItem() const { return selectedItem_; }
    void setSelectedItem(UIMenuBarItem *item) { selectedItem_ = item; }

    // The six-per-page layout: pages of two rows of three icons side by side in the container,
    // with the page control under them when there is more than one page.
    void resetSubViewsLayout();
    int pages() const { return pages_; }
    QSizeF originalSize() const { return originalSize_; }
    QSizeF halfOriginalSize() const { return halfOriginalSize_; }

    void scrollViewDidScroll(ui::ScrollView *scrollView) override;
    void pageTurn(RQPageControl *control);

private:
    void initCommonUI();
    void resetContainerViewLayout();
    void clearContainer();
    void makePageControl(const QRectF &frame);
    QPointer<QObject> delegate_;
    UIMenuBarItem *selectedItem_ = nullptr;   // one of items_, or none
    int pages_ = 0;
    QSizeF originalSize_, halfOriginalSize_;
    QList<UIMenuBarItem *> items_;   // owned
    ui::ScrollView *container_ = nullptr;
    RQPageControl *pageControl_ = nullptr;
    QList<QPointer<ui::View>> containerScrollViews_;
    ui::Button *cancel_ = nullptr;
    ui::ImageView *backImageView_ = nullptr;
    ui::Label *titleLabel_ = nullptr;
    QString titleString_;
    QPointer<ui::View> overlay_;
};
