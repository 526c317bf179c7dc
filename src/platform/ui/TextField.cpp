/*
 * Keeps a line editor inside a scene item and turns its key, input method and focus events into
 * delegate questions, control events and notifications. Typed or composed text passes through
 * shouldChange before the editor applies it, and the editor's textChanged signal then announces
 * the result. Editing starts from a touch on the field or a click in the editor; both lead to
 * becomeFirstResponder, which asks the delegate and then the window. Focus and the begin and end
 * announcements belong to the didBecome and didResign hooks. The text itself lives only in the
 * editor.
 */
#include "TextField.h"

#include "NotificationCenter.h"
#include "TextFieldDelegate.h"
#include "Window.h"

#include <QApplication>
#include <QGraphicsProxyWidget>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

namespace ui {
namespace {

// The embedded editor: every edit is first offered to the field (should-change), Return goes
// to the field, and a focus gained by a click makes the field first responder.
class FieldEdit : public QLineEdit {
public:
    explicit FieldEdit(TextField *field) : field_(field) {}

protected:
    void keyPressEvent(QKeyEvent *e) override {
        if (!field_) {
            QLineEdit::keyPressEvent(e);
            return;
        }
        // Return stops here and never reaches QLineEdit, so code that needs it must go through
        // shouldReturn.
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            field_->shouldReturn();
            return;
        }
        // The range offered to the delegate is the selection, or an empty range at the cursor.
        // Typing "x" over characters 2 to 4 asks about location 2, length 3, replacement "x".
        int start = cursorPosition(), length = 0;
        if (hasSelectedText()) {
            start = selectionStart();
            length = selectedText().size();
        }
        if (e->key() == Qt::Key_Backspace) {
            // Without a selection, Backspace removes the character before the cursor: at cursor 5
            // the range is location 4, length 1. At cursor 0 the length stays 0 and the delegate
            // is not asked.
            if (length == 0 && start > 0) {
                start -= 1;
                length = 1;
            }
            if (length > 0 && !field_->shouldChange(start, length, QString()))
                return;
        } else if (e->key() == Qt::Key_Delete) {
            // Delete takes the character after the cursor, so the start stays put; at the end of
            // the text there is nothing to ask about.
            if (length == 0 && start < text().size())
                length = 1;
            if (length > 0 && !field_->shouldChange(start, length, QString()))
                return;
        } else if (e == QKeySequence::Paste) {
            // handled by the default path below through insert
        } else if (!e->text().isEmpty() && e->text().at(0).isPrint()) {
            if (!field_->shouldChange(start, length, e->text()))
                return;
        }
        QLineEdit::keyPressEvent(e);
    }
    void inputMethodEvent(QInputMethodEvent *e) override {
        // Only committed text is offered. Text still being composed has an empty commit string and
        // goes straight to the editor, so the delegate sees the finished characters and not the
        // keystrokes that led to them.
        if (field_ && !e->commitString().isEmpty()) {
            int start = cursorPosition(), length = 0;
            if (hasSelectedText()) {
                start = selectionStart();
                length = selectedText().size();
            }
            if (!field_->shouldChange(start, length, e->commitString())) {
                // An empty event ends the composition and inserts nothing; returning without it
                // would leave the refused text showing as unfinished input.
                QInputMethodEvent empty;
                QLineEdit::inputMethodEvent(&empty);
                return;
            }
        }
        QLineEdit::inputMethodEvent(e);
    }
    void focusInEvent(QFocusEvent *e) override {
        QLineEdit::focusInEvent(e);
        // Only a mouse click counts here. didBecomeFirstResponder sets focus with
        // OtherFocusReason, so the focus it gives does not ask for first responder again.
        if (field_ && !field_->isFirstResponder() && e->reason() == Qt::MouseFocusReason)
            field_->becomeFirstResponder();
    }

private:
    // Becomes null when the field's QObject is destroyed, hence the null checks in the handlers.
    QPointer<TextField> field_;
};

}  // namespace

