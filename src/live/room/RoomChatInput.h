#pragma once
// The room's chat input bar: a growing text field (1 to 4 lines) and a send button over the
// stretched entry background. It exists only while the user types; the room places it above the
// keyboard and moves the video area along as the field grows.

#include "GrowingTextView.h"
#include "View.h"

#include <functional>

namespace ui {
class Button;
}

class RoomChatInput : public ui::View, public GrowingTextViewDelegate {
    Q_OBJECT
public:
    static constexpr double kHeight = 40;

    explicit RoomChatInput(double width);

    GrowingTextView *textView() const { return textView_; }
    ui::Button *sendButton() const { return sendButton_; }

    // The send button (or return); and the field's change of height by `delta` points.
    std::function<void()> onSend;
    std::function<void(double delta)> onGrow;
    std::function<void()> onBeginEditing;

    void growingTextViewWillChangeHeight(GrowingTextView *, double height) override;
    void growingTextViewDidBeginEditing(GrowingTextView *) override;

private:
    GrowingTextView *textView_ = nullptr;
    ui::Button *sendButton_ = nullptr;
};
