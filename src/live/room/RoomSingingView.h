#pragma once
// The singer's own bar under the video area, shown instead of the user bar while this user
// holds the mic: the time of the turn and the buttons of the turn, by tag: 1 the tone panel,
// 2 leaving the mic, 3 the song request panel, 4 the camera switch (only while the camera
// publishes). The room decides what each tag does.

#include "View.h"

#include <array>
#include <functional>

namespace ui {
class Button;
class Label;
}

class RoomSingingView : public ui::View {
    Q_OBJECT
public:
    static constexpr double kHeight = 44;
    static constexpr int kTone = 1, kLeaveMic = 2, kSongRequest = 3, kCameraSwitch = 4;

    explicit RoomSingingView(const QRectF &frame);

    // A tap on the button with this tag.
    std::function<void(int tag)> onButton;

    ui::Button *button(int tag) const;
    ui::Label *timeLabel() const { return time_; }
    void setCameraSwitchShown(bool shown);

private:
    ui::Label *time_ = nullptr;
    std::array<ui::Button *, 4> buttons_{};
};
