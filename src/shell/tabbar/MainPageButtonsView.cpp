/*
 * Lays the menu buttons out in two columns and animates them between resting places and places
 * beyond the side edges. The owner sets gaps, buttons and delegate, then calls show. A tap on a
 * button, help or setting schedules the hide and then tells the delegate; a touch elsewhere only
 * hides. When the hide animation ends the delegate is told, and removing the view is left to it.
 */
#include "MainPageButtonsView.h"

#include "AppLog.h"
#include "Button.h"
#include "Dispatch.h"
#include "Image.h"
#include "ImageView.h"
#include "MainPageButtonsDelegate.h"
#include "Scheduler.h"
#include "SystemLog.h"

MainPageButtonsView::MainPageButtonsView(const QRectF &frame) : ui::View(frame) {
    background_ = new ui::ImageView(QRectF(QPointF(0, 0), frame.size()));
    background_->setBackgroundColor(Qt::transparent);
    background_->setImage(ui::Image::named(QStringLiteral("tab_bg.jpg")));
    background_->setAlpha(0);
    addSubview(background_);
    help_ = new ui::Button(QRectF(-10, -9, 80, 80));
    help_->setImage(ui::Image::named(QStringLiteral("tab_cancel")));
    help_->addTarget(this, [this](ui::Control *) { mainPageHelpButtonClicked(); }, ui::ControlEventTouchUpInside);
    help_->setAlpha(0);
    insertSubviewAbove(help_, background_);
    setting_ = new ui::Button(QRectF(250, -9, 80, 80));
    setting_->setImage(ui::Image::named(QStringLiteral("tab_setting")));
    setting_->addTarget(this, [this](ui::Control *) { mainPageSettingButtonClicked(); }, ui::ControlEventTouchUpInside);
    setting_->setAlpha(0);
    insertSubviewAbove(setting_, background_);
}

void MainPageButtonsView::setMenuButtons(const QList<ui::Button *> &buttons) {
    if (buttons != menuButtons_)
        menuButtons_ = buttons;
    const int half = int(menuButtons_.size()) / 2;
    // A top margin already set is kept; otherwise the rows are centred. The left margin is always
    // worked out anew: width 320 and gap 140 put the columns at 90 and 230.
    if (topMargin_ <= 0)
        topMargin_ = (height() - (half - 1) * vGap_) / 2;
    leftMargin_ = (width() - hGap_) / 2;
    for (ui::Button *b : menuButtons_) {
        // Removing the target first keeps a button that is passed in again from firing twice.
        b->removeTarget(this);
        b->addTarget(this, [this](ui::Control *c) { mainPageButtonClicked(c); }, ui::ControlEventTouchUpInside);
    }
}

void MainPageButtonsView::nearFrames() {
    const int half = int(menuButtons_.size()) / 2;
    for (int k = 0; k < menuButtons_.size(); ++k) {
        ui::Button *b = menuButtons_[k];
        // The first half of the list fills the left column from the top, the rest the right one.
        if (k < half)
            b->setCenter(QPointF(leftMargin_, topMargin_ + k * vGap_));
        else
            b->setCenter(QPointF(leftMargin_ + hGap_, topMargin_ + (k - half) * vGap_));
        b->setAlpha(1);
    }
}

void MainPageButtonsView::farFrames() {
    const int half = int(menuButtons_.size()) / 2;
    const double mid = height() / 2;
    // A menu needs at least four buttons; a smaller one keeps its spread.
    const double scale = half > 1 && vGap_ > 0 ? height() / ((half - 1) * vGap_) : 1.0;
    for (int k = 0; k < menuButtons_.size(); ++k) {
        ui::Button *b = menuButtons_[k];
        const double w = b->width();
        const double x = k < half ? -(w / 2) : width() + w / 2;
        // Spreads the rows away from the middle. With height 480, three rows and a gap of 120 the
        // scale is 2, so a row at 140 moves to 40. It works from the current centres, so the
        // buttons must be at their resting places beforehand.
        const double y = mid - scale * (mid - b->center().y());
        b->setCenter(QPointF(x, y));
        b->setAlpha(0);
    }
}

void MainPageButtonsView::animationShow() {
    hidden_ = false;
    // Resting places first, since farFrames derives its start positions from them.
    nearFrames();
    farFrames();
    help_->setAlpha(0);
    setting_->setAlpha(0);
    for (ui::Button *b : menuButtons_) {
        if (b->superview() != this)
            addSubview(b);
    }
    ui::View::animate(0.3, [this] {
        nearFrames();
        background_->setAlpha(0.98);
        help_->setAlpha(1);
        setting_->setAlpha(1);
    });
}

void MainPageButtonsView::animationHide() {
    if (hidden_)
        return;   // a second tap while the menu goes: one hide, one removal
    hidden_ = true;
    help_->setAlpha(1);
    setting_->setAlpha(1);
    ui::View::animate(
        0.3,
        [this] {
            farFrames();
            background_->setAlpha(0);
            help_->setAlpha(0);
            setting_->setAlpha(0);
        },
        fnd::weakly(this, [this](bool) { mainPageButtonsRemoved(); }));
}

void MainPageButtonsView::show() { fnd::afterDelay(this, 0.1, [this] { animationShow(); }); }

// Several calls may be waiting at once; animationHide lets only the first through.
void MainPageButtonsView::hide() { fnd::afterDelay(this, 0.1, [this] { animationHide(); }); }

void MainPageButtonsView::touchesBegan(const ui::Touch &) { hide(); }

void MainPageButtonsView::mainPageButtonClicked(ui::Control *button) {
    appLog(QStringLiteral("mainPageButtonClicked tag is %1").arg(button->tag()));
    if (!delegate_)
        return;
    // The hide starts only after its delay, so the delegate is called while the menu is still in
    // place.
    hide();
    delegate_->mainPageButtonClicked(this, int(menuButtons_.indexOf(static_cast<ui::Button *>(button))));
}

void MainPageButtonsView::mainPageHelpButtonClicked() {
    if (!delegate_)
        return;
    hide();
    delegate_->mainPageHelpButtonClicked(this);
}

void MainPageButtonsView::mainPageSettingButtonClicked() {
    if (!delegate_)
        return;
    hide();
    delegate_->mainPageSettingButtonClicked(this);
}

void MainPageButtonsView::mainPageButtonsRemoved() {
    fnd::systemLog(QStringLiteral("mainPageButtonsRemoved"));
    if (delegate_)
        delegate_->mainPageHidded(this);
}
