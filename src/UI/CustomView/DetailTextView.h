#pragma once
// DetailTextView: a label that draws its text with some keywords (the first occurrence of each)
// in another font and colour.

#include "Label.h"

#include <QList>
#include <QStringList>

class DetailTextView : public ui::Label {
    Q_OBJECT
public:
    explicit DetailTextView(const QRectF &frame = QRectF());

    void setText(const QString &text, const ui::Font &font, const QColor &color);
    void setKeyWordTextArray(const QStringList &keywords, const ui::Font &font, const QColor &color);
    void setKeyWordTextString(const QString &keyword, const ui::Font &font, const QColor &color);

    struct Run {
        int start = 0, length = 0;
        ui::Font font;
        QColor color;
    };
    // The text as drawn: the base run, then the keyword runs in the order given.
    const QList<Run> &resultAttributedString() const { return runs_; }

    void drawRect(QPainter *painter, const QRectF &rect) override;

private:
    QList<Run> runs_;
};
