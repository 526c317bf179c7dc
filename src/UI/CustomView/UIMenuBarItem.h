#pragma once
// UIMenuBarItem: one icon of the share menu: a 70 x 70 control with the picture (57 x 57,
// rounded) above its title; a tap runs the item's action with the icon's control as sender.
// The action's owner is weak.

#include "Control.h"

#include <QObject>
#include <QPointer>

namespace ui {
class ImageView;
class Label;
}

class UIMenuBarItem : public QObject {
    Q_OBJECT
public:
    UIMenuBarItem(const QString &title, QObject *target, const ui::Image &image, ui::Control::Action action);
    ~UIMenuBarItem() override;

    QString title() const { return title_; }
    ui::Image image() const { return image_; }
    ui::Control::Action action() const { return action_; }
    void setAction(ui::Control::Action a);
    ui::Control *containView() const { return containView_; }
    ui::ImageView *imageView() const { return imageView_; }
    ui::Label *titleLabel() const { return titleLabel_; }
    double sizeValue() const { return 70; }

private:
    void wire();
    QString title_;
    ui::Image image_;
    QPointer<QObject> target_;
    bool hasTarget_ = false;
    ui::Control::Action action_;
    QPointer<ui::Control> containView_;
    ui::ImageView *imageView_ = nullptr;
    ui::Label *titleLabel_ = nullptr;
};
