/*
 * Shows one progress box over a view and takes it away at once or after a delay. Each show or hide
 * first cancels a pending delayed hide, so an old timer can't close a newer message.
 */
#include "PhotoProgressHud.h"

#include "ProgressBox.h"
#include "Scheduler.h"

namespace {
const QString kHudHideTag = QStringLiteral("hideProgressHUD");
}

PhotoProgressHud::~PhotoProgressHud() { fnd::cancelPrevious(this); }

QString PhotoProgressHud::text() const { return box_ ? box_->labelText() : QString(); }

void PhotoProgressHud::show(ui::View *over, const QString &text) {
    fnd::cancelPrevious(this, kHudHideTag);
    if (!over)
        return;
    // The box is held weakly: once it has been deleted, the next show builds a new one.
    if (!box_) {
        box_ = new ProgressBox(over);
        box_->setUserInteractionEnabled(false);
        over->addSubview(box_);
    }
    over->bringSubviewToFront(box_);
    box_->setLabelText(text);
    box_->show(false);
    if (onShownChanged)
        onShownChanged(true);
}

void PhotoProgressHud::hide() {
    fnd::cancelPrevious(this, kHudHideTag);
    if (box_)
        box_->removeFromSuperviewAndDelete();
    if (onShownChanged)
        onShownChanged(false);
}

void PhotoProgressHud::showComplete(ui::View *over, const QString &text) {
    if (text.isEmpty()) {
        hide();
        return;
    }
    show(over, text);
    fnd::afterDelay(this, 1.5, [this] { hide(); }, kHudHideTag);
}
