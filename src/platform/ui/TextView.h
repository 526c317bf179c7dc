#pragma once
// ui::TextView: several lines of text, editable or not. A real QPlainTextEdit is embedded so input
// methods work; every typed or deleted piece is first offered to the delegate (should-change),
// and the synthetic keyboard is up while it is first responder.
// Notifications: "UITextViewTextDidBeginEditingNotification", "UITextViewTextDidChangeNotification",
// "UITextViewTextDidEndEditingNotification" (object: the view).

#include "Font.h"
#include "Label.h"
#include "View.h"
#include "WeakRef.h"

class QPlainTextEdit;
class QGraphicsProxyWidget;

namespace ui {

class TextViewDelegate;

class TextView : public View {
    Q_OBJECT
public:
    explicit TextView(const QRectF &frame = QRectF());
    ~TextView() override;

    QString text() const;
    void setText(const QString &text);
    Font font() const { return font_; }
    void setFont(const Font &f);
    QColor textColor() const { return color_; }
    void setTextColor(const QColor &c);
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment a);
    bool isEditable() const { return editable_; }
    void setEditable(bool e);
    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool s);
    QSizeF contentSize() const;
    TextViewDelegate *delegate() const;
    void setDelegate(TextViewDelegate *d);
    QPlainTextEdit *editor() const { return edit_; }

    bool canBecomeFirstResponder() const override { return editable_; }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    bool showsKeyboard() const override { return true; }
    void didBecomeFirstResponder() override;
    void didResignFirstResponder() override;
    void layoutSubviews() override;
    void touchesEnded(const Touch &touch) override;

    bool shouldChange(int location, int length, const QString &replacement);

private:
    void applyStyle();
    QPlainTextEdit *edit_ = nullptr;
    QGraphicsProxyWidget *proxy_ = nullptr;
    Font font_ = Font::systemFontOfSize(12);
    QColor color_ = Qt::black;
    TextAlignment alignment_ = TextAlignment::Left;
    bool editable_ = true, scrollEnabled_ = true, resigning_ = false;
    WeakRef<TextViewDelegate> delegate_;
};

}  // namespace ui
