#pragma once
// Size of a text drawn with a font (in points), for laying out labels around it.

#include <QSizeF>
#include <QString>

class QFont;

namespace frame {

// The text wrapped to `width` in a box 2000 high; both dimensions rounded up to whole points.
// Zero for an empty text.
QSizeF getStringSizeWithWidth(const QString &text, double width, const QFont &font);
// The height of getStringSizeWithWidth.
double getStringHeightWithWidth(const QString &text, double width, const QFont &font);
// The width of the text unwrapped (only its own line breaks) in a box `height` high; not rounded.
double getStringWidthWithHeight(const QString &text, double height, const QFont &font);

}  // namespace frame
