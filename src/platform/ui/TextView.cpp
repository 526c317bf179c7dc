/*
 * Keeps a multi-line plain text editor inside a scene view and reports its editing to a delegate
 * and through notifications. Key presses and committed input method text are put to shouldChange
 * first, and the editor's textChanged signal announces what was applied. A touch or a click in the
 * editor leads to becomeFirstResponder, which checks that editing is allowed before asking the
 * window; the didBecome and didResign hooks then move focus and announce the start and end. Text
 * is held by the editor, while font and colour are kept here and pushed into it.
 */
#include "TextView.h"

#include "NotificationCenter.h"
#include "TextViewDelegate.h"
#include "Window.h"

#include <QApplication>
#include <QGraphicsProxyWidget>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>

namespace ui {
namespace {

// The embedded editor. Unlike a one-line field it treats Return as an ordinary edit that inserts a
// line break.
class ViewEdit : public QPlainTextEdit {
public:
    explicit ViewEdit(TextView *view) : view_(view) {}

protected:
    void keyPressEvent(QKeyEvent *e) override {
        if (view_) {
            QTextCursor c = textCursor();
            // Without a selection both ends equal the cursor, so length is 0. Backspace with
            // characters 4 to 6 selected asks about location 4, length 3 and an empty replacement.
            int start = c.selectionStart(), length = c.selectionEnd() - c.selectionStart();
            QString text;
            bool edit = true;
            if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
                text = "\n";
            } else if (e->key() == Qt::Key_Backspace) {
                if (length == 0 && start > 0) { start -= 1; length = 1; }
            } else if (e->key() == Qt::Key_Delete) {
                if (length == 0) length = 1;
            } else if (!e->text().isEmpty() && e->text().at(0).isPrint()) {
                text = e->text();
            } else {
                // Arrows and other keys that carry no printable text skip the question and go
                // straight to the editor.
                edit = false;
            }
            if (edit && !view_->shouldChange(start, length, text))
                return;
        }
        QPlainTextEdit::keyPressEvent(e);
    }
    void inputMethodEvent(QInputMethodEvent *e) override {
        if (view_ && !e->commitString().isEmpty()) {
            QTextCursor c = textCursor();
            if (!view_->shouldChange(c.selectionStart(), c.selectionEnd() - c.selectionStart(), e->commitString())) {
                // Refused text is dropped by handing the editor an empty event, which also closes
                // the composition in progress.
                QInputMethodEvent empty;
                QPlainTextEdit::inputMethodEvent(&empty);
                return;
            }
        }
        QPlainTextEdit::inputMethodEvent(e);
    }
    void focusInEvent(QFocusEvent *e) override {
        QPlainTextEdit::focusInEvent(e);
        // Focus given by code has another reason and is ignored here, which keeps
        // didBecomeFirstResponder from leading back into becomeFirstResponder.
        if (view_ && !view_->isFirstResponder() && e->reason() == Qt::MouseFocusReason)
            view_->becomeFirstResponder();
    }

private:
    // Becomes null once the view's QObject is destroyed; the handlers then act as a plain editor.
    QPointer<TextView> view_;
};

}  // namespace

TextView::TextView(const QRectF &frame) : View(frame) {
    setBackgroundColor(Qt::white);
    edit_ = new ViewEdit(this);
    edit_->setFrameShape(QFrame::NoFrame);
    edit_->setAutoFillBackground(false);
    // The text is painted on the viewport, a separate child widget, so it too must stop filling
    // for the view's background to show.
    edit_->viewport()->setAutoFillBackground(false);
    edit_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    proxy_ = new QGraphicsProxyWidget(this);
    proxy_->setWidget(edit_);
    // applyStyle sets only colours, so the font is applied separately, here and in setFont.
    edit_->setFont(font_.qfont());
    applyStyle();
    // Fires for setText too, so a delegate that sets the text from textViewDidChange causes
    // another call.
    connect(edit_, &QPlainTextEdit::textChanged, this, [this] {
        if (auto *d = delegate())
            d->textViewDidChange(this);
        fnd::NotificationCenter::defaultCenter().post("UITextViewTextDidChangeNotification", this);
    });
    setNeedsLayout();
}

TextView::~TextView() {
    // Done while the view is still in its window, so that the window is not left with a pointer to
    // a destroyed responder.
    if (Window *w = window())
        w->forgetFirstResponder(this);
}

TextViewDelegate *TextView::delegate() const {
    return delegate_;
}

