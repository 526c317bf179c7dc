#include "Label.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStaticText>
#include <QTextLayout>

namespace ui {

Label::Label(const QRectF &frame) : View(frame) {
    setUserInteractionEnabled(false);
    setBackgroundColor(Qt::transparent);
}

void Label::setText(const QString &text) {
    if (text == text_)
        return;
    text_ = text;
    update();
}

void Label::setFont(const Font &font) {
    font_ = font;
    update();
}

void Label::setTextColor(const QColor &c) {
    color_ = c;
    update();
}

QSizeF Label::sizeThatFits(const QSizeF &size) const {
    const QSizeF box(size.width() > 0 && lines_ != 1 ? size.width() : 1e6, 1e6);
    return font_.sizeOfText(text_, box, lines_, lines_ == 1 ? LineBreakMode::Clip : breakMode_);
}

static Qt::TextElideMode elideFor(LineBreakMode m) {
    switch (m) {
    case LineBreakMode::TruncateHead: return Qt::ElideLeft;
    case LineBreakMode::TruncateMiddle: return Qt::ElideMiddle;
    case LineBreakMode::TruncateTail: return Qt::ElideRight;
    default: return Qt::ElideNone;
    }
}

// The lines of `text` as drawn in `rect`: one elided line, or wrapped lines with the last one that
// fits taking the rest, truncated.
static QStringList lineTexts(const QRectF &rect, const QString &text, const QFont &font, int lines, LineBreakMode mode) {
    const QFontMetricsF fm(font);
    QStringList out;
    if (lines == 1) {
        out << fm.elidedText(QString(text).replace('\n', ' '), elideFor(mode), rect.width() + 0.5);
        return out;
    }
    const double lh = fm.height();
    QTextLayout layout(text, font);
    QTextOption opt;
    opt.setWrapMode(mode == LineBreakMode::CharacterWrap ? QTextOption::WrapAnywhere
                                                          : QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(opt);
    layout.beginLayout();
    const int maxLines = lines > 0 ? lines : 1 << 20;
    const int fit = std::max(1, int((rect.height() + 0.5) / lh));
    const int limit = std::min(maxLines, fit);
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(rect.width());
        if (out.size() == limit - 1) {
            QString rest = text.mid(line.textStart()).replace('\n', ' ');
            out << fm.elidedText(rest, mode == LineBreakMode::WordWrap || mode == LineBreakMode::CharacterWrap
                                           ? Qt::ElideNone : elideFor(mode), rect.width() + 0.5);
            break;
        }
        out << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return out;
}

// The first line's top in `rect`: the block of lines centred, but never above the top when wrapped.
static double firstLineTop(const QRectF &rect, int count, double lh, int lines) {
    double y = rect.top() + (rect.height() - count * lh) / 2;
    if (y < rect.top() && lines != 1)
        y = rect.top();
    return y;
}

void Label::drawText(QPainter *p, const QRectF &rect, const QString &text, const Font &font, const QColor &color,
                     TextAlignment alignment, int lines, LineBreakMode mode, const QColor &shadow,
                     const QPointF &shadowOffset) {
    if (text.isEmpty() || rect.isEmpty())
        return;
    p->setFont(font.qfont());
    const double lh = QFontMetricsF(font.qfont()).height();
    const QStringList out = lineTexts(rect, text, font.qfont(), lines, mode);
    double y = firstLineTop(rect, int(out.size()), lh, lines);
    const Qt::Alignment ha = alignment == TextAlignment::Center ? Qt::AlignHCenter
                             : alignment == TextAlignment::Right ? Qt::AlignRight : Qt::AlignLeft;
    for (const QString &line : out) {
        const QRectF lr(rect.left(), y, rect.width(), lh);
        if (shadow.isValid() && shadow.alpha() > 0) {
            p->setPen(shadow);
            p->drawText(lr.translated(shadowOffset), ha | Qt::AlignVCenter | Qt::TextSingleLine, line);
        }
        p->setPen(color);
        p->drawText(lr, ha | Qt::AlignVCenter | Qt::TextSingleLine, line);
        y += lh;
    }
}

// What the last drawing laid out: while the text, font, box and wrapping stay the same (a table
// scrolling redraws every visible label each frame), the lines are drawn again as they are,
// shaped once.
struct Label::Drawn {
    QString text;
    Font font;          // as set; `used` is the one the width fitting chose
    QSizeF size;
    int lines = 0;
    LineBreakMode mode = LineBreakMode::TruncateTail;
    bool adjusts = false;
    double minFont = 0;
    Font used;
    double lineHeight = 0;
    std::vector<QStaticText> out;
};

Label::~Label() = default;

const Label::Drawn &Label::layoutFor(const QRectF &rect) {
    Drawn *d = drawn_.get();
    if (d && d->text == text_ && d->font == font_ && d->size == rect.size() && d->lines == lines_ &&
        d->mode == breakMode_ && d->adjusts == adjusts_ && d->minFont == minFont_)
        return *d;
    if (!d) {
        drawn_ = std::make_unique<Drawn>();
        d = drawn_.get();
    }
    Font f = font_;
    if (adjusts_ && lines_ == 1 && !text_.isEmpty()) {
        double size = f.pointSize();
        const double minSize = minFont_ > 0 ? minFont_ : std::max(6.0, size / 2);
        while (size > minSize && f.sizeOfText(text_, QSizeF(1e6, 1e6), 1).width() > rect.width()) {
            size -= 1;
            f = f.withSize(size);
        }
    }
    d->text = text_;
    d->font = font_;
    d->size = rect.size();
    d->lines = lines_;
    d->mode = breakMode_;
    d->adjusts = adjusts_;
    d->minFont = minFont_;
    d->used = f;
    d->lineHeight = QFontMetricsF(f.qfont()).height();
    d->out.clear();
    if (!text_.isEmpty() && !rect.isEmpty()) {
        for (const QString &line : lineTexts(rect, text_, f.qfont(), lines_, breakMode_)) {
            QStaticText st(line);
            st.setTextFormat(Qt::PlainText);
            st.setPerformanceHint(QStaticText::AggressiveCaching);
            // Laid out in the label's own font now: unprepared, the line measures itself in the
            // application's default font at its first size() (placing the first frame's text by
            // the wrong width and loading that font's glyphs), and only the drawing lays it out
            // again in the font it is drawn with.
            st.prepare(QTransform(), f.qfont());
            d->out.push_back(std::move(st));
        }
    }
    return *d;
}

void Label::drawRect(QPainter *painter, const QRectF &rect) {
    const Drawn &d = layoutFor(rect);
    if (d.out.empty())
        return;
    QColor c = highlighted_ && highlightedColor_.isValid() ? highlightedColor_ : color_;
    if (!enabled_)
        c.setAlphaF(c.alphaF() * 0.45f);
    painter->setFont(d.used.qfont());
    const double lh = d.lineHeight;
    double y = firstLineTop(rect, int(d.out.size()), lh, lines_);
    const bool shadow = shadowColor_.isValid() && shadowColor_.alpha() > 0;
    for (const QStaticText &line : d.out) {
        // One line, vertically centred in its line box as QPainter::drawText places it.
        const double w = line.size().width();
        const double x = alignment_ == TextAlignment::Center ? rect.left() + (rect.width() - w) / 2
                         : alignment_ == TextAlignment::Right ? rect.right() - w : rect.left();
        const QPointF at(x, y + (lh - line.size().height()) / 2);
        if (shadow) {
            painter->setPen(shadowColor_);
            painter->drawStaticText(at + shadowOffset_, line);
        }
        painter->setPen(c);
        painter->drawStaticText(at, line);
        y += lh;
    }
}

}  // namespace ui
