#pragma once
// MyPivotLauncherItem: one tile of the arranging grid: a picture (a file of the picture store)
// centred in the tile and, for a deletable tile, a close button at the picture's corner that
// shows only while the grid is being edited. Its tag is 2000 + the index of its picture in the
// store's main list.

#include "Control.h"

class MyPivotLauncherItemDelegate;
namespace ui {
class Button;
class ImageView;
}  // namespace ui

class MyPivotLauncherItem : public ui::Control {
    Q_OBJECT
public:
    static constexpr int kTagBase = 2000;

    MyPivotLauncherItem(const QString &title, const QString &imagePath, const QString &controllerStr, bool deletable);

    QString title() const { return title_; }
    QString image() const { return image_; }
    QString controllerStr() const { return controllerStr_; }
    QString targetController() const { return controllerStr_; }
    bool deletable() const { return deletable_; }
    bool dragging() const { return dragging_; }
    void setDragging(bool d) { dragging_ = d; }
    ui::Button *closeButton() const { return closeButton_; }
    // Not owned; the grid that holds the tile.
    void setDelegate(MyPivotLauncherItemDelegate *delegate) { delegate_ = delegate; }
    void setEditing(bool editing);
    void closeItem();

    void layoutSubviews() override;

private:
    QString title_, image_, controllerStr_;
    bool deletable_ = false;
    bool dragging_ = false;
    MyPivotLauncherItemDelegate *delegate_ = nullptr;
    ui::ImageView *picture_ = nullptr;
    ui::Button *closeButton_ = nullptr;
};
