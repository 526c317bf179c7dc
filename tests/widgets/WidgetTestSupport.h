#pragma once
// Helpers of the widget tests: instant animations, test pictures and the gallery of PNGs.

#include "Image.h"
#include "TestPicture.h"

#include <QByteArray>
#include <QColor>
#include <QString>

namespace ui {
class View;
}

namespace wt {

struct InstantAnimations {
    InstantAnimations();
    ~InstantAnimations();
};

// A picture whose pixel (x, y) has red = y mod 256 and green = x mod 256, so a crop shows where
// it came from.
QImage coordinateImage(int w, int h);
// Renders the view at scale 2 into <artifacts>/widgets/<name>.png; returns the path.
QString saveGallery(const ui::View *view, const QString &name);

}  // namespace wt
