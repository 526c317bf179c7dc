/*
 * Makes the target's folders, then lets a window save itself and has other views write a snapshot;
 * a null view gives false before any folder is made.
 */
#include "Screenshot.h"

#include "View.h"
#include "Window.h"

#include <QDir>
#include <QFileInfo>

namespace ui {

bool Screenshot::save(View *view, const QString &path, double scale) {
    if (!view)
        return false;
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (auto *w = qobject_cast<Window *>(view))
        return w->saveScreenshot(path, scale);
    return view->snapshot(scale).writeTo(path);
}

}  // namespace ui
