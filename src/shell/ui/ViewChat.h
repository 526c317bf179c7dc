#pragma once
// View operations (the "Chat" group): a stretchable bubble background under a view's content,
// a small busy spinner per view, and snapshots. The background and the spinner are found by
// tags made from the view's identity (identity and identity + 1).

#include "Image.h"

#include <QPointF>

namespace ui {
class View;
}

namespace Chat {

void addChatImage(ui::View *view, const ui::Image &image, const QPointF &caps);
void beginIndicatorView(ui::View *view);
void stopShowIndicatorView(ui::View *view);
ui::Image snapshot(ui::View *view);

}  // namespace Chat
