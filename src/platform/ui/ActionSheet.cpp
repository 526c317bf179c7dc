/*
 * Builds a bottom panel of button rows from a list of titles and slides it into a window. A
 * button's index is its position in that list, and the same number travels from the tap through
 * dismissWithClickedButtonIndex to the delegate. The views are created in showInView, so titles
 * must be in place before the rows are laid out. The tell methods look the delegate up at each
 * call and do nothing when it is gone.
 */
#include "ActionSheet.h"

#include "ActionSheetDelegate.h"
#include "Application.h"
#include "Button.h"
#include "Label.h"
#include "Window.h"

namespace ui {
namespace {
const QColor kPanel(214, 214, 220);
const QColor kRow(248, 248, 248);
}  // namespace

ActionSheet::ActionSheet(const QString &title, ActionSheetDelegate *delegate, const QString &cancelButtonTitle,
                         const QString &destructiveButtonTitle, const QStringList &otherButtonTitles)
    : title_(title), cancelTitle_(cancelButtonTitle) {
    setDelegate(delegate);
    if (!destructiveButtonTitle.isEmpty()) {
        titles_ << destructiveButtonTitle;
        // With a destructive "Delete", others "Copy" and "Mail", and a "Cancel", the indices are
        // 0, 1, 2 and 3, so destructiveIndex_ is 0 and cancelIndex_ is 3. A button without a title
        // is left out and its index stays unset.
        destructiveIndex_ = 0;
    }
    titles_ << otherButtonTitles;
    if (!cancelButtonTitle.isEmpty()) {
        titles_ << cancelButtonTitle;
        cancelIndex_ = int(titles_.size()) - 1;
    }
}

QList<ActionSheet *> ActionSheet::visibleSheets() {
    QList<ActionSheet *> out;
    for (ModalButtonView *v : shown())
        if (auto *a = qobject_cast<ActionSheet *>(v))
            out << a;
    return out;
}

ActionSheetDelegate *ActionSheet::delegate() const {
    return delegate_;
}

void ActionSheet::setDelegate(ActionSheetDelegate *d) {
    delegate_ = d;
}

int ActionSheet::addButtonWithTitle(const QString &title) {
    // Added buttons go before the cancel button, which stays last.
    if (cancelIndex_ >= 0) {
        titles_.insert(cancelIndex_, title);
        // The new button takes the cancel button's old place and the cancel index moves up: with
        // cancel at 3, this returns 3 and leaves cancel at 4.
        return cancelIndex_++;
    }
    titles_ << title;
    return int(titles_.size()) - 1;
}

int ActionSheet::firstOtherButtonIndex() const {
    for (int i = 0; i < titles_.size(); ++i)
        if (i != cancelIndex_ && i != destructiveIndex_)
            return i;
    // Reached when the sheet has no buttons besides cancel and destructive.
    return -1;
}

void ActionSheet::showInView(View *view) {
    if (visible_)
        return;
    Window *w = hostWindow(view);
    if (!w)
        return;
    // Told before the rows are built, so a button the delegate adds in this call still appears.
    // Without a window the method has already returned and the delegate hears nothing.
    if (auto *d = delegate())
        d->willPresentActionSheet(this);
    const double W = w->bounds().width();
    // Opaque from edge to edge: nothing of the screen under it shows through a row, between two
    // rows (the hairline between them is the panel's own colour) or beside them.
    panel_ = new View;
    panel_->setBackgroundColor(kPanel);
    double y = 8;
    if (!title_.isEmpty()) {
        // W - 40 is the backing view's width, W - 16, less 12 points on either side.
        Label *t = wrappedLabel(title_, Font::systemFontOfSize(13), W - 40, 200);
        t->setTextColor(QColor(140, 140, 140));
        const double h = std::max(20.0, t->height());
        auto *bg = new View(QRectF(8, y, W - 16, h + 20));
        bg->setBackgroundColor(kRow);
        bg->layer()->setCornerRadius(4);
        panel_->addSubview(bg);
        t->setFrame(QRectF(12, 10, W - 40, h));
        bg->addSubview(t);
        y += h + 21;
    }
    buttons_.clear();
    for (int i = 0; i < titles_.size(); ++i) {
        // Sets the cancel row apart. Without a title, two buttons and a cancel sit at y = 8, 53
        // and 106, and the panel ends up 159 high.
        if (i == cancelIndex_)
            y += 8;
        auto *b = new Button(QRectF(8, y, W - 16, 44));
        b->setBackgroundColor(kRow);
        b->layer()->setCornerRadius(4);
        b->setTitle(titles_[i]);
        b->setTitleColor(i == destructiveIndex_ ? QColor(255, 59, 48) : QColor(0, 122, 255));
        b->setTitleColor(QColor(150, 150, 150), ControlStateHighlighted);
        b->setFont(i == cancelIndex_ ? Font::boldSystemFontOfSize(19) : Font::systemFontOfSize(19));
        // The index is captured by value, so each row reports its own position.
        b->addTarget(this, [this, i](Control *) { dismissWithClickedButtonIndex(i, true); }, ControlEventTouchUpInside);
        panel_->addSubview(b);
        buttons_ << b;
        y += 45;
    }
    y += 8;
    const double H = w->bounds().height();
    // Starts just below the window's bottom edge; the animation at the end raises it by its full
    // height y.
    panel_->setFrame(QRectF(0, H, W, y));
    addSubview(panel_);
    presentIn(w, QColor(0, 0, 0, 90));
    View::animate(0.3, [this, H, y, W] { panel_->setFrame(QRectF(0, H - y, W, y)); });
}

void ActionSheet::touchesEnded(const Touch &touch) {
    // A tap on the dim area outside the panel cancels.
    if (panel_ && !panel_->frame().contains(touch.locationInView(this))) {
        // The delegate hears of the cancel before the dismissal starts. Without a cancel button
        // the index passed on is -1.
        if (auto *d = delegate())
            d->actionSheetCancel(this);
        dismissWithClickedButtonIndex(cancelIndex_, true);
    }
}

void ActionSheet::tellClicked(int index) {
    if (auto *d = delegate())
        d->clickedButtonAtIndex(this, index);
}

void ActionSheet::tellWillDismiss(int index) {
    if (auto *d = delegate())
        d->willDismissWithButtonIndex(this, index);
}

void ActionSheet::tellDidDismiss(int index) {
    if (auto *d = delegate())
        d->didDismissWithButtonIndex(this, index);
}

bool ActionSheet::animateClosing(const std::function<void(bool)> &finish) {
    // False means that no animation was started and finish was not passed on, as for a sheet whose
    // panel was never built.
    if (!panel_)
        return false;
    const double H = height();
    View::animate(0.3, [this, H] {
        panel_->setFrame(QRectF(0, H, panel_->width(), panel_->height()));
        setAlpha(0);
    }, finish);
    return true;
}

}  // namespace ui