TextField::TextField(const QRectF &frame) : Control(frame) {
    edit_ = new FieldEdit(this);
    edit_->setFrame(false);
    edit_->setAttribute(Qt::WA_MacShowFocusRect, false);
    proxy_ = new QGraphicsProxyWidget(this);
    // The proxy takes ownership of the editor, and the proxy is a child of this field, so neither
    // is deleted by hand.
    proxy_->setWidget(edit_);
    proxy_->setFocusPolicy(Qt::StrongFocus);
    applyStyle();
    // textChanged also fires when setText or the clearing at the start of editing alters the text,
    // so observers hear of changes made by code as well as by typing.
    connect(edit_, &QLineEdit::textChanged, this, [this](const QString &) {
        sendActionsForControlEvents(ControlEventEditingChanged);
        fnd::NotificationCenter::defaultCenter().post("UITextFieldTextDidChangeNotification", this);
        update();
    });
    setNeedsLayout();
}

TextField::~TextField() {
    // The window must not keep a pointer to a destroyed field. The delegate's should-end question
    // is not asked from here.
    if (Window *w = window())
        w->forgetFirstResponder(this);
}

TextFieldDelegate *TextField::delegate() const {
    return delegate_;
}

void TextField::setDelegate(TextFieldDelegate *d) {
    delegate_ = d;
}

QString TextField::text() const { return edit_->text(); }
void TextField::setText(const QString &t) { edit_->setText(t); }
QString TextField::placeholder() const { return edit_->placeholderText(); }
void TextField::setPlaceholder(const QString &p) { edit_->setPlaceholderText(p); }
int TextField::maxLength() const { return edit_->maxLength(); }

void TextField::setFont(const Font &f) {
    font_ = f;
    applyStyle();
}

void TextField::setTextColor(const QColor &c) {
    color_ = c;
    applyStyle();
}

void TextField::setTextAlignment(TextAlignment a) {
    alignment_ = a;
    // Left and right need the vertical flag spelled out to keep the line centred in height;
    // AlignCenter already contains both directions.
    edit_->setAlignment(a == TextAlignment::Center ? Qt::AlignCenter
                        : a == TextAlignment::Right ? (Qt::AlignRight | Qt::AlignVCenter) : (Qt::AlignLeft | Qt::AlignVCenter));
}

void TextField::setClearButtonMode(ViewMode m) {
    clearMode_ = m;
    edit_->setClearButtonEnabled(m != ViewModeNever);
}

void TextField::setSecureTextEntry(bool s) {
    secure_ = s;
    edit_->setEchoMode(s ? QLineEdit::Password : QLineEdit::Normal);
}

void TextField::setKeyboardType(KeyboardType k) {
    keyboard_ = k;
    // These hints guide the input method but do not make the editor reject other characters.
    // Keyboard types without a case get no hint.
    Qt::InputMethodHints h = Qt::ImhNone;
    switch (k) {
    case KeyboardNumberPad: h = Qt::ImhDigitsOnly; break;
    case KeyboardDecimalPad: h = Qt::ImhFormattedNumbersOnly; break;
    case KeyboardPhonePad: h = Qt::ImhDialableCharactersOnly; break;
    case KeyboardEmail: h = Qt::ImhEmailCharactersOnly; break;
    case KeyboardURL: h = Qt::ImhUrlCharactersOnly; break;
    default: break;
    }
    edit_->setInputMethodHints(h);
}

void TextField::setEnabled(bool enabled) {
    Control::setEnabled(enabled);
    // Both must change together: the field's flag gates becomeFirstResponder, the editor's own
    // flag stops direct typing and clicks.
    edit_->setEnabled(enabled);
}

void TextField::applyStyle() {
    QFont f = font_.qfont();
    edit_->setFont(f);
    // HexArgb keeps the alpha of the text colour: half-transparent red becomes #80ff0000. The
    // whole sheet is rebuilt on each call, so it must carry every rule the editor needs.
    edit_->setStyleSheet(QString("QLineEdit { background: transparent; border: none; color: %1; padding: 0px; }")
                             .arg(color_.name(QColor::HexArgb)));
    setNeedsLayout();
}

void TextField::layoutSubviews() {
    // Insets keep the text clear of the border. With a rounded border, bounds of 200 by 30 give
    // the editor 186 by 26 at (7, 2).
    QRectF r = bounds();
    switch (border_) {
    case BorderRoundedRect: r.adjust(7, 2, -7, -2); break;
    case BorderLine:
    case BorderBezel: r.adjust(3, 2, -3, -2); break;
    default: break;
    }
    proxy_->setGeometry(r);
}

