#include "FlarionMenu.h"

#include "AppLog.h"
#include "Image.h"

#include <cmath>

namespace {

FlarionMenuItem *makeButton() {
    return new FlarionMenuItem(ui::Image::named("bg-addbutton.png"), ui::Image::named("bg-addbutton-highlighted.png"),
                               ui::Image::named("icon-plus.png"), ui::Image::named("icon-plus-highlighted.png"));
}

QPointF rotateAround(const QPointF &p, const QPointF &c, double angle) {
    const double dx = p.x() - c.x(), dy = p.y() - c.y();
    return QPointF(c.x() + dx * std::cos(angle) - dy * std::sin(angle), c.y() + dx * std::sin(angle) + dy * std::cos(angle));
}

}  // namespace

FlarionMenu::FlarionMenu(const QRectF &frame, const QList<FlarionMenuItem *> &menus, const QPointF &startPoint)
    : ui::View(frame) {
    setBackgroundColor(Qt::transparent);
    setMenusArray(menus);
    addButton_ = makeButton();
    addButton_->setDelegate(this);
    addSubview(addButton_);
    helpButton_ = makeButton();
    helpButton_->setDelegate(this);
    helpButton_->setHidden(true);
    addSubview(helpButton_);
    settingButton_ = makeButton();
    settingButton_->setDelegate(this);
    settingButton_->setHidden(true);
    addSubview(settingButton_);
    setStartPoint(startPoint);
    // The fan opens by itself once the menu is made.
    pressAddButton();
}

FlarionMenu::~FlarionMenu() {
    timer_.invalidate();
    fnd::cancelPrevious(this);
}

void FlarionMenu::setMenusArray(const QList<FlarionMenuItem *> &menus) {
    for (ui::View *v : QList<ui::View *>(subviews()))
        if (v->tag() > 999)
            v->removeFromSuperviewAndDelete();
    menus_ = menus;
}

void FlarionMenu::setStartPoint(const QPointF &p) {
    startPoint_ = p;
    if (addButton_)
        addButton_->setCenter(p);
}

void FlarionMenu::layoutItems() {
    const int n = int(menus_.size());
    for (int i = 0; i < n; ++i) {
        FlarionMenuItem *item = menus_[i];
        item->setTag(1000 + i);
        item->startPoint = startPoint_;
        const double a = n > 0 ? i * menuWholeAngle / n : 0;
        auto at = [&](double r) {
            return rotateAround(QPointF(startPoint_.x() + r * std::sin(a), startPoint_.y() - r * std::cos(a)), startPoint_,
                                rotateAngle);
        };
        item->endPoint = at(endRadius);
        item->nearPoint = at(nearRadius);
        item->farPoint = at(farRadius);
        item->setCenter(item->startPoint);
        item->setDelegate(this);
        item->setHidden(true);
        if (item->superview() != this)
            insertSubviewBelow(item, addButton_);
    }
}

void FlarionMenu::setExpanding(bool expanding) {
    if (expanding)
        layoutItems();
    expanding_ = expanding;
    QPointer<FlarionMenuItem> add(addButton_);
    ui::View::animate(0.2, [add, expanding]() {
        if (add)
            add->setTransform(ui::rotation(expanding ? -M_PI / 4 : 0));
    });
    if (!timer_.isValid()) {
        flag_ = expanding ? 0 : int(menus_.size()) - 1;
        animating_ = true;
        timer_.start(this, timeOffset, true, [this]() { step(); });
    }
}

void FlarionMenu::step() {
    const int n = int(menus_.size());
    if (expanding_) {
        if (flag_ >= n) {
            timer_.invalidate();
            animating_ = false;
            return;
        }
        FlarionMenuItem *item = menus_[flag_];
        item->setHidden(false);
        QPointer<FlarionMenuItem> it(item);
        item->setTransform(ui::rotation(expandRotation));
        ui::View::animate(0.5, 0, ui::AnimationOptionCurveEaseIn, [it]() {
            if (it) {
                it->setCenter(it->endPoint);
                it->setTransform(QTransform());
            }
        });
        ++flag_;
        if (flag_ >= n) {
            timer_.invalidate();
            animating_ = false;
        }
    } else {
        if (flag_ < 0) {
            timer_.invalidate();
            animating_ = false;
            return;
        }
        FlarionMenuItem *item = menus_[flag_];
        QPointer<FlarionMenuItem> it(item);
        QPointer<FlarionMenu> self(this);
        ui::View::animate(
            0.5, 0, ui::AnimationOptionCurveEaseIn,
            [it]() {
                if (it)
                    it->setCenter(it->startPoint);
            },
            [self, it](bool) {
                if (self && it)
                    self->itemAnimationEnded(it);
            });
        --flag_;
        if (flag_ < 0) {
            timer_.invalidate();
            animating_ = false;
        }
    }
}

