#pragma once
// One finger on the screen (the mouse in this program). The window keeps it from press to
// release and hands the same object to the touched view and to gesture recognizers.

#include <QPointF>
#include <QPointer>

namespace ui {

class View;
class Window;

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

class Touch {
public:
    View *view() const;
    Window *window() const;
    TouchPhase phase() const { return phase_; }
    int tapCount() const { return tapCount_; }
    double timestamp() const { return timestamp_; }   // seconds
    // Location in `view`'s coordinates (nullptr: window coordinates).
    QPointF locationInView(const View *view) const;
    QPointF previousLocationInView(const View *view) const;
    QPointF windowLocation() const { return location_; }

    // The window fills these in.
    QPointer<QObject> view_;
    QPointer<QObject> window_;
    TouchPhase phase_ = TouchPhase::Began;
    int tapCount_ = 1;
    double timestamp_ = 0;
    QPointF location_, previous_, start_;
};

}  // namespace ui
