#pragma once
// Who hears the taps of a zone header's controls (the head image, the count buttons).

namespace ui {
class View;
}

class ImageClickedDelegate {
public:
    virtual ~ImageClickedDelegate() = default;
    virtual void buttonClicked(ui::View *sender) = 0;
};
