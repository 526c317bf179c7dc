#pragma once
// Where a drawn lyric line takes its colours from (the lyric view), so a colour change on the
// view shows at the next redraw without laying the lines out again.

#include <QColor>

class LyricSplitedLineDelegate {
public:
    virtual ~LyricSplitedLineDelegate() = default;
    virtual QColor textColor() const = 0;             // not yet sung
    virtual QColor textColorHighlighted() const = 0;  // sung
    virtual QColor shadowColor() const = 0;           // invalid: no shadow
    virtual QColor strokeColor() const = 0;           // kept for hosts; drawing does not use it
};
