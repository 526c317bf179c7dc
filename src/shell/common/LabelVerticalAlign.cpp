/*
 * Pads a label's text with blank lines after or before it, as many as freeLines finds by measuring
 * the text.
 */
#include "LabelVerticalAlign.h"

#include "TextMeasure.h"

#include <QFont>

namespace valign {

int freeLines(const QString &text, const QFont &font, double width, int numberOfLines) {
    // The line height is that of the text set on one line.
    const double lineHeight = frame::detail::measure(text, font, 0, 1.0e9).firstLine;
    // Also keeps the division below from dividing by zero.
    if (lineHeight <= 0 || numberOfLines <= 0)
        return 0;
    const double labelHeight = lineHeight * numberOfLines;
    const double textHeight = frame::detail::measure(text, font, width, labelHeight).height;
    // With a line height of 20 and 3 lines, the label is 60 high; text wrapped to 40 leaves (60 -
    // 40) / 20 = 1 line.
    const double n = (labelHeight - textHeight) / lineHeight;
    return n < 1 ? 0 : int(n);
}

QString alignTop(const QString &text, const QFont &font, double width, int numberOfLines) {
    return text + QStringLiteral("\n ").repeated(freeLines(text, font, width, numberOfLines));
}

QString alignBottom(const QString &text, const QFont &font, double width, int numberOfLines) {
    return QStringLiteral(" \n").repeated(freeLines(text, font, width, numberOfLines)) + text;
}

}  // namespace valign
