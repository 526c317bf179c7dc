/*
 * Opens and closes a ring of items around a centre button by starting keyframe animations one item
 * at a time. The constructor ends in pressAddButton, which slides the button to mid-height and 0.3
 * s later calls setExpanding; that lays the items out and starts a timer whose ticks run step,
 * with flag_ as the position in menus_. On closing, finished flights are counted down in
 * countAnimate_, and the last one slides the button back and tells the delegate. Choosing an item
 * closes the whole fan at once, without the timer.
 */
#include "FlarionMenu.h"

#include "AppLog.h"
#include "Image.h"
#include "KeyframeAnimation.h"
#include "Layer.h"

#include <cmath>

namespace {

FlarionMenuItem *makeButton() {
    return new FlarionMenuItem(ui::Image::named("bg-addbutton.png"), ui::Image::named("bg-addbutton-highlighted.png"),
                               ui::Image::named("icon-plus.png"), ui::Image::named("icon-plus-highlighted.png"));
}

// Turns p about c by an angle in radians. As y points down, a positive angle goes clockwise: a
// point 120 above c lands 120 to its right for π/2.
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
    // The timer and the delayed call in pressAddButton both capture a bare this, so neither may
    // outlive the menu.
    timer_.invalidate();
    fnd::cancelPrevious(this);
}

void FlarionMenu::setMenusArray(const QList<FlarionMenuItem *> &menus) {
    // layoutItems gives items tags from 1000 up, which tells the old ones from other subviews
    // here. The loop runs over a copy because removing a view changes the list.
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
        // Item i gets i/n of menuWholeAngle, measured clockwise from straight up. With 4 items, a
        // full circle and no rotateAngle, item 1 has a = π/2 and its endPoint lies 120 to the
        // right of the start.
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
        // New items go below the plus button, so they come out from under it; items already in the
        // menu keep their place.
        if (item->superview() != this)
            insertSubviewBelow(item, addButton_);
    }
}

void FlarionMenu::setExpanding(bool expanding) {
    // The paths depend on startPoint_, which moves with the button, so they are worked out again
    // at each opening.
    if (expanding)
        layoutItems();
    expanding_ = expanding;
    QPointer<FlarionMenuItem> add(addButton_);
    ui::View::animate(0.2, [add, expanding]() {
        if (add)
            add->setTransform(ui::rotation(expanding ? -M_PI / 4 : 0));
    });
    // Opening counts flag_ up from 0 and closing counts it down from the last index, so the last
    // item out is the first one back. While a timer is running flag_ is left alone, and the next
    // tick follows the new expanding_.
    if (!timer_.isValid()) {
        flag_ = expanding ? 0 : int(menus_.size()) - 1;
        animating_ = true;
        timer_.start(this, timeOffset, true, [this]() { step(); });
    }
}

