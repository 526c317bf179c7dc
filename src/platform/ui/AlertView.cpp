/*
 * Lays out a centred box with title, message, text fields and buttons, and shows it in a window
 * with a short zoom and fade. Titles and fields are collected beforehand, and build turns them
 * into views once show has found a window and set the frame. Button indices follow the order in
 * which titles were added, even where the rows appear in another order. Taps go to
 * dismissWithClickedButtonIndex, and the tell methods pass the index to the delegate if it still
 * exists.
 */
#include "AlertView.h"

#include "AlertViewDelegate.h"
#include "Application.h"
#include "Button.h"
#include "Label.h"
#include "TextField.h"
#include "Window.h"

#include <tuple>

namespace ui {
namespace {
const QColor kBlue(0, 122, 255);
}  // namespace

AlertView::AlertView(const QString &title, const QString &message, AlertViewDelegate *delegate,
                     const QString &cancelButtonTitle, const QStringList &otherButtonTitles)
    : title_(title), message_(message) {
    setDelegate(delegate);
    if (!cancelButtonTitle.isEmpty()) {
        titles_ << cancelButtonTitle;
        // The cancel button takes index 0 here although it may be drawn last, so with a cancel
        // title the others start at 1.
        cancelIndex_ = 0;
    }
    titles_ << otherButtonTitles;
}

QList<AlertView *> AlertView::visibleAlerts() {
    QList<AlertView *> out;
    for (ModalButtonView *v : shown())
        if (auto *a = qobject_cast<AlertView *>(v))
            out << a;
    return out;
}

AlertViewDelegate *AlertView::delegate() const {
    return delegate_;
}

void AlertView::setDelegate(AlertViewDelegate *d) {
    delegate_ = d;
}

void AlertView::setAlertViewStyle(Style s) {
    style_ = s;
    // The old fields are deleted together with their text, so pointers obtained earlier from
    // textFieldAtIndex become invalid. The style has to be set before show, because build is what
    // places the fields in the box.
    qDeleteAll(fields_);
    fields_.clear();
    const int n = s == Default ? 0 : s == LoginAndPasswordInput ? 2 : 1;
    for (int i = 0; i < n; ++i) {
        auto *f = new TextField(QRectF(0, 0, 250, 30));
        f->setBorderStyle(TextField::BorderRoundedRect);
        f->setFont(Font::systemFontOfSize(15));
        // Of the two login fields, just the second hides its input.
        f->setSecureTextEntry(s == SecureTextInput || (s == LoginAndPasswordInput && i == 1));
        fields_ << f;
    }
}

TextField *AlertView::textFieldAtIndex(int index) const { return index >= 0 && index < fields_.size() ? fields_[index] : nullptr; }

int AlertView::addButtonWithTitle(const QString &title) {
    // Appending leaves the existing indices as they are. Once build has run, a new title gets no
    // button in that layout.
    titles_ << title;
    return int(titles_.size()) - 1;
}

int AlertView::firstOtherButtonIndex() const {
    // For "Cancel" and "OK" this gives 1; for "Cancel" alone, 1 is past the end and the answer is
    // -1.
    const int i = cancelIndex_ == 0 ? 1 : 0;
    return i < titles_.size() ? i : -1;
}

void AlertView::build() {
    // Needs the frame that show sets just before, since the box is centred in it at the end.
    const QRectF wb = frame();
    const double bw = 270;
    // The height of 100 is provisional; the real one is known after the content has been stacked.
    box_ = new View(QRectF(0, 0, bw, 100));
    // Opaque: what the screen shows under the alert never runs across its text or buttons.
    box_->setBackgroundColor(QColor(248, 248, 248));
    box_->layer()->setCornerRadius(8);
    box_->setClipsToBounds(true);
    addSubview(box_);
    double y = 18;
    for (const auto &[text, font, maxHeight] : {std::tuple{title_, Font::boldSystemFontOfSize(17), 200.0},
                                                std::tuple{message_, Font::systemFontOfSize(14), 300.0}}) {
        // An empty title or message takes up no space, not even the gap of 4 points.
        if (text.isEmpty())
            continue;
        Label *l = wrappedLabel(text, font, bw - 30, maxHeight);
        l->setOrigin(QPointF(15, y));
        box_->addSubview(l);
        y += l->height() + 4;
    }
    for (TextField *f : fields_) {
        y += 6;
        f->setFrame(QRectF(10, y, bw - 20, 30));
        box_->addSubview(f);
        y += 30;
    }
    y += 14;
    // Exactly two buttons share a row, whether or not one of them is cancel.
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
    // Fills the list with placeholders so that buttons_[i] matches titles_[i] even when the
    // buttons are created in another order. With cancel at 0 and two others, the creation order is
    // 1, 2, 0.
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
    // Centres the finished box: in a 320 by 480 frame, a box 150 high goes to (25, 165).
    box_->setFrame(QRectF((wb.width() - bw) / 2, (wb.height() - y) / 2, bw, y));
}

void AlertView::show() {
    if (visible_)
        return;
    Window *w = hostWindow(nullptr);
    if (!w)
        w = Application::sharedApplication()->firstWindow();
    if (!w)
        return;
    // Comes before build, so buttons or a style that the delegate sets in this call are included.
    if (auto *d = delegate())
        d->willPresentAlertView(this);
    setFrame(w->bounds());
    build();
    presentIn(w, QColor(0, 0, 0, 100));
    // Focus is requested after the alert is in the window, and it goes to the first field alone.
    if (!fields_.isEmpty())
        fields_.first()->becomeFirstResponder();
    // Starts a fifth too large and fully transparent, then the animation brings it to normal size
    // and opacity.
    box_->setTransform(QTransform::fromScale(1.2, 1.2));
    setAlpha(0);
    View::animate(0.2, [this] {
        box_->setTransform(QTransform());
        setAlpha(1);
    });
    // Sent right after the animation is set going, not from its completion.
    if (auto *d = delegate())
        d->didPresentAlertView(this);
}

void AlertView::tellClicked(int index) {
    // An alert that is not on screen reports no click, while the two dismissal calls below have no
    // such condition.
    if (visible_)
        if (auto *d = delegate())
            d->clickedButtonAtIndex(this, index);
}

void AlertView::tellWillDismiss(int index) {
    if (auto *d = delegate())
        d->willDismissWithButtonIndex(this, index);
}

void AlertView::tellDidDismiss(int index) {
    if (auto *d = delegate())
        d->didDismissWithButtonIndex(this, index);
}

bool AlertView::animateClosing(const std::function<void(bool)> &finish) {
    // An alert that is not visible has nothing to fade, so false is returned and finish is not
    // passed on.
    if (!visible_)
        return false;
    View::animate(0.2, [this] { setAlpha(0); }, finish);
    return true;
}

}  // namespace ui
