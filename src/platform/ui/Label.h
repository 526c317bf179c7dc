/*
 * Keeps a text with its look and paints it line by line. The setters store their value, and the
 * line breaking, the shaping and any shrinking of the font wait until drawRect() calls
 * layoutFor(). That keeps its result in drawn_ and works it out again only when the text, font,
 * box size or wrapping differs, so colours, shadow and alignment can change without a new layout.
 */
#pragma once
// ui::Label: text in a font and colour, aligned, on one or more lines, truncated at the tail by
// default, with an optional shadow. Vertically centred in its bounds. No touches by default.

#include "Font.h"
#include "View.h"

#include <memory>

namespace ui {

enum class TextAlignment { Left, Center, Right };

class Label : public View {
    Q_OBJECT
public:
    explicit Label(const QRectF &frame = QRectF());
    // Defined in the source file, where Drawn is complete, as the unique_ptr needs that to delete
    // it.
    ~Label() override;

    QString text() const { return text_; }
    void setText(const QString &text);
    Font font() const { return font_; }
    void setFont(const Font &font);
    QColor textColor() const { return color_; }
    void setTextColor(const QColor &c);
    // While this colour is invalid, a highlighted label keeps textColor().
    QColor highlightedTextColor() const { return highlightedColor_; }
    void setHighlightedTextColor(const QColor &c) { highlightedColor_ = c; update(); }
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool h) { highlighted_ = h; update(); }
    bool isEnabled() const { return enabled_; }
    // A disabled label draws its text at 45% of the colour's alpha; the shadow keeps its own.
    void setEnabled(bool e) { enabled_ = e; update(); }
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment a) { alignment_ = a; update(); }
    int numberOfLines() const { return lines_; }
    // 0 or less sets no limit of its own: the lines that fit the height are drawn.
    void setNumberOfLines(int n) { lines_ = n; update(); }
    LineBreakMode lineBreakMode() const { return breakMode_; }
    void setLineBreakMode(LineBreakMode m) { breakMode_ = m; update(); }
    QColor shadowColor() const { return shadowColor_; }
    void setShadowColor(const QColor &c) { shadowColor_ = c; update(); }
    QPointF shadowOffset() const { return shadowOffset_; }
    void setShadowOffset(const QPointF &o) { shadowOffset_ = o; update(); }
    bool adjustsFontSizeToFitWidth() const { return adjusts_; }
    // Works only with one line: the font loses a point at a time until the text fits the width or
    // the minimum stops it.
    void setAdjustsFontSizeToFitWidth(bool a) { adjusts_ = a; update(); }
    double minimumFontSize() const { return minFont_; }
    void setMinimumFontSize(double s) { minFont_ = s; }

    QSizeF sizeThatFits(const QSizeF &size) const override;
    void drawRect(QPainter *painter, const QRectF &rect) override;
    // Draws `text` the way a label does (shared with buttons and cells).
    static void drawText(QPainter *painter, const QRectF &rect, const QString &text, const Font &font,
                         const QColor &color, TextAlignment alignment, int lines, LineBreakMode mode,
                         const QColor &shadow = QColor(), const QPointF &shadowOffset = QPointF());

private:
    struct Drawn;
    // The reference points into drawn_, whose contents the next call may replace.
    const Drawn &layoutFor(const QRectF &rect);

    std::unique_ptr<Drawn> drawn_;
    QString text_;
    Font font_ = Font::systemFontOfSize(17);
    QColor color_ = Qt::black;
    QColor highlightedColor_;
    QColor shadowColor_;
    // One unit upwards; it shows only once the shadow colour is valid and not fully transparent.
    QPointF shadowOffset_{0, -1};
    TextAlignment alignment_ = TextAlignment::Left;
    LineBreakMode breakMode_ = LineBreakMode::TruncateTail;
    int lines_ = 1;
    // 0 stands for half the font's size but at least 6: a 20 point font may shrink to 10, a 10
    // point one to 6.
    double minFont_ = 0;
    bool highlighted_ = false, enabled_ = true, adjusts_ = false;
};

}  // namespace ui
