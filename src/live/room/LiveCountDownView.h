#pragma once
// The singer's confirmation panel: dims the whole room, and in a small panel asks to confirm the
// turn ("上麦确认" in a show room, else "演唱确认") with the seconds left before the turn is given
// up. Its buttons carry the tags the room acts on: 1 confirm, 2 confirm with video, 3 give up.
// The room owns the count itself; this view only shows it.

#include "View.h"

#include <functional>

namespace ui {
class Button;
class Label;
}

class LiveCountDownView : public ui::View {
    Q_OBJECT
public:
    LiveCountDownView(const QRectF &screen, bool showRoom, bool offerVideo);

    // "(%ds后自动放弃)" with this many seconds.
    void setSeconds(int seconds);
    QString secondsText() const;
    QString titleText() const;
    ui::Button *buttonWithTag(int tag);
    // Told the tag of the button pressed.
    std::function<void(int tag)> onButton;

private:
    ui::Label *title_ = nullptr;
    ui::Label *seconds_ = nullptr;
};
