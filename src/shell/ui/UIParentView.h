#pragma once
// UIParentView: the container that becomes a screen's view inside a KNViewController: the black
// 20-point status strip, the drawn bar below it, and the screen's own view below the bar. It
// keeps the animation info of the push that showed the screen.

#include "AnimationInfo.h"
#include "View.h"

class NavigationBarFake;

class UIParentView : public ui::View {
    Q_OBJECT
public:
    explicit UIParentView(const QRectF &frame) : ui::View(frame) {}

    ui::View *statusBar = nullptr;
    NavigationBarFake *navFake = nullptr;
    ui::View *vcView = nullptr;
    AnimationInfo animationInfo;
    double statusBarHeight = 0;
};
