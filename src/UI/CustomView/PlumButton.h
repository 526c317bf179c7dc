#pragma once
// The plum, white-titled buttons of the recording room and the preview page.

#include <QRectF>
#include <QString>

namespace ui {
class Button;
class View;
}  // namespace ui

class PlumButton {
public:
    PlumButton() = delete;

    // A titled plum button at `frame` in `parent` with the title at `fontSize` points and
    // corners rounded by `cornerRadius`.
    static ui::Button *add(ui::View *parent, const QRectF &frame, const QString &title, int tag, double fontSize,
                           double cornerRadius = 0);
};
