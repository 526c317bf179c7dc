/*
 * Builds one button per item and repaints the whole row whenever a segment is chosen. The button's
 * tag is the index that ties it to its item, its badge and the selected index. Button taps and
 * setSelectedSegmentIndex both end in the same onClick, which stores the index, tells the delegate
 * and then gives the chosen button its selected look and the others their default look. Items set
 * after construction appear only once setup has run again.
 */
#include "KUISegmentControlView.h"

#include "AppLog.h"
#include "Button.h"
#include "ImageView.h"
#include "UIViewBadgeView.h"

#include <cmath>

KUISegmentControlView::KUISegmentControlView(const QRectF &frame) : ui::View(frame) {
    gap_ = 10;
    // The item list is still empty here, so this call builds no buttons.
    setup();
}

KUISegmentControlView::~KUISegmentControlView() {
    appLog(QString("KUISegmentControView dealloc :<KUISegmentControlView: 0x%1>").arg(quintptr(this), 0, 16));
}

void KUISegmentControlView::setup() {
    // Loops over a copy of the list, because each removal changes the view's own list of subviews.
    for (ui::View *v : QList<ui::View *>(subviews()))
        v->removeFromSuperviewAndDelete();
    // The background was deleted with the other subviews, so the pointer must be cleared; the next
    // setBackgroundImage then creates a new view.
    background_ = nullptr;
    buttons_.clear();   // a second setup starts the list afresh
    if (items_.isEmpty())
        return;
    // Widths are cut to whole points. A width of 320 with three items gives w = 106; with gap 10
    // the buttons start at 10, 116 and 222 and are 86 wide. The gap applies on both sides of each
    // button, so neighbours stand 20 apart.
    const double w = std::trunc(width() / items_.size());
    const double h = std::trunc(height());
    for (int i = 0; i < items_.size(); ++i) {
        const KUISegment &item = items_[i];
        auto *button = new ui::Button(QRectF(gap_ + i * w, 0, w - 2 * gap_, h));
        button->setTag(i);
        setBGImage(button, item.defaultImage, item.title, item.font, item.defaultTitleColor);
        button->addTarget(this, [this](ui::Control *c) { onClick(static_cast<ui::Button *>(c)); },
                          ui::ControlEventTouchUpInside);
        buttons_.append(button);
        addSubview(button);
        setButtonBadge(button, item.badge);
    }
}

void KUISegmentControlView::setSelectedSegmentIndex(int index) {
    if (index >= 0 && index < buttons_.size())
        onClick(buttons_[index]);
}

void KUISegmentControlView::setEnabled(bool enabled, int index) {
    if (index >= 0 && index < buttons_.size())
        buttons_[index]->setEnabled(enabled);
}

void KUISegmentControlView::setBadge(int index, const QString &text) {
    if (index >= 0 && index < buttons_.size())
        setButtonBadge(buttons_[index], text);
}

void KUISegmentControlView::setButtonBadge(ui::Button *button, const QString &text) {
    // Empty text adds no badge and leaves an existing one as it is.
    if (text.isEmpty())
        return;
    appLog("setButtonBadge badge is haha");
    const QList<UIBadgeView *> existing = badgeView::badgesOf(button);
    // An existing badge gets the new text instead of a second badge on the same button.
    if (!existing.isEmpty()) {
        existing.first()->setBadgeString(text);
        return;
    }
    // On an 86-point button the badge starts at 66 for one character and at 58 for longer text,
    // which leaves more room. Its frame is 40 wide, so it reaches past the button's right edge.
    const double x = text.size() == 1 ? button->width() - 20 : button->width() - 28;
    auto *badge = new UIBadgeView(QRectF(x, 0, 40, 20));
    button->addSubview(badge);
    badge->setTag(button->tag());
    badge->setBadgeString(text);
    badge->setDelegate(this);
}

void KUISegmentControlView::cleanBadge(int index) {
    if (index >= 0 && index < buttons_.size())
        badgeView::hideBadgeView(buttons_[index]);
}

void KUISegmentControlView::showBadge() {
    // Reaches at most the first three buttons; the second condition covers shorter rows.
    for (int i = 0; i < 3 && i < buttons_.size(); ++i)
        for (UIBadgeView *b : badgeView::badgesOf(buttons_[i]))
            b->setHidden(false);
}

void KUISegmentControlView::hidenBadge() {
    for (int i = 0; i < 3 && i < buttons_.size(); ++i)
        badgeView::hideBadgeView(buttons_[i]);
}

void KUISegmentControlView::setBackgroundImage(const ui::Image &image) {
    // The view is created once at index 0, behind the buttons. Later calls move it to the back
    // again and swap the image.
    if (!background_) {
        background_ = new ui::ImageView(bounds());
        background_->setContentMode(ui::ContentMode::ScaleToFill);
        background_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
        insertSubview(background_, 0);
    } else {
        sendSubviewToBack(background_);
    }
    background_->setImage(image);
}

void KUISegmentControlView::setBGImage(ui::Button *button, const ui::Image &image, const QString &title,
                                       const std::optional<ui::Font> &font, const QColor &color) {
    // The same look is set for all three states, so pressing a button doesn't change its picture;
    // the selected look comes from onClick passing another image.
    const unsigned states[] = {ui::ControlStateNormal, ui::ControlStateHighlighted, ui::ControlStateSelected};
    for (unsigned s : states) {
        button->setBackgroundImage(image, s);
        button->setTitle(title, s);
        // An invalid colour is skipped, so the title colour already set on the button stays.
        if (color.isValid())
            button->setTitleColor(color, s);
    }
    if (font)
        button->setFont(*font);
}

void KUISegmentControlView::onClick(ui::Button *button) {
    // Stored before the delegate is called, so the delegate can already read the new index. The
    // repaint comes only afterwards.
    selected_ = button->tag();
    // The delegate may delete this view while handling the click; the guarded pointer then turns
    // null and the method returns before touching a member.
    QPointer<KUISegmentControlView> self(this);
    if (auto *d = dynamic_cast<KUISegmentControlViewDelegate *>(delegate_.data()))
        d->onSegmentClick(this);
    if (!self)
        return;
    for (ui::Button *b : buttons_) {
        const int i = b->tag();
        // setItems can shorten the list without rebuilding the buttons, so a tag may lie beyond
        // its end; such buttons keep their look.
        if (i < 0 || i >= items_.size())
            continue;
        const KUISegment &item = items_[i];
        if (b == button)
            setBGImage(b, item.selectedImage, item.title, item.font, item.selectedTitleColor);
        else
            setBGImage(b, item.defaultImage, item.title, item.font, item.defaultTitleColor);
    }
}

bool KUISegmentControlView::onClick(ui::View *view) {
    auto *button = qobject_cast<ui::Button *>(view);
    // Accepts only one of this control's current buttons; for another view it returns false and
    // leaves the selection and delegate untouched.
    if (!button || !buttons_.contains(button))
        return false;
    onClick(button);
    return true;
}
