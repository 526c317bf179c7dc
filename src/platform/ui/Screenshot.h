#pragma once
// Renders a window or any view into a PNG file (tests save them under the build folder for
// people to look at).

#include <QString>

namespace ui {

class View;

class Screenshot {
public:
    // A window renders with everything over it; another view renders its own subtree.
    static bool save(View *view, const QString &path, double scale = 2.0);
};

}  // namespace ui
