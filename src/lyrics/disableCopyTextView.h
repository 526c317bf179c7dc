#pragma once
// A multi-line, read-only text view that offers nothing to copy: it answers false to every
// edit-menu action and never becomes first responder (so it never gets the keyboard focus).
// The text wraps to the view's width and scrolls vertically (a scroll view) when it is taller
// than the view.

#include "Font.h"
#include "Label.h"
#include "ScrollView.h"

#include <QString>

class disableCopyTextView : public ui::ScrollView {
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

    // No edit-menu action (copy, select, paste, ...) is ever offered.
    bool canPerformAction(const QString &action, QObject *sender) const;
    bool canBecomeFirstResponder() const override { return false; }

    void layoutSubviews() override;
    void drawRect(QPainter *painter, const QRectF &rect) override;

private:
    void updateContentSize();
    QString text_;
    ui::Font font_ = ui::Font::systemFontOfSize(12);
    QColor textColor_ = Qt::black;
    ui::TextAlignment alignment_ = ui::TextAlignment::Left;
};
