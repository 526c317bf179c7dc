#pragma once
// FlarionMenuItem: one icon of the fan-out menu: a background picture with an icon over it, and
// the points of its path (start, end, and the near and far points of its bounce). Touches are
// reported to its delegate (the menu, weak).

#include "ImageView.h"

#include <QPointer>

class FlarionMenuItem;

class FlarionMenuItemDelegate {
public:
    virtual ~FlarionMenuItemDelegate() = default;
    virtual void FlarionMenuItemTouchesBegan(FlarionMenuItem *) {}
    virtual void FlarionMenuItemTouchesEnd(FlarionMenuItem *) {}
};

class FlarionMenuItem : public ui::ImageView {
    Q_OBJECT
public:
    FlarionMenuItem(const ui::Image &image, const ui::Image &highlightedImage, const ui::Image &contentImage,
                    const ui::Image &highlightedContentImage);

    ui::ImageView *contentImageView() const { return content_; }
    QPointF startPoint, endPoint, nearPoint, farPoint;
    QObject *delegate() const { return delegate_; }
    void setDelegate(QObject *d) { delegate_ = d; }
    void setHighlighted(bool h);

    void touchesBegan(const ui::Touch &touch) override;
    void touchesMoved(const ui::Touch &touch) override;
    void touchesEnded(const ui::Touch &touch) override;
    void touchesCancelled(const ui::Touch &touch) override;

private:
    // A touch counts while it stays within a rectangle twice the item's size around it.
    bool withinTouchArea(const ui::Touch &touch) const;
    ui::ImageView *content_ = nullptr;
    QPointer<QObject> delegate_;
};
