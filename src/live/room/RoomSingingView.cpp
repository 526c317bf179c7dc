/*
 * Lays out a translucent strip with a time label and four equal buttons, and reports a tap as a
 * tag from 1 to 4 through onButton. The constructor builds the subviews once; later calls just
 * look a button up or hide and show the fourth. A tag is the array index plus one, in the handlers
 * and in both lookups.
 */
#include "RoomSingingView.h"

#include "Button.h"
#include "Font.h"
#include "Label.h"

#include <QPointer>

RoomSingingView::RoomSingingView(const QRectF &frame) : ui::View(frame) {
    setBackgroundColor(QColor(0, 0, 0, 120));
    time_ = new ui::Label(QRectF(8, 12, 56, 20));
    time_->setFont(ui::Font::systemFontOfSize(14));
    time_->setTextColor(Qt::white);
    addSubview(time_);
    const QStringList titles{QStringLiteral("音效"), QStringLiteral("下麦"), QStringLiteral("点歌"), QStringLiteral("镜头")};
    // The first 70 points are kept for the time. With a frame 320 wide a slot is (320 - 70) / 4 =
    // 62.5, and the button fills 56.5 of it.
    const double width = (frame.width() - 70) / 4;
    QPointer<RoomSingingView> self(this);
    for (int i = 0; i < 4; ++i) {
        auto *b = new ui::Button(QRectF(70 + i * width, 6, width - 6, frame.height() - 12));
        b->setTitle(titles[i]);
        b->setTitleColor(Qt::white);
        // A resting button (the camera switch for 2 s after a turn) shows that it takes no tap.
        b->setTitleColor(QColor(255, 255, 255, 80), ui::ControlStateDisabled);
        b->setFont(ui::Font::systemFontOfSize(14));
        b->setBackgroundColor(QColor(255, 255, 255, 40));
        b->setTag(i + 1);
        b->addTarget(this, [self, i](ui::Control *) {
            if (self && self->onButton)
                self->onButton(i + 1);
        }, ui::ControlEventTouchUpInside);
        addSubview(b);
        buttons_[size_t(i)] = b;
    }
    setCameraSwitchShown(false);
}

ui::Button *RoomSingingView::button(int tag) const { return tag >= 1 && tag <= 4 ? buttons_[size_t(tag - 1)] : nullptr; }

void RoomSingingView::setCameraSwitchShown(bool shown) { buttons_[kCameraSwitch - 1]->setHidden(!shown); }
