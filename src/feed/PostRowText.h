#pragma once
// Text measures, decorations and frame edits the post rows lay themselves out by: a label's text width and the height a text
// needs at a width. Long texts are measured in a box 2000 points high, so a huge post costs no
// more than the lines that box holds.

#include <QString>

#include <QColor>
#include <QRectF>

namespace ui {
class Font;
class Image;
class ImageView;
class Label;
class View;
}

namespace postrow {

constexpr double kTextHeightLimit = 2000;

// The width of the label's text in its own font, rounded up to a whole point; 0 without text.
int labelTextWidth(const ui::Label *label);
// The width of a text in a font (one line, unwrapped), rounded up to a whole point.
int textWidth(const QString &text, const ui::Font &font);
// The height the text needs wrapped by words at `width` in the font, at most the 2000-point
// limit; not rounded. 0 for an empty text.
double textHeight(const QString &text, const ui::Font &font, double width);

// A decorative picture of the bundle (a background, a bubble): none when the bundle lacks it, so
// the view shows its own colour instead of the missing-picture placeholder.
ui::Image decoration(const QString &name);

// A counter icon (the bundle picture `name`, fitted) at `frame` in `parent`.
ui::ImageView *addIcon(ui::View *parent, const QRectF &frame, const QString &name);
// A transparent label of the system font at `size`, added to `parent`.
ui::Label *addLabel(ui::View *parent, const QRectF &frame, double size, const QColor &color);
// A count as a row shows it: "0" for none.
QString countOrZero(const QString &count);

// Frame edits the rows' layouts repeat.
void moveX(ui::View *v, double x);
void moveY(ui::View *v, double y);
void resizeH(ui::View *v, double h);
void resizeW(ui::View *v, double w);
double right(const ui::View *v);

}  // namespace postrow