// One tick starts one item's flight and moves flag_ on. Flights last 0.5 s but start timeOffset
// apart, so they overlap; animating_ is cleared when the last flight starts, not when it lands.
void FlarionMenu::step() {
    const int n = int(menus_.size());
    if (expanding_) {
        // With no items the timer stops here, before menus_ is indexed.
        if (flag_ >= n) {
            timer_.invalidate();
            animating_ = false;
            return;
        }
        FlarionMenuItem *item = menus_[flag_];
        item->layer()->removeAllAnimations();   // a chosen item's held blow-up or shrink goes
        item->setHidden(false);
        // Spins in from expandRotation while it flies out past its rest and bounces back.
        ui::KeyframeAnimation spin = ui::KeyframeAnimation::rotation({expandRotation, 0}, 0.5);
        spin.keyTimes = {0.3, 0.4};
        ui::KeyframeAnimation move;
        move.points = {item->startPoint, item->farPoint, item->nearPoint, item->endPoint};
        move.duration = 0.5;
        for (ui::KeyframeAnimation *a : {&spin, &move}) {
            a->timing = QEasingCurve::InQuad;
            a->removedOnCompletion = false;
        }
        item->layer()->addAnimation(spin, QStringLiteral("expandSpin"));
        item->layer()->addAnimation(move, QStringLiteral("expandMove"));
        // The centre is set to the last point of the path, so the item's own position agrees with
        // where the animation leaves it.
        item->setCenter(item->endPoint);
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
        item->layer()->removeAllAnimations();
        QPointer<FlarionMenuItem> it(item);
        QPointer<FlarionMenu> self(this);
        // Spins to closeRotation and on to -8π while it flies out a little and back to the start.
        ui::KeyframeAnimation spin = ui::KeyframeAnimation::rotation({0, closeRotation, -8 * M_PI}, 0.5);
        spin.keyTimes = {0, 0.1, 0.5};
        ui::KeyframeAnimation move;
        move.points = {item->endPoint, item->farPoint, item->startPoint};
        move.duration = 0.5;
        // The flight may end after the menu or the item is gone, hence the two guarded pointers. A
        // flight that was cut short does not count as a return.
        move.completion = [self, it](bool finished) {
            if (self && it && finished)
                self->itemAnimationEnded(it);
        };
        item->layer()->addAnimation(spin, QStringLiteral("closeSpin"));
        item->layer()->addAnimation(move, QStringLiteral("closeMove"));
        item->setCenter(item->startPoint);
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
    // With 4 items the count goes 3, 2, 1, 0, and only the fourth return slides the button back.
    // The test for > 0 keeps it from going negative.
    if (countAnimate_ > 0 && --countAnimate_ == 0) {
        QPointer<FlarionMenu> self(this);
        // The height is the one saved before the fan opened; x is that of the current start point.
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

// No touch is taken while items are being started. When open, the usual search applies, and a
// touch that lands on the menu itself closes it through touchesBegan. When closed, only the
// visible buttons answer, so other touches pass to what lies behind the menu.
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
    // Saved before the slide below changes it; itemAnimationEnded needs it for the way back.
    addButtonCenter_ = addButton_->center();
    const QPointF target(startPoint_.x(), height() / 2);
    QPointer<FlarionMenu> self(this);
    ui::View::animate(0.3, [self, target]() {
        if (self)
            self->setStartPoint(target);
    });
    // One count for each item that has to return before the menu reports its end.
    countAnimate_ = int(menus_.size());
    // The delay equals the length of the slide, so the fan opens once the button has arrived.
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
    // The plus button has already acted on touch down, so its release is ignored; the other
    // buttons and the items act on release.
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
    // The chosen item blows up and fades, the others shrink and fade; both hold their end until
    // the fan opens again.
    for (FlarionMenuItem *other : menus_) {
        const bool chosen = other == item;
        ui::KeyframeAnimation grow;
        grow.property = ui::KeyframeAnimation::Scale;
        grow.values = {1, chosen ? 3.0 : 0.01};
        ui::KeyframeAnimation fade;
        fade.property = ui::KeyframeAnimation::Opacity;
        fade.values = {1, 0};
        for (ui::KeyframeAnimation *a : {&grow, &fade}) {
            a->duration = 0.3;
            a->removedOnCompletion = false;
        }
        other->layer()->removeAllAnimations();
        other->layer()->addAnimation(grow, chosen ? QStringLiteral("blowup") : QStringLiteral("shrink"));
        other->layer()->addAnimation(fade, QStringLiteral("fade"));
        // Back to the centre, where the next opening starts from.
        other->setCenter(other->startPoint);
    }
    // Set directly, since setExpanding would start the closing flights. On this path
    // itemAnimationEnded is not reached, so the delegate hears the chosen index but not
    // FlarionMenuAnimationFinished.
    expanding_ = false;
    QPointer<FlarionMenuItem> add(addButton_);
    ui::View::animate(0.2, [add]() {
        if (add)
            add->setTransform(QTransform());
    });
    // Tags start at 1000, so the item tagged 1002 is reported as index 2.
    if (auto *d = menuDelegate())
        d->FlarionMenuDidSelectIndex(this, item->tag() - 1000);
}
