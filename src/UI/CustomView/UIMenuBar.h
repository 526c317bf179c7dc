#pragma once
// UIMenuBar: the share menu, a panel that slides up from the bottom of the window with a grid
// of icons, three to a row, and a cancel button. A tap on the dimmed area above the panel
// dismisses it too. More than nine icons go on further pages of the paging container.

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

    void scrollViewDidScroll(ui::ScrollView *scrollView) override;
    void pageTurn(RQPageControl *control);

private:
    void initCommonUI();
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
