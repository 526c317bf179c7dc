#include "Label.h"

#include <QFontMetricsF>
#include <QPainter>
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

void Label::drawText(QPainter *p, const QRectF &rect, const QString &text, const Font &font, const QColor &color,
                     TextAlignment alignment, int lines, LineBreakMode mode, const QColor &shadow,
                     const QPointF &shadowOffset) {
    if (text.isEmpty() || rect.isEmpty())
        return;
    p->setFont(font.qfont());
    const QFontMetricsF fm(font.qfont());
    const double lh = fm.height();
    QStringList out;
    if (lines == 1) {
        out << fm.elidedText(QString(text).replace('\n', ' '), elideFor(mode), rect.width() + 0.5);
    } else {
        QTextLayout layout(text, font.qfont());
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
                // The last line that fits takes the rest of the text, truncated.
                QString rest = text.mid(line.textStart()).replace('\n', ' ');
                out << fm.elidedText(rest, mode == LineBreakMode::WordWrap || mode == LineBreakMode::CharacterWrap
                                                   ? Qt::ElideNone : elideFor(mode), rect.width() + 0.5);
                break;
            }
            out << text.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
    }
    const double total = out.size() * lh;
    double y = rect.top() + (rect.height() - total) / 2;
    if (y < rect.top() && lines != 1)
        y = rect.top();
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

void Label::drawRect(QPainter *painter, const QRectF &rect) {
    Font f = font_;
    if (adjusts_ && lines_ == 1 && !text_.isEmpty()) {
        double size = f.pointSize();
        const double minSize = minFont_ > 0 ? minFont_ : std::max(6.0, size / 2);
        while (size > minSize && f.sizeOfText(text_, QSizeF(1e6, 1e6), 1).width() > rect.width()) {
            size -= 1;
            f = f.withSize(size);
        }
    }
    QColor c = highlighted_ && highlightedColor_.isValid() ? highlightedColor_ : color_;
    if (!enabled_)
        c.setAlphaF(c.alphaF() * 0.45f);
    drawText(painter, rect, text_, f, c, alignment_, lines_, breakMode_, shadowColor_, shadowOffset_);
}

}  // namespace ui
