#pragma once
// The panels' own title bar (they hide the app's bar): the lilac band, a back button on the left,
// the centred title and an optional right button.

#include "View.h"

namespace ui {
class Button;
class Label;
}

class PanelTitleBar : public ui::View {
    Q_OBJECT
public:
    static constexpr double kHeight = 44;
    explicit PanelTitleBar(double width, const QString &title, const QString &rightTitle = QString());

    ui::Button *leftButton() const { return left_; }
    ui::Button *rightButton() const { return right_; }
    ui::Label *titleLabel() const { return title_; }

private:
    ui::Button *left_ = nullptr;
    ui::Button *right_ = nullptr;
    ui::Label *title_ = nullptr;
};
