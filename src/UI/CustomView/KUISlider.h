#pragma once
// KUISlider: the seek slider of the players and the recording screen: a KSimpleProgressView
// drawn under a transparent platform slider (only its thumb shows), with flag marks at chosen values.
// The inner slider keeps the range 0..1, so every value is a fraction of the track. Actions are
// passed on to the inner slider and arrive with it as sender.

#include "Control.h"

#include <QList>

class KSimpleProgressView;
namespace ui {
class Slider;
}
class FlagView;

class KUISlider : public ui::Control {
    Q_OBJECT
public:
    explicit KUISlider(const QRectF &frame = QRectF());

    double value() const;
    void setValue(double value);
    void setValue(double value, bool animated);
    void setThumbImage(const ui::Image &image, unsigned state);
    void setMinimumTrackImage(const ui::Image &image, unsigned state);
    void setMaximumTrackImage(const ui::Image &image, unsigned state);
    void addTarget(QObject *owner, Action action, unsigned events);
    bool isTouchInside() const;

    int addFlag(double value);
    void removeFlag(int index);
    void removeAllFlags();
    // The mark's frame in `view`'s coordinates; a zero rectangle for an index outside the list.
    QRectF getFlagPoint(int index, ui::View *view) const;

    ui::Slider *sliderView() const { return slider_; }
    KSimpleProgressView *sliderBackProgressView() const { return back_; }
    const QList<FlagView *> &flagsArray() const { return flags_; }

    // Stored only, as the plain slider's properties.
    double minimumValue = 0, maximumValue = 1;
    bool continuous = true;
    QColor minimumTrackTintColor, maximumTrackTintColor, thumbTintColor;

private:
    KSimpleProgressView *back_ = nullptr;
    ui::Slider *slider_ = nullptr;
    QList<FlagView *> flags_;
};
