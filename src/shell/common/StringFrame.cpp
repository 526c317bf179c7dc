/*
 * Measures text by laying it out line by line with QTextLayout and adding up the lines. The public
 * functions differ in what they pass to detail::measure, either a wrap width with a fixed box
 * height or width 0 for no wrapping with the caller's height, and in whether they round up.
 */
#include "StringFrame.h"

#include "TextMeasure.h"

#include <QFont>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace frame {

namespace detail {

TextExtent measure(const QString &text, const QFont &font, double width, double maxHeight) {
    TextExtent extent;
    if (text.isEmpty())
        return extent;
    QString laid = text;
    // The pair goes first, or each CRLF would become two line breaks. QTextLayout breaks a line at
    // the separator character, not at a raw newline.
    laid.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    laid.replace(u'\n', QChar::LineSeparator);
    laid.replace(u'\r', QChar::LineSeparator);

    QTextLayout layout(laid, font);
    QTextOption option;
    option.setWrapMode(width > 0 ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.setCacheEnabled(false);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLeadingIncluded(true);
        line.setLineWidth(width > 0 ? width : 1.0e6);
        const double h = line.height();
        // The first line is exempt, so a box lower than one line still yields a size. With
        // 20-point lines and a height of 50, the third would reach 60 and is left out.
        if (extent.lines > 0 && extent.height + h > maxHeight + 1e-6)
            break;
        if (extent.lines == 0)
            extent.firstLine = h;
        extent.width = std::max(extent.width, double(line.naturalTextWidth()));
        extent.height += h;
        ++extent.lines;
    }
    layout.endLayout();
    return extent;
}

}  // namespace detail

namespace {
constexpr double kBoxHeight = 2000;
}

QSizeF getStringSizeWithWidth(const QString &text, double width, const QFont &font) {
    const detail::TextExtent e = detail::measure(text, font, width, kBoxHeight);
    return QSizeF(std::ceil(e.width), std::ceil(e.height));
}

double getStringHeightWithWidth(const QString &text, double width, const QFont &font) {
    if (text.isNull())
        return 0;
    return getStringSizeWithWidth(text, width, font).height();
}

double getStringWidthWithHeight(const QString &text, double height, const QFont &font) {
    if (text.isNull())
        return 0;
    return detail::measure(text, font, 0, height).width;
}

}  // namespace frame
