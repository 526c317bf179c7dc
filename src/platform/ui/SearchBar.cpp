/*
 * Builds a search bar from a text field and a cancel button and turns their events into calls on
 * the bar's delegate. Editing events pass through a relay object set as the field's delegate,
 * while text changes and cancel taps arrive through control targets. Both paths look the delegate
 * up when the event happens, so it may be set, replaced or cleared at any time. Text and first
 * responder calls go straight to the field.
 */
#include "SearchBar.h"

#include "Button.h"
#include "SearchBarDelegate.h"
#include "TextField.h"
#include "TextFieldDelegate.h"

#include <QPainter>

namespace ui {
namespace {
// Passes the field's events to the bar's delegate.
class FieldRelay : public QObject, public TextFieldDelegate {
public:
    // Being a QObject child of the bar, the relay is deleted along with it and needs no owner of
    // its own.
    explicit FieldRelay(SearchBar *bar) : QObject(bar), bar_(bar) {}
    bool textFieldShouldBeginEditing(TextField *) override {
        auto *d = bar_->delegate();
        // No delegate means yes, so a bar without one can still be edited.
        return !d || d->searchBarShouldBeginEditing(bar_);
    }
    void textFieldDidBeginEditing(TextField *) override { if (auto *d = bar_->delegate()) d->searchBarTextDidBeginEditing(bar_); }
    void textFieldDidEndEditing(TextField *) override { if (auto *d = bar_->delegate()) d->searchBarTextDidEndEditing(bar_); }
    bool shouldChangeCharactersInRange(TextField *, int location, int length, const QString &text) override {
        auto *d = bar_->delegate();
        return !d || d->shouldChangeTextInRange(bar_, location, length, text);
    }
    bool textFieldShouldReturn(TextField *) override {
        if (auto *d = bar_->delegate())
            d->searchBarSearchButtonClicked(bar_);
        // The field gets the same answer whether or not a delegate heard the click.
        return true;
    }

private:
    SearchBar *bar_;
};
}  // namespace

// The height in `frame` is dropped for 44, and a width of zero or less becomes 320, so the default
// empty frame gives a 320 x 44 bar.
SearchBar::SearchBar(const QRectF &frame) : View(QRectF(frame.topLeft(), QSizeF(frame.width() > 0 ? frame.width() : 320, 44))) {
    field_ = new TextField;
    field_->setBorderStyle(TextField::BorderRoundedRect);
    field_->setFont(Font::systemFontOfSize(14));
    field_->setClearButtonMode(TextField::ViewModeWhileEditing);
    field_->setReturnKeyType(TextField::ReturnSearch);
    field_->setDelegate(new FieldRelay(this));
    field_->addTarget(this, [this](Control *) {
        if (auto *d = delegate())
            d->textDidChange(this, text());
    }, ControlEventEditingChanged);
    addSubview(field_);
    cancel_ = new Button;
    cancel_->setTitle(QString::fromUtf8("取消"));
    cancel_->setTitleColor(QColor(0, 122, 255));
    cancel_->setFont(Font::systemFontOfSize(15));
    // Matches showsCancel_, which starts false; setShowsCancelButton changes both together.
    cancel_->setHidden(true);
    cancel_->addTarget(this, [this](Control *) {
        if (auto *d = delegate())
            d->searchBarCancelButtonClicked(this);
    }, ControlEventTouchUpInside);
    addSubview(cancel_);
    setNeedsLayout();
}

SearchBarDelegate *SearchBar::delegate() const {
    return delegate_;
}

void SearchBar::setDelegate(SearchBarDelegate *d) {
    delegate_ = d;
}

QString SearchBar::text() const { return field_->text(); }
void SearchBar::setText(const QString &t) { field_->setText(t); }
QString SearchBar::placeholder() const { return field_->placeholder(); }
void SearchBar::setPlaceholder(const QString &p) { field_->setPlaceholder(p); }

// The second argument is ignored, so the button appears or goes without animation. The layout
// request lets the field give up or take back the button's width.
void SearchBar::setShowsCancelButton(bool s, bool) {
    showsCancel_ = s;
    cancel_->setHidden(!s);
    setNeedsLayout();
}

bool SearchBar::becomeFirstResponder() { return field_->becomeFirstResponder(); }
bool SearchBar::resignFirstResponder() { return field_->resignFirstResponder(); }

void SearchBar::layoutSubviews() {
    // With the button, a 320-point bar gives the field 320 - 16 - 56 = 248 points (8 to 256) and
    // the button 262 to 318. Without it the field is 304 wide and the button has no width.
    const double cw = showsCancel_ ? 56 : 0;
    field_->setFrame(QRectF(8, 8, width() - 16 - cw, height() - 16));
    cancel_->setFrame(QRectF(width() - cw - 2, 0, cw, height()));
}

void SearchBar::drawRect(QPainter *p, const QRectF &rect) {
    if (!background_.isNull())
        background_.draw(p, rect);
    else
        p->fillRect(rect, tint_);
}

}  // namespace ui
