/*
 * Looks a picture up by name in the widgets folder, trying png before jpg and accepting a
 * double-size file alone, then falls back to the general lookup.
 */
#include "WidgetImage.h"

#include "Paths.h"

#include <QFile>
#include <QFileInfo>

namespace widgetimage {

ui::Image named(const QString &name) {
    if (name.isEmpty())
        return {};
    const QString dir = fnd::paths::bundle() + "/images/widgets/";
    QString base = name;
    const QString suffix = QFileInfo(name).suffix();
    QStringList exts{"png", "jpg"};
    // "star.jpg" becomes "star", so star.png wins over star.jpg.
    if (suffix == "png" || suffix == "jpg")
        base.chop(suffix.size() + 1);   // either kind of file may stand for the name
    for (const QString &e : exts) {
        if (QFile::exists(dir + base + "@2x." + e) || QFile::exists(dir + base + "." + e))
            return ui::Image::named("widgets/" + base + "." + e);
    }
    return ui::Image::named(name);
}

}  // namespace widgetimage
