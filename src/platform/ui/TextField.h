#pragma once
// ui::TextField: one line of text input. A real QLineEdit is embedded in the scene (input
// methods, Chinese input, selection and clipboard work); the field adds the placeholder, the
// clear button, the border styles, the return key and the delegate calls, including
// should-change for every typed or deleted piece of text. While it is first responder the
// synthetic keyboard is up (keyboard notifications are posted by the application).
// Notifications: "UITextFieldTextDidBeginEditingNotification", "UITextFieldTextDidChangeNotification",
// "UITextFieldTextDidEndEditingNotification" (object: the field).

#include "Control.h"
#include "Font.h"
#include "Label.h"
#include "WeakRef.h"

class QLineEdit;
class QGraphicsProxyWidget;

namespace ui {

class TextFieldDelegate;

class TextField : public Control {
    Q_OBJECT
public:
    enum BorderStyle { BorderNone, BorderLine, BorderBezel, BorderRoundedRect };
    enum ViewMode { ViewModeNever, ViewModeWhileEditing, ViewModeUnlessEditing, ViewModeAlways };
    enum KeyboardType { KeyboardDefault, KeyboardASCII, KeyboardNumbersAndPunctuation, KeyboardURL,
                        KeyboardNumberPad, KeyboardPhonePad, KeyboardNamePhonePad, KeyboardEmail, KeyboardDecimalPad };
    enum ReturnKeyType { ReturnDefault, ReturnGo, ReturnGoogle, ReturnJoin, ReturnNext, ReturnRoute, ReturnSearch,
                         ReturnSend, ReturnYahoo, ReturnDone, ReturnEmergencyCall };

    explicit TextField(const QRectF &frame = QRectF());
    ~TextField() override;

    QString text() const;
    void setText(const QString &text);
    QString placeholder() const;
    void setPlaceholder(const QString &p);
    Font font() const { return font_; }
    void setFont(const Font &f);
    QColor textColor() const { return color_; }
    void setTextColor(const QColor &c);
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment a);
    BorderStyle borderStyle() const { return border_; }
    void setBorderStyle(BorderStyle b) { border_ = b; setNeedsLayout(); update(); }
    ViewMode clearButtonMode() const { return clearMode_; }
    void setClearButtonMode(ViewMode m);
    bool isSecureTextEntry() const { return secure_; }
    void setSecureTextEntry(bool s);
    KeyboardType keyboardType() const { return keyboard_; }
    void setKeyboardType(KeyboardType k);
    ReturnKeyType returnKeyType() const { return returnKey_; }
    void setReturnKeyType(ReturnKeyType r) { returnKey_ = r; }
    bool clearsOnBeginEditing() const { return clearsOnBegin_; }
    void setClearsOnBeginEditing(bool c) { clearsOnBegin_ = c; }
    Image background() const { return background_; }
    void setBackground(const Image &i) { background_ = i; update(); }
    int maxLength() const;
    bool isEditing() const { return isFirstResponder(); }
    void setEnabled(bool enabled) override;

    TextFieldDelegate *delegate() const;
    void setDelegate(TextFieldDelegate *d);   // weak when a QObject

    QLineEdit *lineEdit() const { return edit_; }

    bool canBecomeFirstResponder() const override { return isEnabled(); }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    bool showsKeyboard() const override { return true; }
    void didBecomeFirstResponder() override;
    void didResignFirstResponder() override;

    void layoutSubviews() override;
    void drawRect(QPainter *painter, const QRectF &rect) override;
    void touchesEnded(const Touch &touch) override;

    // The embedded editor asks these.
    bool shouldChange(int location, int length, const QString &replacement);
    bool shouldReturn();

private:
    void applyStyle();
    QLineEdit *edit_ = nullptr;
    QGraphicsProxyWidget *proxy_ = nullptr;
    Font font_ = Font::systemFontOfSize(17);
    QColor color_ = Qt::black;
    TextAlignment alignment_ = TextAlignment::Left;
    BorderStyle border_ = BorderNone;
    ViewMode clearMode_ = ViewModeNever;
    KeyboardType keyboard_ = KeyboardDefault;
    ReturnKeyType returnKey_ = ReturnDefault;
    bool secure_ = false, clearsOnBegin_ = false, resigning_ = false;
    Image background_;
    WeakRef<TextFieldDelegate> delegate_;
};

}  // namespace ui
