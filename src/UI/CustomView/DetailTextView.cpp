/*
 * Keeps the label's text as a list of styled runs and paints it by handing those runs to a
 * QTextLayout. setText starts the list with one run over the whole string and the keyword calls
 * append theirs behind it, so keywords must be set after the text: setText clears them. drawRect
 * builds the layout afresh from the list each time.
 */
#include "DetailTextView.h"

#include <QPainter>
#include <QTextLayout>

DetailTextView::DetailTextView(const QRectF &frame) : ui::Label(frame) {}

void DetailTextView::setText(const QString &text, const ui::Font &font, const QColor &color) {
    ui::Label::setText(text);
    runs_.clear();
    runs_.append(Run{0, int(text.size()), font, color});
    update();
}

void DetailTextView::setKeyWordTextString(const QString &keyword, const ui::Font &font, const QColor &color) {
    if (keyword.isEmpty())
        return;
    const int at = int(text().indexOf(keyword));
    if (at < 0)
        return;
    runs_.append(Run{at, int(keyword.size()), font, color});
    update();
}

void DetailTextView::setKeyWordTextArray(const QStringList &keywords, const ui::Font &font, const QColor &color) {
    for (const QString &k : keywords)
        setKeyWordTextString(k, font, color);
}

void DetailTextView::drawRect(QPainter *painter, const QRectF &) {
    if (text().isEmpty() || runs_.isEmpty())
        return;
    painter->save();
    QTextLayout layout(text(), runs_.first().font.qfont());
    QList<QTextLayout::FormatRange> formats;
    for (const Run &r : runs_) {
        QTextLayout::FormatRange f;
        f.start = r.start;
        f.length = r.length;
        f.format.setFont(r.font.qfont());
        f.format.setForeground(r.color);
        formats.append(f);
    }
    layout.setFormats(formats);
    layout.beginLayout();
    double y = 0;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width());
        line.setPosition(QPointF(0, y));
        y += line.height();
        if (y > height())
            break;
    }
    layout.endLayout();
    layout.draw(painter, QPointF(0, 0));
    painter->restore();
}
