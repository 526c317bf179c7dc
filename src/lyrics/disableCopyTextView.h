#pragma once
// A multi-line, read-only text view that offers nothing to copy: it answers false to every
// edit-menu action and never becomes first responder (so it never gets the keyboard focus).
// The text wraps to the view's width and scrolls vertically under a drag when it is taller
// than the view.

#include "Font.h"
#include "Label.h"
#include "View.h"

#include <QString>

class disableCopyTextView : public ui::View {
    Q_OBJECT
public:
    static constexpr double kInset = 8;   // points around the text

    explicit disableCopyTextView(const QRectF &frame = QRectF());

    QString text() const { return text_; }
    void setText(const QString &text);
    ui::Font font() const { return font_; }
    void setFont(const ui::Font &font);
    QColor textColor() const { return textColor_; }
    void setTextColor(const QColor &c);
    ui::TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(ui::TextAlignment a);
    bool isEditable() const { return false; }
    void setEditable(bool) {}   // stays read-only

    // The height the wrapped text takes (insets included) and how far it is scrolled.
    double contentHeight() const;
    double contentOffset() const { return offset_; }
    void setContentOffset(double y);

    // No edit-menu action (copy, select, paste, ...) is ever offered.
    bool canPerformAction(const QString &action, QObject *sender) const;
    bool canBecomeFirstResponder() const override { return false; }

    void drawRect(QPainter *painter, const QRectF &rect) override;
    void touchesBegan(const ui::Touch &touch) override;
    void touchesMoved(const ui::Touch &touch) override;
    void touchesEnded(const ui::Touch &touch) override;

private:
    QString text_;
    ui::Font font_ = ui::Font::systemFontOfSize(12);
    QColor textColor_ = Qt::black;
    ui::TextAlignment alignment_ = ui::TextAlignment::Left;
    double offset_ = 0;
    QPointF lastTouch_;
};
