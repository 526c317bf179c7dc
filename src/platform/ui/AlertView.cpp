#include "AlertView.h"

#include "AlertViewDelegate.h"
#include "Application.h"
#include "Button.h"
#include "Label.h"
#include "TextField.h"
#include "Window.h"

namespace ui {
namespace {
QList<AlertView *> &shown() {
    static QList<AlertView *> l;
    return l;
}
const QColor kBlue(0, 122, 255);
}  // namespace

AlertView::AlertView(const QString &title, const QString &message, AlertViewDelegate *delegate,
                     const QString &cancelButtonTitle, const QStringList &otherButtonTitles)
    : View(QRectF()), title_(title), message_(message) {
    setDelegate(delegate);
    if (!cancelButtonTitle.isEmpty()) {
        titles_ << cancelButtonTitle;
        cancelIndex_ = 0;
    }
    titles_ << otherButtonTitles;
}

AlertView::~AlertView() { shown().removeOne(this); }

QList<AlertView *> AlertView::visibleAlerts() { return shown(); }

AlertViewDelegate *AlertView::delegate() const {
    return delegate_;
}

void AlertView::setDelegate(AlertViewDelegate *d) {
    delegate_ = d;
}

void AlertView::setAlertViewStyle(Style s) {
    style_ = s;
    qDeleteAll(fields_);
    fields_.clear();
    const int n = s == Default ? 0 : s == LoginAndPasswordInput ? 2 : 1;
    for (int i = 0; i < n; ++i) {
        auto *f = new TextField(QRectF(0, 0, 250, 30));
        f->setBorderStyle(TextField::BorderRoundedRect);
        f->setFont(Font::systemFontOfSize(15));
        f->setSecureTextEntry(s == SecureTextInput || (s == LoginAndPasswordInput && i == 1));
        fields_ << f;
    }
}

TextField *AlertView::textFieldAtIndex(int index) const { return index >= 0 && index < fields_.size() ? fields_[index] : nullptr; }

int AlertView::addButtonWithTitle(const QString &title) {
    titles_ << title;
    return int(titles_.size()) - 1;
}

QString AlertView::buttonTitleAtIndex(int index) const { return titles_.value(index); }

int AlertView::firstOtherButtonIndex() const {
    const int i = cancelIndex_ == 0 ? 1 : 0;
    return i < titles_.size() ? i : -1;
}

Button *AlertView::buttonAtIndex(int index) const { return buttons_.value(index, nullptr); }

void AlertView::build() {
    const QRectF wb = frame();
    const double bw = 270;
    box_ = new View(QRectF(0, 0, bw, 100));
    box_->setBackgroundColor(QColor(248, 248, 248, 245));
    box_->layer()->setCornerRadius(8);
    box_->setClipsToBounds(true);
    addSubview(box_);
    double y = 18;
    if (!title_.isEmpty()) {
        auto *t = new Label;
        t->setFont(Font::boldSystemFontOfSize(17));
        t->setTextAlignment(TextAlignment::Center);
        t->setNumberOfLines(0);
        t->setLineBreakMode(LineBreakMode::WordWrap);
        t->setText(title_);
        const double h = t->font().sizeOfText(title_, QSizeF(bw - 30, 200), 0).height();
        t->setFrame(QRectF(15, y, bw - 30, h));
        box_->addSubview(t);
        y += h + 4;
    }
    if (!message_.isEmpty()) {
        auto *m = new Label;
        m->setFont(Font::systemFontOfSize(14));
        m->setTextAlignment(TextAlignment::Center);
        m->setNumberOfLines(0);
        m->setLineBreakMode(LineBreakMode::WordWrap);
        m->setText(message_);
        const double h = m->font().sizeOfText(message_, QSizeF(bw - 30, 300), 0).height();
        m->setFrame(QRectF(15, y, bw - 30, h));
        box_->addSubview(m);
        y += h + 4;
    }
    for (TextField *f : fields_) {
        y += 6;
        f->setFrame(QRectF(10, y, bw - 20, 30));
        box_->addSubview(f);
        y += 30;
    }
    y += 14;
    const bool sideBySide = titles_.size() == 2;
    auto line = [this](const QRectF &r) {
        auto *l = new View(r);
        l->setBackgroundColor(QColor(200, 200, 200));
        box_->addSubview(l);
    };
    auto makeButton = [this](int index, const QRectF &r) {
        auto *b = new Button(r);
        b->setTitle(titles_[index]);
        b->setTitleColor(kBlue);
        b->setTitleColor(QColor(0, 122, 255, 120), ControlStateHighlighted);
        b->setFont(index == cancelIndex_ ? Font::boldSystemFontOfSize(17) : Font::systemFontOfSize(17));
        b->addTarget(this, [this, index](Control *) { dismissWithClickedButtonIndex(index, true); }, ControlEventTouchUpInside);
        box_->addSubview(b);
        return b;
    };
    buttons_.clear();
    for (int i = 0; i < titles_.size(); ++i)
        buttons_ << nullptr;
    if (sideBySide) {
        line(QRectF(0, y, bw, 0.5));
        buttons_[0] = makeButton(0, QRectF(0, y, bw / 2, 44));
        buttons_[1] = makeButton(1, QRectF(bw / 2, y, bw / 2, 44));
        line(QRectF(bw / 2, y, 0.5, 44));
        y += 44;
    } else {
        // Stacked, the cancel button last.
        QList<int> order;
        for (int i = 0; i < titles_.size(); ++i)
            if (i != cancelIndex_)
                order << i;
        if (cancelIndex_ >= 0)
            order << cancelIndex_;
        for (int i : order) {
            line(QRectF(0, y, bw, 0.5));
            buttons_[i] = makeButton(i, QRectF(0, y, bw, 44));
            y += 44;
        }
    }
    box_->setFrame(QRectF((wb.width() - bw) / 2, (wb.height() - y) / 2, bw, y));
}

void AlertView::show() {
    if (visible_)
        return;
    Window *w = Application::sharedApplication()->keyWindow();
    if (!w)
        w = Application::sharedApplication()->firstWindow();
    if (!w)
        return;
    if (auto *d = delegate())
        d->willPresentAlertView(this);
    setFrame(w->bounds());
    setBackgroundColor(QColor(0, 0, 0, 100));
    build();
    w->addSubview(this);
    visible_ = true;
    shown().append(this);
    if (!fields_.isEmpty())
        fields_.first()->becomeFirstResponder();
    box_->setTransform(QTransform::fromScale(1.2, 1.2));
    setAlpha(0);
    View::animate(0.2, [this] {
        box_->setTransform(QTransform());
        setAlpha(1);
    });
    if (auto *d = delegate())
        d->didPresentAlertView(this);
}

void AlertView::dismissWithClickedButtonIndex(int index, bool animated) {
    if (dismissing_)
        return;
    dismissing_ = true;
    QPointer<AlertView> self(this);
    if (visible_)
        if (auto *d = delegate())
            d->clickedButtonAtIndex(this, index);
    if (!self)
        return;
    if (auto *d = delegate())
        d->willDismissWithButtonIndex(this, index);
    if (!self)
        return;
    endEditing(true);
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
    if (animated && visible_)
        View::animate(0.2, [this] { setAlpha(0); }, finish);
    else
        finish(true);
}

}  // namespace ui
