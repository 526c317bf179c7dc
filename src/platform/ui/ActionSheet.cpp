#include "ActionSheet.h"

#include "ActionSheetDelegate.h"
#include "Application.h"
#include "Button.h"
#include "Label.h"
#include "Window.h"

namespace ui {
namespace {
QList<ActionSheet *> &shown() {
    static QList<ActionSheet *> l;
    return l;
}
}  // namespace

ActionSheet::ActionSheet(const QString &title, ActionSheetDelegate *delegate, const QString &cancelButtonTitle,
                         const QString &destructiveButtonTitle, const QStringList &otherButtonTitles)
    : View(QRectF()), title_(title), cancelTitle_(cancelButtonTitle) {
    setDelegate(delegate);
    if (!destructiveButtonTitle.isEmpty()) {
        titles_ << destructiveButtonTitle;
        destructiveIndex_ = 0;
    }
    titles_ << otherButtonTitles;
    if (!cancelButtonTitle.isEmpty()) {
        titles_ << cancelButtonTitle;
        cancelIndex_ = int(titles_.size()) - 1;
    }
}

ActionSheet::~ActionSheet() { shown().removeOne(this); }

QList<ActionSheet *> ActionSheet::visibleSheets() { return shown(); }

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
        return cancelIndex_++;
    }
    titles_ << title;
    return int(titles_.size()) - 1;
}

int ActionSheet::firstOtherButtonIndex() const {
    for (int i = 0; i < titles_.size(); ++i)
        if (i != cancelIndex_ && i != destructiveIndex_)
            return i;
    return -1;
}

Button *ActionSheet::buttonAtIndex(int index) const { return buttons_.value(index, nullptr); }

void ActionSheet::showInView(View *view) {
    if (visible_)
        return;
    Window *w = view ? view->window() : nullptr;
    if (!w)
        w = Application::sharedApplication()->keyWindow();
    if (!w)
        return;
    if (auto *d = delegate())
        d->willPresentActionSheet(this);
    setFrame(w->bounds());
    setBackgroundColor(QColor(0, 0, 0, 90));
    const double W = w->bounds().width();
    panel_ = new View;
    panel_->setBackgroundColor(QColor(0, 0, 0, 0));
    double y = 8;
    if (!title_.isEmpty()) {
        auto *t = new Label;
        t->setFont(Font::systemFontOfSize(13));
        t->setTextColor(QColor(140, 140, 140));
        t->setTextAlignment(TextAlignment::Center);
        t->setNumberOfLines(0);
        t->setLineBreakMode(LineBreakMode::WordWrap);
        t->setText(title_);
        const double h = std::max(20.0, t->font().sizeOfText(title_, QSizeF(W - 40, 200), 0).height());
        auto *bg = new View(QRectF(8, y, W - 16, h + 20));
        bg->setBackgroundColor(QColor(248, 248, 248, 245));
        bg->layer()->setCornerRadius(4);
        panel_->addSubview(bg);
        t->setFrame(QRectF(12, 10, W - 40, h));
        bg->addSubview(t);
        y += h + 21;
    }
    buttons_.clear();
    for (int i = 0; i < titles_.size(); ++i) {
        if (i == cancelIndex_)
            y += 8;
        auto *b = new Button(QRectF(8, y, W - 16, 44));
        b->setBackgroundColor(QColor(248, 248, 248, 245));
        b->layer()->setCornerRadius(4);
        b->setTitle(titles_[i]);
        b->setTitleColor(i == destructiveIndex_ ? QColor(255, 59, 48) : QColor(0, 122, 255));
        b->setTitleColor(QColor(150, 150, 150), ControlStateHighlighted);
        b->setFont(i == cancelIndex_ ? Font::boldSystemFontOfSize(19) : Font::systemFontOfSize(19));
        b->addTarget(this, [this, i](Control *) { dismissWithClickedButtonIndex(i, true); }, ControlEventTouchUpInside);
        panel_->addSubview(b);
        buttons_ << b;
        y += 45;
    }
    y += 8;
    const double H = w->bounds().height();
    panel_->setFrame(QRectF(0, H, W, y));
    addSubview(panel_);
    w->addSubview(this);
    visible_ = true;
    shown().append(this);
    View::animate(0.3, [this, H, y, W] { panel_->setFrame(QRectF(0, H - y, W, y)); });
}

void ActionSheet::touchesEnded(const Touch &touch) {
    // A tap on the dim area outside the panel cancels.
    if (panel_ && !panel_->frame().contains(touch.locationInView(this))) {
        if (auto *d = delegate())
            d->actionSheetCancel(this);
        dismissWithClickedButtonIndex(cancelIndex_, true);
    }
}

void ActionSheet::dismissWithClickedButtonIndex(int index, bool animated) {
    if (dismissing_)
        return;
    dismissing_ = true;
    QPointer<ActionSheet> self(this);
    if (auto *d = delegate())
        d->clickedButtonAtIndex(this, index);
    if (!self)
        return;
    if (auto *d = delegate())
        d->willDismissWithButtonIndex(this, index);
    if (!self)
        return;
    auto finish = [self, index](bool) {
        if (!self)
            return;
        self->visible_ = false;
        shown().removeOne(self.data());
        self->removeFromSuperview();
        if (auto *d = self->delegate())
            d->didDismissWithButtonIndex(self, index);
        if (self)
            self->deleteLater();
    };
    if (animated && panel_) {
        const double H = height();
        View::animate(0.3, [this, H] {
            panel_->setFrame(QRectF(0, H, panel_->width(), panel_->height()));
            setAlpha(0);
        }, finish);
    } else {
        finish(true);
    }
}

}  // namespace ui
