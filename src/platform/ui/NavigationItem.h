#pragma once
// What a screen shows in its navigation bar: a title or a title view, and a left and a right item.
// Bar items are plain views (usually buttons); the bar places them while the screen is on top,
// and the item owns every view it was given, shown or not, until it goes with its screen.

#include "OwnedViews.h"
#include "View.h"

#include <QObject>
#include <QPointer>
#include <QString>

namespace ui {

class View;

class NavigationItem : public QObject {
    Q_OBJECT
public:
    explicit NavigationItem(QObject *parent = nullptr) : QObject(parent) {}
    QString title() const { return title_; }
    void setTitle(const QString &t) { title_ = t; emit changed(); }
    View *titleView() const { return titleView_; }
    void setTitleView(View *v) { titleView_ = v; owned_.own(v); emit changed(); }
    View *leftBarButtonItem() const { return left_; }
    void setLeftBarButtonItem(View *v) { left_ = v; owned_.own(v); emit changed(); }
    View *rightBarButtonItem() const { return right_; }
    void setRightBarButtonItem(View *v) { right_ = v; owned_.own(v); emit changed(); }
    bool hidesBackButton() const { return hidesBack_; }
    void setHidesBackButton(bool h) { hidesBack_ = h; emit changed(); }

signals:
    void changed();

private:
    QString title_;
    QPointer<View> titleView_, left_, right_;
    bool hidesBack_ = false;
    OwnedViews owned_;
};

}  // namespace ui
