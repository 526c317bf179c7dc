/*
 * Builds the floating bar and reports taps on it to the delegate. The constructor lays down the
 * background and the buttons, then registers the view as the shared instance, so a later
 * construction replaces the earlier one in that role. Taps run through buttonClicked, which turns
 * the button into its index.
 */
#include "SuspensionTabView.h"

#include "AppLog.h"
#include "Button.h"
#include "Image.h"
#include "ImageView.h"
#include "SuspensionDelegate.h"

#include <QPointer>

namespace {
// A guarded pointer: it becomes null when the view is destroyed elsewhere, and the next
// shareSuspensionTabView creates a fresh one.
QPointer<SuspensionTabView> &sharedInstance() {
    static QPointer<SuspensionTabView> s;
    return s;
}
}  // namespace

SuspensionTabView *SuspensionTabView::shareSuspensionTabView() {
    // The result of new is not kept here because the constructor stores it in sharedInstance.
    if (!sharedInstance())
        new SuspensionTabView(QRectF(0, 0, 320, 50));
    return sharedInstance();
}

SuspensionTabView::SuspensionTabView(const QRectF &frame) : ui::View(frame) {
    initView();
    sharedInstance() = this;
}

SuspensionTabView::~SuspensionTabView() = default;

void SuspensionTabView::resetShared() {
    if (SuspensionTabView *s = sharedInstance()) {
        s->removeFromSuperview();
        delete s;
    }
    sharedInstance() = nullptr;
}

void SuspensionTabView::initView() {
    auto *bg = new ui::ImageView(QRectF(QPointF(0, 0), bounds().size()));
    bg->setImage(ui::Image::named(QStringLiteral("maintab_bg")));
    bg->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    // Added before the buttons so that it lies beneath them.
    addSubview(bg);
    setButtonImages({QStringLiteral("maintab_menu"), QStringLiteral("maintab_sing"), QStringLiteral("maintab_player")},
                    {QStringLiteral("maintab_menu_s"), QStringLiteral("maintab_sing_s"), QStringLiteral("maintab_player_s")});
}

// The first call creates the buttons, and later calls only change pictures. Buttons beyond the
// shorter list keep theirs: two names leave the third button as it was.
void SuspensionTabView::setButtonImages(const QStringList &normal, const QStringList &highlighted) {
    if (normal.isEmpty() || highlighted.isEmpty())
        return;
    if (buttons_.isEmpty()) {
        const double xs[] = {24, 136, 248};
        for (int i = 0; i < 3; ++i) {
            auto *b = new ui::Button(QRectF(xs[i], 1, 48, 48));
            b->setTag(i);
            b->addTarget(this, [this](ui::Control *c) { buttonClicked(c); }, ui::ControlEventTouchUpInside);
            addSubview(b);
            buttons_.append(b);
        }
    }
    for (int i = 0; i < buttons_.size() && i < normal.size() && i < highlighted.size(); ++i) {
        buttons_[i]->setBackgroundImage(ui::Image::named(normal[i]));
        buttons_[i]->setBackgroundImage(ui::Image::named(highlighted[i]), ui::ControlStateHighlighted);
    }
}

void SuspensionTabView::buttonClicked(ui::Control *button) {
    appLog(QStringLiteral("buttonClicked: %1").arg(button->tag()));
    // The index is the position in buttons_, and the tag is only logged; a control that is not in
    // the list gives -1 and is not reported.
    const int index = int(buttons_.indexOf(static_cast<ui::Button *>(button)));
    if (delegate_ && index >= 0)
        delegate_->supensionDidSelectIndex(index);
}

void SuspensionTabView::showSuspension() {
    ui::View::animate(0.5, [this] { setHidden(false); });
}

void SuspensionTabView::hideSuspension() {
    ui::View::animate(0.5, [this] { setHidden(true); });
}
