#pragma once
// FlarionMenu: a round button with a plus sign that fans a set of items out along an arc and
// gathers them back, with a help button and a setting button in the top corners. Items start one
// after another (timeOffset apart, on the app's scheduler) and bounce out past their resting
// point. The delegate (weak) hears the chosen item, help, setting and the end of the animations.

#include "FlarionMenuItem.h"
#include "Scheduler.h"
#include "View.h"

#include <QList>
#include <QPointer>

class FlarionMenu;

class FlarionMenuDelegate {
public:
    virtual ~FlarionMenuDelegate() = default;
    virtual void FlarionMenuDidSelectIndex(FlarionMenu *, int /*index*/) {}
    virtual void FlarionMenuDidSelectHelp(FlarionMenu *) {}
    virtual void FlarionMenuDidSelectSetting(FlarionMenu *) {}
    virtual void FlarionMenuAnimationFinished(FlarionMenu *) {}
};

class FlarionMenu : public ui::View, public FlarionMenuItemDelegate {
    Q_OBJECT
public:
    FlarionMenu(const QRectF &frame, const QList<FlarionMenuItem *> &menus, const QPointF &startPoint);
    ~FlarionMenu() override;

    QObject *delegate() const { return delegate_; }
    void setDelegate(QObject *d) { delegate_ = d; }
    const QList<FlarionMenuItem *> &menusArray() const { return menus_; }
    void setMenusArray(const QList<FlarionMenuItem *> &menus);
    QPointF startPoint() const { return startPoint_; }
    void setStartPoint(const QPointF &p);
    bool isExpanding() const { return expanding_; }
    void setExpanding(bool expanding);
    bool isAnimating() const { return animating_; }
    FlarionMenuItem *addButton() const { return addButton_; }
    FlarionMenuItem *helpButton() const { return helpButton_; }
    FlarionMenuItem *settingButton() const { return settingButton_; }
    // The centre button's pictures: its ground and, over it, its content (each with a highlight).
    ui::Image image() const { return addButton_->image(); }
    void setImage(const ui::Image &i) { addButton_->setImage(i); }
    ui::Image highlightedImage() const { return addButton_->highlightedImage(); }
    void setHighlightedImage(const ui::Image &i) { addButton_->setHighlightedImage(i); }
    ui::Image contentImage() const { return addButton_->contentImageView()->image(); }
    void setContentImage(const ui::Image &i) { addButton_->contentImageView()->setImage(i); }
    ui::Image highlightedContentImage() const { return addButton_->contentImageView()->highlightedImage(); }
    void setHighlightedContentImage(const ui::Image &i) { addButton_->contentImageView()->setHighlightedImage(i); }

    double nearRadius = 110, endRadius = 120, farRadius = 140;
    double timeOffset = 0.036;
    double rotateAngle = 0;
    double menuWholeAngle = 2 * M_PI;
    double expandRotation = M_PI, closeRotation = 2 * M_PI;

    ui::View *hitTest(const QPointF &point) override;
    void touchesBegan(const ui::Touch &touch) override;
    void FlarionMenuItemTouchesBegan(FlarionMenuItem *item) override;
    void FlarionMenuItemTouchesEnd(FlarionMenuItem *item) override;

private:
    FlarionMenuDelegate *menuDelegate() const { return dynamic_cast<FlarionMenuDelegate *>(delegate_.data()); }
    void layoutItems();
    void step();
    void itemAnimationEnded(FlarionMenuItem *item);
    void pressAddButton();
    QList<FlarionMenuItem *> menus_;
    FlarionMenuItem *addButton_ = nullptr, *helpButton_ = nullptr, *settingButton_ = nullptr;
    QPointF startPoint_, addButtonCenter_;
    QPointer<QObject> delegate_;
    fnd::Timer timer_;
    int flag_ = 0;
    int countAnimate_ = 0;
    bool animating_ = false, expanding_ = false;
};
