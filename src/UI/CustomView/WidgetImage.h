#pragma once
// Bundle pictures of the shared widgets. They live in the bundle's images/widgets/ folder; a name
// found there wins, else the bundle's images/ folder is asked (which draws a placeholder for a
// missing picture).

#include "Image.h"

#include <QString>

namespace widgetimage {

ui::Image named(const QString &name);

}  // namespace widgetimage