void TextField::drawRect(QPainter *p, const QRectF &rect) {
    if (!background_.isNull())
        background_.draw(p, rect);
    // Saved and restored so that the pen, brush and antialiasing set for the border do not leak
    // into later painting.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    switch (border_) {
    case BorderRoundedRect:
        p->setPen(QPen(QColor(180, 180, 180), 1));
        p->setBrush(Qt::white);
        // The half-point inset centres the 1-point pen inside the rectangle, so the stroke is
        // neither clipped nor blurred over two pixel rows.
        p->drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        break;
    case BorderLine:
        p->setPen(QPen(Qt::black, 1));
        p->setBrush(Qt::NoBrush);
        p->drawRect(rect.adjusted(0.5, 0.5, -0.5, -0.5));
        break;
    case BorderBezel:
        p->setPen(QPen(QColor(120, 120, 120), 1));
        p->setBrush(Qt::white);
        p->drawRect(rect.adjusted(0.5, 0.5, -0.5, -0.5));
        break;
    default:
        break;
    }
    p->restore();
}

void TextField::touchesEnded(const Touch &touch) {
    Control::touchesEnded(touch);
    if (!isFirstResponder())
        becomeFirstResponder();
}

bool TextField::becomeFirstResponder() {
    if (isFirstResponder())
        return true;
    // The delegate is asked only once editing is otherwise possible, so a disabled or windowless
    // field causes no delegate call.
    if (!isEnabled() || !window())
        return false;
    if (auto *d = delegate(); d && !d->textFieldShouldBeginEditing(this))
        return false;
    return window()->setFirstResponder(this);
}

bool TextField::resignFirstResponder() {
    // resigning_ covers a nested call while the window is clearing its first responder: it returns
    // true at once, without asking the delegate a second time.
    if (!isFirstResponder() || resigning_)
        return true;
    if (auto *d = delegate(); d && !d->textFieldShouldEndEditing(this))
        return false;
    resigning_ = true;
    window()->setFirstResponder(nullptr);
    resigning_ = false;
    return true;
}

void TextField::didBecomeFirstResponder() {
    // Clearing comes first, so handlers of the begin events already see the empty text.
    if (clearsOnBegin_)
        edit_->clear();
    // The editor itself takes focus (the proxy's focus alone does not reach it).
    if (QWidget *host = window() && window()->hostView() ? window()->hostView() : nullptr) {
        // A widget gets keyboard focus only in an active window. activateWindow is just a request
        // to the window system, so Qt is also told directly, before setFocus below.
        if (!host->isActiveWindow()) {
            host->activateWindow();
            QApplication::setActiveWindow(host);
        }
    }
    edit_->setFocus(Qt::OtherFocusReason);
    sendActionsForControlEvents(ControlEventEditingDidBegin);
    if (auto *d = delegate())
        d->textFieldDidBeginEditing(this);
    fnd::NotificationCenter::defaultCenter().post("UITextFieldTextDidBeginEditingNotification", this);
}

void TextField::didResignFirstResponder() {
    // Focus leaves the editor before the end events go out, in the same order as at the start:
    // control event, delegate, notification.
    proxy_->clearFocus();
    sendActionsForControlEvents(ControlEventEditingDidEnd);
    if (auto *d = delegate())
        d->textFieldDidEndEditing(this);
    fnd::NotificationCenter::defaultCenter().post("UITextFieldTextDidEndEditingNotification", this);
}

bool TextField::shouldChange(int location, int length, const QString &replacement) {
    // Called before the edit is applied, so text() still returns the old text inside the delegate.
    // Without a delegate every change is accepted.
    if (auto *d = delegate())
        return d->shouldChangeCharactersInRange(this, location, length, replacement);
    return true;
}

bool TextField::shouldReturn() {
    bool ok = true;
    if (auto *d = delegate())
        ok = d->textFieldShouldReturn(this);
    // This method does not itself end editing; a delegate that wants that calls
    // resignFirstResponder.
    sendActionsForControlEvents(ControlEventEditingDidEndOnExit);
    return ok;
}

}  // namespace ui
