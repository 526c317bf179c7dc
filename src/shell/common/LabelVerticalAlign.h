#pragma once
// Top or bottom alignment of a multi-line label's text by padding it with blank lines: as many
// as whole lines are free in a label of `numberOfLines` lines of the font at `width`.

#include <QString>

class QFont;

namespace valign {

// The text followed by "\n " once per free line.
QString alignTop(const QString &text, const QFont &font, double width, int numberOfLines);
// " \n" once per free line, then the text.
QString alignBottom(const QString &text, const QFont &font, double width, int numberOfLines);
// The number of free lines: (line height x lines - wrapped text height) / line height,
// truncated; 0 when below 1.
int freeLines(const QString &text, const QFont &font, double width, int numberOfLines);

}  // namespace valign