void FlarionMenu::itemAnimationEnded(FlarionMenuItem *item) {
    item->setHidden(true);
    appLog("animationDidStop YES");
    if (countAnimate_ > 0 && --countAnimate_ == 0) {
        QPointer<FlarionMenu> self(this);
        const QPointF back(startPoint_.x(), addButtonCenter_.y());
        ui::View::animate(
            0.3, [self, back]() {
                if (self)
                    self->setStartPoint(back);
            },
            [self](bool) {
                if (self && self->menuDelegate())
                    self->menuDelegate()->FlarionMenuAnimationFinished(self);
            });
    }
    appLog(QString("animationDidStop %1").arg(item->tag()));
}

ui::View *FlarionMenu::hitTest(const QPointF &point) {
    if (animating_)
        return nullptr;
    if (expanding_)
        return ui::View::hitTest(point);
    for (FlarionMenuItem *b : {addButton_, helpButton_, settingButton_})
        if (!b->isHidden() && b->frame().contains(point))
            return b;
    return nullptr;
}

void FlarionMenu::touchesBegan(const ui::Touch &) { setExpanding(!expanding_); }

void FlarionMenu::pressAddButton() {
    if (expanding_) {
        setExpanding(false);
        return;
    }
    addButtonCenter_ = addButton_->center();
    const QPointF target(startPoint_.x(), height() / 2);
    QPointer<FlarionMenu> self(this);
    ui::View::animate(0.3, [self, target]() {
        if (self)
            self->setStartPoint(target);
    });
    countAnimate_ = int(menus_.size());
    fnd::afterDelay(this, 0.3, [this]() {
        helpButton_->setCenter(QPointF(helpButton_->width() / 2 + 10, helpButton_->height() / 2 + 10));
        settingButton_->setCenter(QPointF(width() - settingButton_->width() / 2, settingButton_->height() / 2 + 10));
        helpButton_->setHidden(false);
        settingButton_->setHidden(false);
        setExpanding(true);
    });
}

void FlarionMenu::FlarionMenuItemTouchesBegan(FlarionMenuItem *item) {
    if (item == addButton_)
        pressAddButton();
}

void FlarionMenu::FlarionMenuItemTouchesEnd(FlarionMenuItem *item) {
    if (item == addButton_)
        return;
    if (item == helpButton_) {
        if (auto *d = menuDelegate())
            d->FlarionMenuDidSelectHelp(this);
        return;
    }
    if (item == settingButton_) {
        if (auto *d = menuDelegate())
            d->FlarionMenuDidSelectSetting(this);
        return;
    }
    if (!menus_.contains(item))
        return;
    for (FlarionMenuItem *other : menus_) {
        QPointer<FlarionMenuItem> it(other);
        const bool chosen = other == item;
        QPointer<FlarionMenu> self(this);
        ui::View::animate(
            0.3, [it, chosen]() {
                if (!it)
                    return;
                it->setTransform(chosen ? ui::scaling(3, 3) : ui::scaling(0.01, 0.01));
                it->setAlpha(0);
            },
            [it]() {
                return [it](bool) {
                    if (!it)
                        return;
                    it->setCenter(it->startPoint);
                    it->setHidden(true);
                    it->setTransform(QTransform());
                    it->setAlpha(1);
                };
            }());
    }
    expanding_ = false;
    QPointer<FlarionMenuItem> add(addButton_);
    ui::View::animate(0.2, [add]() {
        if (add)
            add->setTransform(QTransform());
    });
    if (auto *d = menuDelegate())
        d->FlarionMenuDidSelectIndex(this, item->tag() - 1000);
}
