/*
 * Holds the progress and the look of the bar; its setters store a value and ask for a redraw, so
 * they may be called in any order. A null image means the matching tint is used.
 */
#pragma once
// ui::ProgressView: a thin bar filled to progress (0..1), with track and progress tints or images.

#include "View.h"

namespace ui {

class ProgressView : public View {
    Q_OBJECT
public:
    enum Style { Default, Bar };
    explicit ProgressView(Style style = Default);
    double progress() const { return progress_; }
    // Clamping here lets drawRect multiply the width without a check: 1.7 is stored as 1 and -0.2
    // as 0.
    void setProgress(double p, bool animated = false) { (void)animated; progress_ = std::clamp(p, 0.0, 1.0); update(); }
    QColor progressTintColor() const { return tint_; }
    void setProgressTintColor(const QColor &c) { tint_ = c; update(); }
    QColor trackTintColor() const { return track_; }
    void setTrackTintColor(const QColor &c) { track_ = c; update(); }
    void setProgressImage(const Image &i) { progressImage_ = i; update(); }
    void setTrackImage(const Image &i) { trackImage_ = i; update(); }
    void drawRect(QPainter *painter, const QRectF &rect) override;

private:
    double progress_ = 0;
    QColor tint_ = QColor(0, 122, 255), track_ = QColor(183, 183, 183);
    Image progressImage_, trackImage_;
};

}  // namespace ui
