#pragma once
// Internal: lays a text out with a font, the way the text-size and label helpers measure it.

#include <QString>

class QFont;

namespace frame::detail {

struct TextExtent {
    double width = 0;        // widest laid-out line
    double height = 0;       // sum of the laid-out lines' heights
    double firstLine = 0;    // height of the first line
    int lines = 0;
};

// Wraps at word boundaries (anywhere inside a word longer than the width) when `width` > 0,
// else only at line breaks. Lines below `maxHeight` are not laid out, but the first line always is.
TextExtent measure(const QString &text, const QFont &font, double width, double maxHeight);

}  // namespace frame::detail
