#pragma once
// The phone's screen: 320 x 568 points by default, 320 x 480 by setting, always scale 2 and
// portrait. The status bar is the top 20 points of the application frame.

#include <QRectF>
#include <QSizeF>

namespace ui {

class Screen {
public:
    static Screen &mainScreen();
    QRectF bounds() const { return QRectF(0, 0, 320, height_); }
    double scale() const { return 2.0; }
    // The size of the current mode in pixels (640 x 1136 or 640 x 960).
    QSizeF currentModeSize() const { return QSizeF(640, height_ * 2); }
    bool isTallMode() const { return height_ >= 568; }
    // The screen without the status bar.
    QRectF applicationFrame() const { return QRectF(0, 20, 320, height_ - 20); }
    // 480 or 568; set before any window is made.
    void setHeight(double points) { height_ = points >= 568 ? 568 : 480; }

private:
    double height_ = 568;
};

}  // namespace ui
