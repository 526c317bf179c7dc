/*
 * Builds fonts whose pixel size is the requested point size and measures text with them. The
 * factories share makeFont(), and Font keeps the requested size in size_ beside the QFont, whose
 * pixel size is rounded to a whole number. sizeOfText() takes a short path for a single line and
 * lays the text out line by line otherwise.
 */
#include "Font.h"

#include <QFontMetricsF>
#include <QTextLayout>

#include <cmath>

namespace ui {
namespace {
const char *kSystemFamily = "WenQuanYi Micro Hei";

QFont makeFont(const QString &family, double size, bool bold, bool italic) {
    QFont f(family);
    // Listing the system family second gives Qt a fallback for unknown families and missing
    // glyphs.
    f.setFamilies({family, QString(kSystemFamily)});
    // The scene's unit is the point, so the font's pixel size is its point size.
    f.setPixelSize(std::max(1, int(std::lround(size))));
    f.setBold(bold);
    f.setItalic(italic);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}
}  // namespace

Font::Font() : font_(makeFont(kSystemFamily, 17, false, false)), size_(17) {}
Font::Font(const QFont &f, double size) : font_(f), size_(size) {}

Font Font::systemFontOfSize(double size) { return Font(makeFont(kSystemFamily, size, false, false), size); }
Font Font::boldSystemFontOfSize(double size) { return Font(makeFont(kSystemFamily, size, true, false), size); }
Font Font::italicSystemFontOfSize(double size) { return Font(makeFont(kSystemFamily, size, false, true), size); }

Font Font::fontWithName(const QString &name, double size) {
    // The style is read from the whole name and the family is the part before the first dash:
    // "Foo-BoldOblique" gives family Foo, bold and italic. A leading dash does not split the name.
    const bool bold = name.contains("Bold", Qt::CaseInsensitive);
    const bool italic = name.contains("Italic", Qt::CaseInsensitive) || name.contains("Oblique", Qt::CaseInsensitive);
    QString family = name;
    const int dash = family.indexOf('-');
    if (dash > 0)
        family = family.left(dash);
    return Font(makeFont(family, size, bold, italic), size);
}

Font Font::withSize(double size) const {
    // Copying the QFont keeps its family, style and hinting.
    QFont f = font_;
    f.setPixelSize(std::max(1, int(std::lround(size))));
    return Font(f, size);
}

double Font::lineHeight() const { return std::ceil(QFontMetricsF(font_).height()); }

QSizeF Font::sizeOfText(const QString &text, const QSizeF &box, int numberOfLines, LineBreakMode mode) const {
    if (text.isEmpty())
        return {0, 0};
    const QFontMetricsF fm(font_);
    const double lh = fm.height();
    const bool single = numberOfLines == 1 || mode == LineBreakMode::Clip || mode == LineBreakMode::TruncateHead ||
                        mode == LineBreakMode::TruncateMiddle || mode == LineBreakMode::TruncateTail;
    if (single && numberOfLines == 1) {
        // Wider text is cut to the box: an advance of 130 in a box of 80 measures 80.
        const double w = std::min(box.width(), fm.horizontalAdvance(text));
        return {std::ceil(w), std::ceil(std::min(lh, box.height() < lh ? lh : box.height()))};
    }
    QTextLayout layout(text, font_);
    QTextOption opt;
    // Word wrapping may still break inside a word that is wider than the box.
    opt.setWrapMode(mode == LineBreakMode::CharacterWrap ? QTextOption::WrapAnywhere
                                                          : QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(opt);
    layout.beginLayout();
    double width = 0, height = 0;
    int lines = 0;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width has to be set before naturalTextWidth() is read, as it decides where the line
        // breaks.
        line.setLineWidth(box.width());
        // The first line counts even if the box is too low for it, and 0.01 absorbs floating-point
        // error. With lines of 20 in a height of 50, two lines fit and the third would reach 60,
        // so the height is 40.
        if (lines > 0 && height + lh > box.height() + 0.01)
            break;
        if (numberOfLines > 0 && lines >= numberOfLines)
            break;
        width = std::max(width, line.naturalTextWidth());
        height += lh;
        ++lines;
    }
    layout.endLayout();
    // Rounding comes after the sum, so fractions of the line height are not rounded up once per
    // line.
    return {std::ceil(std::min(width, box.width())), std::ceil(height)};
}

}  // namespace ui