void TextView::setDelegate(TextViewDelegate *d) {
    delegate_ = d;
}

QString TextView::text() const { return edit_->toPlainText(); }
void TextView::setText(const QString &text) { edit_->setPlainText(text); }
void TextView::setFont(const Font &f) {
    font_ = f;
    edit_->setFont(font_.qfont());
}

void TextView::setTextColor(const QColor &c) {
    if (c == color_)
        return;
    color_ = c;
    applyStyle();
}

void TextView::setTextAlignment(TextAlignment a) {
    alignment_ = a;
    // Changes a copy of the current option, so its other settings, such as wrapping, survive.
    QTextOption o = edit_->document()->defaultTextOption();
    o.setAlignment(a == TextAlignment::Center ? Qt::AlignHCenter : a == TextAlignment::Right ? Qt::AlignRight : Qt::AlignLeft);
    edit_->document()->setDefaultTextOption(o);
}

void TextView::setEditable(bool e) {
    editable_ = e;
    // The editor blocks typing by itself when read-only; editable_ is what the responder code
    // checks.
    edit_->setReadOnly(!e);
}

void TextView::setScrollEnabled(bool s) { scrollEnabled_ = s; }

QSizeF TextView::contentSize() const {
    // A plain text document gives its height in lines, not pixels, so it is multiplied by the
    // font's line height. Three lines at height 20 give 3 * 20 + 16 = 76. Wrapped lines count
    // separately, so the result depends on the editor's current width.
    const double h = edit_->document()->size().height() * QFontMetricsF(font_.qfont()).height() + 16;
    return QSizeF(width(), h);
}

void TextView::applyStyle() {
    // The editor draws no background or border of its own (the view's shows through) and its
    // text in the view's colour. A palette says so without a style sheet, whose style object
    // and rule matching for the editor and its scroll bars cost every opening screen with an
    // editor most of a millisecond.
    QPalette palette = edit_->palette();
    // Starting from the editor's own palette leaves roles not named here, such as the selection
    // colours, as they were.
    for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base})
        palette.setColor(role, Qt::transparent);
    for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText})
        palette.setColor(role, color_);
    edit_->setPalette(palette);
}

// Bounds of 100 by 50 give the editor 92 by 42 at (4, 4).
void TextView::layoutSubviews() { proxy_->setGeometry(bounds().adjusted(4, 4, -4, -4)); }

void TextView::touchesEnded(const Touch &) {
    if (editable_ && !isFirstResponder())
        becomeFirstResponder();
}

bool TextView::becomeFirstResponder() {
    if (isFirstResponder())
        return true;
    // A read-only or windowless view refuses before the delegate is asked.
    if (!editable_ || !window())
        return false;
    if (auto *d = delegate(); d && !d->textViewShouldBeginEditing(this))
        return false;
    return window()->setFirstResponder(this);
}

bool TextView::resignFirstResponder() {
    // A view that is not editing has nothing to give up and reports success. The flag gives the
    // same answer to a nested call made while the window clears its responder.
    if (!isFirstResponder() || resigning_)
        return true;
    if (auto *d = delegate(); d && !d->textViewShouldEndEditing(this))
        return false;
    resigning_ = true;
    window()->setFirstResponder(nullptr);
    resigning_ = false;
    return true;
}

void TextView::didBecomeFirstResponder() {
    // The host window has to be active before setFocus, or the editor would not receive keys.
    if (Window *w = window(); w && w->hostView() && !w->hostView()->isActiveWindow()) {
        w->hostView()->activateWindow();
        QApplication::setActiveWindow(w->hostView());
    }
    edit_->setFocus(Qt::OtherFocusReason);
    if (auto *d = delegate())
        d->textViewDidBeginEditing(this);
    fnd::NotificationCenter::defaultCenter().post("UITextViewTextDidBeginEditingNotification", this);
}

void TextView::didResignFirstResponder() {
    // Focus is dropped first, so the delegate and observers are told after the editor has lost it.
    proxy_->clearFocus();
    if (auto *d = delegate())
        d->textViewDidEndEditing(this);
    fnd::NotificationCenter::defaultCenter().post("UITextViewTextDidEndEditingNotification", this);
}

bool TextView::shouldChange(int location, int length, const QString &replacement) {
    // The delegate's answer is final, and it is given while text() still holds the old contents.
    if (auto *d = delegate())
        return d->shouldChangeTextInRange(this, location, length, replacement);
    return true;
}

}  // namespace ui
