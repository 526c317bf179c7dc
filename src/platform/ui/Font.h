#pragma once
// ui::Font: a font by name and size in points. The system font is WenQuanYi Micro Hei (installed
// by the setup script; it has Latin and CJK glyphs). Text measurement in a box lives here too.

#include <QFont>
#include <QSizeF>
#include <QString>

namespace ui {

enum class LineBreakMode { WordWrap, CharacterWrap, Clip, TruncateHead, TruncateTail, TruncateMiddle };

class Font {
public:
    Font();   // the 17-point system font
    static Font systemFontOfSize(double size);
    static Font boldSystemFontOfSize(double size);
    static Font italicSystemFontOfSize(double size);
    static Font fontWithName(const QString &name, double size);   // unknown names fall back to the system font

    double pointSize() const { return size_; }
    bool isBold() const { return font_.bold(); }
    QString familyName() const { return font_.family(); }
    Font withSize(double size) const;
    const QFont &qfont() const { return font_; }
    double lineHeight() const;

    // The size the text takes in at most `box` (points); numberOfLines 0 is unlimited, 1 a single
    // line. Widths are rounded up to whole points as the screens expect.
    QSizeF sizeOfText(const QString &text, const QSizeF &box = QSizeF(1e6, 1e6), int numberOfLines = 0,
                      LineBreakMode mode = LineBreakMode::WordWrap) const;

    bool operator==(const Font &o) const { return font_ == o.font_ && size_ == o.size_; }

private:
    explicit Font(const QFont &f, double size);
    QFont font_;
    double size_ = 17;
};

}  // namespace ui
